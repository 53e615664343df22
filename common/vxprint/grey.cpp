// grey.cpp — the greyscale card: the page reduced to four levels, then every printed line
// as two bit planes (ESC G for the high bit of each level, ESC $G for the low bit).
#include <algorithm>
#include <cstddef>

#include "common/check.h"
#include "common/dib/dib.h"
#include "common/resolut/resolut.h"
#include "common/vxprint/lines.h"
#include "common/vxprint/vxprint.h"
#include "winbase.h"
#include "winnt/common/devmode/devmode.h"
#include "winnt/km/pdev.h"

namespace {

using vxprint::kFeedFlushAt;

constexpr char kStreamName[] = "SendGreyPage";

constexpr BYTE kHighPlaneCommand[] = {0x1B, 0x47};       // ESC G
constexpr BYTE kLowPlaneCommand[] = {0x1B, 0x24, 0x47};  // ESC $ G

// The page header says 8 bits per pixel once its memory holds the levels, one byte per
// pixel and rows without padding. Later copies of the page are sent from these levels
// instead of being reduced a second time.
constexpr WORD kLevelsBitCount = 8;

// The lines of one card as they go out: the feeds owed and whether every write so far
// was taken.
struct GreyLines {
    HANDLE printer;
    int lead;
    BYTE feedCount;
    bool ok;
};

// Splits `count` levels, one every `step` bytes from `pixels` on, into the two planes of
// `planeBytes` bytes each: the high bit of level k into plane 1, the low bit into plane 2,
// both at bit 7 - k % 8 of byte k / 8.
void BuildPlanes(const BYTE* pixels, std::ptrdiff_t step, LONG count, BYTE* planes, LONG planeBytes) {
    std::fill(planes, planes + 2 * planeBytes, BYTE{0});
    BYTE* const high = planes;
    BYTE* const low = planes + planeBytes;
    for (LONG k = 0; k < count; ++k, pixels += step) {
        const BYTE mask = static_cast<BYTE>(0x80 >> (k % 8));
        if (*pixels & 2) high[k / 8] |= mask;
        if (*pixels & 1) low[k / 8] |= mask;
    }
}

// Sends one line from its planes: a blank one is owed as a feed; one with ink goes out
// after a feed command with the feeds owed, as both planes cut to the longer of the two.
void HandleLine(GreyLines& lines, const BYTE* planes, LONG planeBytes) {
    const BYTE* const high = planes;
    const BYTE* const low = planes + planeBytes;
    const LONG n = std::max(vxprint::TrimmedLength(high, planeBytes), vxprint::TrimmedLength(low, planeBytes));
    if (n == 0) {
        if (lines.feedCount >= kFeedFlushAt) {
            lines.ok = vxprint::SendFeed(lines.printer, lines.feedCount);
            lines.feedCount = 0;
        }
        ++lines.feedCount;
        return;
    }
    lines.ok = vxprint::SendFeed(lines.printer, lines.feedCount);
    lines.feedCount = 1;  // a line with ink leaves one feed owed
    const BYTE length = static_cast<BYTE>(lines.lead + n);
    lines.ok = lines.ok && SendToPrinter(lines.printer, kHighPlaneCommand, sizeof kHighPlaneCommand)  // plane 1
               && SendToPrinter(lines.printer, &length, 1)                                          // line length
               && vxprint::SendLead(lines.printer, lines.lead)                                      // lead bytes
               && SendToPrinter(lines.printer, high, n)                                             // high bits
               && SendToPrinter(lines.printer, kLowPlaneCommand, sizeof kLowPlaneCommand)           // plane 2
               && SendToPrinter(lines.printer, &length, 1)                                          // line length
               && vxprint::SendLead(lines.printer, lines.lead)                                      // lead bytes
               && SendToPrinter(lines.printer, low, n);                                             // low bits
}

// True when any of `count` levels, one every `step` bytes, prints.
bool HasInk(const BYTE* pixels, std::ptrdiff_t step, LONG count) {
    for (LONG k = 0; k < count; ++k, pixels += step) {
        if (*pixels & 3) return true;
    }
    return false;
}

// Portrait: the stored rows are the lines, down to the last row with ink.
void SendRows(GreyLines& lines, const BYTE* levels, LONG width, LONG height, BYTE* planes, LONG planeBytes) {
    const auto row = [&](LONG r) { return levels + static_cast<std::ptrdiff_t>(r) * width; };
    LONG rows = height;
    while (rows > 1 && !HasInk(row(rows - 1), 1, width)) --rows;
    for (LONG r = 0; r < rows && lines.ok; ++r) {
        BuildPlanes(row(r), 1, width, planes, planeBytes);
        HandleLine(lines, planes, planeBytes);
    }
}

// Landscape: the pixel columns are the lines, each read upwards from the last stored row,
// up to the last column with ink.
void SendColumns(GreyLines& lines, const BYTE* levels, LONG width, LONG height, BYTE* planes, LONG planeBytes) {
    LONG columns = 1;
    for (LONG r = 0; r < height && columns < width; ++r) {
        const BYTE* row = levels + static_cast<std::ptrdiff_t>(r) * width;
        for (LONG x = width - 1; x >= columns; --x) {
            if (row[x] & 3) {
                columns = x + 1;
                break;
            }
        }
    }
    const BYTE* const lastRow = levels + static_cast<std::ptrdiff_t>(height - 1) * width;
    for (LONG x = 0; x < columns && lines.ok; ++x) {
        BuildPlanes(lastRow + x, -static_cast<std::ptrdiff_t>(width), height, planes, planeBytes);
        HandleLine(lines, planes, planeBytes);
    }
}

}  // namespace

