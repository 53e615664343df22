// halftone.cpp — the conversions of a 24-bit page to one bit per pixel: threshold,
// ordered dither and the serpentine error diffusion. All three write the 1-bit rows from
// the start of the page memory while they read it; see each for why that is safe.
#include <algorithm>
#include <cstdint>
#include <cstring>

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

// The frame shared by threshold and ordered dither: `dot(luminance, x, y)` decides each
// pixel. Output byte k of row y is stored after the eight pixels it covers were read, and
// the rest of the row is cleared only after the whole input row was read; the output
// never reaches input that is still to be read, so the page may be its own destination.
template <class Decide>
void ConvertRows(const Frame& frame, const BYTE* sourceBits, BYTE* destBits, Decide dot) {
    for (unsigned y = 0; y < frame.height; ++y) {
        const BYTE* in = sourceBits + y * frame.inStride;
        BYTE* out = destBits + y * frame.outStride;
        BYTE mask = 0x80;
        BYTE byte = 0;
        std::size_t k = 0;
        for (unsigned x = 0; x < frame.width; ++x, in += 3) {
            if (dot(Luminance(in[0], in[1], in[2]), x, y)) byte |= mask;
            mask >>= 1;
            if (mask == 0) {
                out[k++] = byte;
                byte = 0;
                mask = 0x80;
            }
        }
        if (mask != 0x80) out[k++] = byte;
        std::memset(out + k, 0, frame.outStride - k);
    }
}

// The sums of a slot (0 ... 255) and one share (-34 ... 35), and the table that holds
// them within 0 ... 255.
constexpr std::ptrdiff_t kSumBias = 64;
constexpr std::size_t kSumCount = 256 + 2 * kSumBias;
constexpr std::array<BYTE, kSumCount> BuildClampTable() {
    std::array<BYTE, kSumCount> table{};
    for (std::size_t i = 0; i < kSumCount; ++i) table[i] = static_cast<BYTE>(std::clamp<std::ptrdiff_t>(i - kSumBias, 0, 255));
    return table;
}
constexpr std::array<BYTE, kSumCount> kClampTable = BuildClampTable();

// Everything the diffusion needs of one slot value: the dot and the shares k*e/29 of its
// error (e the gamma-mapped value when it prints, else that value - 255).
struct SlotShares {
    std::int8_t k1, k2, k4, k8;
    BYTE dot;
    BYTE unused[3];
};
static_assert(sizeof(SlotShares) == 8);

// The shares of every slot value, looked up by a sum before it is held in range: the
// entry of sum v is that of the clamped value, so the hot loop can look up first and
// never has to clamp the slot it decides next.
struct ShareTable {
    std::array<SlotShares, kSumCount> bySum;

    explicit ShareTable(const ToneTable& gamma) : bySum{} {
        for (std::size_t i = 0; i < kSumCount; ++i) {
            const int v = gamma[kClampTable[i]];
            const bool dot = v <= kDotAtOrBelow;
            const int e = dot ? v : v - 255;  // -126 ... 128
            bySum[i] = {static_cast<std::int8_t>(e / kDiffusionDivisor), static_cast<std::int8_t>(2 * e / kDiffusionDivisor),
                        static_cast<std::int8_t>(4 * e / kDiffusionDivisor),
                        static_cast<std::int8_t>(8 * e / kDiffusionDivisor), static_cast<BYTE>(dot), {}};
        }
    }
    const SlotShares* Biased() const { return bySum.data() + kSumBias; }
};

// A slot plus a share, held within 0 ... 255.
std::ptrdiff_t AddShare(std::ptrdiff_t slot, int share) { return kClampTable[slot + share + kSumBias]; }

// One row of the diffusion: the slot rows, the output row and the dots of the output
// byte being filled.
struct DiffusionRow {
    const SlotShares* shares;  // biased: indexed by a slot value or an unclamped sum
    BYTE* c;
    BYTE* n;
    BYTE* out;
    unsigned slots;
    unsigned bits = 0;

