// Version records read by path from the built driver libraries, which are never loaded.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "winbase.h"
#include "winver.h"

namespace {

namespace fs = std::filesystem;
using kerneltest::ScopedEnv;
using kerneltest::TempDir;

constexpr DWORD kErrorSentinel = 0xdeadbeef;
constexpr BYTE kByteSentinel = 0xA5;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The whole version record of the file, read as a caller would.
std::vector<BYTE> ReadRecord(const std::u16string& path) {
    DWORD handle = kErrorSentinel;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    EXPECT_GT(size, 0u) << "last error " << GetLastError();
    std::vector<BYTE> record(size);
    EXPECT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, record.data()));
    return record;
}

// A text value of the record, or "(none)".
std::u16string Text(const std::vector<BYTE>& record, const std::u16string& key) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(record.data(), key.c_str(), &value, &length)) return u"(none)";
    const auto* text = static_cast<const WCHAR*>(value);
    EXPECT_GT(length, 0u) << "a text value counts its terminator";
    EXPECT_EQ(text[length - 1], u'\0');
    return std::u16string(text);
}

struct Expected {
    const char* path;
    DWORD fileType;
    DWORD fileSubtype;
    std::u16string description;
    std::u16string internalName;
    std::u16string originalName;
};

class Versions : public ::testing::TestWithParam<Expected> {};

TEST_P(Versions, RecordOfTheBuiltLibrary) {
    const Expected& e = GetParam();
    const std::vector<BYTE> record = ReadRecord(Wide(e.path));

    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(record.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x0000000Fu);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x0000000Fu);
    EXPECT_EQ(fixed->dwFileFlags, static_cast<DWORD>(VS_FF_SPECIALBUILD));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, e.fileType);
    EXPECT_EQ(fixed->dwFileSubtype, e.fileSubtype);

    ASSERT_TRUE(VerQueryValueW(record.data(), u"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);

    const std::u16string block = u"\\StringFileInfo\\040904B0\\";
    EXPECT_EQ(Text(record, block + u"FileVersion"), u"3, 0, 0, 15");
    EXPECT_EQ(Text(record, block + u"ProductVersion"), u"3, 0, 0, 15");
    EXPECT_EQ(Text(record, block + u"FileDescription"), e.description);
    EXPECT_EQ(Text(record, block + u"InternalName"), e.internalName);
    EXPECT_EQ(Text(record, block + u"OriginalFilename"), e.originalName);
    EXPECT_EQ(Text(record, block + u"ProductName"), u"QUORL Card Printer Driver");
    EXPECT_EQ(Text(record, block + u"SpecialBuild"), u"Beta");
    // Keys compare without regard to case; a missing key is no value.
    EXPECT_EQ(Text(record, u"\\stringfileinfo\\040904b0\\productname"), u"QUORL Card Printer Driver");
    EXPECT_EQ(Text(record, block + u"CompanyName"), u"(none)");
    EXPECT_EQ(Text(record, u"\\StringFileInfo\\040704B0\\ProductName"), u"(none)");
}

INSTANTIATE_TEST_SUITE_P(Drivers, Versions,
    ::testing::Values(
        Expected{QUORLUI_PATH, VFT_DLL, VFT2_UNKNOWN, u"QUORL card printer driver UI", u"quorlui", u"quorlui.dll"},
        Expected{QUORLDRV_PATH, VFT_DRV, VFT2_DRV_PRINTER, u"QUORL card printer driver core", u"quorldrv",
                 u"quorldrv.dll"}));

// A drive path is mapped like every other file path.
TEST(VersionFiles, DrivePathsAreMapped) {
    TempDir drive;
    ScopedEnv driveC("QUORL_DRIVE_C", drive.path());
    fs::create_directories(drive.path() + "/drivers");
    fs::copy_file(QUORLUI_PATH, drive.path() + "/drivers/quorlui.so");
    const std::vector<BYTE> record = ReadRecord(u"C:\\drivers\\quorlui.so");
    EXPECT_EQ(Text(record, u"\\StringFileInfo\\040904B0\\InternalName"), u"quorlui");
}

// Files without a record report why; a buffer too small for the record receives nothing.
TEST(VersionFiles, Errors) {
    TempDir folder;
    std::ofstream(folder.File("notes.txt")) << "not a library";
    struct Case {
        const char* what;
        std::string path;
        DWORD error;
    };
    const Case cases[] = {
        {"missing file", folder.File("missing.so"), ERROR_FILE_NOT_FOUND},
        {"missing folder", folder.File("none/missing.so"), ERROR_PATH_NOT_FOUND},
        {"a folder", folder.path(), ERROR_ACCESS_DENIED},
        {"not a library", folder.File("notes.txt"), ERROR_BAD_FORMAT},
        {"library without resources", KERNEL_FIXTURE_PLAIN, ERROR_RESOURCE_DATA_NOT_FOUND},
        {"resources without a record", KERNEL_FIXTURE_FULL, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"empty path", "", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(kErrorSentinel);
        DWORD handle = kErrorSentinel;
        EXPECT_EQ(GetFileVersionInfoSizeW(Wide(c.path).c_str(), &handle), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(handle, 0u);
        BYTE buffer[16] = {kByteSentinel};
        EXPECT_FALSE(GetFileVersionInfoW(Wide(c.path).c_str(), 0, sizeof buffer, buffer));
        EXPECT_EQ(buffer[0], kByteSentinel);
    }

    const std::u16string ui = Wide(QUORLUI_PATH);
    const DWORD size = GetFileVersionInfoSizeW(ui.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> small(size - 1, kByteSentinel);
    SetLastError(kErrorSentinel);
    EXPECT_FALSE(GetFileVersionInfoW(ui.c_str(), 0, size - 1, small.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small, std::vector<BYTE>(size - 1, kByteSentinel));
    EXPECT_FALSE(GetFileVersionInfoW(ui.c_str(), 0, size, nullptr));
}

}  // namespace
