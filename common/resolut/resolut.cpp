// resolut.cpp — the printhead table, its lookup and the page geometry.
#include "common/resolut/resolut.h"

#include "common/check.h"
#include "winnt/common/devmode/devmode.h"

namespace {

constexpr char kSource[] = "common\\resolut";
constexpr SHORT kPaperSizeOld = 256;  // taken as the card: becomes kPaperSizeCard

// Position of the record for `id` in the table, or -1.
int FindPrintheadIndex(int id) {
    for (int i = 0; i < kPrintheadCount; ++i) {
        if (PrintheadTable[i].id == static_cast<WORD>(id)) return i;
    }
    return -1;
}

}  // namespace

const PrintheadInfo PrintheadTable[kPrintheadCount] = {
    {
        .id = 101,
        .dpiShortSide = 296,
        .dpiLongSide = 312,
        .pixelsShortSide = 560,
        .pixelsLongSide = 982,
        .mmShortSide = 48,
        .mmLongSide = 80,
        .physPixelsShortSide = 630,
        .physPixelsLongSide = 1056,
        .offsetShortSide = 35,
        .offsetLongSide = 38,
        .aspectXY = 430,  // whole part of sqrt(296^2 + 312^2)
        .lineLeadBytes = 13,
        .lineSkipStart = 23,
        .xAdjust = 0,
        .yAdjust = 100,
    },
};

// The record for a printhead id; every unknown id is served by the first record.
const PrintheadInfo& FindPrinthead(int id) {
    const int index = FindPrintheadIndex(id);
    if (index < 0) {
        ReportAssertion(kSource, 103);
        return PrintheadTable[0];
    }
    return PrintheadTable[index];
}

// Writes paper, pixel and resolution fields for the record's orientation.
int ApplyPageGeometry(DriverDevmode* record) {
    int index = FindPrintheadIndex(record->priv.printheadId);
    if (index < 0) {
        ReportAssertion(kSource, 161);
        index = 0;
    }
    const PrintheadInfo& head = PrintheadTable[index];
    DEVMODEW& dm = record->dm;

    if (dm.dmPaperSize == kPaperSizeOld) dm.dmPaperSize = kPaperSizeCard;

    if (dm.dmOrientation == DMORIENT_LANDSCAPE) {
        dm.dmPaperLength = kCardShortSide;
        dm.dmPaperWidth = kCardLongSide;
        dm.dmPelsHeight = head.pixelsShortSide;
        dm.dmPelsWidth = head.pixelsLongSide;
        dm.dmPrintQuality = static_cast<SHORT>(head.dpiLongSide);
        dm.dmYResolution = static_cast<SHORT>(head.dpiShortSide);
        if (dm.dmPelsHeight >= dm.dmPelsWidth) ReportAssertion(kSource, 202);
    } else if (dm.dmOrientation == DMORIENT_PORTRAIT) {
        dm.dmPaperLength = kCardLongSide;
        dm.dmPaperWidth = kCardShortSide;
        dm.dmPelsHeight = head.pixelsLongSide;
        dm.dmPelsWidth = head.pixelsShortSide;
        dm.dmPrintQuality = static_cast<SHORT>(head.dpiShortSide);
        dm.dmYResolution = static_cast<SHORT>(head.dpiLongSide);
        if (dm.dmPelsHeight <= dm.dmPelsWidth) ReportAssertion(kSource, 215);
    }
    return 1;
}
