// area.cpp — the printing-area and erasing-area commands, made from the printer's
// configuration data.
#include <cstdio>

#include "common/vxprint/vxprint.h"
#include "winbase.h"
#include "winnt/km/pdev.h"
#include "winspool.h"

namespace {

// Longest area command, ESC included: ESC, the letter and at most 13 characters for the
// two numbers together.
constexpr int kMaxAreaCommand = 15;
constexpr char kPrintingAreaFormat[] = "d%03i%03i";
constexpr char kErasingAreaFormat[] = "e%03i%03i";

// The names of a pair of stored numbers, as the spooler and the debug output know them.
struct AreaValueNames {
    const WCHAR* first;
    const WCHAR* second;
    const char* firstText;
    const char* secondText;
};
constexpr AreaValueNames kPrintingAreaNames = {u"cfgPrintingArea1", u"cfgPrintingArea2", "cfgPrintingArea1",
                                               "cfgPrintingArea2"};
constexpr AreaValueNames kErasingAreaNames = {u"cfgErasingArea1", u"cfgErasingArea2", "cfgErasingArea1",
                                              "cfgErasingArea2"};

// One stored number of the configuration data; false when the value is absent.
// Only a value of exactly 4 bytes counts. A larger one comes back as ERROR_MORE_DATA, a
// smaller one as success with its size in `needed`; both are treated as absent and named
// on the debug output, so that a mistyped value does not print with a half-read number.
bool ReadAreaValue(HANDLE printer, const WCHAR* name, const char* nameText, LONG* value) {
    BYTE bytes[4] = {};
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD status =
        GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, bytes, sizeof bytes, &needed);
    if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && needed != sizeof bytes)) {
        DbgPrint("\tSendRegistryParameters: %s is %lu bytes long, not 4; not used\n", nameText,
                 static_cast<unsigned long>(needed));
        return false;
    }
    if (status != ERROR_SUCCESS) return false;
    *value = static_cast<LONG>(static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
                               static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24);
    return true;
}

// Both numbers of a pair; false when either is absent (the second is read only when the
// first was there).
bool ReadAreaPair(HANDLE printer, const AreaValueNames& names, LONG* first, LONG* second) {
    return ReadAreaValue(printer, names.first, names.firstText, first) &&
           ReadAreaValue(printer, names.second, names.secondText, second);
}

// Formats ESC and the command text; the length, or 0 when the text would pass the
// printer's limit. Such a command is held back rather than cut: a cut number would
// print the card in the wrong place.
int FormatAreaCommand(char (&command)[32], const char* format, LONG first, LONG second) {
    command[0] = 0x1B;
    const int textLength = std::snprintf(command + 1, sizeof command - 1, format, static_cast<int>(first),
                                         static_cast<int>(second));
    if (textLength < 0 || 1 + textLength > kMaxAreaCommand) {
        DbgPrint("\tSendRegistryParameters: area values %ld and %ld do not fit the command; not sent\n",
                 static_cast<long>(first), static_cast<long>(second));
        return 0;
    }
    return 1 + textLength;
}

// Sends one area command; false when it was held back or not written whole.
bool SendAreaCommand(HANDLE printer, const char* format, LONG first, LONG second) {
    char command[32];
    const int length = FormatAreaCommand(command, format, first, second);
    return length > 0 && SendToPrinter(printer, command, length);
}

}  // namespace

// Sends the printing-area and erasing-area commands whose values are stored with the
// printer. True unless a command that was due failed or was held back; the erasing-area
// command goes out only when the printing-area command was not due or was written whole.
BOOL SendRegistryParameters(PDEV* pdev) {
    DbgPrint("%s entered...\n", "SendRegistryParameters");
    if (pdev == nullptr) return FALSE;
    const HANDLE printer = pdev->hPrinter;

    bool ok = true;
    LONG first = 0;
    LONG second = 0;
    if (ReadAreaPair(printer, kPrintingAreaNames, &first, &second)) {
        ok = SendAreaCommand(printer, kPrintingAreaFormat, first, second);  // printing area
    }
    if (!ReadAreaPair(printer, kErasingAreaNames, &first, &second)) return ok;
    if (!ok) return FALSE;
    return SendAreaCommand(printer, kErasingAreaFormat, first, second);  // erasing area
}
