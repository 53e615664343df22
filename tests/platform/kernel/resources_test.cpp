// Resources compiled from resource scripts and embedded in libraries: the stand-in library's
// (fixture/resources.rc) and the driver libraries' own, found from their module handles.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qresources.h"
#include "qtesthooks.h"
#include "winbase.h"
#include "winnt/ui/resource.h"
#include "winuser.h"

namespace {

constexpr WCHAR kWideSentinel = 0xBEEF;
constexpr char kSentinel = '\x5a';
constexpr DWORD kErrorSentinel = 0xdeadbeef;

// A library loaded for the length of a test.
class Loaded {
public:
    explicit Loaded(const char* path) : module_(LoadLibraryA(path)) { EXPECT_NE(module_, nullptr) << path; }
    ~Loaded() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

// String `id` as LoadStringW gives it into a buffer of `size` units (with room behind for
// sentinels that must stay).
std::u16string WideString(HMODULE module, UINT id, int size, int* result) {
    std::vector<WCHAR> buffer(static_cast<std::size_t>(size) + 4, kWideSentinel);
    *result = LoadStringW(module, id, buffer.data(), size);
    for (std::size_t i = static_cast<std::size_t>(size); i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], kWideSentinel) << "written past the buffer at " << i;
    }
    return std::u16string(buffer.data());
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        SetLastError(kErrorSentinel);
    }
    Loaded fixture_{KERNEL_FIXTURE_FULL};
};

// Strings are cut to the buffer size less one and always terminated; the result is the
// number of units copied. Empty and missing strings give 0 and an emptied buffer.
TEST_F(Resources, LoadStringW_CopiesCutsAndTerminates) {
    struct Case {
        UINT id;
        int bufferMax;
        int result;
        std::u16string text;
        DWORD error;  // the last error afterwards
    };
    const Case cases[] = {
        {2, 64, 14, u"Release 3.0.15", kErrorSentinel},
        {2, 15, 14, u"Release 3.0.15", kErrorSentinel},
        {2, 14, 13, u"Release 3.0.1", kErrorSentinel},
        {1, 6, 5, u"QUORL", kErrorSentinel},  // language 1033, not the 1031 table
        {1, 1, 0, u"", kErrorSentinel},
        {17, 64, 11, u"Flip 180\u00ba \u2713", kErrorSentinel},
        {40, 64, 18, u"in the third block", kErrorSentinel},
        {7, 8, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},   // an empty string
        {3, 8, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},   // no such string in its block
        {99, 8, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},  // no such block
        {0, 8, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " size " + std::to_string(c.bufferMax));
        SetLastError(kErrorSentinel);
        int result = -1;
        EXPECT_EQ(WideString(fixture_.get(), c.id, c.bufferMax, &result), c.text);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(GetLastError(), c.error);
    }

    // A zero-sized buffer receives a pointer to the string itself, which is not terminated.
    const WCHAR* text = nullptr;
    EXPECT_EQ(LoadStringW(fixture_.get(), 1, reinterpret_cast<LPWSTR>(&text), 0), 20);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 20), u"QUORL Printer Driver");
}

