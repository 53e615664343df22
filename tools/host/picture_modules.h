// picture_modules.h — the picture readers kept in module libraries of their own beside the
// program, because the libraries they need are large and rarely used: quorlpdf.so (PDF) and
// quorlformats.so (GIF, TIFF, WebP). Each is loaded by its full path the first time a
// picture of its kind is met and stays loaded; a card from any other picture loads neither.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image.h"

// The modules' file names (beside the program), their entry and the table version.
inline constexpr char kPdfModuleFile[] = "quorlpdf.so";
inline constexpr char kFormatsModuleFile[] = "quorlformats.so";
inline constexpr char kPictureModuleEntry[] = "QuorlPictureReaders";
inline constexpr unsigned kPictureModuleVersion = 1;

// What the program lends a module: the picture size check and the picture's memory, so
// that a module's pictures lie in memory like any other reader's.
struct PictureHost {
    bool (*checkSize)(long long width, long long height, std::string* error);
    bool (*allocate)(long long width, long long height, Picture* picture, std::string* error);
};

// The readers of quorlpdf.so; each returns false with the reason.
struct PdfReader {
    // The format, the first page's size in points and the number of pages.
    bool (*probe)(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
    // A page's (from 0) size in points, as it is shown.
    bool (*pageSize)(std::span<const std::uint8_t> bytes, int page, double* width, double* height,
                     std::string* error);
    // A page rendered at dpiX x dpiY, white where it shows nothing.
    bool (*render)(std::span<const std::uint8_t> bytes, int page, double dpiX, double dpiY, Picture* picture,
                   std::string* error);
};

// One format's probe and decoding.
struct FormatReader {
    bool (*probe)(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error);
    bool (*decode)(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error);
};
// The readers of quorlformats.so.
struct FormatReaders {
    FormatReader gif;
    FormatReader tiff;
    FormatReader webp;
};

// A module's entry: its table (PdfReader or FormatReaders) for this version, none for
// another; `host` must stay valid while the module is loaded.
using PictureModuleEntry = const void* (*)(unsigned version, const PictureHost* host);

// In a module: takes the program's host for the size check and picture memory
// (CheckImageSize and AllocatePicture hand over to it); false when it lacks either.
bool SetModuleHost(const PictureHost* host);
