// bmp_reader.cpp — BMP files: 1, 4 and 8 bits through a colour table (4 and 8 bits also
// run-length encoded, RLE4 and RLE8), 16 bits (5-5-5, or bit fields), 24 bits, and 32 bits
// (blue, green, red and an unused byte, or bit fields), stored bottom-up or top-down.
// Bit-field files whose header holds an alpha mask (52 bytes of info header or more) have
// their pixels laid on white by it; alpha is not looked at otherwise.
//
// Every field is read from the bytes little-endian one at a time, and the headers, the
// colour table and all the pixel rows of an uncompressed file are checked to lie inside
// the file before any pixel is read, so probing such a file already tells whether it is
// whole; run-length data is checked as it is decoded.
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "image_readers.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;  // the smallest info header read
constexpr std::size_t kMaskBytes = 12;       // red, green and blue masks after a 40-byte header
constexpr std::size_t kAlphaMaskHeaderSize = 56;  // the smallest info header that holds an alpha mask (after the three colour masks)
constexpr std::uint32_t kRgb = 0;            // BI_RGB
constexpr std::uint32_t kRle8 = 1;           // BI_RLE8
constexpr std::uint32_t kRle4 = 2;           // BI_RLE4
constexpr std::uint32_t kBitFields = 3;      // BI_BITFIELDS
// The masks of a 16-bit file without bit fields: five bits each of red, green and blue.
constexpr std::uint32_t kMasks555[] = {0x7C00, 0x03E0, 0x001F};
// Run-length escapes: the second byte after a zero count.
constexpr std::uint8_t kRleEndOfLine = 0;
constexpr std::uint8_t kRleEndOfBitmap = 1;
constexpr std::uint8_t kRleDelta = 2;

struct ColourMask {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;  // the field's largest value
};

struct BmpLayout {
    long width = 0;
    long height = 0;
    bool topDown = false;
    int bits = 0;
    bool bitFields = false;
    int rle = 0;  // 4 or 8 for run-length data, 0 for rows as they are
    ColourMask masks[3];  // red, green, blue
    ColourMask alpha;     // no mask: opaque
    std::size_t paletteOffset = 0;
    std::size_t paletteCount = 0;
    std::size_t pixelOffset = 0;
    std::size_t stride = 0;
};

// Little-endian fields; the callers have checked that they lie inside the bytes.
std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
std::uint32_t Le16(std::span<const std::uint8_t> b, std::size_t at) { return Le16(b.data() + at); }
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) { return Le32(b.data() + at); }

// The info headers read: the 40-byte one and its longer successors.
bool IsSupportedHeaderSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// A colour mask of bit fields: non-zero and one run of bits.
bool ReadMask(std::uint32_t mask, ColourMask* out) {
    if (mask == 0) return false;
    const int shift = std::countr_zero(mask);
    const std::uint32_t field = mask >> shift;
    if ((field & (field + 1)) != 0) return false;
    *out = ColourMask{mask, shift, field};
    return true;
}

