// What quorldrv.so exports: its four entry points, and nothing of the fourteen functions
// that the engine reaches through the function table.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/dynamic_symbols.h"
#include "winbase.h"

namespace {

// Checks the driver library's exports in two ways: its dynamic symbol table must hold exactly the
// four expected names, and a lookup by name in the loaded module must find none of those in
// kTableOnly.
std::u16string Widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

using testsupport::DynamicSymbols;

const char* const kTableOnly[] = {
    "DrvEnablePDEV",  "DrvResetPDEV",  "DrvCompletePDEV", "DrvDisablePDEV",  "DrvEnableSurface",
    "DrvDisableSurface", "DrvDitherColor", "DrvStretchBlt", "DrvSendPage",   "DrvStartPage",
    "DrvStartDoc",    "DrvEndDoc",     "DrvEscape",       "DrvQuerySpoolType",
};

TEST(DriverExports, NmListsTheFourEntryPointsOnly) {
    std::set<std::string> symbols = DynamicSymbols(KM_DRIVER_PATH);
    const std::set<std::string> expected = {"DllMain", "DrvDisableDriver", "DrvEnableDriver", "DrvQueryDriverInfo"};
    std::string listed;
    // Joined so that a failure shows the whole list, in the set's sorted order.
    for (const std::string& name : symbols) listed += name + " ";
    EXPECT_EQ(symbols, expected) << "nm -D --defined-only lists: " << listed;
}

TEST(DriverExports, TableFunctionsAreNotFoundByName) {
    const HMODULE module = LoadLibraryW(Widened(KM_DRIVER_PATH).c_str());
    ASSERT_NE(module, nullptr);
    // A name that is exported must be found first; otherwise the null results below could just
    // mean that lookup fails for any name.
    EXPECT_NE(GetProcAddress(module, "DrvEnableDriver"), nullptr);
    for (const char* name : kTableOnly) EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
    FreeLibrary(module);
}

}  // namespace
