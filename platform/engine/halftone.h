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

}  // namespace platform::engine
