// png_reader.cpp — PNG files through libpng's simplified reading interface, which takes
// every colour type and depth, and lays transparent pixels on white.
#include <png.h>

#include <algorithm>
#include <cstring>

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
    png.get()->format = PNG_FORMAT_BGR;
    const png_color white = {255, 255, 255};
    if (png_image_finish_read(png.get(), &white, picture->pixels.data(), static_cast<png_int_32>(picture->stride),
                              nullptr) == 0) {
        *error = "bad PNG data: " + png.Message();
        return false;
    }
    return true;
}
