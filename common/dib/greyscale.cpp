// greyscale.cpp — the reduction of a 24-bit page to four grey levels: luminance packed
// one byte a pixel, then a serpentine diffusion into the levels 0 (white) ... 3 (black).
#include <algorithm>
#include <bit>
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

// One row scanned to the right: `luminance(x)` gives pixel x's luminance, read before
// its level is stored at out[x]. The next row's errors are only ever added to from this
// row, so they are built in registers and each stored once, final; the extra last entry
// takes the last remainder.
template <class RowLuminance>
void DiffuseRight(const LevelTables& t, RowLuminance luminance, BYTE* out, const SHORT* e, SHORT* f, std::size_t w) {
    const LevelEntry* v = t.byValue + (t.gamma[luminance(0)] + e[0]);
    out[0] = v->level;
    std::ptrdiff_t open = v->below;  // the next row's entry x - 1 ...
    std::ptrdiff_t fresh = v->rest;  // ... and entry x
    // Each pixel's part of its value is read a step ahead, before the level of the pixel
    // before it is stored.
    std::ptrdiff_t part = w > 1 ? t.gamma[luminance(1)] + e[1] : 0;
    auto step = [&](std::size_t x, std::ptrdiff_t nextPart) {
        v = v->ahead + part;
        part = nextPart;
        out[x] = v->level;
        f[x - 1] = static_cast<SHORT>(open + v->behind);
        open = fresh + v->below;
        fresh = v->rest;
    };
    for (std::size_t x = 1; x + 1 < w; ++x) step(x, t.gamma[luminance(x + 1)] + e[x + 1]);
    if (w > 1) step(w - 1, 0);
    f[w - 1] = static_cast<SHORT>(open);
    f[w] = static_cast<SHORT>(fresh);
}

// One row scanned to the left, the same way: the shares that would fall before the first
// pixel are not made.
template <class RowLuminance>
void DiffuseLeft(const LevelTables& t, RowLuminance luminance, BYTE* out, const SHORT* e, SHORT* f, std::size_t w) {
    std::ptrdiff_t open = 0;   // the next row's entry x + 1 ...
    std::ptrdiff_t fresh = 0;  // ... and entry x
    const LevelEntry* ahead = t.byValue;
    std::ptrdiff_t part = t.gamma[luminance(w - 1)] + e[w - 1];
    auto step = [&](std::size_t x, std::ptrdiff_t nextPart) {
        const LevelEntry* v = ahead + part;
        part = nextPart;
        ahead = v->ahead;
        out[x] = v->level;
        f[x + 1] = static_cast<SHORT>(open + v->behind);
        open = fresh + v->below;
        fresh = v->rest;
    };
    for (std::size_t x = w - 1; x > 0; --x) step(x, t.gamma[luminance(x - 1)] + e[x - 1]);
    step(0, 0);
    f[0] = static_cast<SHORT>(open);
}

// PackLuminance's weighted sums come from two lookups: the first two bytes of a pixel
// (blue, green) read as one WORD index a table of their weighted sum, the last (red) a
// table of its own. Both hold their sums times kScale, so that the shift by kScaleShift
// takes the place of the division by 100.
constexpr std::uint32_t kScale = 41944;
constexpr unsigned kScaleShift = 22;
constexpr std::uint32_t kMaxWeightedSum = 100 * 255;

// True when the scaled shift gives the quotient by 100 of every weighted sum, and the
// scaled sums fit in 32 bits.
constexpr bool ScaleDividesBy100() {
    if (kWeightBlue + kWeightGreen + kWeightRed != 100) return false;
    if (std::uint64_t{kMaxWeightedSum} * kScale > 0xFFFFFFFFu) return false;
    for (std::uint32_t sum = 0; sum <= kMaxWeightedSum; ++sum) {
        if ((sum * kScale) >> kScaleShift != sum / 100) return false;
    }
    return true;
}
static_assert(ScaleDividesBy100());
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

constexpr std::size_t kPairCount = 65536;

