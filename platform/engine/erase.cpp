// erase.cpp — filling a rectangle of a surface with one colour.
#include <cstring>

#include "engine/raster.h"
#include "winbase.h"
#include "winddi.h"

namespace {

using platform::engine::RasterView;

// Stores one pixel of a 1- or 4-bit row (leftmost pixel in the high bits).
void SetSubBytePixel(BYTE* row, LONG x, ULONG bpp, BYTE value) {
    const ULONG perByte = 8 / bpp;
    const ULONG shift = 8 - bpp - static_cast<ULONG>(x % perByte) * bpp;
    const BYTE mask = static_cast<BYTE>(((1u << bpp) - 1) << shift);
    BYTE& target = row[x / perByte];
    target = static_cast<BYTE>((target & ~mask) | ((value << shift) & mask));
}

// Fills pixels [left, right) of a 1- or 4-bit row: partial bytes pixel by pixel, whole
// bytes at once.
void FillSubByteRow(BYTE* row, LONG left, LONG right, ULONG bpp, BYTE value) {
    const LONG perByte = static_cast<LONG>(8 / bpp);
    BYTE whole = 0;
    for (LONG i = 0; i < perByte; ++i) whole = static_cast<BYTE>((whole << bpp) | value);
    LONG x = left;
    for (; x < right && x % perByte != 0; ++x) SetSubBytePixel(row, x, bpp, value);
    const LONG wholeEnd = right - right % perByte;
    if (wholeEnd > x) {
        std::memset(row + x / perByte, whole, static_cast<std::size_t>((wholeEnd - x) / perByte));
        x = wholeEnd;
    }
    for (; x < right; ++x) SetSubBytePixel(row, x, bpp, value);
}

// Fills pixels [left, right) of a 24- or 32-bit row with blue, green, red (and 0). A grey
// in a 24-bit row is one byte value throughout.
void FillColourRow(BYTE* row, LONG left, LONG right, ULONG bytesPerPixel, ULONG color) {
    const BYTE red = static_cast<BYTE>(color & 0xFF);
    const BYTE green = static_cast<BYTE>((color >> 8) & 0xFF);
    const BYTE blue = static_cast<BYTE>((color >> 16) & 0xFF);
    BYTE* const begin = row + static_cast<std::size_t>(left) * bytesPerPixel;
    BYTE* const end = row + static_cast<std::size_t>(right) * bytesPerPixel;
    if (bytesPerPixel == 3 && red == green && green == blue) {
        std::memset(begin, red, static_cast<std::size_t>(end - begin));
        return;
    }
    for (BYTE* p = begin; p < end; p += bytesPerPixel) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        if (bytesPerPixel == 4) p[3] = 0;
    }
}

}  // namespace

// Fills the rectangle, clipped to the surface, with the colour: a palette index on 1-, 4-
// and 8-bit surfaces, else red, green, blue from the low byte up.
PLATFORM_API BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color) {
    RasterView view;
    if (rect == nullptr || !platform::engine::ViewSurface(surface, &view)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL area = *rect;
    if (!platform::engine::ClipToSurface(&area, view.width, view.height, nullptr)) return TRUE;
    // A grey in 24 bits is one byte value throughout: every row is set, not copied.
    const std::size_t bytesPerPixel = view.bitsPerPixel / 8;
    if (view.bitsPerPixel == 24 && ((color ^ (color >> 8)) & 0xFFFF) == 0) {
        const auto span = static_cast<std::size_t>(area.right - area.left) * 3;
        const auto offset = static_cast<std::size_t>(area.left) * 3;
        for (LONG y = area.top; y < area.bottom; ++y) std::memset(view.Row(y) + offset, int(color & 0xFF), span);
        return TRUE;
    }
    // 24- and 32-bit rows after the first are copies of its filled span.
    const BYTE* filled = nullptr;
    for (LONG y = area.top; y < area.bottom; ++y) {
        BYTE* row = view.Row(y);
        switch (view.bitsPerPixel) {
        case 1:
        case 4:
            FillSubByteRow(row, area.left, area.right, view.bitsPerPixel,
                           static_cast<BYTE>(color & ((1u << view.bitsPerPixel) - 1)));
            break;
        case 8:
            std::memset(row + area.left, static_cast<int>(color & 0xFF),
                        static_cast<std::size_t>(area.right - area.left));
            break;
        default:
            if (filled != nullptr) {
                const std::size_t offset = static_cast<std::size_t>(area.left) * bytesPerPixel;
                std::memcpy(row + offset, filled + offset,
                            static_cast<std::size_t>(area.right - area.left) * bytesPerPixel);
            } else {
                FillColourRow(row, area.left, area.right, static_cast<ULONG>(bytesPerPixel), color);
                filled = row;
            }
            break;
        }
    }
    return TRUE;
}
