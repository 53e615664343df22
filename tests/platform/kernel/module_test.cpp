#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "qtesthooks.h"
#include "winbase.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Canonical(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) != nullptr ? std::string(resolved) : std::string(path);
}

// The line the fixture's DllMain prints for one call.
std::string EntryLine(DWORD reason, HMODULE module) {
    char line[64];
    std::snprintf(line, sizeof line, "DllMain %lu %p\n", static_cast<unsigned long>(reason), static_cast<void*>(module));
    return line;
}

class Modules : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }
};

// Names that are not full paths are refused without any search, even where a file of that
// name lies in the current folder.
TEST_F(Modules, LoadLibrary_RefusesNamesThatAreNotFullPaths) {
    const std::filesystem::path full = KERNEL_FIXTURE_FULL;
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(full.parent_path());
    const std::string base = full.filename().string();
    for (const std::string& name : {base, "./" + base, "../" + full.parent_path().filename().string() + "/" + base,
                                    std::string()}) {
        SCOPED_TRACE("\"" + name + "\"");
        SetLastError(0xdeadbeef);
        EXPECT_EQ(LoadLibraryW(Wide(name).c_str()), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        SetLastError(0xdeadbeef);
        EXPECT_EQ(LoadLibraryA(name.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
    std::filesystem::current_path(saved);
    EXPECT_TRUE(qtest::DebugLines().empty()) << "no entry point ran";
}

TEST_F(Modules, LoadLibrary_MissingFileIsModNotFound) {
    const std::string missing = std::filesystem::path(KERNEL_FIXTURE_FULL).parent_path().string() + "/QUORLDITH.DLL";
    SetLastError(0xdeadbeef);
    EXPECT_EQ(LoadLibraryW(Wide(missing).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, LoadLibrary_NotALibraryIsModNotFound) {
    kerneltest::TempDir dir;
    const std::string path = dir.path() + "/fake.so";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not an object file", file);
    std::fclose(file);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// Two loads of one file (by two spellings of its path) share one module: the entry point
// sees one attach with that module, and the detach comes with the last FreeLibrary.
TEST_F(Modules, LoadLibrary_SharesTheModuleAndAttachesAndDetachesOnce) {
    const std::filesystem::path full = KERNEL_FIXTURE_FULL;
    const std::string otherSpelling = full.parent_path().string() + "/./" + full.filename().string();
    HMODULE first = LoadLibraryW(Wide(full.string()).c_str());
    ASSERT_NE(first, nullptr) << GetLastError();
    HMODULE second = LoadLibraryA(otherSpelling.c_str());
    EXPECT_EQ(second, first);
    EXPECT_EQ(qtest::DebugLines(), std::vector<std::string>{EntryLine(DLL_PROCESS_ATTACH, first)});

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(qtest::DebugLines().size(), 1u) << "still loaded once: no detach yet";
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(qtest::DebugLines(),
              (std::vector<std::string>{EntryLine(DLL_PROCESS_ATTACH, first), EntryLine(DLL_PROCESS_DETACH, first)}));

    SetLastError(0xdeadbeef);
    EXPECT_FALSE(FreeLibrary(first)) << "the module is gone";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(qtest::DebugLines().size(), 2u);
}

// However the file is reached — through a link to it, a linked folder, "." or ".." — it is
// one module, named by its resolved path.
TEST_F(Modules, LoadLibrary_LinksAndDotsReachOneModuleUnderItsResolvedPath) {
    namespace fs = std::filesystem;
    const fs::path full = Canonical(KERNEL_FIXTURE_FULL);
    kerneltest::TempDir dir;
    fs::create_symlink(full, dir.path() + "/linked.so");
    fs::create_symlink(full.parent_path(), dir.path() + "/folder");
    fs::create_directory(dir.path() + "/sub");
    HMODULE module = LoadLibraryA(full.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    const std::string file = full.filename().string();
    for (const std::string& spelling : {dir.path() + "/linked.so", dir.path() + "/folder/" + file,
                                        dir.path() + "/sub/../folder/./" + file, full.parent_path().string() + "/./" + file}) {
        SCOPED_TRACE(spelling);
        HMODULE again = LoadLibraryA(spelling.c_str());
        EXPECT_EQ(again, module);
        WCHAR name[MAX_PATH];
        std::fill(std::begin(name), std::end(name), u'\xA5A5');
        const DWORD length = GetModuleFileNameW(again, name, MAX_PATH);
        EXPECT_EQ(std::u16string(name, length), Wide(full.string()));
        if (again != nullptr) {
            EXPECT_TRUE(FreeLibrary(again));
        }
    }
    SetLastError(0xdeadbeef);
    EXPECT_EQ(LoadLibraryA((dir.path() + "/sub/../missing.so").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(module));
}

// An entry point that refuses the attach gets the detach call and the load fails; the
// next load tries again from the start.
TEST_F(Modules, LoadLibrary_RefusedAttachUnloadsAndFails) {
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        qtest::ClearDebugLines();
        SetLastError(0xdeadbeef);
        EXPECT_EQ(LoadLibraryA(KERNEL_FIXTURE_REFUSING), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
        const auto& lines = qtest::DebugLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("DllMain 1 ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("DllMain 0 ", 0), 0u) << lines[1];
    }
}

TEST_F(Modules, LoadLibrary_ModuleWithoutEntryPointLoads) {
    HMODULE module = LoadLibraryA(KERNEL_FIXTURE_PLAIN);
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_TRUE(qtest::DebugLines().empty());
    EXPECT_TRUE(FreeLibrary(module));
}

// Only the module's own exports are found: DbgPrint, which its entry point calls, is
// visible through the module's dependency on the platform library but is not the module's.
TEST_F(Modules, GetProcAddress_FindsOnlyTheModulesOwnExports) {
    HMODULE module = LoadLibraryA(KERNEL_FIXTURE_FULL);
    ASSERT_NE(module, nullptr);
    // Through void (*)(), the one function type that converts to any other without a warning.
    auto answer = reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(module, "FixtureAnswer")));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    for (const char* name : {"PrepareGraphic", "DbgPrint", "SetLastError"}) {
        SCOPED_TRACE(name);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(GetProcAddress(module, name), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetProcAddress(nullptr, "FixtureAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(FreeLibrary(module));

    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetProcAddress(module, "FixtureAnswer"), nullptr) << "not after the module is freed";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

constexpr WCHAR kSentinel = 0xBEEF;

TEST_F(Modules, GetModuleFileName_GivesTheFullPathWithinTheBuffer) {
    HMODULE module = LoadLibraryA(KERNEL_FIXTURE_FULL);
    ASSERT_NE(module, nullptr);
    const std::u16string expected = Wide(Canonical(KERNEL_FIXTURE_FULL));
    const DWORD length = static_cast<DWORD>(expected.size());

    struct Case {
        DWORD size;
        DWORD result;
        DWORD copied;  // units of the path before the terminator
        bool cut;
    };
    const Case cases[] = {
        {MAX_PATH * 2, length, length, false},
        {length + 1, length, length, false},  // exactly room for the terminator
        {length, length, length - 1, true},
        {5, 5, 4, true},
        {1, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        std::vector<WCHAR> buffer(c.size + 4, kSentinel);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(GetModuleFileNameW(module, buffer.data(), c.size), c.result);
        EXPECT_EQ(GetLastError(), c.cut ? static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER) : 0xdeadbeef);
        EXPECT_EQ(std::u16string(buffer.data(), c.copied), expected.substr(0, c.copied));
        EXPECT_EQ(buffer[c.copied], u'\0');
        for (std::size_t i = c.size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], kSentinel) << "past the buffer at " << i;
    }

    WCHAR untouched = kSentinel;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetModuleFileNameW(module, &untouched, 0), 0u);
    EXPECT_EQ(untouched, kSentinel);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(FreeLibrary(module));

    WCHAR stale[MAX_PATH];
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetModuleFileNameW(module, stale, MAX_PATH), 0u) << "a freed module has no name";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Modules, GetModuleFileName_NoModuleIsTheProgram) {
    WCHAR buffer[PATH_MAX];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, PATH_MAX);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::u16string(buffer, length), Wide(Canonical("/proc/self/exe")));
}

}  // namespace

namespace {

// File names travel as UTF-8 on this system and as UTF-16 through the module functions;
// bytes that are not UTF-8 come back as U+FFFD.
TEST_F(Modules, ModuleNamesConvertBetweenUtf8AndUtf16) {
    kerneltest::TempDir dir;
    struct Case {
        std::string file;            // the name on disk
        std::u16string wideFile;     // the same name as GetModuleFileNameW gives it
        bool loadWide;               // load through LoadLibraryW with the wide name
    };
    const Case cases[] = {
        {"pr\xC3\xAFnter \xE2\x82\xAC \xF0\x9F\x98\x80.so", u"pr\u00EFnter \u20AC \U0001F600.so", true},
        {"bad\xFF\xC3.so", u"bad\uFFFD\uFFFD.so", false},
    };
    const std::u16string folder = Wide(Canonical(dir.path().c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.path() + "/" + c.file;
        std::filesystem::copy_file(KERNEL_FIXTURE_PLAIN, path);
        HMODULE module = c.loadWide ? LoadLibraryW((Wide(dir.path()) + u"/" + c.wideFile).c_str())
                                    : LoadLibraryA(path.c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        WCHAR buffer[MAX_PATH];
        const DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
        EXPECT_EQ(std::u16string(buffer, length), folder + u"/" + c.wideFile);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

}  // namespace
