// devmode.h — the driver's device mode: the public DEVMODEW followed by the 20-byte
// private block, and the operations both driver libraries carry on it.
//
// The record is a stored format: the spooler keeps it with printers and documents, and
// applications hand it back. Little-endian, 240 bytes; the private block starts dmSize
// bytes after the record (byte 220 in every record this driver builds).
#pragma once

#include <cstddef>

#include "wingdi.h"
#include "windef.h"

enum HalftoneMethod : BYTE {
    Threshold = 1,
    OrderedDither = 2,
    FloydSteinberg = 3,
    StandardHalftoning = 4,
};

inline constexpr char kPrivateSignature[4] = {'V', 'X', '1', '0'};
inline constexpr WORD kDriverSpecVersion = 0x0401;
inline constexpr WORD kDriverVersion = 0x0100;
inline constexpr WORD kPrivateSize = 20;
inline constexpr DWORD kDefaultFields = 0x001C2F1F;
// Smallest public part a device mode may have: up to and including dmFields. The engine
// refuses smaller ones before they reach a driver, and ConvertDevmode refuses them too.
inline constexpr WORD kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// The two card sources; the first is the default and the fallback.
inline constexpr SHORT kManualFeed = 250;
inline constexpr SHORT kCardTray = 251;
inline constexpr SHORT SourceBins[2] = {kManualFeed, kCardTray};

// Private block of the device mode (20 bytes).
struct PrivateDevmode {
    char signature[4];     // "VX10"
    signed char printheadId;
    BYTE colorMode;        // 1 black and white, anything else greyscale
    BYTE halftoneMethod;   // HalftoneMethod
    BYTE flip180;
    BYTE paperTicket;
    BYTE reserved1;
    WORD gamma;            // hundredths added to the exponent 1; read as signed
    SHORT intensity;
    SHORT contrast;
    BYTE modelClass;       // 1 for the "MV7" driver, else 2
    BYTE reserved2[3];
};
static_assert(sizeof(PrivateDevmode) == 20);
static_assert(offsetof(PrivateDevmode, printheadId) == 4);
static_assert(offsetof(PrivateDevmode, colorMode) == 5);
static_assert(offsetof(PrivateDevmode, halftoneMethod) == 6);
static_assert(offsetof(PrivateDevmode, flip180) == 7);
static_assert(offsetof(PrivateDevmode, paperTicket) == 8);
static_assert(offsetof(PrivateDevmode, gamma) == 10);
static_assert(offsetof(PrivateDevmode, intensity) == 12);
static_assert(offsetof(PrivateDevmode, contrast) == 14);
static_assert(offsetof(PrivateDevmode, modelClass) == 16);

struct DriverDevmode {
    DEVMODEW dm;
    PrivateDevmode priv;
};
static_assert(sizeof(DriverDevmode) == 240);
static_assert(offsetof(DriverDevmode, priv) == 220);

// One-bit mode: the engine halftones into a one-bit surface, the driver converts nothing.
inline bool IsOneBitMode(const DriverDevmode& record) {
    return record.priv.colorMode == 1 && record.priv.halftoneMethod == StandardHalftoning;
}

// Fills a record (240 writable bytes) with the defaults for the named printer.
void BuildDefaultDevmode(DriverDevmode* record, const WCHAR* printerName);
// Copies a device mode into another of possibly other size or version; bytes copied or -1.
LONG ConvertDevmode(const DEVMODEW* source, DEVMODEW* destination);
// Takes the accepted settings of a caller's device mode into the record; 1 done, 0 failed
// (record unchanged).
int MergeDevmode(DriverDevmode* record, const DEVMODEW* callerDevmode);
// Paper, resolution and pixel fields for the record's orientation on the printhead: portrait
// for DMORIENT_PORTRAIT, landscape for any other value.
struct PrintheadInfo;
void WriteOrientationGeometry(DEVMODEW& dm, const PrintheadInfo& head);
// Writes the record into `output` in the shape of `reference` (or whole); 1 written, 0 failed.
int WriteDevmodeOut(const DriverDevmode* record, const DEVMODEW* reference, DEVMODEW* output);
