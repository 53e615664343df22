// designs.h — the sample pictures mksample draws.
#pragma once

#include "canvas.h"

namespace mksample {

// The landscape card page, 982 x 560 (312 x 296 dpi): header band with the title, a grey
// ramp, a portrait, text fields, a bar code, and white around them.
inline constexpr int kCardWidth = 982;
inline constexpr int kCardHeight = 560;
Canvas DrawCard();

// A 1200 x 800 landscape scene with smooth skies, haze and textured ground: a picture that
// has to be scaled down onto the card.
inline constexpr int kPhotoWidth = 1200;
inline constexpr int kPhotoHeight = 800;
Canvas DrawPhoto();

// The preview picture of the image adjustments dialog at the given size: grey steps, a ramp,
// a portrait and text.
Canvas DrawPreview(int width, int height);

// A head-and-shoulders portrait over a soft background, filling the given box.
void DrawPortrait(Canvas& canvas, int left, int top, int width, int height);

}  // namespace mksample
