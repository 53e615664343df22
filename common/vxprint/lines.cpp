// lines.cpp — the feed, lead and end-of-card pieces of both line streams.
#include "common/vxprint/lines.h"

#include <cstdio>

#include "common/vxprint/vxprint.h"
#include "winbase.h"

namespace vxprint {

const BYTE kLeadZeros[kMaxLineLength] = {};

namespace {
constexpr BYTE kFeed[] = {0x1B, 0x4A};             // ESC J
constexpr BYTE kEndOfCard[] = {0x0C, 0x1B, 0x32};  // FF ESC 2
}  // namespace

// Checked before the first write of a page, on the page's geometry rather than on its
// ink, so that a card prints whole or not at all: a line whose lead and data together
// pass 255 bytes would wrap its length byte and the printer would misread the rest.
bool PageFits(const char* stream, const BITMAPINFOHEADER& header, int lead, LONGLONG lineBytes) {
    const bool sidesFit = header.biWidth >= 1 && header.biWidth <= kMaxPageSide && header.biHeight >= 1 &&
                          header.biHeight <= kMaxPageSide;
    if (sidesFit && lead + lineBytes <= kMaxLineLength) return true;
    DbgPrint("\t%s: a page of %ld x %ld pixels does not fit the line commands; not sent\n", stream,
             static_cast<long>(header.biWidth), static_cast<long>(header.biHeight));
    return false;
}

// The feed command and its count are two writes.
bool SendFeed(HANDLE printer, BYTE count) {
    return SendToPrinter(printer, kFeed, sizeof kFeed)  // line feed
           && SendToPrinter(printer, &count, 1);        // number of lines to feed
}

// The lead bytes go out as one block.
bool SendLead(HANDLE printer, int lead) {
    if (lead <= 0) return true;
    return SendToPrinter(printer, kLeadZeros, lead);
}

// Closes the card; sent once after its last line.
bool SendEndOfCard(HANDLE printer) {
    return SendToPrinter(printer, kEndOfCard, sizeof kEndOfCard);  // end of card
}

// Each command is ESC and its text as printf writes it: "%y" and at least 4 characters,
// "%x" and at least 2, sign included; the longest (-32768) fits the buffer.
void SendAdjustCommands(HANDLE printer, const PrintheadInfo& head) {
    const auto send = [printer](const char* format, SHORT value) {
        char command[16];
        command[0] = 0x1B;
        const int textLength = std::snprintf(command + 1, sizeof command - 1, format, static_cast<int>(value));
        SendToPrinter(printer, command, 1 + textLength);
    };
    if (head.yAdjust != 0) send("%%y%04i", head.yAdjust);  // vertical adjust
    if (head.xAdjust != 0) send("%%x%02i", head.xAdjust);  // horizontal adjust
}

// Scans from the end, where lines usually trail off in white.
LONG TrimmedLength(const BYTE* bytes, LONG count) {
    while (count > 0 && bytes[count - 1] == 0) --count;
    return count;
}

}  // namespace vxprint
