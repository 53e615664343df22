// render.cpp — a card as levels per dot: in the printer's frame, or turned back into the page.
#include <algorithm>

#include "vprint.h"

namespace vprint {
namespace {

Bitmap Blank(int width, int height, int dpiX, int dpiY) {
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.dpiX = dpiX;
    bitmap.dpiY = dpiY;
    // The cast comes before the multiplication so that the product is formed in size_t, not int.
    bitmap.levels.assign(static_cast<std::size_t>(width) * height, 0);
    return bitmap;
}

// Puts a dot at (x, y) when it lies in the picture; ink outside marks the bitmap clipped.
void Darken(Bitmap& bitmap, long long x, long long y, std::uint8_t level) {
    // White dots return before the bounds test, so a line's white lead or margin outside the
    // picture never marks it clipped.
    if (level == 0) return;
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) {
        bitmap.clipped = true;
        return;
    }
    std::uint8_t& dot = bitmap.levels[static_cast<std::size_t>(y) * bitmap.width + static_cast<std::size_t>(x)];
    // Taking the maximum makes the result independent of the order in which lines at one position
    // are drawn.
    dot = std::max(dot, level);
}

// The lead is worked out per line, since one landscape card can mix grey lines (13 bytes) with
// black-and-white ones (12). A layout lead of 0 or more overrides both.
int LeadBytes(const Line& line, const PageLayout& layout) {
    if (layout.leadBytes >= 0) return layout.leadBytes;
    if (layout.orientation == Orientation::Landscape && !line.grey) return kMonoLandscapeLeadBytes;
    return kLineLeadBytes;
}

// The card's lines drawn in the printer's frame on a bitmap of the given size.
Bitmap DrawFrame(const Card& card, int width, int height) {
    Bitmap bitmap = Blank(width, height, kDotsPerInchShortSide, kLinesPerInchLongSide);
    for (const Line& line : card.lines) {
        for (std::size_t dot = 0; dot < line.levels.size(); ++dot)
            Darken(bitmap, static_cast<long long>(dot), static_cast<long long>(line.position), line.levels[dot]);
    }
    return bitmap;
}

}  // namespace

Bitmap RenderCard(const Card& card) {
    std::size_t width = 0;
    std::uint64_t height = card.finalPosition;
    for (const Line& line : card.lines) {
        width = std::max(width, line.levels.size());
        // A line at position 9 needs 10 rows. The final position alone may fall short, because
        // grey lines do not advance it.
        height = std::max(height, line.position + 1);
    }
    // The height is capped while still 64 bits wide, so the cast to int cannot overflow.
    return DrawFrame(card, static_cast<int>(width), static_cast<int>(std::min(height, kMaxRenderLines)));
}

Bitmap RenderFrame(const Card& card) { return DrawFrame(card, kFrameDots, kFrameLines); }

Bitmap RenderPage(const Card& card, const PageLayout& layout) {
    const bool portrait = layout.orientation == Orientation::Portrait;
    Bitmap bitmap = portrait ? Blank(kCardShortSideDots, kCardLongSideLines, kDotsPerInchShortSide, kLinesPerInchLongSide)
                             : Blank(kCardLongSideLines, kCardShortSideDots, kLinesPerInchLongSide, kDotsPerInchShortSide);
    for (const Line& line : card.lines) {
        // Signed arithmetic lets a line inside the initial feed go negative: position 20 with a
        // feed of 24 gives -4, which Darken rejects instead of wrapping round.
        const long long along = static_cast<long long>(line.position) - layout.initialFeed;
        const long long lead = 8LL * LeadBytes(line, layout);
        for (std::size_t dot = 0; dot < line.levels.size(); ++dot) {
            const long long across = static_cast<long long>(dot) - lead;
            // Landscape swaps the axes and reverses the dots: with a lead of 13 bytes (104 dots),
            // dot 104 lands on the bottom row 559 and dot 663 on row 0.
            if (portrait)
                Darken(bitmap, across, along, line.levels[dot]);
            else
                Darken(bitmap, along, kCardShortSideDots - 1 - across, line.levels[dot]);
        }
    }
    return bitmap;
}

}  // namespace vprint
