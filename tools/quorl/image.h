// image.h — the pictures quorl prints: reading PNG, JPEG, BMP and PNM files into one
// picture layout that the engine can draw.
//
// Every reader works on the file's bytes in memory and checks every size it reads against
// them before it uses it. Probing reads only what is needed for the format and size (and,
// where the format allows, checks that the pixel data is all there); decoding reads it all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "wingdi.h"

// Largest side and pixel count accepted: a card is 982 x 560 dots, so anything larger is
// only scaled down, and the limits keep one decoded picture under 200 MB.
inline constexpr long kMaxImageSide = 32768;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{64} << 20;
// Largest image file read.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{512} << 20;

enum class ImageFormat { Png, Jpeg, Bmp, Pnm };

struct ImageInfo {
    ImageFormat format = ImageFormat::Png;
    long width = 0;
    long height = 0;
};

// A decoded picture: 24-bit pixels stored blue, green, red, the top row first, each row
// padded to a multiple of 4 bytes. Transparent parts are laid on white.
struct Picture {
    long width = 0;
    long height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* Row(long y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* Row(long y) const { return pixels.data() + static_cast<std::size_t>(y) * stride; }
    // The header that describes the pixels to the engine (negative height: top row first).
    BITMAPINFOHEADER Header() const;
};

// Recognises the format by its first bytes and reads the size; false with the reason.
bool ProbeImage(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
// Decodes the whole picture; false with the reason (the picture is then undefined).
bool DecodeImage(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);

// Reads a whole file; false with the reason ("No such file or directory").
bool ReadImageFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error);
// ReadImageFile followed by ProbeImage or DecodeImage. The reasons do not name the file.
bool ProbeImageFile(const std::string& path, ImageInfo* info, std::string* error);
bool DecodeImageFile(const std::string& path, Picture* picture, std::string* error);
