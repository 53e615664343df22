// pnm_reader.cpp — the portable any-map files: P1 and P4 (bitmaps, 1 is black), P2 and P5
// (grey), P3 and P6 (colour), in their text (P1-P3) and binary (P4-P6) forms, with any
// maximum value up to 65535 (two bytes per sample, high byte first, above 255).
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "image_readers.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr unsigned kMaxSampleValue = 65535;

// Reads the text parts of a file: numbers, white space and comments ('#' to the line end).
class PnmScanner {
public:
    PnmScanner(std::span<const std::uint8_t> bytes, std::size_t at) : bytes_(bytes), at_(at) {}

    // Skips white space and comments.
    void SkipSpace() {
        while (at_ < bytes_.size()) {
            const std::uint8_t c = bytes_[at_];
            if (c == '#') {
                while (at_ < bytes_.size() && bytes_[at_] != '\n' && bytes_[at_] != '\r') ++at_;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++at_;
            } else {
                return;
            }
        }
    }
    // A decimal number of at most `limit`; false when there is none or it is larger.
    bool Number(unsigned long limit, unsigned long* value) {
        SkipSpace();
        if (at_ >= bytes_.size() || bytes_[at_] < '0' || bytes_[at_] > '9') return false;
        unsigned long result = 0;
        while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9') {
            result = result * 10 + (bytes_[at_] - '0');
            if (result > limit) return false;
            ++at_;
        }
        *value = result;
        return true;
    }
    // One bitmap digit of P1, where the digits need no space between them.
    bool Bit(unsigned* value) {
        SkipSpace();
        if (at_ >= bytes_.size() || (bytes_[at_] != '0' && bytes_[at_] != '1')) return false;
        *value = bytes_[at_++] - '0';
        return true;
    }
    bool AtEnd() const { return at_ >= bytes_.size(); }
    std::size_t At() const { return at_; }
    std::uint8_t Peek() const { return bytes_[at_]; }
    void Skip() { ++at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_;
};

struct PnmLayout {
    char kind = 0;  // '1' ... '6'
    long width = 0;
    long height = 0;
    unsigned maxValue = 1;
    std::size_t dataOffset = 0;
};

// The kinds by their digit: bitmaps (1, 4), binary forms (4-6), colour (3, 6).
bool IsBitmap(char kind) { return kind == '1' || kind == '4'; }
bool IsBinary(char kind) { return kind >= '4'; }
int Channels(char kind) { return kind == '3' || kind == '6' ? 3 : 1; }

// Reads the header of a file of `fileSize` bytes that begins with `bytes`; for the binary
// forms also checks that all pixel data is there.
bool ReadLayout(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, PnmLayout* layout, std::string* error) {
    layout->kind = static_cast<char>(bytes[1]);
    PnmScanner scan(bytes, 2);
    unsigned long width = 0;
    unsigned long height = 0;
    unsigned long maxValue = 1;
    // Sizes beyond the limits are refused as they are read, before they can overflow.
    if (!scan.Number(static_cast<unsigned long>(kMaxImageSide) + 1, &width) ||
        !scan.Number(static_cast<unsigned long>(kMaxImageSide) + 1, &height)) {
        *error = "bad PNM header: the width and height are missing or too large";
        return false;
    }
    if (!CheckImageSize(static_cast<long long>(width), static_cast<long long>(height), error)) return false;
    if (!IsBitmap(layout->kind)) {
        if (!scan.Number(kMaxSampleValue, &maxValue) || maxValue == 0) {
            *error = "bad PNM header: the maximum value must be 1 to 65535";
            return false;
        }
    }
    // The binary data begins after exactly one white-space character.
    if (IsBinary(layout->kind)) {
        if (scan.AtEnd()) {
            *error = "the PNM file ends after its header";
            return false;
        }
        const std::uint8_t separator = scan.Peek();
        if (separator != ' ' && separator != '\t' && separator != '\n' && separator != '\r') {
            *error = "bad PNM header: no white space after it";
            return false;
        }
        scan.Skip();
    }
    layout->width = static_cast<long>(width);
    layout->height = static_cast<long>(height);
    layout->maxValue = static_cast<unsigned>(maxValue);
    layout->dataOffset = scan.At();
    if (IsBinary(layout->kind)) {
        const std::uint64_t rowBytes = IsBitmap(layout->kind)
                                           ? (std::uint64_t{width} + 7) / 8
                                           : std::uint64_t{width} * Channels(layout->kind) * (maxValue > 255 ? 2 : 1);
        const std::uint64_t needed = rowBytes * height;
        const std::uint64_t available = fileSize - layout->dataOffset;
        if (needed > available) {
            *error = "the PNM pixel data is cut short (" + std::to_string(available) + " of " +
                     std::to_string(needed) + " bytes)";
            return false;
        }
    }
    return true;
}

