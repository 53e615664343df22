// Bitmaps in the tests' own memory: a header and exactly the rows it describes, so that
// the sanitizer catches any byte read or written beyond them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qtesthooks.h"
#include "wingdi.h"

namespace dibtest {

inline std::size_t RowBytes(unsigned bitCount, LONG width) { return ((std::size_t{bitCount} * width + 31) / 32) * 4; }

struct Page {
    BITMAPINFOHEADER header{};
    std::size_t stride = 0;
    std::vector<BYTE> bytes;  // the rows, nothing more

    Page(LONG width, LONG height, WORD bitCount, BYTE fill = 0) {
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = bitCount;
        stride = RowBytes(bitCount, width);
        bytes.assign(stride * static_cast<std::size_t>(height), fill);
    }
    BYTE* bits() { return bytes.data(); }
    BYTE* Row(std::size_t r) { return bytes.data() + r * stride; }
    const BYTE* Row(std::size_t r) const { return bytes.data() + r * stride; }
    // The three bytes (blue, green, red) of a 24-bit pixel.
    BYTE* Pixel(std::size_t x, std::size_t r) { return Row(r) + 3 * x; }
    const BYTE* Pixel(std::size_t x, std::size_t r) const { return Row(r) + 3 * x; }
    void SetPixel(std::size_t x, std::size_t r, BYTE blue, BYTE green, BYTE red) {
        BYTE* p = Pixel(x, r);
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    }
    // Every pixel grey with this luminance; the row padding gets `padding`.
    void FillGrey(BYTE luminance, BYTE padding = 0xEE) {
        for (std::size_t r = 0; r < static_cast<std::size_t>(header.biHeight); ++r) {
            std::memset(Row(r), padding, stride);
            std::memset(Row(r), luminance, 3 * static_cast<std::size_t>(header.biWidth));
        }
    }
    // Bit x of 1-bit row r (bit 7 of byte 0 is pixel 0).
    bool Dot(std::size_t x, std::size_t r) const {
        return (bytes[r * stride + x / 8] >> (7 - x % 8)) & 1;
    }
    void SetDot(std::size_t x, std::size_t r, bool on) {
        BYTE& b = bytes[r * stride + x / 8];
        const BYTE mask = static_cast<BYTE>(0x80 >> (x % 8));
        b = on ? static_cast<BYTE>(b | mask) : static_cast<BYTE>(b & ~mask);
    }
};

inline std::string Hex(const BYTE* bytes, std::size_t count) {
    return qtest::Hex(std::vector<BYTE>(bytes, bytes + count));
}

// Deterministic photo-like content: smooth gradients in each channel plus a little noise.
inline void FillPhotoLike(Page& page, std::uint32_t seed = 12345) {
    std::uint32_t state = seed;
    const auto w = static_cast<std::size_t>(page.header.biWidth);
    const auto h = static_cast<std::size_t>(page.header.biHeight);
    for (std::size_t r = 0; r < h; ++r) {
        for (std::size_t x = 0; x < w; ++x) {
            BYTE* p = page.Pixel(x, r);
            for (int c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                const int noise = static_cast<int>(state >> 28) - 8;
                const int base = static_cast<int>((x * (c + 1) * 255) / w + (r * (3 - c) * 255) / h) / 2;
                const int v = (base + noise) & 0x1FF;
                p[c] = static_cast<BYTE>(v > 255 ? 511 - v : v);
            }
        }
    }
}

// Content at the ends of the scale, where sums and carries are largest: saturated
// colours (each channel 0 or 255, the primaries and their mixes) and high contrast (black
// and white in runs of one to four pixels, so that neighbours differ as much as they can).
enum class Content { PhotoLike, Saturated, HighContrast };

inline const char* ContentName(Content content) {
    switch (content) {
        case Content::PhotoLike: return "photo-like";
        case Content::Saturated: return "saturated";
        case Content::HighContrast: return "high contrast";
    }
    return "?";
}

inline void FillContent(Page& page, Content content, std::uint32_t seed) {
    if (content == Content::PhotoLike) {
        FillPhotoLike(page, seed);
        return;
    }
    std::uint32_t state = seed;
    const auto w = static_cast<std::size_t>(page.header.biWidth);
    const auto h = static_cast<std::size_t>(page.header.biHeight);
    BYTE black = 0;
    std::uint32_t run = 0;
    for (std::size_t r = 0; r < h; ++r) {
        for (std::size_t x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            BYTE* p = page.Pixel(x, r);
            if (content == Content::Saturated) {
                for (int c = 0; c < 3; ++c) p[c] = (state >> (24 + c)) & 1 ? 255 : 0;
                continue;
            }
            if (run == 0) {
                black = black == 0 ? 255 : 0;
                run = 1 + (state >> 30);
            }
            --run;
            p[0] = p[1] = p[2] = static_cast<BYTE>(255 - black);
        }
    }
}

}  // namespace dibtest
