// halftone.cpp — the conversions of a 24-bit page to one bit per pixel: threshold,
// ordered dither and the serpentine error diffusion. All three write the 1-bit rows from
// the start of the page memory while they read it; see each for why that is safe.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "common/check.h"
#include "common/dib/dib.h"

namespace {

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

// Sums below which a pixel prints, one for each column of a group of eight.
using RowBounds = std::array<unsigned, 8>;

// The dots of eight pixels, the first in bit 7 (written out so that the eight bounds
// are fixed per position).
template <std::size_t... J>
BYTE EightDots(const BYTE* in, const RowBounds& bounds, std::index_sequence<J...>) {
    unsigned byte = 0;
    ((byte = 2 * byte + (WeightedSum(in + 3 * J) < bounds[J] ? 1u : 0u)), ...);
    return static_cast<BYTE>(byte);
}

// The frame shared by threshold and ordered dither. Both decide a pixel by its gamma-
// mapped luminance against a bound, and the gamma table never decreases (a power of the
// luminance, rounded), so the luminances that print are all those below some count:
// comparing the weighted sum with 100 times that count decides the same without the
// division or the table. `boundsOf(y)` gives the eight bounds of row y.
//
// Output byte k of row y is stored after the eight pixels it covers were read, and the
// rest of the row is cleared only after the whole input row was read; the output never
// reaches input that is still to be read, so the page may be its own destination.
template <class Bounds>
void ConvertRows(const Frame& frame, const BYTE* sourceBits, BYTE* destBits, Bounds boundsOf) {
    const unsigned wholeBytes = frame.width / 8, rest = frame.width % 8;
    for (unsigned y = 0; y < frame.height; ++y) {
        const RowBounds bounds = boundsOf(y);
        const BYTE* in = sourceBits + y * frame.inStride;
        BYTE* out = destBits + y * frame.outStride;
        for (unsigned k = 0; k < wholeBytes; ++k, in += 24) {
            out[k] = EightDots(in, bounds, std::make_index_sequence<8>());
        }
        std::size_t k = wholeBytes;
        if (rest != 0) {
            unsigned byte = 0;
            for (unsigned j = 0; j < rest; ++j) byte = 2 * byte + (WeightedSum(in + 3 * j) < bounds[j] ? 1u : 0u);
            out[k++] = static_cast<BYTE>(byte << (8 - rest));
        }
        std::memset(out + k, 0, frame.outStride - k);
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
// Slots beyond each end of the slot rows, so that the scans and the shares read them
// without bounds checks: the slot rows' extra slots hold bytes, the shares' zeros.
constexpr std::size_t kRowPad = 8;

// The diffusion's lookups by the sum of a slot before it is held in range (the entry of
// sum v is that of the clamped value): the slot's dot and the share 8e/29 of its error
// (e the gamma-mapped value where it prints, else that value - 255), and a pointer into
// the clamp table moved on by the share 4e/29, so that adding that share to a slot and
// holding the sum within 0 ... 255 is one load. The other shares follow from 8e/29:
// truncating it by 2, 4 and 8 gives 4e/29, 2e/29 and e/29.
struct DiffusionTables {
    const BYTE* add4[kSumCount];
    std::int8_t k8[kSumCount];
    BYTE dot[kSumCount];  // 1 where the slot prints
    BYTE clamp[kSumCount];

    void Build(const ToneTable& gamma) {
        for (std::size_t i = 0; i < kSumCount; ++i) {
            clamp[i] = static_cast<BYTE>(std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(i) - kSumBias, 0, 255));
        }
        const BYTE* const zero = clamp + kSumBias;
        for (std::size_t i = 0; i < kSumCount; ++i) {
            const int v = gamma[clamp[i]];
            const bool prints = v <= kDotAtOrBelow;
            const int e = prints ? v : v - 255;  // -126 ... 128: every slot plus share stays in the table
            add4[i] = zero + 4 * e / kDiffusionDivisor;
            k8[i] = static_cast<std::int8_t>(8 * e / kDiffusionDivisor);
            dot[i] = prints ? 1 : 0;
        }
    }
};

// The luminance of a pixel, all three weights multiplied.
BYTE LuminanceOf(const BYTE* pixel) {
    return static_cast<BYTE>((kWeightBlue * pixel[0] + kWeightGreen * pixel[1] + kWeightRed * pixel[2]) / 100);
}

// A slot plus a share, held within 0 ... 255.
int AddShare(int slot, int share) { return std::clamp(slot + share, 0, 255); }

// One row of the diffusion, in two passes. The first walks the row being decided (C)
// along the scan: each slot's sum is its value plus the shares its two predecessors
// passed ahead, and gives the slot's dot and its share 8e/29, which is all that the chain
// from slot to slot needs. The second adds the shares to the next row (N), slot by slot
// in the order the scan would have added them, each sum held in range; it depends on no
// slot of its own row, so it runs at the speed of the arithmetic.
struct DiffusionRow {
    const DiffusionTables& t;
    BYTE* c;             // C's slots 0 ... slots - 1
    BYTE* n;             // N's slots, the same way
    std::int8_t* share;  // 8e/29 by slot; zeros at both ends
    BYTE* dots;          // 1 for a printing slot
    unsigned slots;

    // The first pass; `step` is 1 for a scan to the right, -1 to the left. N's first
    // `fed` slots take the luminance of the pixels of `next` meanwhile: the chain from
    // slot to slot leaves the arithmetic units idle.
    template <int step>
    void Decide(const BYTE* next, unsigned fed) {
        const std::ptrdiff_t first = step > 0 ? 0 : slots - 1;
        BYTE* p = c + first;
        std::ptrdiff_t sum = p[0];      // the slot being decided
        std::ptrdiff_t open = p[step];  // the next one, with the shares it has so far
        const auto slot = [&] {
            const std::ptrdiff_t at = sum + kSumBias;
            const std::int8_t k8 = t.k8[at];
            const std::ptrdiff_t x = p - c;
            share[x] = k8;
            dots[x] = t.dot[at];
            sum = open + k8;
            open = t.add4[at][p[2 * step]];
            p += step;
        };
        unsigned i = 0;
        for (; i < fed; ++i, next += 3) {
            slot();
            n[i] = LuminanceOf(next);
        }
        for (; i < slots; ++i) slot();
    }

    // The second pass after a scan to the right: slot j of N gets 2, 4, 8, 4 and 2 of 29
    // of the errors of C's slots j - 2 ... j + 2, in that order.
    void SpreadRight() const {
        for (std::ptrdiff_t j = 0; j < std::ptrdiff_t{slots}; ++j) {
            int v = n[j];
            v = AddShare(v, share[j - 2] / 4);
            v = AddShare(v, share[j - 1] / 2);
            v = AddShare(v, share[j]);
            v = AddShare(v, share[j + 1] / 2);
            v = AddShare(v, share[j + 2] / 4);
            n[j] = static_cast<BYTE>(v);
        }
    }

    // After a scan to the left: 2, 1, 8, 4 and 2 of 29 of the errors of C's slots j + 2
    // down to j - 2. The kernel is not the mirror of the rightward one, and the last slot
    // of N gets nothing from the two slots before it.
    void SpreadLeft() const {
        const std::ptrdiff_t last = std::ptrdiff_t{slots} - 1;
        for (std::ptrdiff_t j = 0; j < last; ++j) {
            int v = n[j];
            v = AddShare(v, share[j + 2] / 4);
            v = AddShare(v, share[j + 1] / 8);
            v = AddShare(v, share[j]);
            v = AddShare(v, share[j - 1] / 2);
            v = AddShare(v, share[j - 2] / 4);
            n[j] = static_cast<BYTE>(v);
        }
        n[last] = static_cast<BYTE>(AddShare(n[last], share[last]));
    }

    // Packs the dots into the output row, slot x into byte x / 8 under mask 0x80 >> x % 8.
    void PackDots(BYTE* out) const {
        for (unsigned k = 0; k < slots / 8; ++k) {
            const BYTE* d = dots + 8 * k;
            out[k] = static_cast<BYTE>(d[0] << 7 | d[1] << 6 | d[2] << 5 | d[3] << 4 | d[4] << 3 | d[5] << 2 |
                                       d[6] << 1 | d[7]);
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
    // The two slot rows, the shares and the dots, each with its padding at both ends, and
    // behind them the lookups (kept off the stack, where the compiler would address them
    // through the stack pointer at the cost of an extra register).
    const std::size_t rowBytes = slots + 2 * kRowPad;
    constexpr std::size_t kAlign = alignof(DiffusionTables);
    const std::size_t tablesAt = (4 * rowBytes + kAlign - 1) / kAlign * kAlign;
    HeapPtr<BYTE> block = AllocArray<BYTE>(tablesAt + sizeof(DiffusionTables));
    if (!block) return 0;
    ToneTable g;
    BuildGammaTable(g, gamma);
    auto* tables = new (block.get() + tablesAt) DiffusionTables;
    tables->Build(g);
    BYTE* c = block.get() + kRowPad;
    BYTE* n = c + rowBytes;
    auto* share = reinterpret_cast<std::int8_t*>(n + rowBytes);
    BYTE* dots = n + 2 * rowBytes;

    for (unsigned x = 0; x < frame.width; ++x) c[x] = LuminanceOf(sourceBits + 3 * x);
    for (unsigned y = 0; y < frame.height; ++y) {
        const bool right = y % 2 == 0;
        DiffusionRow row{*tables, c, n, share, dots, slots};
        // N starts from the next row's luminance and, past the width, from what C held
        // there; row y + 1 is read before output row y (which ends before input row y + 1)
        // is written.
        const bool last = y + 1 == frame.height;
        const BYTE* next = last ? nullptr : sourceBits + (y + 1) * frame.inStride;
        const unsigned fed = last ? 0 : frame.width;
        if (right) {
            row.Decide<1>(next, fed);
        } else {
            row.Decide<-1>(next, fed);
        }
        if (!last) {
            for (unsigned x = frame.width; x < slots; ++x) n[x] = c[x];
            if (right) {
                row.SpreadRight();
            } else {
                row.SpreadLeft();
            }
        }
        BYTE* out = destBits + y * frame.outStride;
        row.PackDots(out);
        std::memset(out + frame.dataBytes, 0, frame.outStride - frame.dataBytes);
        std::swap(c, n);
    }
    return 1;
}
