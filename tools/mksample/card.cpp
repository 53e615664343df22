// card.cpp — the sample ID card design on the landscape card page.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "designs.h"
#include "font.h"
#include "noise.h"

namespace mksample {

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kInk{20, 20, 24};
constexpr Rgb kNavy{28, 52, 104};
constexpr Rgb kLabel{112, 116, 124};
constexpr Rgb kRule{186, 190, 196};

constexpr int kMargin = 40;
constexpr int kHeaderHeight = 96;
constexpr int kRampTop = 100;
constexpr int kRampHeight = 24;
constexpr int kFooterHeight = 12;

constexpr int kPortraitLeft = kMargin;
constexpr int kPortraitTop = 150;
constexpr int kPortraitWidth = 250;
constexpr int kPortraitHeight = 320;

constexpr int kFieldsLeft = 330;
constexpr int kFieldsRight = kCardWidth - kMargin;
constexpr int kFieldsTop = 156;
constexpr int kFieldPitch = 72;  // one label, its value and a rule

// A gold seal: a disc lit from the upper left with an anti-aliased rim.
void DrawSeal(Canvas& canvas, double cx, double cy, double radius) {
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y) {
        for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x) {
            const double dx = (x + 0.5 - cx) / radius, dy = (y + 0.5 - cy) / radius;
            const double distance = std::hypot(dx, dy);
            const double cover = std::clamp(0.5 - (distance - 1.0) * radius, 0.0, 1.0);
            if (cover <= 0.0) continue;
            const double light = 0.55 + 0.45 * std::clamp(1.0 - std::hypot(dx + 0.35, dy + 0.35), 0.0, 1.0);
            Rgb colour = Scale(Rgb{240, 198, 84}, light);
            // An engraved ring two thirds of the way out.
            colour = Mix(colour, Rgb{150, 104, 28}, SmoothStep(0.06, 0.0, std::abs(distance - 0.68)));
            canvas.Blend(x, y, colour, cover);
        }
    }
}

// A bar code of bars 1 to 4 pixels wide, alternately black and white, filling the box.
void DrawBars(Canvas& canvas, int left, int top, int width, int height) {
    bool black = true;
    for (int x = left, n = 0; x < left + width; ++n) {
        const int bar = std::min(1 + static_cast<int>(HashNoise(n, 0, 77) * 4.0), left + width - x);
        if (black) canvas.FillRect(x, top, bar, height, kInk);
        x += bar;
        black = !black;
    }
}

// A small grey label with its value under it in large ink, and a hairline rule below.
void DrawField(Canvas& canvas, int top, std::string_view label, std::string_view value) {
    DrawText(canvas, kFieldsLeft, top, label, 2, kLabel);
    DrawText(canvas, kFieldsLeft, top + 20, value, 4, kInk);
    canvas.FillRect(kFieldsLeft, top + 58, kFieldsRight - kFieldsLeft, 1, kRule);
}

}  // namespace

Canvas DrawCard() {
    Canvas card(kCardWidth, kCardHeight, kWhite);

    card.FillRect(0, 0, kCardWidth, kHeaderHeight, kNavy);
    DrawText(card, kMargin, (kHeaderHeight - 7 * 6) / 2, "QUORL ID CARD", 6, kWhite);
    const double sealRadius = 32.0;
    DrawSeal(card, kCardWidth - kMargin - sealRadius, kHeaderHeight / 2.0, sealRadius);
    const int staffRight = kCardWidth - kMargin - 2 * static_cast<int>(sealRadius) - 20;
    DrawText(card, staffRight - TextWidth("STAFF", 3), (kHeaderHeight - 7 * 3) / 2, "STAFF", 3, Rgb{170, 196, 236});

    // A grey ramp from black at the left edge to white at the right.
    for (int x = 0; x < kCardWidth; ++x) {
        const double grey = 255.0 * x / (kCardWidth - 1);
        card.FillRect(x, kRampTop, 1, kRampHeight, Rgb{grey, grey, grey});
    }

    DrawPortrait(card, kPortraitLeft, kPortraitTop, kPortraitWidth, kPortraitHeight);

    DrawField(card, kFieldsTop + 0 * kFieldPitch, "NAME", "ALEX MORGAN");
    DrawField(card, kFieldsTop + 1 * kFieldPitch, "ID NUMBER", "ID 000123");
    DrawField(card, kFieldsTop + 2 * kFieldPitch, "DEPARTMENT", "RESEARCH LAB");
    DrawField(card, kFieldsTop + 3 * kFieldPitch, "VALID UNTIL", "12/2030");

    const int barsTop = kFieldsTop + 4 * kFieldPitch + 8;
    DrawBars(card, kFieldsLeft, barsTop, 360, 48);
    DrawText(card, kFieldsLeft, barsTop + 56, "0001 2300 4567", 2, kInk);

    card.FillRect(0, kCardHeight - kFooterHeight, kCardWidth, kFooterHeight, kNavy);
    return card;
}

}  // namespace mksample
