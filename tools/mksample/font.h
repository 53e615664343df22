// font.h — a 5 x 7 pixel ASCII font, drawn at any whole scale.
#pragma once

#include <string_view>

#include "canvas.h"

namespace mksample {

// Glyph cell: 5 x 7 lit pixels plus one column of spacing; every size below is times `scale`.
inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;

// Width of `text` drawn at `scale`, without the spacing after the last character.
int TextWidth(std::string_view text, int scale);

// Draws `text` with its top-left corner at (left, top), each font pixel a scale x scale
// square. Lower-case letters print as capitals, characters the font lacks as '?'.
void DrawText(Canvas& canvas, int left, int top, std::string_view text, int scale, const Rgb& colour);

}  // namespace mksample