// Reads and checks everything that tells where the pixels are, in a file of `fileSize`
// bytes that begins with `bytes`.
bool ReadLayout(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, BmpLayout* layout, std::string* error) {
    if (bytes.size() < kFileHeaderSize + 4) {
        *error = "the BMP file ends inside its headers";
        return false;
    }
    const std::uint32_t headerSize = Le32(bytes, kFileHeaderSize);
    if (!IsSupportedHeaderSize(headerSize)) {
        *error = "BMP header of " + std::to_string(headerSize) + " bytes is not supported";
        return false;
    }
    const std::size_t headersEnd = kFileHeaderSize + headerSize;
    if (bytes.size() < headersEnd) {
        *error = "the BMP file ends inside its headers";
        return false;
    }
    const auto width = static_cast<std::int32_t>(Le32(bytes, 18));
    const auto height = static_cast<std::int32_t>(Le32(bytes, 22));
    const std::uint32_t planes = Le16(bytes, 26);
    const std::uint32_t bits = Le16(bytes, 28);
    const std::uint32_t compression = Le32(bytes, 30);
    const std::uint32_t coloursUsed = Le32(bytes, 46);
    if (planes != 1) {
        *error = "BMP with " + std::to_string(planes) + " planes is not supported";
        return false;
    }
    if (height == std::numeric_limits<std::int32_t>::min()) {
        *error = "the BMP height is out of range";
        return false;
    }
    const long long rows = height < 0 ? -static_cast<long long>(height) : height;
    if (!CheckImageSize(width, rows, error)) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        *error = std::to_string(bits) + "-bit BMP images are not supported";
        return false;
    }
    const bool fields = compression == kBitFields && (bits == 16 || bits == 32);
    const bool rle = (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4);
    if (compression != kRgb && !fields && !rle) {
        *error = "BMP compression " + std::to_string(compression) + " with " + std::to_string(bits) +
                 "-bit pixels is not supported";
        return false;
    }
    if (rle && height < 0) {
        *error = "the BMP run-length data is stored top-down, which the format does not allow";
        return false;
    }
    layout->width = width;
    layout->height = static_cast<long>(rows);
    layout->topDown = height < 0;
    layout->bits = static_cast<int>(bits);
    layout->bitFields = fields || bits == 16;
    layout->rle = rle ? static_cast<int>(bits) : 0;

    std::size_t tableStart = headersEnd;
    if (bits == 16 && !fields) {
        for (int c = 0; c < 3; ++c) ReadMask(kMasks555[c], &layout->masks[c]);
    } else if (layout->bitFields) {
        // A 40-byte header is followed by the three masks; the larger ones hold them.
        const std::size_t masksAt = kFileHeaderSize + kInfoHeaderSize;
        if (headerSize == kInfoHeaderSize) tableStart += kMaskBytes;
        if (bytes.size() < tableStart) {
            *error = "the BMP file ends inside its colour masks";
            return false;
        }
        for (int c = 0; c < 3; ++c) {
            if (!ReadMask(Le32(bytes, masksAt + 4 * static_cast<std::size_t>(c)), &layout->masks[c])) {
                *error = "the BMP colour masks are not usable";
                return false;
            }
        }
        // A zero or broken alpha mask leaves the pixels opaque.
        if (headerSize >= kAlphaMaskHeaderSize) ReadMask(Le32(bytes, masksAt + 12), &layout->alpha);
    }
    if (bits <= 8) {
        const std::size_t most = std::size_t{1} << bits;
        layout->paletteCount = coloursUsed == 0 ? most : coloursUsed;
        if (layout->paletteCount > most) {
            *error = "the BMP colour table has " + std::to_string(coloursUsed) + " entries for " +
                     std::to_string(bits) + "-bit pixels";
            return false;
        }
        layout->paletteOffset = tableStart;
        if ((bytes.size() - tableStart) / 4 < layout->paletteCount) {
            *error = "the BMP file ends inside its colour table";
            return false;
        }
    }

    layout->pixelOffset = Le32(bytes, 10);
    if (layout->pixelOffset < headersEnd || layout->pixelOffset > fileSize) {
        *error = "the BMP pixel data offset " + std::to_string(layout->pixelOffset) + " lies outside the file";
        return false;
    }
    // The colour table lies between the headers and the pixels; a file without one would
    // otherwise lend its pixel bytes as colours.
    if (bits <= 8 && layout->paletteOffset + 4 * std::uint64_t{layout->paletteCount} > layout->pixelOffset) {
        *error = "the BMP file has no room for its colour table of " + std::to_string(layout->paletteCount) +
                 " entries before its pixels at offset " + std::to_string(layout->pixelOffset);
        return false;
    }
    if (layout->rle != 0) return true;  // run-length data is checked as it is decoded
    const std::uint64_t rowBits = std::uint64_t{bits} * static_cast<std::uint64_t>(width);
    layout->stride = static_cast<std::size_t>((rowBits + 31) / 32 * 4);
    const std::uint64_t needed =
        static_cast<std::uint64_t>(layout->height - 1) * layout->stride + (rowBits + 7) / 8;
    const std::uint64_t available = fileSize - layout->pixelOffset;
    if (needed > available) {
        *error = "the BMP pixel data is cut short (" + std::to_string(available) + " of " + std::to_string(needed) +
                 " bytes)";
        return false;
    }
    return true;
}

// One colour-table pixel into blue, green, red; false when the index lies beyond the table.
bool PutIndexed(std::span<const std::uint8_t> bytes, const BmpLayout& layout, std::uint32_t index,
                std::uint8_t* out) {
    if (index >= layout.paletteCount) return false;
    const std::size_t at = layout.paletteOffset + 4 * std::size_t{index};
    out[0] = bytes[at];
    out[1] = bytes[at + 1];
    out[2] = bytes[at + 2];
    return true;
}

// One colour of a bit-field pixel brought to 0 ... 255.
std::uint8_t Field(std::uint32_t pixel, const ColourMask& mask) {
    const std::uint32_t value = (pixel & mask.mask) >> mask.shift;
    return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + mask.max / 2) / mask.max);
}

// The reason for an index beyond the colour table.
std::string BeyondTable(const BmpLayout& layout, std::uint32_t index) {
    return "a BMP pixel refers to colour " + std::to_string(index) + " of a colour table of " +
           std::to_string(layout.paletteCount);
}

