// orient.cpp — the 180-degree turns of the page bitmap and the clean-up of the 1-bit
// rows' tails. Everything works in place, without a buffer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/check.h"
#include "common/dib/dib.h"

namespace {

constexpr char kSource[] = "common\\dib";
constexpr int kCheckOneBitTails = 109;  // ClearRowTails given a page that is not 1 bit deep

std::size_t RowBytes(unsigned bitCount, std::size_t width) { return ((bitCount * width + 31) / 32) * 4; }

// Bit 7 <-> 0, 6 <-> 1, 5 <-> 2, 4 <-> 3.
BYTE ReverseBits(BYTE b) {
    b = static_cast<BYTE>((b >> 4) | (b << 4));
    b = static_cast<BYTE>(((b & 0xCC) >> 2) | ((b & 0x33) << 2));
    return static_cast<BYTE>(((b & 0xAA) >> 1) | ((b & 0x55) << 1));
}

// Moves the first `bytes` bytes of a row `shift` bits (1 ... 7) toward the row's start;
// zeros come in at the end.
void ShiftRowLeft(BYTE* row, std::size_t bytes, unsigned shift) {
    for (std::size_t k = 0; k < bytes; ++k) {
        const unsigned following = k + 1 < bytes ? row[k + 1] : 0u;
        row[k] = static_cast<BYTE>((row[k] << shift) | (following >> (8 - shift)));
    }
}

constexpr std::size_t kBlockPixels = 8;  // 24 bytes: three words
constexpr std::uint64_t kPixelMask = 0xFFFFFF;

// A block of eight 24-bit pixels held in three little-endian words.
struct PixelBlock {
    std::uint64_t w0, w1, w2;

    static PixelBlock Load(const BYTE* at) {
        PixelBlock b;
        std::memcpy(&b.w0, at, 8);
        std::memcpy(&b.w1, at + 8, 8);
        std::memcpy(&b.w2, at + 16, 8);
        return b;
    }
    void Store(BYTE* at) const {
        std::memcpy(at, &w0, 8);
        std::memcpy(at + 8, &w1, 8);
        std::memcpy(at + 16, &w2, 8);
    }
    // The eight pixels in reverse order, each keeping its byte order.
    PixelBlock Reversed() const {
        const std::uint64_t p0 = w0 & kPixelMask;
        const std::uint64_t p1 = (w0 >> 24) & kPixelMask;
        const std::uint64_t p2 = (w0 >> 48) | ((w1 & 0xFF) << 16);
        const std::uint64_t p3 = (w1 >> 8) & kPixelMask;
        const std::uint64_t p4 = (w1 >> 32) & kPixelMask;
        const std::uint64_t p5 = (w1 >> 56) | ((w2 & 0xFFFF) << 8);
        const std::uint64_t p6 = (w2 >> 16) & kPixelMask;
        const std::uint64_t p7 = w2 >> 40;
        return {p7 | (p6 << 24) | (p5 << 48), (p5 >> 16) | (p4 << 8) | (p3 << 32) | (p2 << 56),
                (p2 >> 8) | (p1 << 16) | (p0 << 40)};
    }
};

void SwapPixels(BYTE* a, BYTE* b) {
    std::swap(a[0], b[0]);
    std::swap(a[1], b[1]);
    std::swap(a[2], b[2]);
}

// Pixel k of one row changes place with pixel width - 1 - k of the other, and the two
// rows change their padding.
void ExchangeMirrored(BYTE* a, BYTE* b, std::size_t width, std::size_t stride) {
    std::size_t k = 0;
    for (; k + kBlockPixels <= width; k += kBlockPixels) {
        BYTE* front = a + 3 * k;
        BYTE* back = b + 3 * (width - kBlockPixels - k);
        const PixelBlock fromFront = PixelBlock::Load(front);
        PixelBlock::Load(back).Reversed().Store(front);
        fromFront.Reversed().Store(back);
    }
    for (; k < width; ++k) SwapPixels(a + 3 * k, b + 3 * (width - 1 - k));
    std::swap_ranges(a + 3 * width, a + stride, b + 3 * width);
}

// Mirrors one row in place.
void MirrorRow(BYTE* row, std::size_t width) {
    std::size_t k = 0;
    for (; 2 * (k + kBlockPixels) <= width; k += kBlockPixels) {  // the two blocks apart
        BYTE* front = row + 3 * k;
        BYTE* back = row + 3 * (width - kBlockPixels - k);
        const PixelBlock fromFront = PixelBlock::Load(front);
        PixelBlock::Load(back).Reversed().Store(front);
        fromFront.Reversed().Store(back);
    }
    for (; k < width - 1 - k; ++k) SwapPixels(row + 3 * k, row + 3 * (width - 1 - k));
}

}  // namespace

