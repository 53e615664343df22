// canvas.h — an RGB picture in memory that the sample designs paint into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mksample {

struct Rgb {
    double r, g, b;  // 0 .. 255
};

// Mixes a and b: t = 0 gives a, t = 1 gives b.
Rgb Mix(const Rgb& a, const Rgb& b, double t);
// Every channel times `factor`.
Rgb Scale(const Rgb& colour, double factor);

// Rows top to bottom, three bytes (red, green, blue) per pixel, no padding.
class Canvas {
public:
    Canvas(int width, int height, const Rgb& background);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

    // Covers the pixel with `colour` by `alpha` (0 leaves it, 1 replaces it); pixels off the
    // canvas are ignored, channels are rounded and clamped to 0 .. 255.
    void Blend(int x, int y, const Rgb& colour, double alpha = 1.0);
    // Replaces the pixels of [left, left + width) x [top, top + height) that lie on the canvas.
    void FillRect(int left, int top, int width, int height, const Rgb& colour);

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

// Writes the canvas as an 8-bit RGB PNG file; false with the reason when it cannot.
bool WritePng(const Canvas& canvas, const std::string& path, std::string* error);

// Writes the canvas as an 8-bit bitmap file with the grey ramp as its colour table (the
// luminance of each pixel as its index); false with the reason when it cannot.
bool WriteGreyBmp(const Canvas& canvas, const std::string& path, std::string* error);

}  // namespace mksample
