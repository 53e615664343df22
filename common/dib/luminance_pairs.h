// luminance_pairs.h — the luminance of a row of pixels with every byte twice, for the
// two interleaved slot rows of the diffusion. Internal to the page conversions; the two
// forms are declared apart so that they can be compared.
#pragma once

#include <cstddef>

#include "windef.h"

namespace dibrow {

// Luminance(b, g, r) of `count` pixels from `pixels`, each stored twice: bytes 2x and
// 2x + 1 of `out` for pixel x. `out` must not overlap the pixels.
void LuminancePairs(BYTE* out, const BYTE* pixels, std::size_t count);

// The two forms LuminancePairs chooses from: the plain loop, and the vector form, which
// is false (having written nothing) on a processor without it.
void LuminancePairsPlain(BYTE* out, const BYTE* pixels, std::size_t count);
bool LuminancePairsVector(BYTE* out, const BYTE* pixels, std::size_t count);

}  // namespace dibrow