// Sends the image of one greyscale card: reduces the page to four levels in place (once;
// later copies find the levels), then sends the lines and the end of the card. True when
// every line and the end of the card were written.
BOOL SendGreyPage(PDEV* pdev) {
    if (pdev == nullptr || pdev->devmode == nullptr || pdev->pageBits == nullptr) return FALSE;
    BITMAPINFOHEADER& header = pdev->pageHeader;
    BYTE* const bits = pdev->pageBits;
    const DriverDevmode& record = *pdev->devmode;
    const PrintheadInfo& head = FindPrinthead(record.priv.printheadId);
    const bool portrait = record.dm.dmOrientation == DMORIENT_PORTRAIT;
    const int lead = head.lineLeadBytes;
    const LONG width = header.biWidth;
    const LONG height = header.biHeight;

    // Everything that can refuse the page comes before its first write.
    if (header.biBitCount != 24 && header.biBitCount != kLevelsBitCount) {
        DbgPrint("\t%s: a page of %u bits per pixel cannot be sent\n", kStreamName,
                 static_cast<unsigned>(header.biBitCount));
        return FALSE;
    }
    const LONGLONG lineBytes = (static_cast<LONGLONG>(portrait ? width : height) + 7) / 8;
    if (!vxprint::PageFits(kStreamName, header, lead, lineBytes)) return FALSE;
    const LONG planeBytes = static_cast<LONG>(lineBytes);
    if (header.biBitCount != kLevelsBitCount) {
        PackLuminance(&header, bits);
        if (!DiffuseToFourLevels(width, height, bits, static_cast<SHORT>(record.priv.gamma))) {
            DbgPrint("\t%s: no memory to reduce the page to grey levels\n", kStreamName);
            return FALSE;
        }
        header.biBitCount = kLevelsBitCount;
    }

    HeapPtr<BYTE> planes = AllocArray<BYTE>(2 * static_cast<SIZE_T>(planeBytes));
    if (!planes) return FALSE;
    GreyLines lines{pdev->hPrinter, lead, static_cast<BYTE>(head.lineSkipStart + 1), true};
    if (portrait) {
        SendRows(lines, bits, width, height, planes.get(), planeBytes);
    } else {
        SendColumns(lines, bits, width, height, planes.get(), planeBytes);
    }
    return lines.ok && vxprint::SendEndOfCard(pdev->hPrinter);
}
