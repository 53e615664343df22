// Version records read by path from the built driver libraries, which are never loaded.
#include <elf.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "qresources.h"
#include "winbase.h"
#include "winver.h"

namespace {

namespace fs = std::filesystem;
using kerneltest::ScopedEnv;
using kerneltest::TempDir;

// Queries the version records of two built driver libraries through GetFileVersionInfoSizeW,
// GetFileVersionInfoW and VerQueryValueW, then checks how the first two fail. ReadRecord asks for
// the size and fetches that many bytes; Text looks up single strings in the result. For damaged
// libraries, LibraryImage edits an in-memory copy of the ELF headers and the bytes go to a
// temporary folder, so the built library is not altered. Sentinels are set before calls to show
// whether a value was written or left alone.
constexpr DWORD kErrorSentinel = 0xdeadbeef;
constexpr BYTE kByteSentinel = 0xA5;

// Each char becomes one UTF-16 unit with no decoding, which is right for ASCII paths only; a UTF-8
// sequence would turn into several wrong units.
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
    // The length is in characters with the terminator included: for quorlui it is 8 and text[7] is
    // the zero.
    EXPECT_EQ(text[length - 1], u'\0');
    return std::u16string(text);
}

// Holds what differs between the libraries; the version numbers, flags and product name they share
// stand in the test body.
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
    // The root key yields the binary fixed block, not text, so its length is in bytes. ASSERT
    // stops the test before a wrong pointer or size is used through the cast.
    ASSERT_TRUE(VerQueryValueW(record.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    // Each DWORD packs two numbers, high word first: 0x00030000 is 3 and 0, 0x0000000F is 0 and
    // 15, which together match the text 3, 0, 0, 15 below.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x0000000Fu);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00030000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x0000000Fu);
    EXPECT_EQ(fixed->dwFileFlags, static_cast<DWORD>(VS_FF_SPECIALBUILD));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, e.fileType);
    EXPECT_EQ(fixed->dwFileSubtype, e.fileSubtype);

    ASSERT_TRUE(VerQueryValueW(record.data(), u"\\VarFileInfo\\Translation", &value, &length));
    // Four bytes are exactly one pair of WORDs, language and then code page, so the record offers
    // a single translation.
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);

    // The block name is the translation pair in hexadecimal: 0x0409 gives 0409, and 1200 is
    // 0x04B0, which gives 04B0.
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
    // The language differs but the code page is the same, so this shows that a lookup does not
    // fall back to the block that exists.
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
    // Declared after the folder, so it is destroyed first. C: stands for that folder here, and
    // C:\drivers\quorlui.so becomes drivers/quorlui.so below it.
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
        // Set anew for each row, or an error left by the previous one could pass for this one's.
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
    // One byte short is the tightest case that must be refused. The vector is compared whole
    // afterwards, so even a partly copied record would show.
    std::vector<BYTE> small(size - 1, kByteSentinel);
    SetLastError(kErrorSentinel);
    EXPECT_FALSE(GetFileVersionInfoW(ui.c_str(), 0, size - 1, small.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small, std::vector<BYTE>(size - 1, kByteSentinel));
    EXPECT_FALSE(GetFileVersionInfoW(ui.c_str(), 0, size, nullptr));
}

// The bytes of a file.
std::vector<char> FileBytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, which is why callers check the size
    // before they look at a header.
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A library file's headers as the damaged copies below change them (this is a little-endian
// machine, as the files' byte order is).
static_assert(std::endian::native == std::endian::little);
// The accessors compute addresses from the current bytes without range checks. They need an intact
// header and table, and a resize of bytes may invalidate references they returned.
struct LibraryImage {
    std::vector<char> bytes;

    Elf64_Ehdr& Header() { return *reinterpret_cast<Elf64_Ehdr*>(bytes.data()); }
    // Reads e_shoff on every call, so a change to that field moves later lookups. With 64-byte
    // entries, index 2 lies 128 bytes after the table's start.
    Elf64_Shdr& Section(std::size_t index) {
        return reinterpret_cast<Elf64_Shdr*>(bytes.data() + Header().e_shoff)[index];
    }
    // The section table entry of the resource section.
    Elf64_Shdr& Resources() {
        const Elf64_Shdr& names = Section(Header().e_shstrndx);
        for (std::size_t i = 0; i < Header().e_shnum; ++i) {
            // sh_name is an offset into the names section, not a pointer: with the section at 5000
            // and sh_name 20, the name starts at file byte 5020.
            if (std::strcmp(bytes.data() + names.sh_offset + Section(i).sh_name, QUORL_RESOURCE_SECTION) == 0)
                return Section(i);
        }
        ADD_FAILURE() << "no resource section";
        return Section(0);
    }
};