// The ANSI form is UTF-8 here: a cut never splits a character.
TEST_F(Resources, LoadStringA_ConvertsAndCutsAtCharacters) {
    struct Case {
        UINT id;
        int bufferMax;
        int result;
        std::string text;
    };
    const std::string full = "Flip 180\xC2\xBA \xE2\x9C\x93";  // 14 bytes
    const Case cases[] = {
        {17, 64, 14, full},
        {17, 15, 14, full},
        {17, 14, 11, full.substr(0, 11)},  // the check mark needs 3 more bytes than are left
        {17, 11, 10, full.substr(0, 10)},
        {17, 10, 8, full.substr(0, 8)},    // U+00BA does not fit whole
        {2, 8, 7, "Release"},
        {2, 1, 0, ""},
        {7, 8, 0, ""},
        {99, 8, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " size " + std::to_string(c.bufferMax));
        std::vector<char> buffer(static_cast<std::size_t>(c.bufferMax) + 4, kSentinel);
        EXPECT_EQ(LoadStringA(fixture_.get(), c.id, buffer.data(), c.bufferMax), c.result);
        EXPECT_EQ(std::string(buffer.data()), c.text);
        for (std::size_t i = static_cast<std::size_t>(c.bufferMax); i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], kSentinel) << "written past the buffer at " << i;
        }
    }

    char untouched[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(LoadStringA(fixture_.get(), 2, untouched, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(untouched[0], kSentinel);
}

// Types and names as numbers, strings in any case and "#number"; the language rules.
TEST_F(Resources, FindResource_ByNumberNameAndLanguage) {
    struct Case {
        const char* what;
        LPCWSTR type;
        LPCWSTR name;
        std::vector<BYTE> data;  // empty: not found
        DWORD error;
    };
    const Case cases[] = {
        {"numbered", RT_RCDATA, MAKEINTRESOURCEW(42), {0x01, 0x02, 0x03, 0x04}, kErrorSentinel},
        {"number as text", RT_RCDATA, u"#42", {0x01, 0x02, 0x03, 0x04}, kErrorSentinel},
        {"named, any case", u"custom", u"gREETING", {'h', 'i'}, kErrorSentinel},
        {"named, as written", u"Custom", u"Greeting", {'h', 'i'}, kErrorSentinel},
        {"missing name", RT_RCDATA, MAKEINTRESOURCEW(43), {}, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"number is not a name", u"CUSTOM", MAKEINTRESOURCEW(1), {}, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"missing type", RT_DIALOG, MAKEINTRESOURCEW(109), {}, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"bad number text", RT_RCDATA, u"#4x", {}, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(kErrorSentinel);
        HRSRC found = FindResourceW(fixture_.get(), c.name, c.type);
        EXPECT_EQ(GetLastError(), c.error);
        if (c.data.empty()) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        const DWORD size = SizeofResource(fixture_.get(), found);
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(fixture_.get(), found)));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::vector<BYTE>(bytes, bytes + size), c.data);
    }

    // Without a language the 1033 table is chosen; the 1031 one only when asked for.
    HRSRC german = FindResourceExW(fixture_.get(), RT_STRING, MAKEINTRESOURCEW(1), 1031);
    ASSERT_NE(german, nullptr);
    EXPECT_NE(german, FindResourceW(fixture_.get(), MAKEINTRESOURCEW(1), RT_STRING));
    const auto* units = static_cast<const WCHAR*>(LockResource(LoadResource(fixture_.get(), german)));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::u16string(units + 2, units[1]), u"QUORL Druckertreiber");  // string 1 of block 1
    EXPECT_EQ(FindResourceExW(fixture_.get(), RT_RCDATA, MAKEINTRESOURCEW(42), 1031), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
}

