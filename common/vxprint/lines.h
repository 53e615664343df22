// lines.h — the pieces both line streams share (vxprint-internal): the feed and end-of-card
// commands, the lead bytes and the limits of the one-byte line length.
#pragma once

#include <cstdint>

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
// Packs bit 0 of each byte of `eight` into one byte of a line: byte 0 (the first pixel)
// to bit 7, byte 7 to bit 0. The multiplication moves bit 0 of byte m to bit 63 - m, and
// no two of its partial products meet, so nothing carries into the top byte.
inline BYTE PackLowBits(std::uint64_t eight) {
    constexpr std::uint64_t kLowBits = 0x0101010101010101;
    constexpr std::uint64_t kSpread = 0x8040201008040201;
    return static_cast<BYTE>(((eight & kLowBits) * kSpread) >> 56);
}

// 1 + the index of the last nonzero byte of `bytes`; 0 when all of them are zero.
LONG TrimmedLength(const BYTE* bytes, LONG count);

}  // namespace vxprint