// A library whose headers are damaged is not one; one whose resource section is gone or
// empty has no resources. Nothing is read from outside the file.
TEST(VersionFiles, DamagedLibraries) {
    TempDir folder;
    const std::vector<char> library = FileBytes(QUORLUI_PATH);
    ASSERT_GT(library.size(), sizeof(Elf64_Ehdr));
    struct Case {
        const char* what;
        std::function<void(LibraryImage&)> damage;
        DWORD error;
    };
    // Two rows aim at overflow: an offset of 2^64 - 9 plus the table's size wraps to a small
    // number, which a plain sum compared with the file size would accept, and the all-ones section
    // size does the same. The rows expecting ERROR_RESOURCE_DATA_NOT_FOUND leave no usable
    // resource section to find.
    const Case cases[] = {
        {"cut inside the file header", [](LibraryImage& l) { l.bytes.resize(40); }, ERROR_BAD_FORMAT},
        {"cut before its section table", [](LibraryImage& l) { l.bytes.resize(l.Header().e_shoff + 8); },
         ERROR_BAD_FORMAT},
        {"wrong magic", [](LibraryImage& l) { l.bytes[1] = 'X'; }, ERROR_BAD_FORMAT},
        {"32-bit class", [](LibraryImage& l) { l.bytes[EI_CLASS] = ELFCLASS32; }, ERROR_BAD_FORMAT},
        {"big-endian", [](LibraryImage& l) { l.bytes[EI_DATA] = ELFDATA2MSB; }, ERROR_BAD_FORMAT},
        {"section table past the end", [](LibraryImage& l) { l.Header().e_shoff = l.bytes.size(); },
         ERROR_BAD_FORMAT},
        {"section table offset that wraps", [](LibraryImage& l) { l.Header().e_shoff = ~Elf64_Off{0} - 8; },
         ERROR_BAD_FORMAT},
        {"more sections than the file holds", [](LibraryImage& l) { l.Header().e_shnum = 0xFFF0; },
         ERROR_BAD_FORMAT},
        {"other section entry size", [](LibraryImage& l) { l.Header().e_shentsize = 40; }, ERROR_BAD_FORMAT},
        {"names section out of range", [](LibraryImage& l) { l.Header().e_shstrndx = l.Header().e_shnum; },
         ERROR_BAD_FORMAT},
        {"names past the end", [](LibraryImage& l) { l.Section(l.Header().e_shstrndx).sh_size = l.bytes.size(); },
         ERROR_BAD_FORMAT},
        {"resources past the end", [](LibraryImage& l) { l.Resources().sh_offset = l.bytes.size() - 4; },
         ERROR_BAD_FORMAT},
        {"resources of a size that wraps", [](LibraryImage& l) { l.Resources().sh_size = ~Elf64_Xword{0}; },
         ERROR_BAD_FORMAT},
        {"resource section renamed",
         [](LibraryImage& l) {
             const Elf64_Shdr& names = l.Section(l.Header().e_shstrndx);
             // Flips one bit of the name's second character, so the section keeps its data and
             // place but no longer matches by name.
             l.bytes[names.sh_offset + l.Resources().sh_name + 1] ^= 0x20;
         },
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"resource name without its end",
         [](LibraryImage& l) {
             Elf64_Shdr& names = l.Section(l.Header().e_shstrndx);
             Elf64_Shdr& resources = l.Resources();
             // Ends the names section just before the terminator: a name of 8 characters at offset
             // 100 gives size 108, while its zero byte is at 108, outside.
             names.sh_size = resources.sh_name + std::strlen(QUORL_RESOURCE_SECTION);
         },
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"empty resource section", [](LibraryImage& l) { l.Resources().sh_size = 0; },
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"resources taking no room", [](LibraryImage& l) { l.Resources().sh_type = SHT_NOBITS; },
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {"no section table", [](LibraryImage& l) { l.Header().e_shoff = 0; }, ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per row keeps damage from adding up.
        LibraryImage image{library};
        c.damage(image);
        const std::string path = folder.File("damaged.so");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the query. trunc drops the rest of a longer copy from the row before.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(image.bytes.data(),
                                                                       static_cast<std::streamsize>(image.bytes.size()));
        SetLastError(kErrorSentinel);
        DWORD handle = kErrorSentinel;
        EXPECT_EQ(GetFileVersionInfoSizeW(Wide(path).c_str(), &handle), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// A library of more sections than its header can count keeps the count and the names'
// index in its first section entry; its record reads as that of the library.
TEST(VersionFiles, ExtendedSectionNumbering) {
    TempDir folder;
    LibraryImage image{FileBytes(QUORLUI_PATH)};
    ASSERT_GT(image.bytes.size(), sizeof(Elf64_Ehdr));
    // Both values are copied into entry 0 before the header fields are overwritten; in the other
    // order 0 and SHN_XINDEX would be stored instead. A zero e_shnum sends a reader to sh_size,
    // and SHN_XINDEX sends it to sh_link.
    image.Section(0).sh_size = image.Header().e_shnum;
    image.Section(0).sh_link = image.Header().e_shstrndx;
    image.Header().e_shnum = 0;
    image.Header().e_shstrndx = SHN_XINDEX;
    const std::string path = folder.File("extended.so");
    std::ofstream(path, std::ios::binary).write(image.bytes.data(), static_cast<std::streamsize>(image.bytes.size()));
    EXPECT_EQ(ReadRecord(Wide(path)), ReadRecord(Wide(QUORLUI_PATH)));
}

}  // namespace
