// resolut.h — the printhead table and the page geometry that follows from it.
#pragma once

#include "windef.h"

struct DriverDevmode;

struct PrintheadInfo {
    WORD id;
    WORD dpiShortSide;
    WORD dpiLongSide;
    DWORD pixelsShortSide;
    DWORD pixelsLongSide;
    DWORD mmShortSide;
    DWORD mmLongSide;
    WORD physPixelsShortSide;
    WORD physPixelsLongSide;
    SHORT offsetShortSide;
    SHORT offsetLongSide;
    DWORD aspectXY;
    BYTE lineLeadBytes;
    BYTE lineSkipStart;
    SHORT xAdjust;
    SHORT yAdjust;
};

// The card's sides in tenths of a millimetre (CR-80), as the device mode's paper fields
// carry them.
inline constexpr SHORT kCardLongSide = 861;
inline constexpr SHORT kCardShortSide = 541;
// The paper size of the card in the device mode's dmPaperSize.
inline constexpr SHORT kPaperSizeCard = 258;

inline constexpr int kPrintheadCount = 1;
extern const PrintheadInfo PrintheadTable[kPrintheadCount];

// The record for a printhead id, or the first record when none matches.
const PrintheadInfo& FindPrinthead(int id);
// Writes paper, pixel and resolution fields for the record's orientation; always 1.
int ApplyPageGeometry(DriverDevmode* record);
