// stretch.cpp — StretchDIBits: a packed device-independent bitmap drawn into a window's
// picture by nearest pixel, clipped on both sides.
#include <algorithm>
#include <climits>

#include "user/internal.h"
#include "winbase.h"

namespace platform::user {

namespace {

constexpr DWORD kInfoHeaderSize = 40;

// What StretchDIBits reads of the bitmap, checked.
struct SourceBitmap {
    const BYTE* bits = nullptr;
    const RGBQUAD* colours = nullptr;
    std::size_t colourCount = 0;
    LONG width = 0;
    LONG height = 0;  // always positive
    bool bottomUp = true;
    int bitCount = 0;
    std::size_t stride = 0;

    const BYTE* Row(LONG topDownRow) const {
        const LONG stored = bottomUp ? height - 1 - topDownRow : topDownRow;
        return bits + static_cast<std::size_t>(stored) * stride;
    }
    // The colour of pixel (x, row) as 0x00RRGGBB; both inside the bitmap.
    std::uint32_t Pixel(LONG x, LONG row) const {
        const BYTE* p = Row(row);
        std::size_t index = 0;
        switch (bitCount) {
            case 1: index = (p[x >> 3] >> (7 - (x & 7))) & 1; break;
            case 4: index = (x & 1) ? (p[x >> 1] & 0x0F) : (p[x >> 1] >> 4); break;
            case 8: index = p[x]; break;
            case 24: p += 3 * static_cast<std::size_t>(x); return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
            default: p += 4 * static_cast<std::size_t>(x); return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
        }
        if (index >= colourCount) return 0;  // beyond a short colour table: black
        const RGBQUAD& c = colours[index];
        return (std::uint32_t{c.rgbRed} << 16) | (std::uint32_t{c.rgbGreen} << 8) | c.rgbBlue;
    }
};

bool ReadSource(const void* bits, const BITMAPINFO* info, SourceBitmap* source) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int depth = h.biBitCount;
    if (h.biSize < kInfoHeaderSize || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT_MIN || h.biPlanes != 1 ||
        h.biCompression != BI_RGB || (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32))
        return false;
    source->bits = static_cast<const BYTE*>(bits);
    source->width = h.biWidth;
    source->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    source->bottomUp = h.biHeight > 0;
    source->bitCount = depth;
    source->stride = ((static_cast<std::size_t>(h.biWidth) * static_cast<std::size_t>(depth) + 31) / 32) * 4;
    if (depth <= 8) {
        const std::size_t full = std::size_t{1} << depth;
        source->colourCount = h.biClrUsed != 0 ? std::min<std::size_t>(h.biClrUsed, full) : full;
        source->colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    }
    return true;
}

// The source coordinate of destination offset `d` of `destSize` over `srcSize` (pixel centres).
LONG SourceOffset(LONG d, LONG destSize, LONG srcSize) {
    return static_cast<LONG>((static_cast<long long>(2 * d + 1) * srcSize) / (2LL * destSize));
}

}  // namespace

}  // namespace platform::user

using namespace platform::user;

PLATFORM_API int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                               int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                               DWORD rop) {
    SourceBitmap source;
    if (bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS || rop != SRCCOPY || destWidth <= 0 ||
        destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || !ReadSource(bits, info, &source)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(Shared().lock);
    auto found = Shared().dcs.find(reinterpret_cast<std::uintptr_t>(dc));
    Window* w = found == Shared().dcs.end() ? nullptr : Find(found->second.window);
    if (w == nullptr) {
        SetLastError(ERROR_DC_NOT_FOUND);
        return 0;
    }
    Surface surface = w->Picture();
    const long long right = static_cast<long long>(xDest) + destWidth;
    const long long bottom = static_cast<long long>(yDest) + destHeight;
    const RECT dest{xDest, yDest, static_cast<LONG>(std::min<long long>(right, INT_MAX)), static_cast<LONG>(std::min<long long>(bottom, INT_MAX))};
    const RECT area = Intersect(Intersect(dest, found->second.clip), RECT{0, 0, surface.width, surface.height});
    // The source rectangle's top row, counted from the picture's top.
    const long long srcTop = source.bottomUp ? static_cast<long long>(source.height) - ySrc - srcHeight : ySrc;
    for (LONG y = area.top; y < area.bottom; ++y) {
        const long long row = srcTop + SourceOffset(y - yDest, destHeight, srcHeight);
        if (row < 0 || row >= source.height) continue;
        std::uint32_t* out = surface.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width);
        for (LONG x = area.left; x < area.right; ++x) {
            const long long column = static_cast<long long>(xSrc) + SourceOffset(x - xDest, destWidth, srcWidth);
            if (column < 0 || column >= source.width) continue;
            out[x] = source.Pixel(static_cast<LONG>(column), static_cast<LONG>(row));
        }
    }
    return srcHeight;
}
