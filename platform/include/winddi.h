// winddi.h — the graphics engine's interface for printer graphics drivers: the records
// the engine and the driver exchange, the driver's entry points and function indices,
// and the engine services (Eng*) a driver calls.
#pragma once

#include <cstddef>

#include "wingdi.h"
#include "windef.h"

// Defines a binary contract between the platform library and a separately loaded driver, so field
// order and widths must stay as they are. The engine first calls the driver's enable function,
// which hands back a table of function indices and untyped pointers; the PFN_Drv* types give the
// signatures needed to call them. Enabling a PDEV then fills GDIINFO and DEVINFO, a surface is
// created for that PDEV, and the document and page calls receive this surface as a SURFOBJ. The
// Eng* functions run the other way, from driver to engine.
DECLARE_HANDLE(HSURF);
// DHSURF and DHPDEV are the driver's own values, which the engine only passes back; HSURF and HDEV
// belong to the engine.
DECLARE_HANDLE(DHSURF);
DECLARE_HANDLE(DHPDEV);
DECLARE_HANDLE(HDEV);

using PFN = LONG_PTR (*)();

#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_NT5 0x00030000
// The values grow with the version, so they can be compared by size: 0x00030100 ranks above
// 0x00030000.
#define DDI_DRIVER_VERSION_NT5_01 0x00030100
#define GDI_DRIVER_VERSION 0x4000

// Function indices of the driver's entry points.
#define INDEX_DrvEnablePDEV 0L
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvDitherColor 13L
#define INDEX_DrvStretchBlt 20L
#define INDEX_DrvEscape 24L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L
#define INDEX_DrvQuerySpoolType 62L
// The indices have gaps, so a table addressed by them needs INDEX_LAST slots rather than one per
// name, and a slot may be empty.
#define INDEX_LAST 89L

// The index is the only record of the function's real type. Cast pfn back to the PFN_Drv* type of
// the same index before calling, because a call through PFN itself has the wrong signature.
struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};

struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    // Points to c entries. Only the pointer is handed over, so a table on the stack of the enable
    // function would dangle once it returns.
    DRVFN* pdrvfn;
};
static_assert(sizeof(DRVENABLEDATA) == 16);

#define DRVQUERY_USERMODE 1

// ---- Device description ----
struct CIECHROMA {
    // Chromaticities are fixed point with four decimals on the platform: 0.3127 is stored as 3127.
    LONG x;
    LONG y;
    LONG Y;
};

struct COLORINFO {
    CIECHROMA Red;
    CIECHROMA Green;
    CIECHROMA Blue;
    CIECHROMA Cyan;
    CIECHROMA Magenta;
    CIECHROMA Yellow;
    CIECHROMA AlignmentWhite;
    LONG RedGamma;
    LONG GreenGamma;
    LONG BlueGamma;
    LONG MagentaInCyanDye;
    LONG YellowInCyanDye;
    LONG CyanInMagentaDye;
    LONG YellowInMagentaDye;
    LONG CyanInYellowDye;
    LONG MagentaInYellowDye;
};
// Seven CIECHROMA records of 12 bytes make 84, and nine LONGs add 36.
static_assert(sizeof(COLORINFO) == 120);

struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    // Offset and size of the whole sheet in device pixels, whereas ulHorzRes and ulVertRes cover
    // just the printable area.
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    // Thirteen ULONGs follow ciDevice, which puts this pointer at 228 + 52 = 280, a multiple of 8,
    // so no padding arises. Adding or removing one ULONG above would change that.
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
};
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88);
static_assert(offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228);

#define GDIINFO_VERSION 0x400
#define DT_RASPRINTER 2
#define TC_SCROLLBLT 0x00010000
#define PRIMARY_ORDER_ABC 0

#define HT_FLAG_SQUARE_DEVICE_PEL 0x00000001
#define HT_FLAG_HAS_BLACK_DYE 0x00000002
// For an N by N pattern the plain code is N - 2 and the _M code N - 1: 8x8 gives 6 and 7.
#define HT_PATSIZE_2x2 0
#define HT_PATSIZE_2x2_M 1
#define HT_PATSIZE_4x4 2
#define HT_PATSIZE_4x4_M 3
#define HT_PATSIZE_6x6 4
#define HT_PATSIZE_6x6_M 5
#define HT_PATSIZE_8x8 6
#define HT_PATSIZE_8x8_M 7
#define HT_PATSIZE_10x10 8
#define HT_PATSIZE_10x10_M 9
#define HT_PATSIZE_12x12 10
#define HT_PATSIZE_12x12_M 11
#define HT_PATSIZE_14x14 12
#define HT_PATSIZE_14x14_M 13
#define HT_PATSIZE_16x16 14
#define HT_PATSIZE_16x16_M 15
// These codes are not the BMF_* ones: 8 bits per pixel is 4 here but BMF_8BPP is 3, so convert
// between them by name.
#define HT_FORMAT_1BPP 0
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_24BPP 6

struct DEVINFO {
    FLONG flGraphicsCaps;
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
};
// One ULONG and three LOGFONTW records: 4 + 3 * 92 = 280.
static_assert(offsetof(DEVINFO, cFonts) == 280);
// The fields before the handle end at 292; four bytes of padding align the pointer to 296.
static_assert(offsetof(DEVINFO, hpalDefault) == 296);

