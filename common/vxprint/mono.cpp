// mono.cpp — the black-and-white card: the page brought to one bit, then one ESC Q line
// per printed line, blank lines as feeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>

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

constexpr char kSource[] = "common\\vxprint";
constexpr char kStreamName[] = "SendMonoPage";

constexpr BYTE kLineCommand[] = {0x1B, 0x51};  // ESC Q

// Transposes an 8 x 8 bit matrix held with row 0 in the top byte and column 0 in the top
// bit of each byte: afterwards byte c from the top holds column c, row 0 in its top bit.
std::uint64_t Transpose8(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AA;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCC;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0;
    return x ^ t ^ (t << 28);
}

// Byte c from the top of a word.
BYTE TopByte(std::uint64_t word, int c) { return static_cast<BYTE>(word >> (56 - 8 * c)); }

// Bytes of a stored one-bit row, padding included.
LONGLONG OneBitRowBytes(LONG width) { return (static_cast<LONGLONG>(width) + 31) / 32 * 4; }

// Brings a deeper page to one bit in place by the halftoning method; false when the
// conversion could not run (no scratch memory), the page then being left as it was.
bool ConvertToOneBit(BITMAPINFOHEADER& header, BYTE* bits, BYTE method, SHORT gamma) {
    switch (method) {
        case Threshold:
            return ConvertByThreshold(&header, bits, &header, bits, gamma) != 0;
        case OrderedDither:
            return ConvertByOrderedDither(&header, bits, &header, bits, gamma) != 0;
        case FloydSteinberg:
            return ConvertByFloydSteinberg(&header, bits, &header, bits, gamma) != 0;
        case StandardHalftoning:
            return true;  // the engine drew the page one bit deep
        default:
            ReportAssertion(kSource, 434);
            // An unknown method gets the diffusion, so that the card still shows what was
            // drawn instead of the 24-bit memory read as dots.
            return ConvertByFloydSteinberg(&header, bits, &header, bits, gamma) != 0;
    }
}

// The lines of one card as they go out: the feeds owed and whether every write so far
// was taken.
struct MonoLines {
    HANDLE printer;
    int lead;
    BYTE feedCount;
    bool ok;
};

// Sends one line of `count` bytes: a blank one is owed as a feed, one with ink as ESC Q
// with its trailing zero bytes trimmed, after the feeds owed before it.
void HandleLine(MonoLines& lines, const BYTE* line, LONG count) {
    const LONG n = vxprint::TrimmedLength(line, count);
    if (n == 0) {
        if (lines.feedCount >= kFeedFlushAt) {
            lines.ok = vxprint::SendFeed(lines.printer, lines.feedCount);
            lines.feedCount = 0;
        }
        ++lines.feedCount;
        return;
    }
    if (lines.feedCount > 0) lines.ok = vxprint::SendFeed(lines.printer, lines.feedCount);
    lines.feedCount = 0;
    const BYTE length = static_cast<BYTE>(lines.lead + n);
    lines.ok = lines.ok && SendToPrinter(lines.printer, kLineCommand, sizeof kLineCommand)  // line
               && SendToPrinter(lines.printer, &length, 1)                                // line length
               && vxprint::SendLead(lines.printer, lines.lead)                            // lead bytes
               && SendToPrinter(lines.printer, line, n);                                  // the dots
}

// Portrait: the stored rows are the lines, down to the last row with ink.
void SendRows(MonoLines& lines, const BYTE* bits, LONG rowBytes, LONG height) {
    const auto row = [&](LONG r) { return bits + static_cast<std::ptrdiff_t>(r) * rowBytes; };
    LONG rows = height;
    while (rows > 1 && vxprint::TrimmedLength(row(rows - 1), rowBytes) == 0) --rows;
    for (LONG r = 0; r < rows && lines.ok; ++r) HandleLine(lines, row(r), rowBytes);
}

// The eight columns 8b ... 8b + 7 of the page as eight lines of `lineBytes` bytes, line c
// at block + c * lineBytes. Each line runs upwards from the last stored row: its first bit
// is the pixel of the last row, and a last byte with fewer than eight rows is filled from
// the top. Byte b of eight consecutive rows is an 8 x 8 bit matrix that one transposition
// turns into the same byte of all eight lines.
void GatherColumnBlock(const BYTE* bits, LONG rowBytes, LONG height, LONG b, BYTE* block, LONG lineBytes) {
    const auto at = [&](LONG r) { return bits[static_cast<std::ptrdiff_t>(r) * rowBytes + b]; };
    for (LONG i = 0; i < lineBytes; ++i) {
        const LONG top = height - 1 - 8 * i;  // the stored row of bit 7 of line byte i
        std::uint64_t matrix = 0;
        for (int m = 0; m < 8; ++m) matrix = matrix << 8 | (m <= top ? at(top - m) : 0);
        matrix = Transpose8(matrix);
        for (int c = 0; c < vxprint::kBlockLines; ++c) block[c * lineBytes + i] = TopByte(matrix, c);
    }
}

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define QUORL_GATHER_VECTORS 1