// Every sample value 0 ... maxValue brought to 0 ... 255, rounded.
std::vector<std::uint8_t> ScaleTable(unsigned maxValue) {
    std::vector<std::uint8_t> table(std::size_t{maxValue} + 1);
    for (unsigned v = 0; v <= maxValue; ++v)
        table[v] = static_cast<std::uint8_t>((std::uint64_t{v} * 255 + maxValue / 2) / maxValue);
    return table;
}

// The text forms: every sample a number (P1: a digit) of at most the maximum value.
bool DecodeText(std::span<const std::uint8_t> bytes, const PnmLayout& layout, Picture* picture, std::string* error) {
    PnmScanner scan(bytes, layout.dataOffset);
    const std::vector<std::uint8_t> scale = ScaleTable(layout.maxValue);
    const int channels = Channels(layout.kind);
    for (long y = 0; y < layout.height; ++y) {
        std::uint8_t* out = picture->Row(y);
        for (long x = 0; x < layout.width; ++x, out += 3) {
            unsigned samples[3] = {0, 0, 0};
            for (int c = 0; c < channels; ++c) {
                unsigned long value = 0;
                bool ok;
                if (layout.kind == '1') {
                    unsigned bit = 0;
                    ok = scan.Bit(&bit);
                    value = bit;
                } else {
                    ok = scan.Number(layout.maxValue, &value);
                }
                if (!ok) {
                    *error = scan.AtEnd() ? "the PNM pixel data is cut short"
                                          : "bad PNM pixel data at byte " + std::to_string(scan.At()) +
                                                " (not a number of 0 to " + std::to_string(layout.maxValue) + ")";
                    return false;
                }
                samples[c] = static_cast<unsigned>(value);
            }
            if (layout.kind == '1') {
                out[0] = out[1] = out[2] = samples[0] != 0 ? 0 : 255;
            } else if (channels == 1) {
                out[0] = out[1] = out[2] = scale[samples[0]];
            } else {
                out[0] = scale[samples[2]];
                out[1] = scale[samples[1]];
                out[2] = scale[samples[0]];
            }
        }
    }
    return true;
}

// A P4 row: eight pixels a byte, the leftmost in the highest bit, 1 is black.
void BitmapRow(const std::uint8_t* in, long width, std::uint8_t* out) {
    for (long x = 0; x < width; ++x, out += 3) {
        const bool black = (in[x / 8] >> (7 - x % 8)) & 1;
        out[0] = out[1] = out[2] = black ? 0 : 255;
    }
}

// A P6 row of the full 8-bit range: red, green, blue turned around, pixel by pixel.
void FullColourRowPlain(const std::uint8_t* in, long width, std::uint8_t* out) {
    for (long x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

#if defined(__x86_64__)
// Five pixels (15 bytes) a step with one byte shuffle: each 16-byte store also writes the
// first byte of the next five, which the next step writes again. Steps run while their
// 16-byte load and store stay within the row; the pixels left are done one by one.
__attribute__((target("ssse3"))) void FullColourRowShuffled(const std::uint8_t* in, long width, std::uint8_t* out) {
    const __m128i turn = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    constexpr long kStepPixels = 5;
    const long bytes = 3 * width;
    long x = 0;
    for (; 3 * x + 16 <= bytes; x += kStepPixels) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(pixels, turn));
    }
    FullColourRowPlain(in + 3 * x, width - x, out + 3 * x);
}
#endif

