// image_formats.h — the picture formats quorlhost reads, in one list for every program:
// the command line's help and messages, and the MIME types a print service registers.
#pragma once

#include <string>

#include "image.h"

struct ImageFormatInfo {
    ImageFormat format;
    const char* name;      // as people write it ("JPEG")
    const char* mimeType;  // the type a print service announces ("image/jpeg")
};

inline constexpr ImageFormatInfo kImageFormats[] = {
    {ImageFormat::Png, "PNG", "image/png"},       {ImageFormat::Jpeg, "JPEG", "image/jpeg"},
    {ImageFormat::Bmp, "BMP", "image/bmp"},       {ImageFormat::Pnm, "PNM", "image/x-portable-anymap"},
    {ImageFormat::Gif, "GIF", "image/gif"},       {ImageFormat::Tiff, "TIFF", "image/tiff"},
    {ImageFormat::WebP, "WebP", "image/webp"},    {ImageFormat::Pdf, "PDF", "application/pdf"},
};

// "PNG, JPEG, BMP, PNM, GIF, TIFF, WebP or PDF".
std::string ImageFormatList();
