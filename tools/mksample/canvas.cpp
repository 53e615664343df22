// canvas.cpp — the RGB canvas and its PNG writer.
#include "canvas.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace mksample {

// t is not clamped, so values outside 0 to 1 run past a or b.
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Channels may leave 0 to 255 here; they are clamped only when written to a canvas.
Rgb Scale(const Rgb& colour, double factor) { return Rgb{colour.r * factor, colour.g * factor, colour.b * factor}; }

namespace {

// Rounds before clamping: 254.6 becomes 255 and -3.2 becomes 0.
std::uint8_t ToByte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

// The size is widened before multiplying, so large pictures do not overflow int.
Canvas::Canvas(int width, int height, const Rgb& background)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 3) {
    FillRect(0, 0, width, height, background);
}

void Canvas::Blend(int x, int y, const Rgb& colour, double alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0.0) return;
    alpha = std::min(alpha, 1.0);
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 3];
    // Moves the stored channel part of the way to the new one: 200 towards 100 at alpha 0.25 gives
    // 175.
    p[0] = ToByte(p[0] + (colour.r - p[0]) * alpha);
    p[1] = ToByte(p[1] + (colour.g - p[1]) * alpha);
    p[2] = ToByte(p[2] + (colour.b - p[2]) * alpha);
}

void Canvas::FillRect(int left, int top, int width, int height, const Rgb& colour) {
    // Clips to the canvas: left -5 with width 20 fills columns 0 to 14.
    const int x0 = std::max(left, 0), x1 = std::min(left + width, width_);
    const int y0 = std::max(top, 0), y1 = std::min(top + height, height_);
    const std::uint8_t r = ToByte(colour.r), g = ToByte(colour.g), b = ToByte(colour.b);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x0) * 3];
        for (int x = x0; x < x1; ++x, p += 3) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

bool WritePng(const Canvas& canvas, const std::string& path, std::string* error) {
    png_image png;
    // libpng requires the structure to be zeroed, with only the version and the picture's
    // description filled in.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(canvas.Width());
    png.height = static_cast<png_uint_32>(canvas.Height());
    png.format = PNG_FORMAT_RGB;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    // The zero keeps the samples as plain 8-bit data; the stride is in bytes because each
    // component is one byte.
    bool ok = png_image_write_to_stdio(&png, file, 0, canvas.Pixels().data(), canvas.Width() * 3, nullptr) != 0;
    if (!ok) *error = png.message[0] != '\0' ? png.message : "cannot write the picture";
    png_image_free(&png);
    // Buffered data may reach the disk only at fclose, so its failure counts too, but an earlier
    // libpng message is kept.
    if (std::fclose(file) != 0 && ok) {
        *error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace mksample