// Handles that are not the module's are refused; modules without resources have none.
TEST_F(Resources, Errors) {
    Loaded plain(KERNEL_FIXTURE_PLAIN);
    HRSRC data = FindResourceW(fixture_.get(), MAKEINTRESOURCEW(42), RT_RCDATA);
    ASSERT_NE(data, nullptr);

    EXPECT_EQ(LoadResource(plain.get(), data), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kErrorSentinel);
    EXPECT_EQ(SizeofResource(plain.get(), data), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LoadResource(fixture_.get(), nullptr), nullptr);

    struct Case {
        const char* what;
        HMODULE module;
        DWORD error;
    };
    int notAModule = 0;
    const Case cases[] = {
        {"no resources", plain.get(), ERROR_RESOURCE_DATA_NOT_FOUND},
        {"main program without resources", nullptr, ERROR_RESOURCE_DATA_NOT_FOUND},
        {"not a module", reinterpret_cast<HMODULE>(&notAModule), ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(kErrorSentinel);
        EXPECT_EQ(FindResourceW(c.module, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        WCHAR buffer[8] = {kWideSentinel, kWideSentinel};
        EXPECT_EQ(LoadStringW(c.module, 1, buffer, 8), 0);
        EXPECT_EQ(buffer[0], u'\0');
        EXPECT_EQ(GetLastError(), c.error);
    }

    SetLastError(kErrorSentinel);
    EXPECT_EQ(FindResourceW(fixture_.get(), nullptr, RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A library's resources go with it and come back with the next load.
TEST_F(Resources, UnloadAndReloadTheLibrary) {
    Loaded second(KERNEL_FIXTURE_FULL);  // one more reference to the same module
    ASSERT_EQ(second.get(), fixture_.get());
    ASSERT_NE(FindResourceW(fixture_.get(), MAKEINTRESOURCEW(42), RT_RCDATA), nullptr);
    EXPECT_TRUE(FreeLibrary(fixture_.get()));
    EXPECT_TRUE(FreeLibrary(second.get()));

    HMODULE again = LoadLibraryA(KERNEL_FIXTURE_FULL);
    ASSERT_NE(again, nullptr);
    WCHAR buffer[32];
    EXPECT_EQ(LoadStringW(again, 2, buffer, 32), 14);
    // Give the fixture members back the two references they release.
    EXPECT_EQ(LoadLibraryA(KERNEL_FIXTURE_FULL), again);
}

// The interface driver's string table as the driver's code loads it.
TEST(DriverResources, InterfaceDriverStrings) {
    Loaded ui(QUORLUI_PATH);
    struct Case {
        UINT id;
        std::u16string text;
    };
    const Case cases[] = {
        {IDS_DRIVER_NAME, u"QUORL Printer Driver"},
        {IDS_RELEASE, u"Release 3.0.15"},
        {IDS_CARD_FORM, u"CR-80 Card"},
        {IDS_PRINTHEAD_200_1_300, u"Printhead 200-1, 200x300 dpi"},
        {IDS_PRINTHEAD_300_1_300, u"Printhead 300-1, 300x300 dpi"},
        {IDS_PRINTHEAD_200_1_600, u"Printhead 200-1, 200x600 dpi"},
        {IDS_PRINTHEAD_300_1_600, u"Printhead 300-1, 300x600 dpi"},
        {IDS_PRINTHEAD_200_2_300, u"Printhead 200-2, 200x300 dpi"},
        {IDS_PRINTHEAD_200_2_600, u"Printhead 200-2, 200x600 dpi"},
        {250, u"Manual feed"},
        {251, u"Card tray"},
        {IDS_BLACK_AND_WHITE, u"Black and White"},
        {IDS_GREYSCALE, u"Greyscale"},
        {IDS_DITHERING, u"Dithering"},
        {IDS_THRESHOLD, u"Threshold"},
        {IDS_DIFFUSION, u"Diffusion"},
        {IDS_FLOYD_STEINBERG, u"Floyd-Steinberg"},
        {IDS_STANDARD_HALFTONING, u"Standard halftoning"},
        {IDS_PRINTER_CONFIGURATION, u"Printer configuration"},
        {IDS_FLIP_180, u"Flip image 180\u00ba"},  // one unit, U+00BA
        {IDS_PAPERTICKET, u"Paperticket"},
        {IDS_GAMMA_CORRECTION, u"Gamma correction"},
        {IDS_IMAGE_ADJUSTMENTS, u"Image adjustments"},
        {258, u""},  // the form name is not in the table
        {0, u""},
        {312, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        int result = -1;
        EXPECT_EQ(WideString(ui.get(), c.id, 64, &result), c.text);
        EXPECT_EQ(result, static_cast<int>(c.text.size()));
    }

    // The release box's texts, in 256-byte buffers.
    char text[256];
    char caption[256];
    EXPECT_EQ(LoadStringA(ui.get(), IDS_RELEASE, text, sizeof text), 14);
    EXPECT_EQ(LoadStringA(ui.get(), IDS_DRIVER_NAME, caption, sizeof caption), 20);
    EXPECT_STREQ(text, "Release 3.0.15");
    EXPECT_STREQ(caption, "QUORL Printer Driver");
}

// The graphics driver has no string table, so the device mode's form name stays empty.
TEST(DriverResources, GraphicsDriverHasNoStrings) {
    Loaded km(QUORLDRV_PATH);
    WCHAR formName[32] = {kWideSentinel};
    SetLastError(kErrorSentinel);
    EXPECT_EQ(LoadStringW(km.get(), 258, formName, 32), 0);
    EXPECT_EQ(formName[0], u'\0');
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_NE(FindResourceW(km.get(), MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION), nullptr);
}

// A .res image filed by hand: the leading empty entry, then string block 1 (strings 0 to
// 15) in US English whose string 0 is "Hi". `headerPad` bytes lengthen the string entry's
// header (its data moves with them).
std::vector<BYTE> StringImage(std::size_t headerPad) {
    std::vector<BYTE> image;
    const auto put16 = [&image](unsigned v) {
        image.push_back(static_cast<BYTE>(v));
        image.push_back(static_cast<BYTE>(v >> 8));
    };
    const auto put32 = [&put16](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    // DataSize, HeaderSize, type, name, DataVersion, MemoryFlags, LanguageId, Version, Characteristics.
    const auto header = [&](std::uint32_t dataSize, std::uint32_t headerSize, unsigned type, unsigned name,
                            unsigned language, std::size_t pad) {
        put32(dataSize);
        put32(headerSize);
        put16(0xFFFF);
        put16(type);
        put16(0xFFFF);
        put16(name);
        put32(0);
        put16(0x1030);
        put16(language);
        put32(0);
        put32(0);
        image.insert(image.end(), pad, 0);
    };
    header(0, 32, 0, 0, 0, 0);
    constexpr std::uint32_t kStringData = (1 + 2 + 15) * 2;
    header(kStringData, static_cast<std::uint32_t>(32 + headerPad), 6, 1, 1033, headerPad);
    put16(2);
    put16(u'H');
    put16(u'i');
    for (int i = 0; i < 15; ++i) put16(0);
    image.resize((image.size() + 3) & ~std::size_t{3}, 0);
    return image;
}

// The program's own data, where filed resources must lie.
alignas(4) BYTE g_filed[256];

// Filed images are read in place: an entry header of whole 4-byte units and an image on a
// 4-byte boundary are required, so that every record is aligned; the others are refused
// and leave nothing filed.
TEST(FiledResources, OnlyAlignedImagesAreFiled) {
    struct Case {
        const char* what;
        std::size_t headerPad;
        std::size_t offset;  // of the image in the program's data
        BOOL filed;
    };
    const Case cases[] = {
        {"aligned", 0, 0, TRUE},
        {"a header of four more bytes", 4, 0, TRUE},
        {"a header of one more byte", 1, 0, FALSE},
        {"a header of two more bytes", 2, 0, FALSE},
        {"the image at an odd address", 0, 1, FALSE},
        {"the image two bytes off", 0, 2, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qtest::Reset();
        const std::vector<BYTE> image = StringImage(c.headerPad);
        ASSERT_LE(image.size() + c.offset, sizeof g_filed);
        std::memset(g_filed, 0, sizeof g_filed);
        std::memcpy(g_filed + c.offset, image.data(), image.size());
        EXPECT_EQ(QuorlRegisterResources(g_filed + c.offset, image.size()), c.filed);
        WCHAR text[8] = {kWideSentinel, kWideSentinel};
        EXPECT_EQ(LoadStringW(nullptr, 0, text, 8), c.filed ? 2 : 0);
        EXPECT_EQ(std::u16string(text), c.filed ? u"Hi" : u"");
        QuorlUnregisterResources(g_filed + c.offset);
    }
}

}  // namespace
