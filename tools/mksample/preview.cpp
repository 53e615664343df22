// preview.cpp — the preview picture of the image adjustments dialog: grey steps, a smooth
// ramp, a portrait and a line of text, so that intensity and contrast show at a glance.
#include <algorithm>
#include <cmath>

#include "designs.h"
#include "font.h"

namespace mksample {

namespace {

constexpr Rgb kPaper{236, 236, 236};
constexpr Rgb kInk{16, 16, 16};
constexpr int kSteps = 8;      // grey steps from black to white
constexpr int kMargin = 4;

}  // namespace

Canvas DrawPreview(int width, int height) {
    Canvas canvas(width, height, kPaper);
    const int inner = std::max(width - 2 * kMargin, 1);
    // The portrait takes the left third, the steps, the ramp and the text the rest.
    const int portraitWidth = std::max(inner / 3, 1);
    const int portraitHeight = std::max(height - 2 * kMargin, 1);
    DrawPortrait(canvas, kMargin, kMargin, portraitWidth, portraitHeight);

    const int left = kMargin + portraitWidth + kMargin;
    const int right = width - kMargin;
    const int band = std::max((height - 4 * kMargin) / 3, 1);
    const int span = std::max(right - left, 1);

    // Eight flat steps, black to white.
    for (int s = 0; s < kSteps; ++s) {
        const double grey = 255.0 * s / (kSteps - 1);
        const int x0 = left + span * s / kSteps, x1 = left + span * (s + 1) / kSteps;
        canvas.FillRect(x0, kMargin, x1 - x0, band, Rgb{grey, grey, grey});
    }
    // A smooth ramp, black to white.
    const int rampTop = 2 * kMargin + band;
    for (int x = left; x < right; ++x) {
        const double grey = 255.0 * (x - left) / std::max(span - 1, 1);
        canvas.FillRect(x, rampTop, 1, band, Rgb{grey, grey, grey});
    }
    // Dark text on the light paper, and light text on a dark bar beside it.
    const int textTop = 3 * kMargin + 2 * band;
    const int scale = std::clamp(band / (kGlyphHeight + 2), 1, 3);
    const int half = span / 2;
    DrawText(canvas, left, textTop + (band - kGlyphHeight * scale) / 2, "QUORL", scale, kInk);
    canvas.FillRect(left + half, textTop, span - half, band, Rgb{40, 40, 40});
    DrawText(canvas, left + half + kMargin, textTop + (band - kGlyphHeight * scale) / 2, "CARD", scale,
             Rgb{220, 220, 220});
    return canvas;
}

}  // namespace mksample