#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_MONO_DITHER 0x00000020
#define GCAPS_COLOR_DITHER 0x00000400

// ---- Surfaces ----
#define BMF_1BPP 1L
#define BMF_4BPP 2L
#define BMF_8BPP 3L
#define BMF_16BPP 4L
#define BMF_24BPP 5L
#define BMF_32BPP 6L
// Flags for the `flags` argument of EngCreateBitmap. Their values coincide with BMF_1BPP and
// BMF_4BPP, so swapping the format and flags arguments compiles without complaint.
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002

#define STYPE_BITMAP 0

// Passed to EngAssociateSurface. The engine sends a drawing call to the driver only when its bit
// is set, and otherwise draws on the surface itself.
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002

struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    // Address of the top row; row y starts at pvScan0 + y * lDelta. A one-bit surface 100 pixels
    // wide has 16-byte rows: top-down, lDelta is 16 and pvScan0 equals pvBits; bottom-up with 10
    // rows, lDelta is -16 and pvScan0 is pvBits + 144.
    PVOID pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;
    USHORT iType;
    USHORT fjBitmap;
};

// With DC_TRIVIAL no clipping is needed, with DC_RECT rclBounds is the entire clip, and with
// DC_COMPLEX it merely encloses the clip region.
#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3

struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};

struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    // For an indexed source, entry i is the destination colour of index i, and i must stay below
    // cEntries.
    ULONG* pulXlate;
};

struct COLORADJUSTMENT {
    WORD caSize;
    WORD caFlags;
    WORD caIlluminantIndex;
    WORD caRedGamma;
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
};

// Stretch-blit modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// Palettes.
#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008

// Results of the driver's DrvDitherColor: use a solid colour, use the pattern the driver wrote, or
// let the engine halftone.
#define DCR_SOLID 0
#define DCR_DRIVER 1
#define DCR_HALFTONE 2

#define FL_ZERO_MEMORY 0x00000001

// ---- Engine services for drivers ----
PLATFORM_API PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG tag);
PLATFORM_API void EngFreeMem(PVOID block);

// Creates a bitmap surface owned by the engine. With no bits the engine allocates them,
// rows padded to 4 bytes (lWidth 0) and zeroed; BMF_TOPDOWN puts the top row first.
PLATFORM_API HBITMAP EngCreateBitmap(SIZEL size, LONG widthInBytes, ULONG format, FLONG flags, PVOID bits);
PLATFORM_API BOOL EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks);
PLATFORM_API BOOL EngDeleteSurface(HSURF surface);
// Gives access to the surface's record until EngUnlockSurface; pair the two, and do not use the
// pointer after unlocking.
PLATFORM_API SURFOBJ* EngLockSurface(HSURF surface);
PLATFORM_API void EngUnlockSurface(SURFOBJ* surface);
// Fills the rectangle with a colour: a palette index on indexed surfaces, 0x00BBGGRR otherwise.
PLATFORM_API BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG color);
// Scales the source rectangle into the destination rectangle (area averaging), and into
// a one-bit surface halftones it with the device's ordered pattern.
PLATFORM_API BOOL EngStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* destRect,
                                RECTL* sourceRect, POINTL* maskOrigin, ULONG mode);
// PAL_INDEXED takes `count` entries from `colors`, while PAL_BITFIELDS takes the three channel
// masks instead.
PLATFORM_API HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green, FLONG blue);
PLATFORM_API BOOL EngDeletePalette(HPALETTE palette);
// Converts UTF-16 to the multibyte code page (UTF-8 here). Never writes more than
// `capacity` bytes and never ends inside a character; no terminator is added.
PLATFORM_API void EngUnicodeToMultiByteN(LPSTR out, ULONG capacity, ULONG* written, PWSTR text, ULONG textBytes);
// Both lengths are in bytes although the output is UTF-16: a buffer of 10 code units has a
// capacity of 20.
PLATFORM_API void EngMultiByteToUnicodeN(LPWSTR out, ULONG capacityBytes, ULONG* written, LPSTR text, ULONG textBytes);

// ---- The driver's entry points, as the engine calls them ----
using PFN_DrvEnableDriver = BOOL (*)(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvQueryDriverInfo = BOOL (*)(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns,
                                     ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                                     HDEV hdev, LPWSTR deviceName, HANDLE printer);
using PFN_DrvCompletePDEV = void (*)(DHPDEV pdev, HDEV hdev);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV oldPdev, DHPDEV newPdev);
using PFN_DrvDisablePDEV = void (*)(DHPDEV pdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV pdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV pdev);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV pdev, ULONG mode, ULONG color, ULONG* dither);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                   COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* destRect,
                                   RECTL* sourceRect, POINTL* maskOrigin, ULONG mode);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
using PFN_DrvQuerySpoolType = BOOL (*)(DHPDEV pdev, LPWSTR spoolType);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* surface, LPWSTR docName, DWORD jobId);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* surface, FLONG flags);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* surface);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* surface);

#define ED_ABORTDOC 0x00000001
