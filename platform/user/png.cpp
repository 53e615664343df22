// png.cpp — pictures of windows as PNG files, through libpng (loaded when the first is written).
#include <cstdio>

#include "pnglib.h"
#include "uihost.h"

namespace uihost {

UIHOST_API bool EncodePng(const Picture& picture, std::vector<BYTE>* png) {
    if (png == nullptr || picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3)
        return false;
    const PngLibrary* lib = Png();
    if (lib == nullptr) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!lib->writeToMemory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr)) return false;
    png->resize(size);
    const bool ok = lib->writeToMemory(&image, png->data(), &size, 0, picture.rgb.data(), 0, nullptr) != 0;
    png->resize(ok ? size : 0);
    lib->free(&image);
    return ok;
}

UIHOST_API bool SavePng(const Picture& picture, const std::string& path) {
    std::vector<BYTE> png;
    if (!EncodePng(picture, &png)) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace uihost
