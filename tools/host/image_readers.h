// image_readers.h — the readers of each format and what they share (used by image.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "image.h"

// Checks a size read from a file against the limits; false with the reason.
bool CheckImageSize(long long width, long long height, std::string* error);
// Sizes the picture (the size is checked first) and clears the padding at the row ends; the
// reader then writes every pixel. False with the reason.
bool AllocatePicture(long long width, long long height, Picture* picture, std::string* error);

bool IsPng(std::span<const std::uint8_t> bytes);
bool IsJpeg(std::span<const std::uint8_t> bytes);
bool IsBmp(std::span<const std::uint8_t> bytes);
bool IsPnm(std::span<const std::uint8_t> bytes);
bool IsGif(std::span<const std::uint8_t> bytes);
bool IsTiff(std::span<const std::uint8_t> bytes);
bool IsWebP(std::span<const std::uint8_t> bytes);
bool IsPdf(std::span<const std::uint8_t> bytes);

// EXIF orientations (1 upright ... 8), and the picture turned and mirrored upright from the
// one given; false with the reason (no memory for the turned picture).
inline constexpr int kUprightOrientation = 1;
bool TurnUpright(int orientation, Picture* picture, std::string* error);
// The orientation an EXIF block gives (the bytes after "Exif\0\0", or the TIFF header of a
// PNG's eXIf chunk); upright when it gives none that is valid.
int ExifOrientation(std::span<const std::uint8_t> tiff);
// The orientation of a PNG's eXIf chunk, upright without one.
int PngOrientation(std::span<const std::uint8_t> bytes);

bool ProbePng(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
bool DecodePng(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbeJpeg(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
// `orientation`, when given, receives the orientation of the file's EXIF block.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, Picture* picture, int* orientation, std::string* error);
// The BMP and PNM probes read the headers from `head` and check the pixel data against the
// whole file's size.
bool ProbeBmp(std::span<const std::uint8_t> head, std::uint64_t fileSize, ImageInfo* info, std::string* error);
bool DecodeBmp(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbePnm(std::span<const std::uint8_t> head, std::uint64_t fileSize, ImageInfo* info, std::string* error);
bool DecodePnm(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbeGif(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
bool DecodeGif(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbeTiff(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
bool DecodeTiff(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbeWebP(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
bool DecodeWebP(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbePdf(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
// Renders the page (from 0) at dpiX x dpiY, white where the page shows nothing.
bool RenderPdfPage(std::span<const std::uint8_t> bytes, int page, double dpiX, double dpiY, Picture* picture,
                   std::string* error);

// Lays a pixel of straight (not premultiplied) alpha on white.
inline std::uint8_t OnWhite(unsigned value, unsigned alpha) {
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

enum class PnmStream {
    Decoded,
    Failed,     // the pixel data is bad or cut short (the reason is set)
    NotStreamed // not a binary PNM whose header lies in `head`: nothing was decoded or read
};
// Decodes a binary PNM file of `fileSize` bytes that begins with `head`, asking `read` for
// the bytes after it a few rows at a time (`read` returns how many it put in; fewer than
// asked means the file ended).
PnmStream DecodePnmStream(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                          const std::function<std::size_t(std::uint8_t*, std::size_t)>& read, Picture* picture,
                          std::string* error);
