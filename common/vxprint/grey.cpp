// grey.cpp — the greyscale card: the page reduced to four levels, then every printed line
// as two bit planes (ESC G for the high bit of each level, ESC $G for the low bit).
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Packs bit 0 of each byte of `eight` into one byte of a line: byte 0 (the first pixel)
// to bit 7, byte 7 to bit 0. The multiplication moves bit 0 of byte m to bit 63 - m, and
// no two of its partial products meet, so nothing carries into the top byte.
BYTE PackLowBits(std::uint64_t eight) {
    constexpr std::uint64_t kLowBits = 0x0101010101010101;
    constexpr std::uint64_t kSpread = 0x8040201008040201;
    return static_cast<BYTE>(((eight & kLowBits) * kSpread) >> 56);
}

// Eight bytes from `bytes` on as one word, the first in its low byte.
std::uint64_t LoadEight(const BYTE* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);  // the host is little-endian (windef.h)
    return word;
}

// As LoadEight for the first `count` (< 8) bytes; the others are zero.
std::uint64_t LoadFew(const BYTE* bytes, int count) {
    std::uint64_t word = 0;
    for (int m = 0; m < count; ++m) word |= std::uint64_t{bytes[m]} << (8 * m);
    return word;
}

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

// Splits `count` levels from `pixels` on into the two planes of `planeBytes` bytes each
// (every byte of both is written): the high bit of level k into plane 1, the low bit into
// plane 2, both at bit 7 - k % 8 of byte k / 8. Returns the length both planes are sent
// with: 1 + the last byte where either has ink, 0 when the line is blank.
LONG BuildPlanes(const BYTE* pixels, LONG count, BYTE* planes, LONG planeBytes) {
    BYTE* const high = planes;
    BYTE* const low = planes + planeBytes;
    LONG used = 0;
    const auto store = [&](LONG i, std::uint64_t eight) {
        high[i] = PackLowBits(eight >> 1);
        low[i] = PackLowBits(eight);
        if ((high[i] | low[i]) != 0) used = i + 1;
    };
    const LONG whole = count / 8;
    for (LONG i = 0; i < whole; ++i, pixels += 8) store(i, LoadEight(pixels));
    if (whole < planeBytes) store(whole, LoadFew(pixels, count % 8));
    return used;
}

// The columns x0 ... x0 + 7 (fewer at the right edge) as lines of two planes each, line c
// at block + c * 2 * planeBytes. Each line runs upwards from the last stored row, as in
// BuildPlanes. Byte i of the eight lines comes from eight levels in each of eight rows:
// the bit of level c in row m is shifted to bit 7 - m of byte c of a word, so that the
// word's bytes are already the eight lines' bytes.
void BuildColumnBlock(const BYTE* levels, LONG width, LONG height, LONG x0, BYTE* block, LONG planeBytes) {
    constexpr std::uint64_t kLowBits = 0x0101010101010101;
    const int columns = width - x0 < vxprint::kBlockLines ? static_cast<int>(width - x0) : vxprint::kBlockLines;
    for (LONG i = 0; i < planeBytes; ++i) {
        const LONG top = height - 1 - 8 * i;  // the stored row of bit 7 of line byte i
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        for (int m = 0; m < 8 && m <= top; ++m) {
            const BYTE* row = levels + static_cast<std::ptrdiff_t>(top - m) * width + x0;
            const std::uint64_t eight = columns == vxprint::kBlockLines ? LoadEight(row) : LoadFew(row, columns);
            high |= ((eight >> 1) & kLowBits) << (7 - m);
            low |= (eight & kLowBits) << (7 - m);
        }
        for (int c = 0; c < vxprint::kBlockLines; ++c) {
            BYTE* const line = block + 2 * c * planeBytes;
            line[i] = static_cast<BYTE>(high >> (8 * c));
            line[planeBytes + i] = static_cast<BYTE>(low >> (8 * c));
        }
    }
}

// The length both planes of a line are sent with (0: blank).
LONG PlaneLength(const BYTE* planes, LONG planeBytes) {
    const LONG high = vxprint::TrimmedLength(planes, planeBytes);
    const LONG low = vxprint::TrimmedLength(planes + planeBytes, planeBytes);
    return high > low ? high : low;
}

// Sends one line from its planes, both `n` bytes long (0: blank): a blank line is owed
// as a feed; one with ink goes out after a feed command with the feeds owed.
void HandleLine(GreyLines& lines, const BYTE* planes, LONG planeBytes, LONG n) {
    const BYTE* const high = planes;
    const BYTE* const low = planes + planeBytes;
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

// True when any of `count` levels prints.
bool HasInk(const BYTE* levels, LONG count) {
    for (LONG k = 0; k < count; ++k) {
        if (levels[k] & 3) return true;
    }
    return false;
}

// Portrait: the stored rows are the lines, down to the last row with ink.
void SendRows(GreyLines& lines, const BYTE* levels, LONG width, LONG height, BYTE* planes, LONG planeBytes) {
    const auto row = [&](LONG r) { return levels + static_cast<std::ptrdiff_t>(r) * width; };
    LONG rows = height;
    while (rows > 1 && !HasInk(row(rows - 1), width)) --rows;
    for (LONG r = 0; r < rows && lines.ok; ++r) {
        HandleLine(lines, planes, planeBytes, BuildPlanes(row(r), width, planes, planeBytes));
    }
}

// Landscape: the pixel columns are the lines, each read upwards from the last stored row,
// up to the last column with ink.
void SendColumns(GreyLines& lines, const BYTE* levels, LONG width, LONG height, BYTE* block, LONG planeBytes) {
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
    for (LONG x0 = 0; x0 < columns && lines.ok; x0 += vxprint::kBlockLines) {
        BuildColumnBlock(levels, width, height, x0, block, planeBytes);
        for (LONG x = x0; x < x0 + vxprint::kBlockLines && x < columns && lines.ok; ++x) {
            const BYTE* const planes = block + 2 * (x - x0) * planeBytes;
            HandleLine(lines, planes, planeBytes, PlaneLength(planes, planeBytes));
        }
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
        if (!ReduceToFourLevels(&header, bits, static_cast<SHORT>(record.priv.gamma))) {
            DbgPrint("\t%s: no memory to reduce the page to grey levels\n", kStreamName);
            return FALSE;
        }
        header.biBitCount = kLevelsBitCount;
    }

    // One line's planes in portrait; a block of eight lines in landscape.
    const SIZE_T linesBuilt = portrait ? 1 : vxprint::kBlockLines;
    HeapPtr<BYTE> planes = AllocArray<BYTE>(linesBuilt * 2 * static_cast<SIZE_T>(planeBytes));
    if (!planes) return FALSE;
    GreyLines lines{pdev->hPrinter, lead, static_cast<BYTE>(head.lineSkipStart + 1), true};
    if (portrait) {
        SendRows(lines, bits, width, height, planes.get(), planeBytes);
    } else {
        SendColumns(lines, bits, width, height, planes.get(), planeBytes);
    }
    return lines.ok && vxprint::SendEndOfCard(pdev->hPrinter);
}
