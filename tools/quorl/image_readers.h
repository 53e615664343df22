// image_readers.h — the readers of each format and what they share (used by image.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "image.h"

// Checks a size read from a file against the limits; false with the reason.
bool CheckImageSize(long long width, long long height, std::string* error);
// Makes a white picture of the size (checked first); false with the reason.
bool AllocatePicture(long long width, long long height, Picture* picture, std::string* error);

bool IsPng(std::span<const std::uint8_t> bytes);
bool IsJpeg(std::span<const std::uint8_t> bytes);
bool IsBmp(std::span<const std::uint8_t> bytes);
bool IsPnm(std::span<const std::uint8_t> bytes);

bool ProbePng(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
bool DecodePng(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbeJpeg(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
bool DecodeJpeg(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbeBmp(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
bool DecodeBmp(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
bool ProbePnm(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
bool DecodePnm(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
