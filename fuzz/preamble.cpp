// Fuzz target: the page preamble with the printer's four area values of any length and
// content, and any card source, printhead and paper-ticket setting.
//
// Input: a word, the card source; a byte, the printhead id; a byte, the paper ticket; then
// for each of cfgPrintingArea1, cfgPrintingArea2, cfgErasingArea1 and cfgErasingArea2 a
// length byte (above 8: the printer has no such value), a type byte and the value's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/vxprint/vxprint.h"
#include "fuzz/fuzz_input.h"
#include "qtesthooks.h"
#include "winnt/common/devmode/devmode.h"
#include "winnt/km/pdev.h"
#include "winspool.h"

namespace {

WCHAR kPrinterName[] = u"Card";
constexpr const char16_t* kAreaNames[] = {u"cfgPrintingArea1", u"cfgPrintingArea2", u"cfgErasingArea1",
                                          u"cfgErasingArea2"};
constexpr std::uint8_t kLongestValue = 8;
// ESC, the letter and at most 13 characters of numbers.
constexpr std::size_t kLongestAreaCommand = 15;

// An area command: ESC, its letter, then two signed decimal numbers.
bool IsAreaCommand(const std::vector<BYTE>& bytes) {
    if (bytes.size() < 8 || bytes.size() > kLongestAreaCommand || bytes[0] != 0x1B) return false;
    if (bytes[1] != 'd' && bytes[1] != 'e') return false;
    for (std::size_t i = 2; i < bytes.size(); ++i)
        if ((bytes[i] < '0' || bytes[i] > '9') && bytes[i] != '-') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qtest::Reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qtest::ClearDebugLines();
    fuzz::FuzzInput input(data, size);
    DriverDevmode record;
    BuildDefaultDevmode(&record, nullptr);
    record.dm.dmDefaultSource = static_cast<SHORT>(input.Word());
    record.priv.printheadId = static_cast<signed char>(input.Byte());
    record.priv.paperTicket = input.Byte();

    qtest::PrinterEntry printer;
    printer.name = kPrinterName;
    for (const char16_t* name : kAreaNames) {
        const std::uint8_t length = input.Byte();
        const DWORD type = input.Byte();
        const std::span<const std::uint8_t> value = input.Take(length);
        if (length <= kLongestValue) printer.data[name] = qtest::DataValue{type, {value.begin(), value.end()}};
    }
    qtest::AddPrinter(printer);

    PDEV pdev{};
    pdev.devmode = &record;
    fuzz::Require(OpenPrinterW(kPrinterName, &pdev.hPrinter, nullptr) != FALSE, "the printer opens");
    WCHAR docName[] = u"card";
    DOC_INFO_1W doc = {docName, nullptr, nullptr};
    fuzz::Require(StartDocPrinterW(pdev.hPrinter, 1, reinterpret_cast<LPBYTE>(&doc)) != 0, "the job starts");
    qtest::ClearEvents();
    const BOOL opened = SendPagePreamble(&pdev);
    const std::vector<std::vector<BYTE>> writes = qtest::Writes();
    EndDocPrinter(pdev.hPrinter);
    ClosePrinter(pdev.hPrinter);

    const std::size_t proper = record.priv.paperTicket != 0 ? 5 : 4;
    fuzz::Require(opened != FALSE && writes.size() >= proper && writes.size() <= proper + 2,
                  "the preamble writes its commands and at most two area commands");
    fuzz::Require(writes[2].size() == 1 && writes[2][0] >= '1' && writes[2][0] <= '4', "the printhead is 1 to 4");
    for (std::size_t i = proper; i < writes.size(); ++i)
        fuzz::Require(IsAreaCommand(writes[i]), "an area command is ESC, d or e and two numbers within 15 bytes");
    return 0;
}
