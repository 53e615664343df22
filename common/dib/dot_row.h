// dot_row.h — one row of 24-bit pixels to one bit per pixel against eight repeating
// bounds, the step shared by threshold and ordered dither. Internal to the page
// conversions; the two forms are declared apart so that they can be compared.
#pragma once

#include <array>
#include <cstddef>

#include "windef.h"

namespace dibrow {

// Weighted sums (30 b + 59 g + 11 r) below which a pixel prints, one for each column of
// a group of eight: bound j is that of every pixel x with x % 8 == j.
using RowBounds = std::array<unsigned, 8>;

// The dots of `width` pixels into (width + 7) / 8 bytes, the first pixel in bit 7 of
// byte 0 and the unused bits of a last partial byte clear; nothing past them is written.
// `out` may be `pixels` itself or lie before it: each byte is stored after the pixels it
// covers were read (those of a vector step after all 32 of the step's pixels), so no
// store reaches a pixel still to be read.
void DotRow(BYTE* out, const BYTE* pixels, std::size_t width, const RowBounds& bounds);

// The same, pixel by pixel.
void DotRowPlain(BYTE* out, const BYTE* pixels, std::size_t width, const RowBounds& bounds);

// The same by vectors of 32 pixels; false (and nothing written) when this processor has
// no vector form.
bool DotRowVector(BYTE* out, const BYTE* pixels, std::size_t width, const RowBounds& bounds);

}  // namespace dibrow
