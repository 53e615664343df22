// Fuzz target: a caller's device mode of any size and content through the engine's size
// check, then the settings model: merged into the defaults, converted into each shape a
// device mode can have, and the merged record written out in the caller's shape.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "enghost.h"
#include "fuzz/fuzz_input.h"
#include "qtesthooks.h"
#include "winnt/common/devmode/devmode.h"

namespace {

constexpr char16_t kPrinterName[] = u"Card";

// Destination shapes: public size and private size.
struct Shape {
    WORD size;
    WORD driverExtra;
};
constexpr Shape kShapes[] = {
    {DEVMODE_SIZE_0401, kPrivateSize}, {DEVMODE_SIZE_0401, 0}, {DEVMODE_SIZE_0400, kPrivateSize},
    {DEVMODE_SIZE_0320, 0},            {kMinDevmodeSize, 4},   {DEVMODE_SIZE_0401, 300},
};

// A device mode of the given shape in a block of exactly its size.
std::vector<std::uint8_t> EmptyDevmode(WORD size, WORD driverExtra) {
    std::vector<std::uint8_t> block(std::size_t{size} + driverExtra);
    auto* dm = reinterpret_cast<DEVMODEW*>(block.data());
    dm->dmSize = size;
    dm->dmDriverExtra = driverExtra;
    return block;
}

// The merged record is this driver's record whatever the caller gave.
void CheckRecord(const DriverDevmode& record) {
    const DEVMODEW& dm = record.dm;
    fuzz::Require(dm.dmSize == DEVMODE_SIZE_0401 && dm.dmDriverExtra == kPrivateSize, "the record keeps its sizes");
    fuzz::Require(dm.dmDefaultSource == kManualFeed || dm.dmDefaultSource == kCardTray, "the source is a card source");
    fuzz::Require(dm.dmOrientation == DMORIENT_PORTRAIT || dm.dmOrientation == DMORIENT_LANDSCAPE,
                  "the orientation is portrait or landscape");
    fuzz::Require(dm.dmCopies > 0, "at least one copy");
    fuzz::Require(std::memcmp(record.priv.signature, kPrivateSignature, sizeof kPrivateSignature) == 0,
                  "the private block keeps its signature");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qtest::Reset();
    qtest::KeepEvents(false);
    qtest::PrinterEntry printer;
    printer.name = kPrinterName;
    qtest::AddPrinter(printer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qtest::ClearDebugLines();
    std::vector<std::uint8_t> callerBlock = fuzz::ExactCopy({data, size});
    const auto* caller = reinterpret_cast<const DEVMODEW*>(callerBlock.data());
    if (!EngHostCheckDevmode(caller, callerBlock.size())) return 0;

    DriverDevmode record;
    BuildDefaultDevmode(&record, kPrinterName);
    const DriverDevmode defaults = record;
    const int merged = MergeDevmode(&record, caller);
    if (merged == 0) fuzz::Require(std::memcmp(&record, &defaults, sizeof record) == 0, "a failed merge changes nothing");
    CheckRecord(record);

    for (const Shape& shape : kShapes) {
        std::vector<std::uint8_t> out = EmptyDevmode(shape.size, shape.driverExtra);
        const LONG copied = ConvertDevmode(caller, reinterpret_cast<DEVMODEW*>(out.data()));
        fuzz::Require(copied <= static_cast<LONG>(out.size()), "a conversion copies at most the destination's size");
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        fuzz::Require(dm->dmSize == shape.size && dm->dmDriverExtra == shape.driverExtra,
                      "a conversion keeps the destination's sizes");
    }

    // Written out in the caller's shape, into a block of the caller's size.
    std::vector<std::uint8_t> out = EmptyDevmode(caller->dmSize, caller->dmDriverExtra);
    if (WriteDevmodeOut(&record, caller, reinterpret_cast<DEVMODEW*>(out.data())) == 1) {
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        fuzz::Require(std::size_t{dm->dmSize} + dm->dmDriverExtra <= out.size(), "the output fits the caller's shape");
    }
    return 0;
}
