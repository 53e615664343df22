// halftone.cpp — the conversions of a 24-bit page to one bit per pixel: threshold,
// ordered dither and the serpentine error diffusion. All three write the 1-bit rows from
// the start of the page memory while they read it; see each for why that is safe.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "common/check.h"
#include "common/dib/dib.h"
#include "common/dib/dot_row.h"
#include "common/dib/luminance_pairs.h"

namespace {

using dibrow::RowBounds;
using Matrix = std::array<std::array<BYTE, 8>, 8>;

// The Bayer matrix: from [0], each matrix M of size m gives the matrix of size 2m with
// the quadrants 4M, 4M + 2 / 4M + 3, 4M + 1.
constexpr Matrix BuildDitherMatrix() {
    Matrix m{};
    for (int size = 1; size < 8; size *= 2) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const BYTE v = static_cast<BYTE>(4 * m[y][x]);
                m[y][x] = v;
                m[y][x + size] = static_cast<BYTE>(v + 2);
                m[y + size][x] = static_cast<BYTE>(v + 3);
                m[y + size][x + size] = static_cast<BYTE>(v + 1);
            }
        }
    }
    return m;
}

constexpr int kMaxExtent = 0xFFFF;  // widths and heights are read as 16-bit values
constexpr int kDotAtOrBelow = 128;  // a mapped luminance up to this prints a dot
constexpr int kDiffusionDivisor = 29;

// What a conversion reads from its two headers.
struct Frame {
    unsigned width;          // pixels per row, from the source header
    unsigned height;         // rows, from the source header
    std::size_t inStride;    // bytes per 24-bit input row
    std::size_t outStride;   // bytes per 1-bit output row, from the destination header
    std::size_t dataBytes;   // bytes of an output row that hold pixels
};

// Bytes of a row of `width` pixels of `bitCount` bits, padded to 4 bytes.
std::size_t RowBytes(unsigned bitCount, unsigned width) { return ((std::size_t{bitCount} * width + 31) / 32) * 4; }

// Reads the frame; false when the headers describe nothing a conversion can work on: no
// 24-bit source, sizes beyond 16 bits, or destination rows too short or too few for the
// source's pixels.
bool ReadFrame(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits, const BITMAPINFOHEADER* destHeader,
               const BYTE* destBits, Frame* frame) {
    if (sourceHeader == nullptr || sourceBits == nullptr || destHeader == nullptr || destBits == nullptr) return false;
    if (sourceHeader->biBitCount != 24 || destHeader->biBitCount == 0) return false;
    const LONG width = sourceHeader->biWidth, height = sourceHeader->biHeight;
    const LONG destWidth = destHeader->biWidth, destHeight = destHeader->biHeight;
    if (width <= 0 || width > kMaxExtent || height <= 0 || height > kMaxExtent) return false;
    if (destWidth <= 0 || destWidth > kMaxExtent || destHeight < height) return false;
    frame->width = static_cast<unsigned>(width);
    frame->height = static_cast<unsigned>(height);
    frame->inStride = RowBytes(24, frame->width);
    frame->outStride = RowBytes(1, static_cast<unsigned>(destWidth));
    frame->dataBytes = (frame->width + 7) / 8;
    return frame->outStride >= frame->dataBytes;
}

// 100 times the luminance of a pixel, before the division. Two weights are looked up and
// one multiplied: with no division to follow, that balances the loads and the arithmetic
// of the threshold loops best.
unsigned WeightedSum(const BYTE* pixel) {
    return unsigned{kLuminanceWeights.blue[pixel[0]]} + kLuminanceWeights.green[pixel[1]] + kWeightRed * pixel[2];
}

