// halftone.h — the ordered threshold pattern the engine halftones one-bit surfaces with
// (engine-only).
//
// The pattern is a clustered dot: in every N x N cell the dots grow from the cell's centre
// outwards, ring by ring, so that dark areas print as round dots that merge and light
// areas as small isolated dots — the kind of pattern a thermal head reproduces steadily.
// A pixel of luminance Y (0 black .. 255 white) at cell position (x, y) is a dot when
//     Y * 2 * N * N < threshold[y * N + x],
// where the thresholds are (2r + 1) * 255 for the cell ranks r = 0 .. N*N - 1, that is
// levels (r + 1/2) * 255 / (N * N) evenly between black and white. So black gives every
// dot, white none, and a level Y the dots of the ranks whose level lies above it: half of
// them for mid-grey.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "windef.h"

namespace platform::engine {

inline constexpr ULONG kMaxCellSize = 16;

struct HalftoneCell {
    ULONG size;                                    // N
    ULONG threshold[kMaxCellSize * kMaxCellSize];  // row by row, N x N used
};

// The cell size of an HT_PATSIZE_ value (the _M variants share the size of their pair);
// 4 for a value it does not know.
ULONG CellSizeOf(ULONG htPatternSize);

// Fills the thresholds of an N x N clustered-dot cell (N from 2 to kMaxCellSize).
void BuildHalftoneCell(ULONG size, HalftoneCell* cell);

// Luminance weights of red, green and blue, in 256ths: a colour's luminance is
// Y = (77 R + 150 G + 29 B + 128) / 256, rounded down.
inline constexpr ULONG kLumaRed = 77;
inline constexpr ULONG kLumaGreen = 150;
inline constexpr ULONG kLumaBlue = 29;

// 77 R + 150 G + 29 B: the luminance before its rounding shift, what the pattern's limits
// are compared with (0 .. 65280).
inline ULONG WeightedLuminance(ULONG blue, ULONG green, ULONG red) {
    return kLumaRed * red + kLumaGreen * green + kLumaBlue * blue;
}

// The cell laid out for a run of destination columns [left, left + width): one row of
// `width` limits per row of the cell, so that drawing a row needs no cell arithmetic per
// pixel. The phase comes from the halftone origin. A pixel is a dot when its weighted
// luminance lies below its limit, which is the same as Y * 2 * N * N < threshold: with L
// the smallest level at or above threshold / (2 N N), that is Y < L, that is
// 77 R + 150 G + 29 B + 128 < 256 L. May throw std::bad_alloc.
class PatternRows {
public:
    PatternRows(const HalftoneCell& cell, POINTL origin, LONG left, std::size_t width);
    // The limits of destination row y, one per column of the run.
    const std::uint16_t* Row(LONG y) const;

private:
    ULONG size_;
    LONG originY_;
    std::size_t width_;
    std::vector<std::uint16_t> limits_;  // size_ rows of width_
};

// Writes the dots of columns [left, left + width) of a one-bit row: pixel n of the run is a
// dot (a set bit) when weighted(n), its WeightedLuminance, lies below limits[n]. Bits
// outside the run keep their value: only the run's first and last bytes are merged, the
// bytes between are written whole.
template <typename Weighted>
void WriteHalftoneRow(BYTE* row, std::size_t left, std::size_t width, const std::uint16_t* limits, Weighted weighted) {
    const std::size_t end = left + width;
    std::size_t x = left;
    std::size_t n = 0;
    const auto mergeUpTo = [&](std::size_t stop) {  // the bits of x's byte up to `stop`
        const std::size_t index = x / 8;
        unsigned mask = 0;
        unsigned dots = 0;
        for (; x < stop; ++x, ++n) {
            const unsigned bit = 0x80u >> (x % 8);
            mask |= bit;
            dots |= weighted(n) < limits[n] ? bit : 0u;
        }
        row[index] = static_cast<BYTE>((row[index] & ~mask) | dots);
    };
    if (x % 8 != 0) mergeUpTo(std::min(end, (x / 8 + 1) * 8));
    for (; x + 8 <= end; x += 8, n += 8) {
        unsigned dots = 0;
        for (std::size_t k = 0; k < 8; ++k) dots = (dots << 1) | (weighted(n + k) < limits[n + k] ? 1u : 0u);
        row[x / 8] = static_cast<BYTE>(dots);
    }
    if (x < end) mergeUpTo(end);
}

}  // namespace platform::engine
