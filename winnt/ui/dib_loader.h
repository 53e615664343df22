// dib_loader.h — the preview picture loader: a bitmap file read into one packed DIB.
//
// A packed DIB is one movable, zero-filled global block: a 40-byte BITMAPINFOHEADER, the
// colour table as RGBQUADs (DibColorCount of them), then the pixel rows (biSizeImage bytes),
// stored bottom row first. Files with a 12-byte core header or a 40-byte info header load,
// with or without the 14-byte file header; other header sizes do not.
//
// Pictures the preview cannot honour are refused as a missing file is: a width or height
// of 0, a negative width, a side beyond kMaxDibSide, a depth other than 1, 4, 8, 16, 24 or
// 32 bits, a compressed picture, a colour table larger than the depth allows, and row or
// image sizes that do not fit 32 bits or exceed kMaxDibImageBytes. A top-down picture
// (negative height) is turned bottom-up while it loads, so that it shows upright and the
// tone mapping takes it like any other.
#pragma once

#include "wingdi.h"
#include "winbase.h"
#include "windef.h"

// Largest side and largest pixel block of a picture the loader accepts.
inline constexpr LONG kMaxDibSide = 0x8000;
inline constexpr DWORD kMaxDibImageBytes = 64u << 20;
// Longest ANSI path the loader opens, in bytes, with its terminator.
inline constexpr int kDibPathBytes = 128;

// Colour-table entries for a 12-byte core header or a 40-byte info header.
WORD DibColorCount(const void* header);
// The normalised header and colour table of the bitmap at the file's position, the file
// left at the pixel rows; none when the file is short, of another kind or refused.
HGLOBAL ReadDibHeader(HFILE file);
// The picture at a full path as a packed DIB; none when it cannot be opened or is refused.
HGLOBAL LoadDib(LPCWSTR path);