// The frame shared by threshold and ordered dither. Both decide a pixel by its gamma-
// mapped luminance against a bound, and the gamma table never decreases (a power of the
// luminance, rounded), so the luminances that print are all those below some count:
// comparing the weighted sum with 100 times that count decides the same without the
// division or the table. `boundsOf(y)` gives the eight bounds of row y.
//
// Output byte k of row y is stored after the eight pixels it covers were read (see
// DotRow), and the rest of the row is cleared only after the whole input row was read;
// the output never reaches input that is still to be read, so the page may be its own
// destination.
template <class Bounds>
void ConvertRows(const Frame& frame, const BYTE* sourceBits, BYTE* destBits, Bounds boundsOf) {
    for (unsigned y = 0; y < frame.height; ++y) {
        const RowBounds bounds = boundsOf(y);
        BYTE* out = destBits + y * frame.outStride;
        dibrow::DotRow(out, sourceBits + y * frame.inStride, frame.width, bounds);
        std::memset(out + frame.dataBytes, 0, frame.outStride - frame.dataBytes);
    }
}

// 100 times the number of luminances whose mapped value passes `prints`.
template <class Prints>
unsigned BoundOf(const ToneTable& gamma, Prints prints) {
    unsigned count = 0;
    for (int i = 0; i < 256; ++i) count += prints(gamma[i]) ? 1u : 0u;
    return 100 * count;
}

// The sums of a slot (0 ... 255) and one share (-34 ... 35).
constexpr std::ptrdiff_t kSumBias = 64;
constexpr std::size_t kSumCount = 256 + 2 * kSumBias;
constexpr std::uintptr_t kPrintsZeroAt = 0x40;  // address of value 0 in the printing copy, mod 256
constexpr std::size_t kBlankCopyAfter = 0x280;  // puts that of the other copy at 0xC0
constexpr std::size_t kCopySpan = kBlankCopyAfter + kSumCount;

// What the diffusion looks up for one slot value, for the sums of a slot and one share
// (the entry of sum v is that of the clamped value, so that the slot decided next never
// has to be clamped on the chain from slot to slot). For each k of the kernel a pointer
// into the clamp table moved on by the share k*e/29 of the slot's error (e the gamma-
// mapped value when it prints, else that value - 255), so that adding the share to a
// slot and holding the sum within 0 ... 255 is one load. `open` does the same for k = 4
// but gives the held sum as the distance, in bytes, between entries that far apart, and
// `ahead` is the entry the share for k = 8 moves to: the entry of the next slot's sum is
// `ahead` moved on by the open value of the next slot, one load and one addition from
// this entry, with no index to scale on the chain from slot to slot.
struct SlotEntry {
    const BYTE* add1;
    const BYTE* add2;
    const BYTE* add4;
    const BYTE* add8;
    const WORD* open;
    const SlotEntry* ahead;
};

// The entry `bytes` bytes after `entry`, in the same table.
const SlotEntry* Advance(const SlotEntry* entry, std::size_t bytes) {
    return reinterpret_cast<const SlotEntry*>(reinterpret_cast<const BYTE*>(entry) + bytes);
}

struct DiffusionTables {
    SlotEntry entries[kSumCount];
    BYTE clamp[kSumCount];
    WORD openBytes[kSumCount];  // clamp times the size of an entry
    // Two more copies of `clamp`, placed so that every add8 pointer of a slot that prints
    // has bit 7 of its address clear and every other has it set: the scan loops store
    // that byte of the pointer as the slot's dot instead of loading one.
    BYTE copies[kCopySpan + 255];

    void Build(const ToneTable& gamma) {
        for (std::size_t i = 0; i < kSumCount; ++i) {
            clamp[i] = static_cast<BYTE>(std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(i) - kSumBias, 0, 255));
            openBytes[i] = static_cast<WORD>(clamp[i] * sizeof(SlotEntry));
        }
        const BYTE* const zero = clamp + kSumBias;
        // Shares for k = 8 run from 0 to 35 where a slot prints and from -34 to 0 where it
        // does not: the zeros at 0x40 and 0xC0 (mod 256) keep bit 7 apart.
        const auto skip = (kPrintsZeroAt - kSumBias - reinterpret_cast<std::uintptr_t>(copies)) % 256;
        BYTE* const printsCopy = copies + skip;
        BYTE* const blankCopy = printsCopy + kBlankCopyAfter;
        std::memcpy(printsCopy, clamp, kSumCount);
        std::memcpy(blankCopy, clamp, kSumCount);
        for (std::size_t i = 0; i < kSumCount; ++i) {
            const int v = gamma[clamp[i]];
            const bool prints = v <= kDotAtOrBelow;
            const int e = prints ? v : v - 255;  // -126 ... 128: every slot plus share stays in the table
            const int share8 = 8 * e / kDiffusionDivisor;
            entries[i] = {zero + e / kDiffusionDivisor,
                          zero + 2 * e / kDiffusionDivisor,
                          zero + 4 * e / kDiffusionDivisor,
                          (prints ? printsCopy : blankCopy) + kSumBias + share8,
                          openBytes + kSumBias + 4 * e / kDiffusionDivisor,
                          entries + kSumBias + share8};
        }
    }
    // The entry of a sum.
    const SlotEntry* EntryOf(std::ptrdiff_t sum) const { return entries + (sum + kSumBias); }
};

