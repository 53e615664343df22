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

bool ProbePng(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
bool DecodePng(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbeJpeg(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
// With a target, decodes at the smallest DCT scale that the target allows.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error,
                const DecodeTarget* target = nullptr);
// The BMP and PNM probes read the headers from `head` and check the pixel data against the
// whole file's size.
bool ProbeBmp(std::span<const std::uint8_t> head, std::uint64_t fileSize, ImageInfo* info, std::string* error);
bool DecodeBmp(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbePnm(std::span<const std::uint8_t> head, std::uint64_t fileSize, ImageInfo* info, std::string* error);
bool DecodePnm(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);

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
