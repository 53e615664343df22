// wingdi.h — GDI records shared by applications, the spooler and drivers:
// the public device mode, bitmap headers, colour entries and logical fonts.
#pragma once

#include <cstddef>

#include "windef.h"

// Fixes the byte layout of records that are stored in files or passed between applications,
// spooler and drivers, where a shifted field would silently misread existing data. A device mode
// describes itself: dmSize and dmDriverExtra give its extent, and dmFields tells which members
// carry a value. A bitmap file is built from the other group in order: file header, info header,
// colour table, then pixel rows.
#define CCHDEVICENAME 32
// Both name lengths count UTF-16 units including the terminator, leaving 31 for the text.
#define CCHFORMNAME 32

// dmFields bits.
#define DM_ORIENTATION 0x00000001
// A member whose bit is clear is to be treated as unset, whatever value it holds, so set the bit
// together with the member.
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000
#define DM_LOGPIXELS 0x00020000
#define DM_BITSPERPEL 0x00040000
#define DM_PELSWIDTH 0x00080000
#define DM_PELSHEIGHT 0x00100000

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMDUP_SIMPLEX 1
#define DMTT_BITMAP 1
#define DMCOLLATE_TRUE 1
#define DM_SPECVERSION 0x0401

// Public device mode, 220 bytes (device-mode version 0x0401). Stored by the spooler
// with printers and documents; read and written by applications and both drivers.
// Printer fields only (the display union of the platform is not used by printers).
struct DEVMODEW {
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // Bytes of the public part. The driver's private data starts at this distance from the
    // record's start, not at sizeof(DEVMODEW), because an older record is shorter. A full copy
    // takes dmSize + dmDriverExtra bytes: 220 + 100 = 320.
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    SHORT dmOrientation;
    SHORT dmPaperSize;
    // Lengths are in tenths of a millimetre, so A4 is 2970 by 2100, and a SHORT ends at 3276.7 mm.
    SHORT dmPaperLength;
    SHORT dmPaperWidth;
    SHORT dmScale;
    SHORT dmCopies;
    SHORT dmDefaultSource;
    // A positive value is a resolution in dots per inch; negative values are the platform's
    // predefined quality levels.
    SHORT dmPrintQuality;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    WCHAR dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmNup;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;

static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmDeviceName) == 0);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmDriverVersion) == 66);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmScale) == 84);
static_assert(offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94);
static_assert(offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmTTOption) == 98);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
// The form name ends at 102 + 64 = 166, and this WORD brings the next DWORD to 168 without
// padding.
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmPelsWidth) == 172);
static_assert(offsetof(DEVMODEW, dmPelsHeight) == 176);
static_assert(offsetof(DEVMODEW, dmNup) == 180);
static_assert(offsetof(DEVMODEW, dmDisplayFrequency) == 184);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmReserved2) == 208);
static_assert(offsetof(DEVMODEW, dmPanningWidth) == 212);
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);

// The public sizes of the three device-mode versions.
#define DEVMODE_SIZE_0320 188
// Each older size is where the newer members begin: 188 is the offset of dmICMMethod and 212 that
// of dmPanningWidth. Check dmSize before reading past them.
#define DEVMODE_SIZE_0400 212
#define DEVMODE_SIZE_0401 220

#define BI_RGB 0

// Device-independent bitmap header, 40 bytes; written to bitmap files as it is.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // Positive means the bottom row comes first in memory, negative means the top row does.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // Rows are padded to 4 bytes: ((width * bits + 31) / 32) * 4. Ten pixels of 24 bits take 32
    // bytes, not 30. Zero is allowed for BI_RGB.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero means the full table for the depth, such as 256 entries at 8 bits.
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4);
static_assert(offsetof(BITMAPINFOHEADER, biHeight) == 8);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);

// Bitmap file header, 14 bytes, packed as in the file.
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    // Counted from the start of the file: 14 + 40 + 2 * 4 = 62 for a one-bit bitmap with two
    // colours.
    DWORD bfOffBits;
};
#pragma pack(pop)
// Without the packing, bfSize would move to offset 4 and the record would grow to 16 bytes.
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(offsetof(BITMAPFILEHEADER, bfSize) == 2);
static_assert(offsetof(BITMAPFILEHEADER, bfOffBits) == 10);

// Blue comes first, so read as a DWORD this is 0x00RRGGBB, the reverse of the 0x00BBGGRR colours
// used elsewhere.
struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Stands for a table of variable length; allocate for the real count, for example 40 + 256 * 4
    // = 1064 bytes, not sizeof(BITMAPINFO).
    RGBQUAD bmiColors[1];
};

#define LF_FACESIZE 32

struct LOGFONTW {
    // Negative asks for a character height, positive for a cell height that includes internal
    // leading.
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);

// Escape codes understood by every printer driver.
#define QUERYESCSUPPORT 8

// ---- Device contexts and device-independent bitmaps ----
// A device context paints into the picture of its window (winuser.h: BeginPaint, GetDC).

// The 12-byte header of old bitmap files and its colour entries.
struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12 && offsetof(BITMAPCOREHEADER, bcBitCount) == 10);
struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};
static_assert(sizeof(RGBTRIPLE) == 3);
static_assert(offsetof(BITMAPINFO, bmiColors) == 40);

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define SRCCOPY 0x00CC0020
#define GDI_ERROR 0xFFFFFFFFL

// Draws the source rectangle of a packed device-independent bitmap (1, 4 or 8 bits with a
// colour table, 24 or 32 bits; BI_RGB; rows bottom-up for a positive height, top-down for a
// negative one, padded to 4 bytes) into the destination rectangle, stretched by nearest
// pixel and clipped to the device context. The source origin is the picture's lower-left
// corner for a bottom-up bitmap and its upper-left corner for a top-down one. Nothing is read
// outside the bitmap's rows and colour table (biClrUsed entries, all 2^bits when 0) nor
// written outside the window; an index beyond the colour table draws black. Only SRCCOPY
// with DIB_RGB_COLORS and positive sizes: anything else fails with ERROR_INVALID_PARAMETER.
// Returns the number of source rows, 0 on failure.
PLATFORM_API int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                               int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                               DWORD rop);