// Runs `step` `count` times, four to a round: unrolled, the N slots of the scan loops
// change registers by name only.
template <class Step>
void RunInRounds(std::ptrdiff_t count, Step step) {
    for (; count >= 4; count -= 4) {
        step();
        step();
        step();
        step();
    }
    for (; count > 0; --count) step();
}

// The dot of a slot as the scan loops store it: bit 7 clear where it prints.
BYTE DotOf(const BYTE* add8) { return static_cast<BYTE>(reinterpret_cast<std::uintptr_t>(add8)); }

// The luminance of the next row's pixels comes from a word of four bytes, the pixel's
// three after one byte before it: the blue and red bytes are weighed by one multiplication,
// the green byte by another, and the sum 30 b + 59 g + 11 r lands alone in bits 24 ... 39.
constexpr std::uint64_t kBlueRedWeights = kWeightRed + (std::uint64_t{kWeightBlue} << 16);
constexpr std::uint64_t kGreenWeight = std::uint64_t{kWeightGreen} << 8;
constexpr unsigned kBy100 = 41944;  // (sum * kBy100) >> 22 is sum / 100 for every sum
constexpr unsigned kBy100Shift = 22;
// True when the multiplication and shift divide every weighted sum by 100.
constexpr bool DividesBy100() {
    for (unsigned sum = 0; sum <= 100 * 255; ++sum) {
        if ((sum * kBy100) >> kBy100Shift != sum / 100) return false;
    }
    return true;
}
static_assert(kWeightBlue + kWeightGreen + kWeightRed == 100 && DividesBy100());

// The luminance of the pixel in bytes 1 ... 3 of a word read little-endian.
constexpr unsigned LuminanceOfWord(std::uint32_t word) {
    const std::uint64_t w = word;
    // 11 b << 8 stays below bit 24, and the sum below 25,600 below bit 40.
    const std::uint64_t weighed = (w & 0xFF00FF00) * kBlueRedWeights + (w & 0xFF0000) * kGreenWeight;
    return (unsigned{static_cast<std::uint16_t>(weighed >> 24)} * kBy100) >> kBy100Shift;
}

// True when the word gives Luminance() for every blue and red byte at the green bytes 0
// and 255, and for every green byte at the four extremes of blue and red: the products
// are the largest there, and none reaches into the field of another.
constexpr bool LuminanceOfWordIsExact() {
    const auto word = [](unsigned b, unsigned g, unsigned r) { return b << 8 | g << 16 | r << 24 | 0xA5; };
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned r = 0; r < 256; ++r) {
            for (unsigned g : {0u, 255u}) {
                if (LuminanceOfWord(word(b, g, r)) != Luminance(BYTE(b), BYTE(g), BYTE(r))) return false;
            }
        }
    }
    for (unsigned g = 0; g < 256; ++g) {
        for (unsigned b : {0u, 255u}) {
            for (unsigned r : {0u, 255u}) {
                if (LuminanceOfWord(word(b, g, r)) != Luminance(BYTE(b), BYTE(g), BYTE(r))) return false;
            }
        }
    }
    return true;
}
static_assert(LuminanceOfWordIsExact());

