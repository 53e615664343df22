// noise.cpp — lattice hashing and value noise.
#include "noise.h"

#include <algorithm>
#include <cmath>

namespace mksample {

namespace {

// Mixes the lattice point and the seed into 32 well-spread bits.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    // Unsigned arithmetic wraps, so negative coordinates are valid input.
    std::uint32_t h = seed ^ 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Maps 0, 0.5 and 1 to themselves, with zero slope at both ends so neighbouring cells join
// smoothly.
double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

}  // namespace

// Dividing by 2^32 keeps even the largest hash below 1.
double HashNoise(int x, int y, std::uint32_t seed) { return Hash(x, y, seed) / 4294967296.0; }

double ValueNoise(double x, double y, std::uint32_t seed) {
    // Floor, not truncation, keeps cells continuous below zero: -0.3 lies in cell -1 at fraction
    // 0.7.
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
    const double tx = Fade(x - fx), ty = Fade(y - fy);
    const double top = HashNoise(ix, iy, seed) + (HashNoise(ix + 1, iy, seed) - HashNoise(ix, iy, seed)) * tx;
    const double bottom =
        HashNoise(ix, iy + 1, seed) + (HashNoise(ix + 1, iy + 1, seed) - HashNoise(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

double FractalNoise(double x, double y, int octaves, std::uint32_t seed) {
    double sum = 0.0, weight = 1.0, total = 0.0, frequency = 1.0;
    for (int i = 0; i < octaves; ++i) {
        // A separate seed per octave keeps the layers from repeating one lattice.
        sum += weight * ValueNoise(x * frequency, y * frequency, seed + static_cast<std::uint32_t>(i) * 101u);
        total += weight;
        weight *= 0.5;
        frequency *= 2.0;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; octaves must be at least 1.
    return sum / total;
}

double SmoothStep(double edge0, double edge1, double value) {
    // The edges must differ but may be reversed for a falling step: edges 0.06 and 0 give 1 at
    // value 0.
    const double t = std::clamp((value - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace mksample
