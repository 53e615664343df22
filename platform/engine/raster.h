// raster.h — a checked view of a bitmap surface's memory, for the engine's drawing code
// (engine-only).
//
// Rows are addressed top-down: row 0 is the top row of the picture at `scan0`, row y at
// scan0 + y * delta (delta is negative for bottom-up bitmaps). In a 1-bit row the leftmost
// pixel is bit 7 of its byte; in a 4-bit row it is the high nibble; 24-bit pixels are
// blue, green, red; 32-bit pixels are blue, green, red, unused.
#pragma once

#include <cstddef>

#include "winddi.h"
#include "windef.h"

namespace platform::engine {

struct RasterView {
    BYTE* scan0;
    std::ptrdiff_t delta;
    LONG width;
    LONG height;
    ULONG format;
    ULONG bitsPerPixel;

    BYTE* Row(LONG y) const { return scan0 + static_cast<std::ptrdiff_t>(y) * delta; }
};

// Bits per pixel of a BMF_ format the engine keeps, 0 for a format it does not.
ULONG BitsPerPixel(ULONG format);
// The bytes a row of `width` pixels needs at least, unpadded.
ULONGLONG MinRowBytes(LONG width, ULONG bitsPerPixel);
// The row length the engine chooses: padded to a multiple of 4 bytes.
ULONGLONG PaddedRowBytes(LONG width, ULONG bitsPerPixel);

// Fills `view` from a SURFOBJ when it describes memory the engine can draw in (bits
// present, positive size, a known format, rows at least as long as the width needs).
bool ViewSurface(const SURFOBJ* surface, RasterView* view);

// Clips `rect` to the surface's `width` x `height` and, when the clip object restricts
// drawing (DC_RECT or DC_COMPLEX), to its bounds. False when nothing is left.
bool ClipToSurface(RECTL* rect, LONG width, LONG height, const CLIPOBJ* clip);

}  // namespace platform::engine