// The luminance of the pixel whose three bytes follow the byte at `before`.
unsigned LuminanceAfter(const BYTE* before) {
    std::uint32_t word;
    std::memcpy(&word, before, 4);
    if constexpr (std::endian::native == std::endian::big) {
        word = (word >> 24) | ((word >> 8) & 0xFF00) | ((word << 8) & 0xFF0000) | (word << 24);
    }
    return LuminanceOfWord(word);
}

// The shares of one slot, read before anything is stored: add1[v] is v plus the share
// for k = 1, held within 0 ... 255, and so on.
struct SlotShares {
    const BYTE *add1, *add2, *add4, *add8;
    BYTE dot;
    SlotShares(const DiffusionTables& t, std::ptrdiff_t sum) {
        const SlotEntry& e = *t.EntryOf(sum);
        add1 = e.add1;
        add2 = e.add2;
        add4 = e.add4;
        add8 = e.add8;
        dot = DotOf(e.add8);
    }
};

// The two slot rows are kept interleaved: slot x of one row is byte 2x, of the other
// byte 2x + 1. The row being decided (C) and the next row (N) swap lanes from row to row,
// so taking N over as the next C costs nothing. Seen from C's lane, N's slot x is one
// byte after C's slot x on a row scanned to the right (C in the even lane) and one byte
// before it on a row scanned to the left. A decided C slot is dead and takes its dot.
//
// N's slots get the next row's luminance as the scan reaches them, from `next` (that
// row's pixels; none on the last row, where N is not needed). The few slots the scan
// finds in memory instead are loaded before it starts, and slots past the width keep the
// values they had.
struct DiffusionRow {
    const DiffusionTables& t;
    BYTE* c;  // C's slot x is c[2x]
    unsigned slots;
    const BYTE* next;
    unsigned width;

    static BYTE LuminanceAt(const BYTE* pixels, unsigned x) {
        return static_cast<BYTE>(WeightedSum(pixels + 3 * x) / 100);
    }
    void Load(BYTE* n, unsigned x) const {
        if (next != nullptr && x < width) n[2 * x] = LuminanceAt(next, x);
    }

    // One slot scanned to the right: ahead in this row 8 and 4, below 2 4 8 4 2 (of 29).
    void StepRight(unsigned x) {
        BYTE* const n = c + 1;  // N's slot i is n[2i]
        const SlotShares s(t, c[2 * x]);
        c[2 * x] = s.dot;
        if (x + 1 < slots) c[2 * (x + 1)] = static_cast<BYTE>(s.add8[c[2 * (x + 1)]]);
        if (x + 2 < slots) c[2 * (x + 2)] = static_cast<BYTE>(s.add4[c[2 * (x + 2)]]);
        if (x >= 2) n[2 * (x - 2)] = static_cast<BYTE>(s.add2[n[2 * (x - 2)]]);
        if (x >= 1) n[2 * (x - 1)] = static_cast<BYTE>(s.add4[n[2 * (x - 1)]]);
        n[2 * x] = static_cast<BYTE>(s.add8[n[2 * x]]);
        if (x + 1 < slots) n[2 * (x + 1)] = static_cast<BYTE>(s.add4[n[2 * (x + 1)]]);
        if (x + 2 < slots) n[2 * (x + 2)] = static_cast<BYTE>(s.add2[n[2 * (x + 2)]]);
    }

    // One slot scanned to the left. The kernel is not the mirror of the rightward one:
    // the slot below and ahead gets 1/29, and the last slot of the next row gets nothing
    // from the two slots before it.
    void StepLeft(unsigned x) {
        BYTE* const n = c - 1;
        const SlotShares s(t, c[2 * x]);
        c[2 * x] = s.dot;
        if (x >= 1) c[2 * (x - 1)] = static_cast<BYTE>(s.add8[c[2 * (x - 1)]]);
        if (x >= 2) c[2 * (x - 2)] = static_cast<BYTE>(s.add4[c[2 * (x - 2)]]);
        if (x >= 2) n[2 * (x - 2)] = static_cast<BYTE>(s.add2[n[2 * (x - 2)]]);
        if (x >= 1) n[2 * (x - 1)] = static_cast<BYTE>(s.add1[n[2 * (x - 1)]]);
        n[2 * x] = static_cast<BYTE>(s.add8[n[2 * x]]);
        if (x + 1 <= slots - 2) n[2 * (x + 1)] = static_cast<BYTE>(s.add4[n[2 * (x + 1)]]);
        if (x + 2 <= slots - 2) n[2 * (x + 2)] = static_cast<BYTE>(s.add2[n[2 * (x + 2)]]);
    }

