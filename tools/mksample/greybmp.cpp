// greybmp.cpp — writes a canvas as an 8-bit bitmap file whose colour table is the grey
// ramp in index order (entry i is grey i), so that index and grey value are the same.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "canvas.h"

namespace mksample {

namespace {

constexpr unsigned kFileHeaderBytes = 14;
constexpr unsigned kInfoHeaderBytes = 40;
constexpr unsigned kColourCount = 256;

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

bool WriteGreyBmp(const Canvas& canvas, const std::string& path, std::string* error) {
    const auto width = static_cast<std::uint32_t>(canvas.Width());
    const auto height = static_cast<std::uint32_t>(canvas.Height());
    const std::uint32_t stride = (width + 3) / 4 * 4;
    const std::uint32_t offBits = kFileHeaderBytes + kInfoHeaderBytes + 4 * kColourCount;
    std::vector<std::uint8_t> out;
    out.reserve(offBits + stride * height);
    // BITMAPFILEHEADER
    Put16(out, 0x4D42);  // "BM"
    Put32(out, offBits + stride * height);
    Put32(out, 0);
    Put32(out, offBits);
    // BITMAPINFOHEADER: bottom-up, 8 bits, uncompressed, the full table
    Put32(out, kInfoHeaderBytes);
    Put32(out, width);
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0);
    Put32(out, stride * height);
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, kColourCount);
    Put32(out, kColourCount);
    for (unsigned i = 0; i < kColourCount; ++i) Put32(out, i * 0x010101u);
    // Rows bottom first; each pixel's grey is its luminance.
    const std::vector<std::uint8_t>& rgb = canvas.Pixels();
    for (std::uint32_t row = height; row-- > 0;) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(row) * width + x) * 3];
            out.push_back(static_cast<std::uint8_t>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2])));
        }
        for (std::uint32_t pad = width; pad < stride; ++pad) out.push_back(0);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0) ok = false;
    if (!ok) *error = "cannot write the picture";
    return ok;
}

}  // namespace mksample
