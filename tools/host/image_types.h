// image_types.h — the MIME type of each picture format the readers take, in one list for
// every program that names them (the printer application registers each one).
#pragma once

#include <span>

#include "image.h"

struct ImageType {
    ImageFormat format;
    const char* mimeType;
};

// Every format the readers take, with its MIME type.
std::span<const ImageType> ImageTypes();
// The MIME type of a format.
const char* MimeTypeOf(ImageFormat format);
