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

// Lays every row of the cell out over the run, starting at the run's phase.
PatternRows::PatternRows(const HalftoneCell& cell, POINTL origin, LONG left, std::size_t width)
    : size_(cell.size), originY_(origin.y), width_(width), limits_(static_cast<std::size_t>(cell.size) * width) {
    const ULONG square2 = 2 * size_ * size_;
    const long long phase = (static_cast<long long>(left) - origin.x) % static_cast<long long>(size_);
    const auto first = static_cast<ULONG>(phase < 0 ? phase + size_ : phase);
    for (ULONG cy = 0; cy < size_; ++cy) {
        // Thresholds lie in (0, 255 * square2), so every level is 1 .. 255.
        std::uint16_t rowLimits[kMaxCellSize];
        for (ULONG cx = 0; cx < size_; ++cx) {
            const ULONG level = (cell.threshold[cy * size_ + cx] + square2 - 1) / square2;
            rowLimits[cx] = static_cast<std::uint16_t>(256 * level - 128);
        }
        std::uint16_t* out = limits_.data() + cy * width_;
        ULONG cx = first;
        for (std::size_t n = 0; n < width_; ++n) {
            out[n] = rowLimits[cx];
            if (++cx == size_) cx = 0;
        }
    }
}

// Row y's cell row: (y - origin) mod N.
const std::uint16_t* PatternRows::Row(LONG y) const {
    const long long phase = (static_cast<long long>(y) - originY_) % static_cast<long long>(size_);
    const auto cy = static_cast<std::size_t>(phase < 0 ? phase + size_ : phase);
    return limits_.data() + cy * width_;
}

}  // namespace platform::engine
