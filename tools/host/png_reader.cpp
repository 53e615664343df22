// png_reader.cpp — PNG files through libpng's simplified reading interface, which takes
// every colour type and depth, and lays transparent pixels on white.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image_readers.h"

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Owns a png_image from its first read to the end of the call.
class PngImage {
public:
    PngImage() {
        std::memset(&image_, 0, sizeof image_);
        image_.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* get() { return &image_; }
    std::string Message() const { return image_.message[0] != '\0' ? image_.message : "cannot be decoded"; }

private:
    png_image image_;
};

// Reads the header; false with the reason.
bool BeginRead(std::span<const std::uint8_t> bytes, PngImage* png, std::string* error) {
    if (png_image_begin_read_from_memory(png->get(), bytes.data(), bytes.size()) == 0) {
        *error = "bad PNG data: " + png->Message();
        return false;
    }
    return CheckImageSize(png->get()->width, png->get()->height, error);
}

// A palette picture: read as indices and its palette (laid on white), each index checked
// to name an entry of the palette, then turned into blue, green, red.
bool DecodePalette(PngImage* png, Picture* picture, std::string* error) {
    png_image* image = png->get();
    image->format = PNG_FORMAT_BGR_COLORMAP;
    const png_color white = {255, 255, 255};
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(picture->width) * picture->height);
    std::vector<std::uint8_t> palette(PNG_IMAGE_COLORMAP_SIZE(*image));
    if (png_image_finish_read(image, &white, indices.data(), static_cast<png_int_32>(picture->width),
                              palette.data()) == 0) {
        *error = "bad PNG data: " + png->Message();
        return false;
    }
    const unsigned entries = image->colormap_entries;
    for (long y = 0; y < picture->height; ++y) {
        const std::uint8_t* from = &indices[static_cast<std::size_t>(y) * picture->width];
        std::uint8_t* to = picture->Row(y);
        for (long x = 0; x < picture->width; ++x) {
            if (from[x] >= entries) {
                *error = "bad PNG data: a pixel refers to colour " + std::to_string(from[x] + 1) +
                         " of a palette of " + std::to_string(entries);
                return false;
            }
            std::memcpy(to + 3 * x, &palette[3 * std::size_t{from[x]}], 3);
        }
    }
    return true;
}

}  // namespace

bool IsPng(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

bool ProbePng(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    PngImage png;
    if (!BeginRead(bytes, &png, error)) return false;
    *info = ImageInfo{ImageFormat::Png, static_cast<long>(png.get()->width), static_cast<long>(png.get()->height)};
    return true;
}

bool DecodePng(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    PngImage png;
    if (!BeginRead(bytes, &png, error)) return false;
    if (!AllocatePicture(png.get()->width, png.get()->height, picture, error)) return false;
    if ((png.get()->format & PNG_FORMAT_FLAG_COLORMAP) != 0) return DecodePalette(&png, picture, error);
    png.get()->format = PNG_FORMAT_BGR;
    const png_color white = {255, 255, 255};
    if (png_image_finish_read(png.get(), &white, picture->pixels.data(), static_cast<png_int_32>(picture->stride),
                              nullptr) == 0) {
        *error = "bad PNG data: " + png.Message();
        return false;
    }
    return true;
}
