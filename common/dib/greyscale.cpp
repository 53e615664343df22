// greyscale.cpp — the reduction of a 24-bit page to four grey levels: luminance packed
// one byte a pixel, then a serpentine diffusion into the levels 0 (white) ... 3 (black).
#include <algorithm>
#include <cstring>

#include "common/check.h"
#include "common/dib/dib.h"

namespace {

constexpr int kLevelStep = 64;          // each grey level covers 64 values
constexpr int kLevelFloorMask = 0xFFC0; // clears the position within a level
constexpr int kWhite = 255;

// The level a value falls in and the error it leaves, which is never negative.
struct Quantised {
    BYTE level;
    int error;
};

Quantised Quantise(int v) {
    const int c = std::min(v & kLevelFloorMask, kWhite);
    return {static_cast<BYTE>(3 - c / kLevelStep), v - c};
}

}  // namespace

// Luminance of each pixel, written row after row from the start of the page without the
// rows' padding. A pixel's byte lands at or before the pixel's own first byte, so the
// packing never overtakes the input.
void PackLuminance(const BITMAPINFOHEADER* header, BYTE* bits) {
    if (header == nullptr || bits == nullptr || header->biBitCount != 24) return;
    if (header->biWidth <= 0 || header->biHeight <= 0) return;
    const auto width = static_cast<std::size_t>(header->biWidth);
    const auto height = static_cast<std::size_t>(header->biHeight);
    const std::size_t stride = ((24 * width + 31) / 32) * 4;
    BYTE* out = bits;
    for (std::size_t y = 0; y < height; ++y) {
        const BYTE* in = bits + y * stride;
        for (std::size_t x = 0; x < width; ++x, in += 3) *out++ = Luminance(in[0], in[1], in[2]);
    }
}

// Error diffusion of 7, 3, 5 and the remainder sixteenths over two rows of errors with a
// spare last entry for the shares that fall off the right edge. Errors only ever lighten.
bool DiffuseToFourLevels(LONG width, LONG height, BYTE* packed, SHORT gamma) {
    if (width <= 0 || height <= 0) return true;
    if (packed == nullptr) return false;
    const auto w = static_cast<std::size_t>(width);
    HeapPtr<SHORT> errors = AllocArray<SHORT>(2 * (w + 1));
    if (!errors) return false;
    SHORT* e = errors.get();      // this row's incoming errors
    SHORT* f = e + (w + 1);       // the next row's
    ToneTable g;
    BuildGammaTable(g, gamma);

    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        BYTE* row = packed + y * w;
        if (y % 2 == 0) {
            for (std::size_t x = 0; x < w; ++x) {
                const Quantised q = Quantise(g[row[x]] + e[x]);
                row[x] = q.level;
                const int ahead = 7 * q.error / 16, behind = 3 * q.error / 16, below = 5 * q.error / 16;
                e[x + 1] = static_cast<SHORT>(e[x + 1] + ahead);
                if (x >= 1) f[x - 1] = static_cast<SHORT>(f[x - 1] + behind);
                f[x] = static_cast<SHORT>(f[x] + below);
                f[x + 1] = static_cast<SHORT>(f[x + 1] + (q.error - ahead - behind - below));
            }
        } else {
            for (std::size_t x = w; x-- > 0;) {
                const Quantised q = Quantise(g[row[x]] + e[x]);
                row[x] = q.level;
                const int ahead = 7 * q.error / 16, behind = 3 * q.error / 16, below = 5 * q.error / 16;
                if (x >= 1) e[x - 1] = static_cast<SHORT>(e[x - 1] + ahead);
                f[x + 1] = static_cast<SHORT>(f[x + 1] + behind);
                f[x] = static_cast<SHORT>(f[x] + below);
                if (x >= 1) f[x - 1] = static_cast<SHORT>(f[x - 1] + (q.error - ahead - behind - below));
            }
        }
        std::memcpy(e, f, (w + 1) * sizeof(SHORT));
        std::memset(f, 0, (w + 1) * sizeof(SHORT));
    }
    return true;
}
