// image_types.cpp — the readers' formats and their MIME types.
#include "image_types.h"

namespace {

// ImageTypes exposes this table and MimeTypeOf searches it, so a row added here reaches both.
constexpr ImageType kImageTypes[] = {
    {ImageFormat::Png, "image/png"},
    {ImageFormat::Jpeg, "image/jpeg"},
    {ImageFormat::Bmp, "image/bmp"},
    {ImageFormat::Pnm, "image/x-portable-anymap"},
    {ImageFormat::Gif, "image/gif"},
    {ImageFormat::Tiff, "image/tiff"},
    {ImageFormat::WebP, "image/webp"},
    {ImageFormat::Pdf, "application/pdf"},
};

}  // namespace

// The span views static storage, so callers may keep it.
std::span<const ImageType> ImageTypes() { return kImageTypes; }

const char* MimeTypeOf(ImageFormat format) {
    for (const ImageType& type : kImageTypes)
        if (type.format == format) return type.mimeType;
    // A format without a row gets the generic binary type, never null.
    return "application/octet-stream";
}