// Turns a 24-bit page: pixel (x, y) goes to (width - 1 - x, height - 1 - y), and the
// rows keep their padding bytes with them. Rows change places already mirrored, eight
// pixels at a time. 0 when there is no 24-bit page with positive sizes to turn.
int Rotate180Color(const BITMAPINFOHEADER* header, BYTE* bits) {
    if (header == nullptr || bits == nullptr || header->biBitCount != 24) return 0;
    if (header->biWidth <= 0 || header->biHeight <= 0) return 0;
    const auto width = static_cast<std::size_t>(header->biWidth);
    const auto height = static_cast<std::size_t>(header->biHeight);
    const std::size_t stride = RowBytes(24, width);
    for (std::size_t r = 0; r < height - 1 - r; ++r) {
        ExchangeMirrored(bits + r * stride, bits + (height - 1 - r) * stride, width, stride);
    }
    if (height % 2 == 1) MirrorRow(bits + (height / 2) * stride, width);
    return 1;
}

// Turns a 1-bit page: byte k of stored row r becomes the bit-reversed byte n - 1 - k of
// row biHeight - 1 - r, n the bytes holding pixels. Where the width is not a multiple of
// 8 the reversed rows then move (8 - width mod 8) bits toward their start, so that every
// pixel lands where a true turn puts it; the bits past the width become 0. The padding
// bytes keep their values. 0 when there is no 1-bit page with positive sizes.
int Rotate180Mono(const BITMAPINFOHEADER* header, BYTE* bits) {
    if (header == nullptr || bits == nullptr || header->biBitCount != 1) return 0;
    if (header->biWidth <= 0 || header->biHeight <= 0) return 0;
    const auto width = static_cast<std::size_t>(header->biWidth);
    const auto height = static_cast<std::size_t>(header->biHeight);
    const std::size_t stride = RowBytes(1, width);
    const std::size_t bytes = (width + 7) / 8;
    const auto shift = static_cast<unsigned>((8 - width % 8) % 8);
    for (std::size_t r = 0; r < height - r; ++r) {
        BYTE* a = bits + r * stride;
        BYTE* b = bits + (height - 1 - r) * stride;
        if (a == b) {
            for (std::size_t k = 0; k < bytes - k; ++k) {
                const BYTE front = a[k];
                a[k] = ReverseBits(a[bytes - 1 - k]);
                a[bytes - 1 - k] = ReverseBits(front);
            }
        } else {
            for (std::size_t k = 0; k < bytes; ++k) {
                const BYTE front = a[k];
                a[k] = ReverseBits(b[bytes - 1 - k]);
                b[bytes - 1 - k] = ReverseBits(front);
            }
        }
        if (shift != 0) {
            ShiftRowLeft(a, bytes, shift);
            if (a != b) ShiftRowLeft(b, bytes, shift);
        }
    }
    return 1;
}

// Clears the bits of every 1-bit row from the width up to the row's 32-bit end, so that
// nothing in the padding prints.
int ClearRowTails(const BITMAPINFOHEADER* header, BYTE* bits) {
    if (header == nullptr || bits == nullptr) return 0;
    if (header->biBitCount != 1) ReportAssertion(kSource, kCheckOneBitTails);
    // A header without depth describes no rows at all: there is nothing to clear.
    if (header->biBitCount == 0 || header->biWidth <= 0 || header->biHeight <= 0) return 1;
    const auto width = static_cast<std::size_t>(header->biWidth);
    const auto height = static_cast<std::size_t>(header->biHeight);
    const std::size_t stride = RowBytes(1, width);
    const std::size_t partial = width / 8;
    const auto usedBits = static_cast<unsigned>(width % 8);
    const auto keep = static_cast<BYTE>(0xFF00u >> usedBits);
    for (std::size_t r = 0; r < height; ++r) {
        BYTE* row = bits + r * stride;
        std::size_t k = partial;
        if (usedBits != 0) row[k++] &= keep;
        for (; k < stride; ++k) row[k] = 0;
    }
    return 1;
}