    // The whole row to the right. Slots 2 ... slots - 4 run without bounds checks, with
    // the open slot of C and the four open slots of N in registers: each N slot is
    // stored once, after its last share, and loaded (x + 2) in the step that first
    // shares into it.
    void ScanRight() {
        BYTE* const n = c + 1;
        for (unsigned x : {0u, 1u, 2u, 3u, slots - 1}) Load(n, x);
        StepRight(0);
        StepRight(1);
        BYTE* p = c + 4;  // C's slot 2
        const SlotEntry* entry = t.EntryOf(p[0]);
        std::size_t open = p[2] * sizeof(SlotEntry);              // C slot x + 1, in entries
        std::ptrdiff_t a = p[-3], b = p[-1], m = p[1], q = p[3];  // N slots x - 2 ... x + 1
        auto step = [&](std::ptrdiff_t fresh) {
            const SlotEntry s = *entry;  // all read before the stores, which may alias it
            entry = Advance(s.ahead, open);
            open = s.open[p[4]];
            p[0] = DotOf(s.add8);
            p[-3] = static_cast<BYTE>(s.add2[a]);
            a = s.add4[b];
            b = s.add8[m];
            m = s.add4[q];
            q = s.add2[fresh];
        };
        const unsigned interior = slots - 5;  // steps of slots 2 ... slots - 4
        // Steps whose fresh N slot (x + 2) holds a pixel of the next row.
        const unsigned fed = next == nullptr ? 0 : std::min(interior, width > 4 ? width - 4 : 0u);
        if (fed != 0) {
            const BYTE* before = next + 3 * 4 - 1;  // the byte before pixel 4
            auto fedStep = [&] {
                step(LuminanceAfter(before));
                p += 2;
                before += 3;
            };
            RunInRounds(fed, fedStep);
        }
        for (BYTE* const end = c + 2 * (slots - 3); p != end; p += 2) step(p[5]);
        p[0] = t.clamp[entry - t.entries];
        p[2] = static_cast<BYTE>(open / sizeof(SlotEntry));
        p[-3] = static_cast<BYTE>(a);
        p[-1] = static_cast<BYTE>(b);
        p[1] = static_cast<BYTE>(m);
        p[3] = static_cast<BYTE>(q);
        for (unsigned x = slots - 3; x < slots; ++x) StepRight(x);
    }

    // The whole row to the left, the same way; the fresh N slot of step x is x - 2.
    void ScanLeft() {
        BYTE* const n = c - 1;
        for (unsigned x : {0u, slots - 5, slots - 4, slots - 3, slots - 2, slots - 1}) Load(n, x);
        StepLeft(slots - 1);
        StepLeft(slots - 2);
        StepLeft(slots - 3);
        BYTE* p = c + 2 * (slots - 4);
        const SlotEntry* entry = t.EntryOf(p[0]);
        std::size_t open = p[-2] * sizeof(SlotEntry);
        std::ptrdiff_t a = p[3], b = p[1], m = p[-1], q = p[-3];  // N slots x + 2 ... x - 1
        auto step = [&](std::ptrdiff_t fresh) {
            const SlotEntry s = *entry;  // all read before the stores, which may alias it
            entry = Advance(s.ahead, open);
            open = s.open[p[-4]];
            p[0] = DotOf(s.add8);
            p[3] = static_cast<BYTE>(s.add2[a]);
            a = s.add4[b];
            b = s.add8[m];
            m = s.add1[q];
            q = s.add2[fresh];
        };
        // Steps slots - 4 down to 3 have fresh slots slots - 6 down to 1: from memory while
        // they lie past the width (or there is no next row), from the next row after that.
        const unsigned interior = slots - 6;
        const unsigned pastWidth = slots - 6 >= width ? slots - 6 - width + 1 : 0;
        const unsigned unfed = next == nullptr ? interior : std::min(interior, pastWidth);
        for (BYTE* const end = p - 2 * unfed; p != end; p -= 2) step(p[-5]);
        if (next != nullptr) {
            const BYTE* before = next + 3 * (slots - 6 - unfed) - 1;
            auto fedStep = [&] {
                step(LuminanceAfter(before));
                p -= 2;
                before -= 3;
            };
            RunInRounds(interior - unfed, fedStep);  // down to step 3
        }
        p[0] = t.clamp[entry - t.entries];
        p[-2] = static_cast<BYTE>(open / sizeof(SlotEntry));
        p[3] = static_cast<BYTE>(a);
        p[1] = static_cast<BYTE>(b);
        p[-1] = static_cast<BYTE>(m);
        p[-3] = static_cast<BYTE>(q);
        for (unsigned x = 3; x-- > 0;) StepLeft(x);
    }

