// Fuzz target: a printer file of the printer store with any content, read the way quorl
// reads the store: the printer shown with its values, and its driver asked for by the
// settings model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "qtesthooks.h"
#include "tools/host/card_settings.h"
#include "tools/host/printers.h"

namespace {

constexpr char16_t kPrinterName[] = u"Card";

// The store's folder for this run, in memory where the system has a memory file system,
// removed when the run ends.
std::filesystem::path& StoreHome() {
    static std::filesystem::path home;
    return home;
}

void RemoveStoreHome() {
    std::error_code ignored;
    std::filesystem::remove_all(StoreHome(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StoreHome() = fuzz::ScratchPath("quorl-fuzz-store");
    std::filesystem::create_directories(StoreHome() / "printers");
    std::atexit(RemoveStoreHome);
    setenv("QUORL_HOME", StoreHome().c_str(), 1);
    qtest::Reset();
    qtest::KeepEvents(false);
    qtest::UseFolderStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qtest::ClearDebugLines();
    {
        std::ofstream file(StoreHome() / "printers" / "Card.json", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    PrinterDetails details;
    if (ReadPrinter(kPrinterName, &details, &error)) {
        fuzz::Require(details.name == kPrinterName, "the file holds the printer it is named after");
        CardSettings settings;
        settings.orientation = CardOrientation::Portrait;
        const std::optional<DriverDevmode> devmode = MakeJobDevmode(kPrinterName, settings);
        fuzz::Require(devmode && devmode->dm.dmOrientation == DMORIENT_PORTRAIT, "the job's device mode is made");
    }
    return 0;
}
