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

// Fills pixels [left, right) of a 24- or 32-bit row with blue, green, red (and 0).
void FillColourRow(BYTE* row, LONG left, LONG right, ULONG bytesPerPixel, ULONG color) {
    const BYTE red = static_cast<BYTE>(color & 0xFF);
    const BYTE green = static_cast<BYTE>((color >> 8) & 0xFF);
    const BYTE blue = static_cast<BYTE>((color >> 16) & 0xFF);
    for (BYTE* p = row + static_cast<std::size_t>(left) * bytesPerPixel;
         p < row + static_cast<std::size_t>(right) * bytesPerPixel; p += bytesPerPixel) {
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        if (bytesPerPixel == 4) p[3] = 0;
    }
}

}  // namespace

PLATFORM_API BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color) {
    RasterView view;
    if (rect == nullptr || !platform::engine::ViewSurface(surface, &view)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL area = *rect;
    if (!platform::engine::ClipToSurface(&area, view.width, view.height, nullptr)) return TRUE;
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
            FillColourRow(row, area.left, area.right, view.bitsPerPixel / 8, color);
            break;
        }
    }
    return TRUE;
}
