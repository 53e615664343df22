// Fuzz target: DrvEnablePDEV with a caller's device mode of any size and content (after the
// engine's size check), the printer's "Halftone setup" value of any length and content, and
// description buffers of any size; then the PDEV completed and destroyed.
//
// Input: one byte, the length of the "Halftone setup" value (255: the printer has none),
// and the value's bytes; two words, the sizes of the GDIINFO and DEVINFO buffers; the rest
// is the device mode (none when nothing is left).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "enghost.h"
#include "fuzz/fuzz_input.h"
#include "qtesthooks.h"
#include "winnt/km/entry.h"
#include "winspool.h"

namespace {

WCHAR kPrinterName[] = u"Card";
constexpr std::uint8_t kNoSetup = 255;

// The driver enabled once, as the engine does, with its device record and a printer handle.
struct Engine {
    DRVENABLEDATA data{};
    HDEV device = nullptr;
};
Engine& TheEngine() {
    static Engine engine;
    return engine;
}

// The printer "Card" with the given "Halftone setup" value, or none.
void StorePrinter(bool hasSetup, std::span<const std::uint8_t> setup) {
    qtest::PrinterEntry printer;
    printer.name = kPrinterName;
    if (hasSetup) printer.data[u"Halftone setup"] = qtest::DataValue{3, {setup.begin(), setup.end()}};
    qtest::AddPrinter(printer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qtest::Reset();
    qtest::KeepEvents(false);
    Engine& engine = TheEngine();
    DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof engine.data, &engine.data);
    engine.device = EngHostCreateDevice(&engine.data);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qtest::ClearDebugLines();
    fuzz::FuzzInput input(data, size);
    const std::uint8_t setupLength = input.Byte();
    StorePrinter(setupLength != kNoSetup, input.Take(setupLength));
    std::vector<std::uint8_t> gdiInfo(input.Word() % (sizeof(GDIINFO) + 16));
    std::vector<std::uint8_t> devInfo(input.Word() % (sizeof(DEVINFO) + 16));
    std::vector<std::uint8_t> devmodeBlock = fuzz::ExactCopy(input.Rest());
    auto* devmode = reinterpret_cast<DEVMODEW*>(devmodeBlock.data());
    if (devmode != nullptr && !EngHostCheckDevmode(devmode, devmodeBlock.size())) return 0;

    HANDLE printer = nullptr;
    fuzz::Require(OpenPrinterW(kPrinterName, &printer, nullptr) != FALSE, "the printer opens");
    const int allocationsBefore = qtest::OutstandingAllocations();
    const DHPDEV pdev =
        DrvEnablePDEV(devmode, kPrinterName, 0, nullptr, static_cast<ULONG>(gdiInfo.size()),
                      reinterpret_cast<ULONG*>(gdiInfo.data()), static_cast<ULONG>(devInfo.size()),
                      reinterpret_cast<DEVINFO*>(devInfo.data()), TheEngine().device, kPrinterName, printer);
    fuzz::Require(pdev != nullptr, "a device mode that passes the engine's check makes a PDEV");
    DrvCompletePDEV(pdev, TheEngine().device);
    DrvDisablePDEV(pdev);
    fuzz::Require(qtest::OutstandingAllocations() == allocationsBefore, "the PDEV gives back all it took");
    fuzz::Require(!qtest::ThreadRunsAsSpooler() && qtest::OutstandingTokens() == 0,
                  "the thread runs as the client again");
    ClosePrinter(printer);
    return 0;
}
