// lines.h — the pieces of the line streams (vxprint-internal): the feed, end-of-card and
// position-adjust commands, the lead bytes and the limits of the one-byte line length.
#pragma once

#include "common/resolut/resolut.h"
#include "wingdi.h"
#include "windef.h"

namespace vxprint {

// A line command's length byte counts the lead bytes and the data bytes.
inline constexpr int kMaxLineLength = 255;
// A blank line flushes the owed feeds once they have reached this count.
inline constexpr BYTE kFeedFlushAt = 254;
// Zero bytes sent between a line command's length byte and its data.
extern const BYTE kLeadZeros[kMaxLineLength];

// The conversions read the page's sides as 16-bit numbers.
inline constexpr LONG kMaxPageSide = 0x7FFF;

// True when the page's sides are 1 ... kMaxPageSide and a line of `lineBytes` data bytes
// after `lead` lead bytes fits the length byte; else the page is named on the debug
// output under `stream`.
bool PageFits(const char* stream, const BITMAPINFOHEADER& header, int lead, LONGLONG lineBytes);
// Writes the feed command with its count byte; false when a write failed.
bool SendFeed(HANDLE printer, BYTE count);
// Writes `lead` zero bytes in one write (nothing when `lead` is 0); false when it failed.
bool SendLead(HANDLE printer, int lead);
// Writes the end-of-card command.
bool SendEndOfCard(HANDLE printer);
// Writes the printhead's position-adjust commands that are due: vertical when yAdjust is
// not 0, then horizontal when xAdjust is not 0. Their outcome does not matter to the card.
void SendAdjustCommands(HANDLE printer, const PrintheadInfo& head);
// Landscape lines are built eight at a time: the eight pixel columns that share a byte
// (or a word) of every row, so that the page is read once and row by row.
inline constexpr int kBlockLines = 8;

// 1 + the index of the last nonzero byte of `bytes`; 0 when all of them are zero.
LONG TrimmedLength(const BYTE* bytes, LONG count);

}  // namespace vxprint