// A P6 row of the full 8-bit range, by shuffles where the processor has them.
void FullColourRow(const std::uint8_t* in, long width, std::uint8_t* out) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("ssse3")) return FullColourRowShuffled(in, width, out);
#endif
    FullColourRowPlain(in, width, out);
}

// A P5 row of the full 8-bit range.
void FullGreyRow(const std::uint8_t* in, long width, std::uint8_t* out) {
    for (long x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
}

// A row of one (grey) or three (red, green, blue) samples a pixel, each of one byte or two
// (high byte first), brought to 0 ... 255 through `scale`. Returns the first sample above
// `maxValue`, or -1 when there is none.
template <int kChannels, bool kWide>
long ScaledRow(const std::uint8_t* in, long width, const std::uint8_t* scale, unsigned maxValue, std::uint8_t* out) {
    constexpr int kBytes = kWide ? 2 : 1;
    unsigned highest = 0;
    for (long x = 0; x < width; ++x, in += kChannels * kBytes, out += 3) {
        unsigned samples[kChannels];
        for (int c = 0; c < kChannels; ++c) {
            const unsigned sample = kWide ? (unsigned{in[2 * c]} << 8 | in[2 * c + 1]) : in[c];
            highest = std::max(highest, sample);
            // Looked up within the table also when too large; the row is refused below.
            samples[c] = std::min(sample, maxValue);
        }
        if constexpr (kChannels == 1) {
            out[0] = out[1] = out[2] = scale[samples[0]];
        } else {
            out[0] = scale[samples[2]];
            out[1] = scale[samples[1]];
            out[2] = scale[samples[0]];
        }
    }
    if (highest <= maxValue) return -1;
    in -= static_cast<std::size_t>(width) * kChannels * kBytes;
    for (;; in += kBytes) {
        const unsigned sample = kWide ? (unsigned{in[0]} << 8 | in[1]) : in[0];
        if (sample > maxValue) return static_cast<long>(sample);
    }
}

// Turns the rows of a binary form into picture rows.
class BinaryRows {
public:
    explicit BinaryRows(const PnmLayout& layout)
        : layout_(layout),
          channels_(Channels(layout.kind)),
          wide_(layout.maxValue > 255),
          scale_(layout.maxValue == 255 || layout.kind == '4' ? std::vector<std::uint8_t>() : ScaleTable(layout.maxValue)) {
        row_ = channels_ == 3 ? (wide_ ? ScaledRow<3, true> : ScaledRow<3, false>)
                              : (wide_ ? ScaledRow<1, true> : ScaledRow<1, false>);
    }

    // The bytes of one row in the file.
    std::size_t RowBytes() const {
        const auto width = static_cast<std::size_t>(layout_.width);
        return layout_.kind == '4' ? (width + 7) / 8 : width * channels_ * (wide_ ? 2 : 1);
    }

    // Row `y` of the picture from the file's row at `in`; false with the reason.
    bool Decode(const std::uint8_t* in, long y, Picture* picture, std::string* error) const {
        std::uint8_t* out = picture->Row(y);
        if (layout_.kind == '4') {
            BitmapRow(in, layout_.width, out);
        } else if (layout_.maxValue == 255) {
            if (channels_ == 3) {
                FullColourRow(in, layout_.width, out);
            } else {
                FullGreyRow(in, layout_.width, out);
            }
        } else if (const long bad = row_(in, layout_.width, scale_.data(), layout_.maxValue, out); bad >= 0) {
            *error = "bad PNM pixel data: a sample of " + std::to_string(bad) + " exceeds the maximum value " +
                     std::to_string(layout_.maxValue);
            return false;
        }
        return true;
    }

private:
    const PnmLayout& layout_;
    int channels_;
    bool wide_;
    std::vector<std::uint8_t> scale_;
    long (*row_)(const std::uint8_t*, long, const std::uint8_t*, unsigned, std::uint8_t*) = nullptr;
};

// The binary forms, whose size ReadLayout has checked, one row at a time.
bool DecodeBinary(std::span<const std::uint8_t> bytes, const PnmLayout& layout, Picture* picture, std::string* error) {
    const BinaryRows rows(layout);
    const std::uint8_t* in = bytes.data() + layout.dataOffset;
    for (long y = 0; y < layout.height; ++y, in += rows.RowBytes()) {
        if (!rows.Decode(in, y, picture, error)) return false;
    }
    return true;
}

// Rows are read in pieces of about this size, small enough to stay in the processor's cache.
constexpr std::size_t kStreamPiece = 64 << 10;

}  // namespace

