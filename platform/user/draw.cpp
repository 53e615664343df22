// draw.cpp — filled and framed rectangles in a window's picture, always clipped to the
// picture and to the given clip rectangle.
#include <algorithm>

#include "user/internal.h"

namespace platform::user {

// Edges are half-open. Rectangles that don't meet give an inverted result, which callers must test
// with IsEmpty before using.
RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void FillRect(Surface surface, const RECT& clip, const RECT& box, std::uint32_t colour) {
    // The surface's own bounds are applied as well, because the row pointers below are unchecked.
    // A box starting at -5 is cut to 0.
    const RECT area = Intersect(Intersect(box, clip), RECT{0, 0, surface.width, surface.height});
    if (IsEmpty(area)) return;
    for (LONG y = area.top; y < area.bottom; ++y) {
        std::uint32_t* row = surface.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width);
        std::fill(row + area.left, row + area.right, colour);
    }
}

void FrameRect(Surface surface, const RECT& clip, const RECT& box, std::uint32_t colour, int thickness) {
    const LONG t = thickness;
    // The four strips overlap at the corners, which is harmless with one opaque colour. Thickness
    // 1 on a 10 by 10 box at the origin fills rows and columns 0 and 9.
    FillRect(surface, clip, RECT{box.left, box.top, box.right, box.top + t}, colour);
    FillRect(surface, clip, RECT{box.left, box.bottom - t, box.right, box.bottom}, colour);
    FillRect(surface, clip, RECT{box.left, box.top, box.left + t, box.bottom}, colour);
    FillRect(surface, clip, RECT{box.right - t, box.top, box.right, box.bottom}, colour);
}

}  // namespace platform::user
