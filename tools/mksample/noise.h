// noise.h — deterministic value noise for the procedural pictures.
#pragma once

#include <cstdint>

namespace mksample {

// Smooth noise in [0, 1) over the plane: random values at the integer lattice points,
// blended with a quintic fade, so it has no visible grid at any zoom. The same seed and
// coordinates give the same value on every run.
double ValueNoise(double x, double y, std::uint32_t seed);

// `octaves` layers of ValueNoise, each twice the frequency and half the weight of the one
// before; the sum is scaled back to [0, 1).
double FractalNoise(double x, double y, int octaves, std::uint32_t seed);

// A value in [0, 1) per lattice point, for grain that must not be smooth.
double HashNoise(int x, int y, std::uint32_t seed);

// 0 below `edge0`, 1 above `edge1`, a smooth S between them.
double SmoothStep(double edge0, double edge1, double value);

}  // namespace mksample