bool IsPnm(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
}

bool ProbePnm(std::span<const std::uint8_t> head, std::uint64_t fileSize, ImageInfo* info, std::string* error) {
    PnmLayout layout;
    if (!ReadLayout(head, fileSize, &layout, error)) return false;
    *info = ImageInfo{ImageFormat::Pnm, layout.width, layout.height};
    return true;
}

bool DecodePnm(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    PnmLayout layout;
    if (!ReadLayout(bytes, bytes.size(), &layout, error) ||
        !AllocatePicture(layout.width, layout.height, picture, error))
        return false;
    return IsBinary(layout.kind) ? DecodeBinary(bytes, layout, picture, error)
                                 : DecodeText(bytes, layout, picture, error);
}

PnmStream DecodePnmStream(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                          const std::function<std::size_t(std::uint8_t*, std::size_t)>& read, Picture* picture,
                          std::string* error) {
    PnmLayout layout;
    std::string headError;
    if (!IsPnm(head) || !IsBinary(static_cast<char>(head[1])) || !ReadLayout(head, fileSize, &layout, &headError))
        return PnmStream::NotStreamed;
    if (!AllocatePicture(layout.width, layout.height, picture, error)) return PnmStream::Failed;
    const BinaryRows rows(layout);
    const std::size_t rowBytes = rows.RowBytes();
    // Whole rows straight from the head, then the rest a few rows at a time, the start of
    // the first of them taken from the end of the head.
    const std::uint8_t* in = head.data() + layout.dataOffset;
    std::size_t left = head.size() - layout.dataOffset;
    long y = 0;
    for (; y < layout.height && left >= rowBytes; ++y, in += rowBytes, left -= rowBytes) {
        if (!rows.Decode(in, y, picture, error)) return PnmStream::Failed;
    }
    if (y == layout.height) return PnmStream::Decoded;
    const std::size_t pieceRows = std::max<std::size_t>(1, kStreamPiece / rowBytes);
    ByteBuffer piece;
    try {
        piece.resize(std::min(pieceRows, static_cast<std::size_t>(layout.height - y)) * rowBytes);
    } catch (const std::bad_alloc&) {
        *error = "not enough memory to read the file";
        return PnmStream::Failed;
    }
    std::copy(in, in + left, piece.data());
    while (y < layout.height) {
        const std::size_t want = std::min(pieceRows, static_cast<std::size_t>(layout.height - y)) * rowBytes;
        if (read(piece.data() + left, want - left) != want - left) {
            *error = "the PNM pixel data is cut short";
            return PnmStream::Failed;
        }
        left = 0;
        for (const std::uint8_t* row = piece.data(); row < piece.data() + want; row += rowBytes, ++y) {
            if (!rows.Decode(row, y, picture, error)) return PnmStream::Failed;
        }
    }
    return PnmStream::Decoded;
}
