// greyscale.cpp — the reduction of a 24-bit page to four grey levels: luminance packed
// one byte a pixel, then a serpentine diffusion into the levels 0 (white) ... 3 (black).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "common/check.h"
#include "common/dib/dib.h"

namespace {

constexpr int kLevelStep = 64;           // each grey level covers 64 values
constexpr int kLevelFloorMask = 0xFFC0;  // clears the position within a level
constexpr int kWhite = 255;

// A pixel's value is its gamma-mapped byte plus its incoming error. Errors stay below 64:
// an error d <= 63 gives shares of at most 27, 11, 19 and 6, and a pixel gathers one share
// of each kind, 63 at most; so values stay below 256 + 64 and errors below 64 in turn.
constexpr std::size_t kValueCount = 256 + 64;

// What the diffusion needs of one value: the level, the three shares for the next row
// (3, 5 and the remainder sixteenths of the error the value leaves, rounded down), and
// the share ahead (7 sixteenths), which goes straight into the next pixel's value. That
// share is kept as a pointer to the entry it moves the next value by, so that going from
// one pixel to the next is a single load: the next entry is that pointer plus the next
// pixel's own part of the value (its gamma-mapped byte plus the error from the row before).
struct LevelEntry {
    const LevelEntry* ahead;
    BYTE level, behind, below, rest;
};

struct LevelTables {
    LevelEntry byValue[kValueCount];
    BYTE gamma[256];

    void Build(const ToneTable& g) {
        for (std::size_t v = 0; v < kValueCount; ++v) {
            const int c = std::min(static_cast<int>(v) & kLevelFloorMask, kWhite);
            const int d = static_cast<int>(v) - c;
            const int ahead = 7 * d / 16, behind = 3 * d / 16, below = 5 * d / 16;
            byValue[v] = {byValue + ahead, static_cast<BYTE>(3 - c / kLevelStep), static_cast<BYTE>(behind),
                          static_cast<BYTE>(below), static_cast<BYTE>(d - ahead - behind - below)};
        }
        std::copy(g.begin(), g.end(), gamma);
    }
};

// One row scanned to the right. The next row's errors are only ever added to from this
// row, so they are built in registers and each stored once, final; the extra last entry
// takes the last remainder.
void DiffuseRight(const LevelTables& t, BYTE* row, const SHORT* e, SHORT* f, std::size_t w) {
    const LevelEntry* v = t.byValue + (t.gamma[row[0]] + e[0]);
    row[0] = v->level;
    std::ptrdiff_t open = v->below;  // the next row's entry x - 1 ...
    std::ptrdiff_t fresh = v->rest;  // ... and entry x
    for (std::size_t x = 1; x < w; ++x) {
        v = v->ahead + (t.gamma[row[x]] + e[x]);
        row[x] = v->level;
        f[x - 1] = static_cast<SHORT>(open + v->behind);
        open = fresh + v->below;
        fresh = v->rest;
    }
    f[w - 1] = static_cast<SHORT>(open);
    f[w] = static_cast<SHORT>(fresh);
}

// One row scanned to the left: the shares that would fall before the first pixel are
// not made.
void DiffuseLeft(const LevelTables& t, BYTE* row, const SHORT* e, SHORT* f, std::size_t w) {
    std::ptrdiff_t open = 0;   // the next row's entry x + 1 ...
    std::ptrdiff_t fresh = 0;  // ... and entry x
    const LevelEntry* ahead = t.byValue;
    for (std::size_t x = w; x-- > 0;) {
        const LevelEntry* v = ahead + (t.gamma[row[x]] + e[x]);
        ahead = v->ahead;
        row[x] = v->level;
        f[x + 1] = static_cast<SHORT>(open + v->behind);
        open = fresh + v->below;
        fresh = v->rest;
    }
    f[0] = static_cast<SHORT>(open);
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
    // The two error rows, and behind them the lookups (off the stack, where the compiler
    // would spend a register on reaching them).
    const std::size_t rowBytes = 2 * (w + 1) * sizeof(SHORT);
    const std::size_t tablesAt = (rowBytes + alignof(LevelTables) - 1) / alignof(LevelTables) * alignof(LevelTables);
    HeapPtr<BYTE> block = AllocArray<BYTE>(tablesAt + sizeof(LevelTables));
    if (!block) return false;
    auto* e = reinterpret_cast<SHORT*>(block.get());  // this row's incoming errors
    SHORT* f = e + (w + 1);                          // the next row's
    ToneTable g;
    BuildGammaTable(g, gamma);
    auto* tables = new (block.get() + tablesAt) LevelTables;
    tables->Build(g);

    // Each row writes every entry of the next row's errors, which then become the
    // incoming ones; the old incoming row is written over by the row after.
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        BYTE* row = packed + y * w;
        if (y % 2 == 0) {
            DiffuseRight(*tables, row, e, f, w);
        } else {
            DiffuseLeft(*tables, row, e, f, w);
        }
        std::swap(e, f);
    }
    return true;
}
