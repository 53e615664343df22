// raster.cpp — checked views of surface memory and rectangle clipping.
#include "engine/raster.h"

#include <algorithm>
#include <cstdlib>

namespace platform::engine {

// Works out row sizes, checks a SURFOBJ before its rows are addressed, and trims rectangles to the
// drawable area. ViewSurface takes the format's bit count, where 0 means unknown, and MinRowBytes
// turns it into the shortest stride it accepts. No pixels are touched here.
ULONG BitsPerPixel(ULONG format) {
    switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
    }
}

ULONGLONG MinRowBytes(LONG width, ULONG bitsPerPixel) { return (static_cast<ULONGLONG>(width) * bitsPerPixel + 7) / 8; }

// Widened before multiplying, so a large width cannot overflow 32 bits. Five 24-bit pixels are 120
// bits: 151 / 32 * 4 gives 16 bytes, against 15 unpadded.
ULONGLONG PaddedRowBytes(LONG width, ULONG bitsPerPixel) {
    return (static_cast<ULONGLONG>(width) * bitsPerPixel + 31) / 32 * 4;
}

bool ViewSurface(const SURFOBJ* surface, RasterView* view) {
    if (surface == nullptr || surface->pvScan0 == nullptr) return false;
    if (surface->sizlBitmap.cx <= 0 || surface->sizlBitmap.cy <= 0) return false;
    const ULONG bpp = BitsPerPixel(surface->iBitmapFormat);
    if (bpp == 0) return false;
    // Bottom-up surfaces have a negative lDelta, so its magnitude counts; widening first keeps the
    // smallest LONG representable.
    const ULONGLONG stride = static_cast<ULONGLONG>(std::llabs(static_cast<long long>(surface->lDelta)));
    if (stride < MinRowBytes(surface->sizlBitmap.cx, bpp)) return false;
    view->scan0 = static_cast<BYTE*>(surface->pvScan0);
    view->delta = surface->lDelta;
    view->width = surface->sizlBitmap.cx;
    view->height = surface->sizlBitmap.cy;
    view->format = surface->iBitmapFormat;
    view->bitsPerPixel = bpp;
    return true;
}

bool ClipToSurface(RECTL* rect, LONG width, LONG height, const CLIPOBJ* clip) {
    rect->left = std::max<LONG>(rect->left, 0);
    rect->top = std::max<LONG>(rect->top, 0);
    rect->right = std::min(rect->right, width);
    rect->bottom = std::min(rect->bottom, height);
    // Without a way to enumerate a complex region, its bounds are the closest clip there is.
    if (clip != nullptr && (clip->iDComplexity == DC_RECT || clip->iDComplexity == DC_COMPLEX)) {
        rect->left = std::max(rect->left, clip->rclBounds.left);
        rect->top = std::max(rect->top, clip->rclBounds.top);
        rect->right = std::min(rect->right, clip->rclBounds.right);
        rect->bottom = std::min(rect->bottom, clip->rclBounds.bottom);
    }
    // Edges only ever move inwards, so a rectangle wholly outside ends up empty or reversed; it
    // stays modified even when the result is false.
    return rect->left < rect->right && rect->top < rect->bottom;
}

}  // namespace platform::engine
