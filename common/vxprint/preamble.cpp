// preamble.cpp — the commands that open every card: card source, printhead, the fixed
// command and the paper ticket, followed by the area commands.
#include "common/check.h"
#include "common/vxprint/vxprint.h"
#include "winnt/common/devmode/devmode.h"
#include "winnt/km/pdev.h"

namespace {

constexpr char kSource[] = "common\\vxprint";

constexpr BYTE kCardTrayCommand[] = {0x1B, 0x63};       // ESC c
constexpr BYTE kOtherSourceCommand[] = {0x1B, 0x31};    // ESC 1
constexpr BYTE kPrintheadCommand[] = {0x1B, 0x69};      // ESC i
constexpr BYTE kFixedCommand[] = {0x1B, 0x58, 0x38};    // ESC X 8
constexpr BYTE kPaperTicketCommand[] = {0x1B, 0x50};    // ESC P

// The digit that follows the printhead command. Ids 102 and 103 are crossed over:
// 102 selects head 4 and 103 head 3.
BYTE PrintheadDigit(int printheadId) {
    switch (printheadId) {
        case 100: return '1';
        case 101: return '2';
        case 102: return '4';
        case 103: return '3';
        default:
            // Unknown ids print with the head that FindPrinthead falls back to (101).
            ReportAssertion(kSource, 126);
            return '2';
    }
}

}  // namespace

// Opens a card. True when every command from the card source to the paper ticket was
// written whole; the area commands are sent in any case and do not enter the result.
BOOL SendPagePreamble(PDEV* pdev) {
    if (pdev == nullptr || pdev->devmode == nullptr) return FALSE;
    const HANDLE printer = pdev->hPrinter;
    const DriverDevmode& record = *pdev->devmode;

    bool ok = false;
    if (record.dm.dmDefaultSource == kCardTray) {
        ok = SendToPrinter(printer, kCardTrayCommand, sizeof kCardTrayCommand);  // card tray
    } else {
        ok = SendToPrinter(printer, kOtherSourceCommand, sizeof kOtherSourceCommand);  // other source (manual feed)
    }
    const BYTE digit = PrintheadDigit(record.priv.printheadId);
    ok = ok && SendToPrinter(printer, kPrintheadCommand, sizeof kPrintheadCommand);  // select the printhead
    ok = ok && SendToPrinter(printer, &digit, 1);                                    // printhead digit
    ok = ok && SendToPrinter(printer, kFixedCommand, sizeof kFixedCommand);          // fixed command X8
    if (record.priv.paperTicket != 0) {
        ok = ok && SendToPrinter(printer, kPaperTicketCommand, sizeof kPaperTicketCommand);  // paper ticket
    }
    SendRegistryParameters(pdev);
    return ok;
}
