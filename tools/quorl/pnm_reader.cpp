// pnm_reader.cpp — the portable any-map files: P1 and P4 (bitmaps, 1 is black), P2 and P5
// (grey), P3 and P6 (colour), in their text (P1-P3) and binary (P4-P6) forms, with any
// maximum value up to 65535 (two bytes per sample, high byte first, above 255).
#include <cstdint>
#include <vector>

#include "image_readers.h"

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

// Reads the header; for the binary forms also checks that all pixel data is there.
bool ReadLayout(std::span<const std::uint8_t> bytes, PnmLayout* layout, std::string* error) {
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
        const std::uint64_t available = bytes.size() - layout->dataOffset;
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

void PutGrey(std::uint8_t level, std::uint8_t* out) { out[0] = out[1] = out[2] = level; }

// One pixel from its samples (red, green, blue; or one grey or bitmap sample), each at most
// the maximum value.
void PutPixel(const PnmLayout& layout, const std::vector<std::uint8_t>& scale, const unsigned* samples,
              std::uint8_t* out) {
    if (IsBitmap(layout.kind)) {
        PutGrey(samples[0] != 0 ? 0 : 255, out);
    } else if (Channels(layout.kind) == 1) {
        PutGrey(scale[samples[0]], out);
    } else {
        out[0] = scale[samples[2]];
        out[1] = scale[samples[1]];
        out[2] = scale[samples[0]];
    }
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
            PutPixel(layout, scale, samples, out);
        }
    }
    return true;
}

// The binary forms, whose size ReadLayout has checked.
bool DecodeBinary(std::span<const std::uint8_t> bytes, const PnmLayout& layout, Picture* picture, std::string* error) {
    const std::uint8_t* in = bytes.data() + layout.dataOffset;
    const std::vector<std::uint8_t> scale = ScaleTable(layout.maxValue);
    const int channels = Channels(layout.kind);
    const bool wide = layout.maxValue > 255;
    for (long y = 0; y < layout.height; ++y) {
        std::uint8_t* out = picture->Row(y);
        if (layout.kind == '4') {
            for (long x = 0; x < layout.width; ++x, out += 3) {
                const unsigned bit = (in[x / 8] >> (7 - x % 8)) & 1;
                PutPixel(layout, scale, &bit, out);
            }
            in += (layout.width + 7) / 8;
            continue;
        }
        for (long x = 0; x < layout.width; ++x, out += 3) {
            unsigned samples[3] = {0, 0, 0};
            for (int c = 0; c < channels; ++c) {
                samples[c] = wide ? (unsigned{in[0]} << 8 | in[1]) : in[0];
                in += wide ? 2 : 1;
                if (samples[c] > layout.maxValue) {
                    *error = "bad PNM pixel data: a sample of " + std::to_string(samples[c]) +
                             " exceeds the maximum value " + std::to_string(layout.maxValue);
                    return false;
                }
            }
            PutPixel(layout, scale, samples, out);
        }
    }
    return true;
}

}  // namespace

bool IsPnm(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
}

bool ProbePnm(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    PnmLayout layout;
    if (!ReadLayout(bytes, &layout, error)) return false;
    *info = ImageInfo{ImageFormat::Pnm, layout.width, layout.height};
    return true;
}

bool DecodePnm(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    PnmLayout layout;
    if (!ReadLayout(bytes, &layout, error) || !AllocatePicture(layout.width, layout.height, picture, error))
        return false;
    return IsBinary(layout.kind) ? DecodeBinary(bytes, layout, picture, error)
                                 : DecodeText(bytes, layout, picture, error);
}
