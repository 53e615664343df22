// resample.cpp — nearest-pixel scaling.
#include "resample.h"

#include <cstring>
#include <vector>

#include "image_readers.h"

// Works out the source column for each destination column once, then picks one source row per
// destination row and copies three-byte pixels through that table. The placement is rewritten only
// after the copying, so a failed allocation leaves it as it was.
bool ResampleNearest(const Picture& picture, Placement* placement, Picture* scaled, std::string* error) {
    const RECTL s = placement->source;
    const RECTL d = placement->dest;
    const long width = d.right - d.left;
    const long height = d.bottom - d.top;
    const long sourceWidth = s.right - s.left;
    const long sourceHeight = s.bottom - s.top;
    if (!AllocatePicture(width, height, scaled, error)) return false;
    // The source column of every dot's centre: (x + 1/2) * sourceWidth / width, in integers.
    std::vector<long> columns(static_cast<std::size_t>(width));
    // Scaling 4 source columns from s.left = 0 to a width of 2 picks columns 1 * 4 / 4 = 1 and 3 *
    // 4 / 4 = 3. The result stays below s.left + sourceWidth, since 2 * x + 1 is less than 2 *
    // width.
    for (long x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = s.left + static_cast<long>((2LL * x + 1) * sourceWidth / (2LL * width));
    for (long y = 0; y < height; ++y) {
        const long row = s.top + static_cast<long>((2LL * y + 1) * sourceHeight / (2LL * height));
        const std::uint8_t* in = picture.Row(row);
        std::uint8_t* out = scaled->Row(y);
        for (long x = 0; x < width; ++x, out += 3) std::memcpy(out, in + 3 * columns[static_cast<std::size_t>(x)], 3);
    }
    placement->source = RECTL{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    return true;
}