// Decodes run-length data (RLE8: a count and an index, RLE4: a count and two indices that
// take turns; a zero count escapes to the end of a line, the end of the bitmap, a jump, or
// that many indices as they are, padded to a whole 16-bit word). Rows go bottom-up. Pixels
// the data never sets (it jumps or ends a line early) are white, as if they were not there;
// pixels beyond a row's end are dropped.
bool DecodeRle(std::span<const std::uint8_t> bytes, const BmpLayout& layout, Picture* picture, std::string* error) {
    for (long y = 0; y < picture->height; ++y) std::memset(picture->Row(y), 0xFF, picture->width * 3);
    std::size_t at = layout.pixelOffset;
    long x = 0;
    long row = 0;  // from the bottom
    const auto put = [&](std::uint32_t index) {
        if (index >= layout.paletteCount) {
            *error = BeyondTable(layout, index);
            return false;
        }
        if (x < layout.width && row < layout.height)
            PutIndexed(bytes, layout, index, picture->Row(layout.height - 1 - row) + 3 * x);
        ++x;
        return true;
    };
    // The index `i` of a run or literal: RLE4 holds two per byte, the high one first.
    const auto indexOf = [&](std::uint8_t byte, int i) -> std::uint32_t {
        if (layout.rle == 8) return byte;
        return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    };
    while (row < layout.height) {
        if (bytes.size() - at < 2) {
            *error = "the BMP run-length data is cut short";
            return false;
        }
        const std::uint8_t count = bytes[at];
        const std::uint8_t value = bytes[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                if (!put(indexOf(value, i))) return false;
        } else if (value == kRleEndOfLine) {
            x = 0;
            ++row;
        } else if (value == kRleEndOfBitmap) {
            return true;
        } else if (value == kRleDelta) {
            if (bytes.size() - at < 2) {
                *error = "the BMP run-length data is cut short";
                return false;
            }
            x += bytes[at];
            row += bytes[at + 1];
            at += 2;
        } else {
            const std::size_t dataBytes = layout.rle == 8 ? value : (value + 1u) / 2;
            const std::size_t padded = (dataBytes + 1) / 2 * 2;
            if (bytes.size() - at < padded) {
                *error = "the BMP run-length data is cut short";
                return false;
            }
            for (int i = 0; i < value; ++i)
                if (!put(indexOf(bytes[at + (layout.rle == 8 ? i : i / 2)], i))) return false;
            at += padded;
        }
    }
    return true;
}

}  // namespace

bool IsBmp(std::span<const std::uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

bool ProbeBmp(std::span<const std::uint8_t> head, std::uint64_t fileSize, ImageInfo* info, std::string* error) {
    BmpLayout layout;
    if (!ReadLayout(head, fileSize, &layout, error)) return false;
    *info = ImageInfo{ImageFormat::Bmp, layout.width, layout.height};
    return true;
}

bool DecodeBmp(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    BmpLayout layout;
    if (!ReadLayout(bytes, bytes.size(), &layout, error) ||
        !AllocatePicture(layout.width, layout.height, picture, error))
        return false;
    if (layout.rle != 0) return DecodeRle(bytes, layout, picture, error);
    for (long r = 0; r < layout.height; ++r) {
        const std::uint8_t* in = bytes.data() + layout.pixelOffset + static_cast<std::size_t>(r) * layout.stride;
        std::uint8_t* out = picture->Row(layout.topDown ? r : layout.height - 1 - r);
        if (layout.bits == 24) {
            std::memcpy(out, in, static_cast<std::size_t>(layout.width) * 3);
        } else if (layout.bitFields) {
            for (long x = 0; x < layout.width; ++x, out += 3) {
                const std::uint32_t pixel = layout.bits == 16 ? Le16(in + 2 * x) : Le32(in + 4 * x);
                const unsigned alpha = layout.alpha.mask != 0 ? Field(pixel, layout.alpha) : 255;
                out[0] = OnWhite(Field(pixel, layout.masks[2]), alpha);
                out[1] = OnWhite(Field(pixel, layout.masks[1]), alpha);
                out[2] = OnWhite(Field(pixel, layout.masks[0]), alpha);
            }
        } else if (layout.bits == 32) {
            for (long x = 0; x < layout.width; ++x, out += 3) {
                out[0] = in[4 * x];
                out[1] = in[4 * x + 1];
                out[2] = in[4 * x + 2];
            }
        } else {
            // Packed indices, the leftmost pixel in the byte's highest bits.
            const int bits = layout.bits;
            for (long x = 0; x < layout.width; ++x, out += 3) {
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
                const int shift = 8 - bits - static_cast<int>(bit % 8);
                const std::uint32_t index = (in[bit / 8] >> shift) & ((1u << bits) - 1);
                if (!PutIndexed(bytes, layout, index, out)) {
                    *error = BeyondTable(layout, index);
                    return false;
                }
            }
        }
    }
    return true;
}
