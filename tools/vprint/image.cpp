// image.cpp — pictures of cards: true proportions, the contact sheet and the PNG file.
#include <algorithm>
#include <cstring>

#include "pnglib.h"
#include "vprint.h"

namespace vprint {
namespace {

// Turns dot bitmaps into 8-bit pictures, lays several of them out on one sheet and saves a picture
// as a PNG. ToImage makes grey pictures with one byte per pixel; ContactSheet takes one-channel or
// three-channel pictures and returns an RGB sheet. WritePng accepts either form, encodes it in
// memory and leaves the disk work to WriteOutputFile.
constexpr std::uint8_t kGreyOfLevel[4] = {255, 170, 85, 0};
constexpr std::uint8_t kSheetBackground[3] = {0x40, 0x48, 0x58};

// Length of an axis of `size` pixels at `dpi` when drawn at `targetDpi`, rounded.
int Stretched(int size, int dpi, int targetDpi) {
    // Adding half the divisor rounds to the nearest pixel: 3 dots at 200 dpi drawn at 300 give
    // (900 + 100) / 200 = 5. The product is taken in long long so that it cannot overflow an int.
    return static_cast<int>((static_cast<long long>(size) * targetDpi + dpi / 2) / dpi);
}

}  // namespace

Image ToImage(const Bitmap& bitmap) {
    Image image;
    // An empty bitmap becomes a single white pixel, because WritePng refuses a picture without
    // size.
    if (bitmap.width <= 0 || bitmap.height <= 0) {
        image.width = image.height = 1;
        image.pixels.assign(1, kGreyOfLevel[0]);
        return image;
    }
    const int dpiX = std::max(bitmap.dpiX, 1);
    const int dpiY = std::max(bitmap.dpiY, 1);
    // The finer axis sets the scale, so the coarser one is stretched and no axis loses dots.
    const int dpi = std::max(dpiX, dpiY);
    image.width = Stretched(bitmap.width, dpiX, dpi);
    image.height = Stretched(bitmap.height, dpiY, dpi);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    // Sampling by the rounded sizes keeps every dot, also where the rounding shortened an axis.
    for (int y = 0; y < image.height; ++y) {
        const int sourceY = static_cast<int>(static_cast<long long>(y) * bitmap.height / image.height);
        for (int x = 0; x < image.width; ++x) {
            const int sourceX = static_cast<int>(static_cast<long long>(x) * bitmap.width / image.width);
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = kGreyOfLevel[bitmap.At(sourceX, sourceY) & 3];
        }
    }
    return image;
}

Image ContactSheet(const std::vector<Image>& images) {
    int cellWidth = 0;
    int cellHeight = 0;
    for (const Image& image : images) {
        cellWidth = std::max(cellWidth, image.width);
        cellHeight = std::max(cellHeight, image.height);
    }
    const int count = static_cast<int>(images.size());
    const int columns = std::min(count, kSheetColumns);
    // An empty list gives no columns, and the test avoids dividing by zero; the sheet is then one
    // gap wide and high.
    const int rows = columns == 0 ? 0 : (count + columns - 1) / columns;
    Image sheet;
    sheet.channels = 3;
    sheet.width = kSheetGap + columns * (cellWidth + kSheetGap);
    sheet.height = kSheetGap + rows * (cellHeight + kSheetGap);
    sheet.pixels.resize(static_cast<std::size_t>(sheet.width) * sheet.height * 3);
    for (std::size_t i = 0; i < sheet.pixels.size(); ++i) sheet.pixels[i] = kSheetBackground[i % 3];
    for (int i = 0; i < count; ++i) {
        const Image& image = images[i];
        // Dividing by kSheetColumns matches the size computed above: with fewer pictures than
        // that, the index itself is the column and the row is 0.
        const int left = kSheetGap + (i % kSheetColumns) * (cellWidth + kSheetGap);
        const int top = kSheetGap + (i / kSheetColumns) * (cellHeight + kSheetGap);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::uint8_t* from =
                    &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.channels];
                std::uint8_t* to = &sheet.pixels[(static_cast<std::size_t>(top + y) * sheet.width + left + x) * 3];
                // A grey pixel is repeated in red, green and blue.
                for (int c = 0; c < 3; ++c) to[c] = from[image.channels == 3 ? c : 0];
            }
        }
    }
    return sheet;
}

bool WritePng(const Image& image, const std::string& path, std::string* error) {
    std::string ignored;
    // WriteOutputFile stores its message without testing the pointer, so a null from the caller is
    // replaced by a local string.
    std::string& reason = error != nullptr ? *error : ignored;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = image.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    // The encoder trusts the stated size when it reads the pixels, so a mismatch must be stopped
    // here.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * image.channels) {
        reason = "the picture is empty or its pixels do not match its size";
        return false;
    }
    const PngLibrary* lib = Png();
    if (lib == nullptr) {
        reason = "PNG pictures cannot be written: " + PngLibraryFile() + " cannot be loaded";
        return false;
    }
    // Encoded in memory first: the size is asked, then the bytes are written.
    png_alloc_size_t size = 0;
    // With a null buffer the call stores only the bytes needed in size.
    if (lib->writeToMemory(&png, nullptr, &size, 0, image.pixels.data(), image.width * image.channels, nullptr) ==
        0) {
        reason = png.message[0] != '\0' ? png.message : "cannot encode the picture";
        lib->free(&png);
        return false;
    }
    std::vector<std::uint8_t> encoded(size);
    const bool encodedOk = lib->writeToMemory(&png, encoded.data(), &size, 0, image.pixels.data(),
                                              image.width * image.channels, nullptr) != 0;
    if (!encodedOk) reason = png.message[0] != '\0' ? png.message : "cannot encode the picture";
    lib->free(&png);
    if (!encodedOk) return false;
    // The second call updates size to the bytes really written, and the buffer is cut to that.
    encoded.resize(size);
    return WriteOutputFile(path, encoded, &reason);
}

}  // namespace vprint