    // Whether the row decides itself without any share: every slot in the width is white
    // (255, which the gamma keeps at 255: no dot and no error) and every slot past it
    // maps to 0 or 255, which leave no error either. The scan would then only set the
    // dots and give N's slots the next row's luminance unchanged.
    bool Silent(const ToneTable& gamma) const {
        if (gamma[255] != 255) return false;
        for (unsigned x = width; x < slots; ++x) {
            const BYTE v = gamma[c[2 * x]];
            if (v != 0 && v != 255) return false;
        }
        unsigned x = 0;
        for (; x + 4 <= width; x += 4) {
            if ((c[2 * x] & c[2 * x + 2] & c[2 * x + 4] & c[2 * x + 6]) != 255) return false;
        }
        for (; x < width; ++x) {
            if (c[2 * x] != 255) return false;
        }
        return true;
    }

    // Packs the dots left in C's slots into the output row, slot x into byte x / 8 under
    // mask 0x80 >> x % 8. Four dot bytes sit in the low bytes of the 16-bit lanes of a
    // word, printing where bit 7 is clear; one multiplication gathers the dots, first
    // slot highest, in the top four bits.
    void PackDots(BYTE* out) const {
        constexpr std::uint64_t kLaneBits = 0x0001000100010001ull;
        constexpr std::uint64_t kGather = (1ull << 63) | (1ull << 46) | (1ull << 29) | (1ull << 12);
        for (unsigned k = 0; k < slots / 8; ++k) {
            std::uint64_t front, back;
            std::memcpy(&front, c + 16 * k, 8);
            std::memcpy(&back, c + 16 * k + 8, 8);
            const auto high = static_cast<unsigned>((((~front >> 7) & kLaneBits) * kGather) >> 60);
            const auto low = static_cast<unsigned>((((~back >> 7) & kLaneBits) * kGather) >> 60);
            out[k] = static_cast<BYTE>(high << 4 | low);
        }
    }
};

}  // namespace

const std::array<std::array<BYTE, 8>, 8> DitherMatrix = BuildDitherMatrix();

// One luminance byte per pixel; `out` may be the pixels themselves, each pixel is read
// before its byte is written.
void ComputeLuminance(BYTE* out, const BYTE* pixels, WORD count) {
    for (unsigned x = 0; x < count; ++x, pixels += 3) out[x] = Luminance(pixels[0], pixels[1], pixels[2]);
}

// A dot wherever the gamma-mapped luminance is 128 or less.
int ConvertByThreshold(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits,
                       const BITMAPINFOHEADER* destHeader, BYTE* destBits, SHORT gamma) {
    Frame frame;
    if (!ReadFrame(sourceHeader, sourceBits, destHeader, destBits, &frame)) return 0;
    ToneTable g;
    BuildGammaTable(g, gamma);
    const unsigned bound = BoundOf(g, [](int v) { return v <= kDotAtOrBelow; });
    RowBounds row;
    row.fill(bound);
    ConvertRows(frame, sourceBits, destBits, [&](unsigned) { return row; });
    return 1;
}

