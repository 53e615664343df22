// What quorlui.so exports: the twelve entry points of a printer interface driver and
// nothing else.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/dynamic_symbols.h"

namespace {

// Compares the dynamic symbols defined by the built library with a fixed set of names, so that a
// missing entry point and a helper that leaks out both fail the test.
TEST(InterfaceDriverExports, NmListsTheTwelveEntryPointsOnly) {
    const std::set<std::string> symbols = testsupport::DynamicSymbols(QUORLUI_PATH);
    const std::set<std::string> expected = {
        "DllMain",
        "DevQueryPrintEx",
        "DrvUpgradePrinter",
        "DrvConvertDevMode",
        "DrvDeviceCapabilities",
        "DrvPrinterEvent",
        "DrvDocumentPropertySheets",
        "DrvDocumentProperties",
        "DrvAdvancedDocumentProperties",
        "DrvDevicePropertySheets",
        "ColorCorrectionProc",
        "AboutBoxProc",
    };
    // The failure message carries the whole list, joined by blanks, so stray names can be read off
    // it.
    std::string listed;
    for (const std::string& name : symbols) listed += name + " ";
    EXPECT_EQ(symbols, expected) << "nm -D --defined-only lists: " << listed;
}

}  // namespace
