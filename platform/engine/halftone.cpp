// halftone.cpp — the clustered-dot threshold cell.
#include "engine/halftone.h"

#include <algorithm>
#include <cmath>

#include "winddi.h"

namespace platform::engine {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSameAngle = 1e-9;  // angles closer than this are one direction

}  // namespace

ULONG CellSizeOf(ULONG htPatternSize) {
    if (htPatternSize > HT_PATSIZE_16x16_M) return 4;
    return (htPatternSize / 2 + 1) * 2;
}

// Ranks the cells by their distance from the cell's centre. On one ring, cells opposite
// each other come in pairs, pair after pair by angle, so the dot grows round and stays
// centred instead of growing along one side (and the 2 x 2 cell at half fills a diagonal).
void BuildHalftoneCell(ULONG size, HalftoneCell* cell) {
    size = std::clamp<ULONG>(size, 2, kMaxCellSize);
    cell->size = size;
    struct Place {
        ULONG index;
        LONG distance;  // squared distance from the centre, in half pixels
        double folded;  // the angle folded onto [0, pi): opposite cells share it
        double angle;
    };
    Place places[kMaxCellSize * kMaxCellSize];
    const ULONG count = size * size;
    for (ULONG i = 0; i < count; ++i) {
        // Twice the offset from the centre, so that even sizes stay in integers.
        const LONG dx = 2 * static_cast<LONG>(i % size) - static_cast<LONG>(size - 1);
        const LONG dy = 2 * static_cast<LONG>(i / size) - static_cast<LONG>(size - 1);
        const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
        double folded = angle < 0 ? angle + kPi : angle;
        if (folded > kPi - kSameAngle) folded -= kPi;  // straight left pairs with straight right
        places[i] = Place{i, dx * dx + dy * dy, folded, angle};
    }
    std::stable_sort(places, places + count, [](const Place& a, const Place& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (std::abs(a.folded - b.folded) > kSameAngle) return a.folded < b.folded;
        return a.angle < b.angle;
    });
    // The centre is darkened first: it holds the highest threshold.
    for (ULONG rank = 0; rank < count; ++rank) {
        cell->threshold[places[rank].index] = (2 * (count - 1 - rank) + 1) * 255;
    }
}

}  // namespace platform::engine