    // Scanning right the byte fills from bit 7 and is complete at its slot 7; scanning
    // left it fills from bit 0 and is complete at its slot 0.
    static void PutRight(BYTE* out, unsigned& bits, unsigned x, unsigned dot) {
        bits = (bits << 1) | dot;
        if ((x & 7) == 7) {
            out[x >> 3] = static_cast<BYTE>(bits);
            bits = 0;
        }
    }
    static void PutLeft(BYTE* out, unsigned& bits, unsigned x, unsigned dot) {
        bits = (bits >> 1) | (dot << 7);
        if ((x & 7) == 0) {
            out[x >> 3] = static_cast<BYTE>(bits);
            bits = 0;
        }
    }

    // One slot scanned to the right: ahead in this row 8 and 4, below 2 4 8 4 2 (of 29).
    void StepRight(unsigned x) {
        const SlotShares s = shares[c[x]];
        PutRight(out, bits, x, s.dot);
        if (x + 1 < slots) c[x + 1] = static_cast<BYTE>(AddShare(c[x + 1], s.k8));
        if (x + 2 < slots) c[x + 2] = static_cast<BYTE>(AddShare(c[x + 2], s.k4));
        if (x >= 2) n[x - 2] = static_cast<BYTE>(AddShare(n[x - 2], s.k2));
        if (x >= 1) n[x - 1] = static_cast<BYTE>(AddShare(n[x - 1], s.k4));
        n[x] = static_cast<BYTE>(AddShare(n[x], s.k8));
        if (x + 1 < slots) n[x + 1] = static_cast<BYTE>(AddShare(n[x + 1], s.k4));
        if (x + 2 < slots) n[x + 2] = static_cast<BYTE>(AddShare(n[x + 2], s.k2));
    }

    // One slot scanned to the left. The kernel is not the mirror of the rightward one:
    // the slot below and ahead gets 1/29, and the last slot of the next row gets nothing
    // from the two slots before it.
    void StepLeft(unsigned x) {
        const SlotShares s = shares[c[x]];
        PutLeft(out, bits, x, s.dot);
        if (x >= 1) c[x - 1] = static_cast<BYTE>(AddShare(c[x - 1], s.k8));
        if (x >= 2) c[x - 2] = static_cast<BYTE>(AddShare(c[x - 2], s.k4));
        if (x >= 2) n[x - 2] = static_cast<BYTE>(AddShare(n[x - 2], s.k2));
        if (x >= 1) n[x - 1] = static_cast<BYTE>(AddShare(n[x - 1], s.k1));
        n[x] = static_cast<BYTE>(AddShare(n[x], s.k8));
        if (x + 1 <= slots - 2) n[x + 1] = static_cast<BYTE>(AddShare(n[x + 1], s.k4));
        if (x + 2 <= slots - 2) n[x + 2] = static_cast<BYTE>(AddShare(n[x + 2], s.k2));
    }

    // The whole row to the right. Away from the ends the slots run without bounds checks
    // and keep the two open slots of this row and the five of the next row in registers:
    // each next-row slot is stored once, after its last share. The slot decided next is
    // kept as its unclamped sum (see ShareTable).
    void ScanRight() {
        StepRight(0);
        StepRight(1);
        const SlotShares* const table = shares;
        BYTE* const cRow = c;
        BYTE* const nRow = n;
        BYTE* const outRow = out;
        unsigned acc = bits;
        std::ptrdiff_t sum = cRow[2], open = cRow[3];
        std::ptrdiff_t a = nRow[0], b = nRow[1], m = nRow[2], p = nRow[3], q = nRow[4];
        unsigned x = 2;
        for (; x + 4 <= slots; ++x) {
            const SlotShares s = table[sum];
            PutRight(outRow, acc, x, s.dot);
            sum = open + s.k8;
            open = AddShare(cRow[x + 2], s.k4);
            nRow[x - 2] = static_cast<BYTE>(AddShare(a, s.k2));
            a = AddShare(b, s.k4);
            b = AddShare(m, s.k8);
            m = AddShare(p, s.k4);
            p = AddShare(q, s.k2);
            q = nRow[x + 3];
        }
        bits = acc;
        cRow[x] = kClampTable[sum + kSumBias];
        cRow[x + 1] = static_cast<BYTE>(open);
        const std::ptrdiff_t window[] = {a, b, m, p, q};  // slots x - 2 ... x + 2
        for (int i = 0; i < 5; ++i) nRow[x - 2 + i] = static_cast<BYTE>(window[i]);
        for (; x < slots; ++x) StepRight(x);
    }

