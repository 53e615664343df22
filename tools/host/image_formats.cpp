// image_formats.cpp — the list of formats in words.
#include "image_formats.h"

#include <iterator>

std::string ImageFormatList() {
    std::string list;
    const std::size_t count = std::size(kImageFormats);
    for (std::size_t i = 0; i < count; ++i)
        list += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + kImageFormats[i].name;
    return list;
}