// A dot where the mapped luminance in 64 levels lies below the matrix value of the pixel:
// the matrix row comes from the column, the position in the row from the stored row.
int ConvertByOrderedDither(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits,
                           const BITMAPINFOHEADER* destHeader, BYTE* destBits, SHORT gamma) {
    Frame frame;
    if (!ReadFrame(sourceHeader, sourceBits, destHeader, destBits, &frame)) return 0;
    ToneTable g;
    BuildGammaTable(g, gamma);
    std::array<unsigned, 64> bounds;  // by matrix value
    for (int m = 0; m < 64; ++m) bounds[m] = BoundOf(g, [m](int v) { return (v >> 2) < m; });
    ConvertRows(frame, sourceBits, destBits, [&](unsigned y) {
        RowBounds row;
        for (unsigned j = 0; j < 8; ++j) row[j] = bounds[DitherMatrix[j][y % 8]];
        return row;
    });
    return 1;
}

// Serpentine diffusion over two slot rows (the row being decided and the next one) of
// the width rounded up to whole bytes. The slots past the width are never loaded with
// pixels but gather and pass on error like pixels, and may set the unused bits of a
// row's last data byte. Nothing is touched when the slot rows cannot be had.
int ConvertByFloydSteinberg(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits,
                            const BITMAPINFOHEADER* destHeader, BYTE* destBits, SHORT gamma) {
    Frame frame;
    if (!ReadFrame(sourceHeader, sourceBits, destHeader, destBits, &frame)) return 0;
    const unsigned slots = static_cast<unsigned>(frame.dataBytes * 8);
    // The slot rows, and behind them the lookups (kept off the stack, where the compiler
    // would address them through the stack pointer at the cost of an extra register).
    const std::size_t rowBytes = 2 * std::size_t{slots};
    constexpr std::size_t kAlign = alignof(DiffusionTables);
    const std::size_t tablesAt = (rowBytes + kAlign - 1) / kAlign * kAlign;
    HeapPtr<BYTE> rows = AllocArray<BYTE>(tablesAt + sizeof(DiffusionTables));
    if (!rows) return 0;
    ToneTable g;
    BuildGammaTable(g, gamma);
    auto* tables = new (rows.get() + tablesAt) DiffusionTables;
    tables->Build(g);

    // Row 0 goes into the lane that is C on row 0.
    for (unsigned x = 0; x < frame.width; ++x) rows.get()[2 * x] = DiffusionRow::LuminanceAt(sourceBits, x);
    for (unsigned y = 0; y < frame.height; ++y) {
        const bool right = y % 2 == 0;
        BYTE* const c = rows.get() + (right ? 0 : 1);
        BYTE* const n = right ? c + 1 : c - 1;
        // N keeps its slots past the width from row to row; they now sit in C's lane.
        for (unsigned x = frame.width; x < slots; ++x) n[2 * x] = c[2 * x];
        // Row y was read already; row y + 1 is read during the scan, before output row y
        // (which ends before input row y + 1) is written.
        const BYTE* next = y + 1 < frame.height ? sourceBits + (y + 1) * frame.inStride : nullptr;
        DiffusionRow row{*tables, c, slots, next, frame.width};
        BYTE* out = destBits + y * frame.outStride;
        if (row.Silent(g)) {
            // The scan would print only the slots past the width that map to 0, and give
            // N's slots in the width the next row's luminance (both lanes take it; C's
            // slots are dead after the row). N's slots past the width keep their values.
            std::memset(out, 0, frame.outStride);
            for (unsigned x = frame.width; x < slots; ++x) {
                if (g[c[2 * x]] <= kDotAtOrBelow) out[x / 8] = static_cast<BYTE>(out[x / 8] | 0x80u >> x % 8);
            }
            if (next != nullptr) dibrow::LuminancePairs(rows.get(), next, frame.width);
            continue;
        }
        if (right) {
            row.ScanRight();
        } else {
            row.ScanLeft();
        }
        row.PackDots(out);
        std::memset(out + frame.dataBytes, 0, frame.outStride - frame.dataBytes);
    }
    return 1;
}
