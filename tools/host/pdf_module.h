// pdf_module.h — the PDF reader's own module library, quorlpdf.so: the page-description
// library it needs is large, so it is loaded only when a PDF is met, from the program's
// folder, and a card from any other picture never loads it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image.h"

// The module's file name (beside the program), its entry and the table version it hands out.
inline constexpr char kPdfModuleFile[] = "quorlpdf.so";
inline constexpr char kPdfModuleEntry[] = "QuorlPdfReader";
inline constexpr unsigned kPdfModuleVersion = 1;

// What the program lends the module: the picture size check and the picture's memory, so
// that a rendered page lies in a picture like any other reader's.
struct PdfHost {
    bool (*checkSize)(long long width, long long height, std::string* error);
    bool (*allocate)(long long width, long long height, Picture* picture, std::string* error);
};

// The module's readers; each returns false with the reason.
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

// The entry: the readers for this table version (none for another), using `host`, which
// must stay valid while the module is loaded.
using PdfReaderEntry = const PdfReader* (*)(unsigned version, const PdfHost* host);