    // The whole row to the left, the same way.
    void ScanLeft() {
        StepLeft(slots - 1);
        StepLeft(slots - 2);
        StepLeft(slots - 3);
        const SlotShares* const table = shares;
        BYTE* const cRow = c;
        BYTE* const nRow = n;
        BYTE* const outRow = out;
        unsigned acc = bits;
        unsigned x = slots - 4;
        std::ptrdiff_t sum = cRow[x], open = cRow[x - 1];
        std::ptrdiff_t a = nRow[x + 2], b = nRow[x + 1], m = nRow[x], p = nRow[x - 1], q = nRow[x - 2];
        for (; x >= 3; --x) {
            const SlotShares s = table[sum];
            PutLeft(outRow, acc, x, s.dot);
            sum = open + s.k8;
            open = AddShare(cRow[x - 2], s.k4);
            nRow[x + 2] = static_cast<BYTE>(AddShare(a, s.k2));
            a = AddShare(b, s.k4);
            b = AddShare(m, s.k8);
            m = AddShare(p, s.k1);
            p = AddShare(q, s.k2);
            q = nRow[x - 3];
        }
        bits = acc;
        cRow[x] = kClampTable[sum + kSumBias];
        cRow[x - 1] = static_cast<BYTE>(open);
        const std::ptrdiff_t window[] = {q, p, m, b, a};  // slots x - 2 ... x + 2
        for (int i = 0; i < 5; ++i) nRow[x - 2 + i] = static_cast<BYTE>(window[i]);
        for (++x; x-- > 0;) StepLeft(x);
    }
};

}  // namespace

const std::array<std::array<BYTE, 8>, 8> DitherMatrix = BuildDitherMatrix();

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
    std::array<bool, 256> dots;
    for (int i = 0; i < 256; ++i) dots[i] = g[i] <= kDotAtOrBelow;
    ConvertRows(frame, sourceBits, destBits, [&](BYTE luminance, unsigned, unsigned) { return dots[luminance]; });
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
    ToneTable levels;
    for (int i = 0; i < 256; ++i) levels[i] = static_cast<BYTE>(g[i] >> 2);
    ConvertRows(frame, sourceBits, destBits, [&](BYTE luminance, unsigned x, unsigned y) {
        return levels[luminance] < DitherMatrix[x % 8][y % 8];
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
    HeapPtr<BYTE> rows = AllocArray<BYTE>(2 * std::size_t{slots});
    if (!rows) return 0;
    BYTE* current = rows.get();
    BYTE* next = rows.get() + slots;
    ToneTable g;
    BuildGammaTable(g, gamma);
    const ShareTable shares(g);
    const auto width = static_cast<WORD>(frame.width);

    ComputeLuminance(next, sourceBits, width);
    for (unsigned y = 0; y < frame.height; ++y) {
        // Row y was read into `next` already, and output row y ends before input row y + 1.
        BYTE* out = destBits + y * frame.outStride;
        std::memset(out, 0, frame.outStride);
        std::memcpy(current, next, slots);
        if (y + 1 < frame.height) ComputeLuminance(next, sourceBits + (y + 1) * frame.inStride, width);
        DiffusionRow row{shares.Biased(), current, next, out, slots};
        if (y % 2 == 0) {
            row.ScanRight();
        } else {
            row.ScanLeft();
        }
    }
    return 1;
}
