// dib.h — pixel operations on the page bitmap: tone tables and channel mapping, the
// conversions to one bit and to four grey levels, the 180-degree turns, the row clean-up
// and the diagnostic dumps.
//
// Buffer contract, for every operation that takes a header and bits:
// - rows follow each other in storage order from `bits` on, each padded to a multiple of
//   4 bytes: ((biBitCount * biWidth + 31) / 32) * 4 bytes;
// - 24-bit pixels are three bytes blue, green, red; in a 1-bit row bit 7 of a byte is the
//   leftmost of its eight pixels and a set bit is a printed dot;
// - the caller guarantees that the memory holds biHeight such rows of the header's own
//   depth (the page surface always does; a view's bits hold biHeight rows of its stride,
//   after the colour table that MakeBitmapView counts in the graphics driver). Nothing
//   else about a header is trusted: CheckBitmapView keeps MapChannels' windows inside
//   the bitmap, and every other operation leaves the bits alone when the header is not
//   of the depth it works on or its sizes are not positive (the conversions also refuse
//   sizes beyond 16 bits and destination rows shorter or fewer than the source needs).
//   What an operation reads or writes is then always within those rows.
// All operations work in place and keep no state between calls.
#pragma once

#include <array>

#include "wingdi.h"
#include "windef.h"

using ToneTable = std::array<BYTE, 256>;

// A window on a bitmap. Window row y is stored row biHeight - 1 - y.
struct BitmapView {
    BYTE* bits;
    DWORD left;
    DWORD top;
    DWORD right;
    DWORD bottom;
    DWORD stride;
    BYTE* colorTable;
    LONG colorCount;
    BITMAPINFOHEADER* header;
};

// Result codes of CheckBitmapView, MapChannels and AdjustContrastPreview.
inline constexpr int kDibOk = 0;
inline constexpr int kDibBadView = -1;
inline constexpr int kDibCompressed = -12;
inline constexpr int kDibNoMemory = -14;
inline constexpr int kDibBadDepth = -26;

void BuildGammaTable(ToneTable& table, SHORT gamma);
void BuildIntensityTable(ToneTable& table, LONG value);
void BuildContrastCurve(ToneTable& table, LONG value);

// Describes the whole bitmap. Graphics driver: the view holds a copy of the header that
// FreeBitmapView gives back (kDibNoMemory and a cleared view when it cannot be had);
// interface driver: the view points at the caller's header.
int MakeBitmapView(const BITMAPINFOHEADER* header, BYTE* data, BitmapView* view);
void FreeBitmapView(BitmapView* view);
int CheckBitmapView(BitmapView* view);
int MapChannels(const ToneTable& red, const ToneTable& green, const ToneTable& blue, BitmapView* source,
                BitmapView* destination);
void AdjustIntensity(LONG red, LONG green, LONG blue, BITMAPINFOHEADER* header, BYTE* data);
int AdjustContrastPreview(LONG red, LONG green, LONG blue, BITMAPINFOHEADER* header, BYTE* pixels);

// ---- One bit ----
// The luminance of a 24-bit pixel weighs the stored bytes in their order: the first
// (blue) byte 30, the second 59, the last (red) 11, and divides by 100.
inline constexpr unsigned kWeightBlue = 30, kWeightGreen = 59, kWeightRed = 11;
// The weighted bytes by byte value: looking them up is quicker than multiplying on the
// page loops.
struct LuminanceWeights {
    WORD blue[256], green[256], red[256];
};
inline constexpr LuminanceWeights kLuminanceWeights = [] {
    LuminanceWeights w{};
    for (unsigned i = 0; i < 256; ++i) {
        w.blue[i] = static_cast<WORD>(kWeightBlue * i);
        w.green[i] = static_cast<WORD>(kWeightGreen * i);
        w.red[i] = static_cast<WORD>(kWeightRed * i);
    }
    return w;
}();
// Luminance of one 24-bit pixel, 0 ... 255.
constexpr BYTE Luminance(BYTE blue, BYTE green, BYTE red) {
    return static_cast<BYTE>(
        (unsigned{kLuminanceWeights.blue[blue]} + kLuminanceWeights.green[green] + kLuminanceWeights.red[red]) / 100);
}
// Luminance (30 blue + 59 green + 11 red) / 100 of `count` pixels, one byte each.
void ComputeLuminance(BYTE* out, const BYTE* pixels, WORD count);
// The 8 x 8 ordered-dither matrix, built by doubling.
extern const std::array<std::array<BYTE, 8>, 8> DitherMatrix;

// The conversions return 1 when the page was converted and 0 when their scratch memory
// could not be had or the headers were refused, in which case the page is left as it was.
int ConvertByThreshold(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits,
                       const BITMAPINFOHEADER* destHeader, BYTE* destBits, SHORT gamma);
int ConvertByOrderedDither(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits,
                           const BITMAPINFOHEADER* destHeader, BYTE* destBits, SHORT gamma);
int ConvertByFloydSteinberg(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits,
                            const BITMAPINFOHEADER* destHeader, BYTE* destBits, SHORT gamma);

// ---- Four grey levels ----
// Packs the 24-bit page into one luminance byte per pixel, biWidth bytes a row, no padding.
void PackLuminance(const BITMAPINFOHEADER* header, BYTE* bits);
// Turns the packed luminance bytes into levels 0 (white) ... 3 (black). True when done;
// false when the error rows could not be had (the bytes are left as they were).
bool DiffuseToFourLevels(LONG width, LONG height, BYTE* packed, SHORT gamma);
// PackLuminance and DiffuseToFourLevels in one pass: the same levels, in the same bytes
// (the rest of the page left as PackLuminance leaves it). False when the page is not of
// 24 bits with positive sizes or the error rows could not be had; the page is then left
// as it was.
bool ReduceToFourLevels(const BITMAPINFOHEADER* header, BYTE* bits, SHORT gamma);

// ---- Orientation and row clean-up ----
// The turns give 1 when the page was turned, 0 when there was no page of their depth.
int Rotate180Color(const BITMAPINFOHEADER* header, BYTE* bits);
int Rotate180Mono(const BITMAPINFOHEADER* header, BYTE* bits);
int ClearRowTails(const BITMAPINFOHEADER* header, BYTE* bits);

// ---- Diagnostic dumps ----
inline constexpr char kDumpFileFormat[] = "c:\\dibs\\pg_bw_%u.bmp";
void SaveColorBitmap(const char* fileName, const BITMAPINFOHEADER* header, const BYTE* bits);
void WriteBitmapFile(const BITMAPINFOHEADER* header, const BYTE* bits, HFILE file);