struct PackTables {
    std::uint32_t blueGreen[kPairCount];  // by the pixel's first two bytes as a WORD
    std::uint32_t red[256];
    // Luminance of the 24-bit pixel at `p`.
    BYTE At(const BYTE* p) const {
        WORD key;
        std::memcpy(&key, p, 2);
        return static_cast<BYTE>((blueGreen[key] + red[p[2]]) >> kScaleShift);
    }
};

// The tables, made by the compiler: the byte first in memory is the low one of a
// little-endian WORD, the high one of a big-endian WORD.
constexpr PackTables MakePackTables() {
    PackTables t{};
    for (std::uint32_t green = 0; green < 256; ++green) {
        for (std::uint32_t blue = 0; blue < 256; ++blue) {
            const std::uint32_t key = std::endian::native == std::endian::little ? (green << 8 | blue) : (blue << 8 | green);
            t.blueGreen[key] = (kWeightBlue * blue + kWeightGreen * green) * kScale;
        }
    }
    for (std::uint32_t red = 0; red < 256; ++red) t.red[red] = kWeightRed * red * kScale;
    return t;
}
constexpr PackTables kPackTables = MakePackTables();

// One row's luminance bytes, four pixels a round; each byte is stored after its pixel
// was read, and lands before the next pixel.
void PackRow(const PackTables& t, const BYTE* in, BYTE* out, std::size_t width) {
    std::size_t x = 0;
    for (; x + 4 <= width; x += 4, in += 12) {
        out[x] = t.At(in);
        out[x + 1] = t.At(in + 3);
        out[x + 2] = t.At(in + 6);
        out[x + 3] = t.At(in + 9);
    }
    for (; x < width; ++x, in += 3) out[x] = t.At(in);
}

// Error diffusion of 7, 3, 5 and the remainder sixteenths over two rows of errors with a
// spare last entry for the shares that fall off the right edge. Errors only ever lighten.
// `rowOf(y)` gives row y's luminance function and the row its levels go to, `width` bytes
// from the start of the page on. False when the error rows could not be had: nothing
// is read or written then.
template <class RowOf>
bool Diffuse(std::size_t w, std::size_t height, SHORT gamma, RowOf rowOf) {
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
    for (std::size_t y = 0; y < height; ++y) {
        const auto [luminance, out] = rowOf(y);
        if (y % 2 == 0) {
            DiffuseRight(*tables, luminance, out, e, f, w);
        } else {
            DiffuseLeft(*tables, luminance, out, e, f, w);
        }
        std::swap(e, f);
    }
    return true;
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
    for (std::size_t y = 0; y < height; ++y) PackRow(kPackTables, bits + y * stride, bits + y * width, width);
}

// The diffusion of packed luminance bytes, in place.
bool DiffuseToFourLevels(LONG width, LONG height, BYTE* packed, SHORT gamma) {
    if (width <= 0 || height <= 0) return true;
    if (packed == nullptr) return false;
    const auto w = static_cast<std::size_t>(width);
    return Diffuse(w, static_cast<std::size_t>(height), gamma, [&](std::size_t y) {
        BYTE* const row = packed + y * w;
        return std::pair([row](std::size_t x) { return row[x]; }, row);
    });
}

// The packing and the diffusion in one pass, pixel by pixel. Row y's levels go to the
// bytes from y * biWidth on, which precede the pixels of the row still to be read: on a
// row scanned to the right each pixel is read before its level is stored, and the rows
// scanned to the left (1, 3 ...) end before their own pixels begin.
bool ReduceToFourLevels(const BITMAPINFOHEADER* header, BYTE* bits, SHORT gamma) {
    if (header == nullptr || bits == nullptr || header->biBitCount != 24) return false;
    if (header->biWidth <= 0 || header->biHeight <= 0) return false;
    const auto w = static_cast<std::size_t>(header->biWidth);
    const std::size_t stride = ((24 * w + 31) / 32) * 4;
    return Diffuse(w, static_cast<std::size_t>(header->biHeight), gamma, [&](std::size_t y) {
        const BYTE* const pixels = bits + y * stride;
        return std::pair([pixels](std::size_t x) { return kPackTables.At(pixels + 3 * x); }, bits + y * w);
    });
}
