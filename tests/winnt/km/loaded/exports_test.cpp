// What quorldrv.so exports: its four entry points, and nothing of the fourteen functions
// that the engine reaches through the function table.
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "winbase.h"

namespace {

std::u16string Widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

struct PipeCloser {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
};

// The names of the symbols the library defines for others to link against (nm -D
// --defined-only), or none with a note when nm cannot run.
std::set<std::string> DynamicSymbols(const std::string& library) {
    std::set<std::string> names;
    const std::unique_ptr<std::FILE, PipeCloser> pipe(popen(("nm -D --defined-only '" + library + "'").c_str(), "r"));
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) names.insert(name);
    }
    return names;
}

const char* const kTableOnly[] = {
    "DrvEnablePDEV",  "DrvResetPDEV",  "DrvCompletePDEV", "DrvDisablePDEV",  "DrvEnableSurface",
    "DrvDisableSurface", "DrvDitherColor", "DrvStretchBlt", "DrvSendPage",   "DrvStartPage",
    "DrvStartDoc",    "DrvEndDoc",     "DrvEscape",       "DrvQuerySpoolType",
};

TEST(DriverExports, NmListsTheFourEntryPointsOnly) {
    std::set<std::string> symbols = DynamicSymbols(KM_DRIVER_PATH);
    const std::set<std::string> expected = {"DllMain", "DrvDisableDriver", "DrvEnableDriver", "DrvQueryDriverInfo"};
    std::string listed;
    for (const std::string& name : symbols) listed += name + " ";
    EXPECT_EQ(symbols, expected) << "nm -D --defined-only lists: " << listed;
}

TEST(DriverExports, TableFunctionsAreNotFoundByName) {
    const HMODULE module = LoadLibraryW(Widened(KM_DRIVER_PATH).c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "DrvEnableDriver"), nullptr);
    for (const char* name : kTableOnly) EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
    FreeLibrary(module);
}

}  // namespace