typedef char Bytes16 __attribute__((vector_size(16)));
typedef unsigned char Unsigned16 __attribute__((vector_size(16)));

// The bytes of a and b taken in turn: 8-bit, 16-bit and 32-bit pieces of their low (`Low`)
// and high halves.
Bytes16 Low8(Bytes16 a, Bytes16 b) {
    return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
Bytes16 High8(Bytes16 a, Bytes16 b) {
    return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}
Bytes16 Low16(Bytes16 a, Bytes16 b) {
    return __builtin_shufflevector(a, b, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23);
}
Bytes16 High16(Bytes16 a, Bytes16 b) {
    return __builtin_shufflevector(a, b, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31);
}
Bytes16 Low32(Bytes16 a, Bytes16 b) {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
}
Bytes16 High32(Bytes16 a, Bytes16 b) {
    return __builtin_shufflevector(a, b, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
}

// The columns of the sixteen blocks b0 ... b0 + 15 (which lie within every row), as
// GatherColumnBlock gives them, block k's eight lines at block + 8 * k * lineBytes. For
// each line byte, the sixteen bytes of each of its eight rows are rearranged so that a
// vector holds two blocks' bytes of the eight rows, the lowest row first; then the top
// bit of every byte, taken sixteen at once, is column c of both blocks, row by row, and
// one doubling brings column c + 1 to the top.
void GatherSixteenBlocks(const BYTE* bits, LONG rowBytes, LONG height, LONG b0, BYTE* block, LONG lineBytes) {
    constexpr int kBlocks = 16;
    for (LONG i = 0; i < lineBytes; ++i) {
        const LONG top = height - 1 - 8 * i;  // the stored row of bit 7 of line byte i
        Bytes16 a[8];  // a[j]: the row of bit j, 0 when past the first row
        for (int j = 0; j < 8; ++j) {
            const LONG row = top - (7 - j);
            a[j] = Bytes16{};
            if (row >= 0) std::memcpy(&a[j], bits + static_cast<std::ptrdiff_t>(row) * rowBytes + b0, sizeof a[j]);
        }
        Bytes16 pairs[8], quads[8];
        for (int j = 0; j < 4; ++j) {
            pairs[2 * j] = Low8(a[2 * j], a[2 * j + 1]);
            pairs[2 * j + 1] = High8(a[2 * j], a[2 * j + 1]);
        }
        for (int h = 0; h < 2; ++h) {  // h: blocks 0-7 or 8-15
            quads[4 * h] = Low16(pairs[h], pairs[2 + h]);
            quads[4 * h + 1] = High16(pairs[h], pairs[2 + h]);
            quads[4 * h + 2] = Low16(pairs[4 + h], pairs[6 + h]);
            quads[4 * h + 3] = High16(pairs[4 + h], pairs[6 + h]);
        }
        for (int h = 0; h < 2; ++h) {
            for (int half = 0; half < 2; ++half) {
                const Bytes16 lowRows = quads[4 * h + half], highRows = quads[4 * h + 2 + half];
                for (int side = 0; side < 2; ++side) {
                    // Blocks k and k + 1, eight rows each.
                    const int k = 8 * h + 4 * half + 2 * side;
                    auto rows = reinterpret_cast<Unsigned16>(side == 0 ? Low32(lowRows, highRows) : High32(lowRows, highRows));
                    BYTE* first = block + static_cast<std::ptrdiff_t>(8 * k) * lineBytes + i;
                    BYTE* second = first + 8 * static_cast<std::ptrdiff_t>(lineBytes);
                    for (int c = 0; c < vxprint::kBlockLines; ++c, rows += rows) {
                        const int dots = __builtin_ia32_pmovmskb128(reinterpret_cast<Bytes16>(rows));
                        first[c * lineBytes] = static_cast<BYTE>(dots);
                        second[c * lineBytes] = static_cast<BYTE>(dots >> 8);
                    }
                }
            }
        }
    }
    static_assert(kBlocks == 16);
}
#endif

// Blocks gathered before their lines are sent.
#ifdef QUORL_GATHER_VECTORS
constexpr LONG kGroupBlocks = 16;
#else
constexpr LONG kGroupBlocks = 1;
#endif

// Landscape: the pixel columns are the lines. Blank columns at the right are skipped only
// in whole bytes of the row; a page without ink sends all of its columns as feeds. The
// lines of kGroupBlocks blocks are built at a time into `block`.
void SendColumns(MonoLines& lines, const BYTE* bits, LONG rowBytes, LONG width, LONG height, BYTE* block,
                 LONG lineBytes) {
    const LONG dataBytes = (width + 7) / 8;
    LONG lastByte = -1;
    for (LONG r = 0; r < height && lastByte < dataBytes - 1; ++r) {
        const BYTE* row = bits + static_cast<std::ptrdiff_t>(r) * rowBytes;
        const LONG used = vxprint::TrimmedLength(row + lastByte + 1, dataBytes - lastByte - 1);
        if (used > 0) lastByte += used;
    }
    if (lastByte < 0) lastByte = dataBytes - 1;
    const std::ptrdiff_t blockBytes = std::ptrdiff_t{vxprint::kBlockLines} * lineBytes;
    for (LONG b0 = 0; b0 <= lastByte && lines.ok; b0 += kGroupBlocks) {
        const LONG blocks = std::min(kGroupBlocks, lastByte + 1 - b0);
#ifdef QUORL_GATHER_VECTORS
        if (b0 + kGroupBlocks <= rowBytes) {
            GatherSixteenBlocks(bits, rowBytes, height, b0, block, lineBytes);
        } else
#endif
        {
            for (LONG k = 0; k < blocks; ++k) GatherColumnBlock(bits, rowBytes, height, b0 + k, block + k * blockBytes, lineBytes);
        }
        for (LONG k = 0; k < blocks && lines.ok; ++k) {
            for (int c = 0; c < vxprint::kBlockLines && lines.ok; ++c) {
                HandleLine(lines, block + k * blockBytes + c * lineBytes, lineBytes);
            }
        }
    }
}

}  // namespace

// Sends the image of one black-and-white card: converts the page to one bit in place
// (later copies find it converted), clears the row tails, dumps it, sends the adjust
// commands, the lines and the end of the card. True when every line and the end of the
// card were written; the adjust commands do not count.
BOOL SendMonoPage(PDEV* pdev) {
    if (pdev == nullptr || pdev->devmode == nullptr || pdev->pageBits == nullptr) return FALSE;
    BITMAPINFOHEADER& header = pdev->pageHeader;
    BYTE* const bits = pdev->pageBits;
    const DriverDevmode& record = *pdev->devmode;
    const PrintheadInfo& head = FindPrinthead(record.priv.printheadId);
    const bool portrait = record.dm.dmOrientation == DMORIENT_PORTRAIT;
    // Landscape lines carry one lead byte fewer.
    const int lead = portrait || head.lineLeadBytes == 0 ? head.lineLeadBytes : head.lineLeadBytes - 1;
    const LONG width = header.biWidth;
    const LONG height = header.biHeight;

    // Everything that can refuse the page comes before its first write.
    if (header.biBitCount != 1 && header.biBitCount != 24) {
        DbgPrint("\t%s: a page of %u bits per pixel cannot be sent\n", kStreamName,
                 static_cast<unsigned>(header.biBitCount));
        return FALSE;
    }
    const LONGLONG lineBytes = portrait ? OneBitRowBytes(width) : (static_cast<LONGLONG>(height) + 7) / 8;
    if (!vxprint::PageFits(kStreamName, header, lead, lineBytes)) return FALSE;
    if (header.biBitCount != 1) {
        if (!ConvertToOneBit(header, bits, record.priv.halftoneMethod, static_cast<SHORT>(record.priv.gamma))) {
            DbgPrint("\t%s: no memory to convert the page to one bit\n", kStreamName);
            return FALSE;
        }
        header.biBitCount = 1;
    }
    ClearRowTails(&header, bits);

    char fileName[64];
    std::snprintf(fileName, sizeof fileName, kDumpFileFormat, static_cast<unsigned>(pdev->pageCount));
    SaveColorBitmap(fileName, &header, bits);

    const LONG rowBytes = static_cast<LONG>(OneBitRowBytes(width));
    const LONG columnBytes = (height + 7) / 8;
    // Landscape lines are built a group of blocks at a time in one buffer for the page,
    // taken before the first write so that a card without it sends nothing.
    HeapPtr<BYTE> columns;
    if (!portrait) {
        columns = AllocArray<BYTE>(static_cast<SIZE_T>(kGroupBlocks) * vxprint::kBlockLines * columnBytes);
        if (!columns) return FALSE;
    }

    const HANDLE printer = pdev->hPrinter;
    vxprint::SendAdjustCommands(printer, head);

    MonoLines lines{printer, lead, static_cast<BYTE>(head.lineSkipStart + 1), true};
    if (portrait) {
        SendRows(lines, bits, rowBytes, height);
    } else {
        SendColumns(lines, bits, rowBytes, width, height, columns.get(), columnBytes);
    }
    return lines.ok && vxprint::SendEndOfCard(printer);
}
