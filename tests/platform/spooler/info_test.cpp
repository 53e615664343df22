// Printer and driver records in the caller's buffer: the size query, the read, and where
// the strings and the device mode land.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spooler_test_support.h"

namespace {

using spoolertest::Printer;
using spoolertest::SpoolerTest;

// Checks the record calls by laying a patterned buffer under them and inspecting what they leave
// behind. The fixture stores two printers, one with a port, driver and device mode and one with
// little more than a name. Most tests first ask for the size with no buffer, then pass a buffer of
// exactly that size. The fixed record is copied out of the bytes, and the pointers in it are
// followed back into the same buffer, which must therefore stay alive until the last check.
constexpr BYTE kFill = 0xCD;
// Preset in the output counts, so that a call which never stored a count can be told from one that
// stored zero.
constexpr DWORD kSentinel = 0xdeadbeef;

// A 240-byte device mode: 220 public bytes and a 20-byte private block, with a pattern that
// shows any byte moved or cut.
std::vector<BYTE> SampleDevmode() {
    std::vector<BYTE> bytes(240);
    // The step 7 is odd, so no value repeats within 256 bytes and all 240 start out distinct: byte
    // 0 is 1, byte 36 is 253, and byte 37 wraps from 260 to 4.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 7 + 1);
    const WORD size = 220;
    const WORD extra = 20;
    // The two size fields go in after the pattern, which would otherwise overwrite them. Their
    // sum, 220 + 20, must stay equal to the vector's 240 bytes.
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmSize), &size, sizeof size);
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, sizeof extra);
    return bytes;
}

// A buffer of 8-byte words (as allocators hand out), filled with kFill.
struct Buffer {
    // Rounds up to whole words and adds one more, so at least 8 filled bytes follow the requested
    // size. For 13 bytes that is 2 + 1 words, or 24 bytes with 11 to spare; for 0 bytes it is
    // still one word, so data() has real storage behind it.
    explicit Buffer(std::size_t bytes) : words((bytes + 7) / 8 + 1) { std::memset(words.data(), kFill, Size()); }
    BYTE* data() { return reinterpret_cast<BYTE*>(words.data()); }
    std::size_t Size() const { return words.size() * 8; }
    // Whether every byte from `from` on still holds the fill.
    bool UntouchedFrom(std::size_t from) {
        for (std::size_t i = from; i < Size(); ++i) {
            if (data()[i] != kFill) return false;
        }
        return true;
    }
    std::vector<std::uint64_t> words;
};

// A null pointer becomes visible text instead of a crash, and stays distinct from an empty string.
std::u16string Text(const WCHAR* text) { return text != nullptr ? std::u16string(text) : u"(none)"; }

class InfoTest : public SpoolerTest {
protected:
    // "Card A" is added before "Basic", the reverse of name order, so the enumeration test can
    // tell sorting from insertion order.
    void SetUp() override {
        SpoolerTest::SetUp();
        qtest::PrinterEntry card;
        card.name = u"Card A";
        card.driverName = u"MV7 Speed";
        card.port = u"USB001";
        card.attributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL;
        card.devmode = SampleDevmode();
        qtest::AddPrinter(card);
        qtest::PrinterEntry plain;
        plain.name = u"Basic";
        qtest::AddPrinter(plain);
    }

    // Expects [pointer, pointer + bytes) inside the `needed` bytes of the buffer.
    static void ExpectInside(Buffer& buffer, DWORD needed, const void* pointer, std::size_t bytes, const char* what) {
        const auto* p = static_cast<const BYTE*>(pointer);
        // A fatal assertion leaves only this helper, not its caller. ExpectString thus goes on
        // after a null pointer and relies on Text to cope with it.
        ASSERT_NE(p, nullptr) << what;
        EXPECT_GE(p, buffer.data()) << what;
        // The end may equal the end of the reported size, since it points one past the last byte.
        EXPECT_LE(p + bytes, buffer.data() + needed) << what << " ends " << (p + bytes - buffer.data()) << ", needed "
                                                     << needed;
    }
    static void ExpectString(Buffer& buffer, DWORD needed, const WCHAR* text, const std::u16string& expected,
                             const char* what) {
        // The terminator counts as part of the string: "Card A" must have 7 units, 14 bytes,
        // inside the buffer.
        ExpectInside(buffer, needed, text, (expected.size() + 1) * sizeof(WCHAR), what);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text) % alignof(WCHAR), 0u) << what;
        EXPECT_EQ(Text(text), expected) << what;
    }
};

// Level 1, 2 and 5 follow one protocol: a query without a buffer and one with a buffer a
// byte too small both fail with ERROR_INSUFFICIENT_BUFFER, tell the size and write nothing;
// a buffer of that size is filled, and nothing is written past it.
class GetPrinterLevelTest : public InfoTest, public ::testing::WithParamInterface<DWORD> {};

TEST_P(GetPrinterLevelTest, SizeQueryThenReadWithinTheReportedSize) {
    const DWORD level = GetParam();
    Printer printer(u"Card A", PRINTER_ACCESS_USE);
    ASSERT_TRUE(printer.ok()) << printer.error();

    DWORD needed = kSentinel;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterW(printer.get(), level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    ASSERT_NE(needed, kSentinel);
    // Must hold before the next step, where needed - 1 would wrap around for zero.
    ASSERT_GT(needed, 0u);

    Buffer small(needed - 1);
    DWORD again = kSentinel;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterW(printer.get(), level, small.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(small.UntouchedFrom(0)) << "a buffer too small was written to";

    Buffer buffer(needed);
    DWORD read = kSentinel;
    ASSERT_TRUE(GetPrinterW(printer.get(), level, buffer.data(), needed, &read)) << GetLastError();
    EXPECT_EQ(read, needed);
    // Looks at the spare bytes that Buffer keeps behind the requested size.
    EXPECT_TRUE(buffer.UntouchedFrom(needed)) << "bytes written past the reported size";

    if (level == 1) {
        PRINTER_INFO_1W info;
        // Copies only the fixed part; its string pointers still refer to the buffer, not to the
        // copy.
        std::memcpy(&info, buffer.data(), sizeof info);
        ExpectString(buffer, needed, info.pName, u"Card A", "pName");
        // The text ends in a comma because nothing follows the driver name for this printer.
        ExpectString(buffer, needed, info.pDescription, u"Card A,MV7 Speed,", "pDescription");
    } else if (level == 2) {
        PRINTER_INFO_2W info;
        std::memcpy(&info, buffer.data(), sizeof info);
        ExpectString(buffer, needed, info.pPrinterName, u"Card A", "pPrinterName");
        ExpectString(buffer, needed, info.pPortName, u"USB001", "pPortName");
        ExpectString(buffer, needed, info.pDriverName, u"MV7 Speed", "pDriverName");
        ExpectString(buffer, needed, info.pDatatype, u"RAW", "pDatatype");
        EXPECT_EQ(info.Attributes, DWORD{PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL});
        // 240 covers the private block as well as the 220 public bytes.
        ExpectInside(buffer, needed, info.pDevMode, 240, "pDevMode");
        // The buffer itself starts on a word boundary, so this really tests the offset chosen for
        // the device mode.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info.pDevMode) % 8, 0u) << "device mode not aligned";
        const auto* devmode = reinterpret_cast<const BYTE*>(info.pDevMode);
        EXPECT_EQ(qtest::Hex({devmode, devmode + 240}), qtest::Hex(SampleDevmode()));
    } else {
        // Level 5 is the only value left here; a level added to the list below needs its own
        // branch.
        PRINTER_INFO_5W info;
        std::memcpy(&info, buffer.data(), sizeof info);
        ExpectString(buffer, needed, info.pPrinterName, u"Card A", "pPrinterName");
        ExpectString(buffer, needed, info.pPortName, u"USB001", "pPortName");
        EXPECT_EQ(info.Attributes, DWORD{PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL});
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, GetPrinterLevelTest, ::testing::Values(1u, 2u, 5u),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST_F(InfoTest, GetPrinterLevel2_PrinterWithoutDevmodeGivesNone) {
    Printer printer(u"Basic", PRINTER_ACCESS_USE);
    DWORD needed = 0;
    GetPrinterW(printer.get(), 2, nullptr, 0, &needed);
    Buffer buffer(needed);
    // The size is passed by value, so the same variable can serve as both the buffer size and the
    // output count.
    ASSERT_TRUE(GetPrinterW(printer.get(), 2, buffer.data(), needed, &needed)) << GetLastError();
    PRINTER_INFO_2W info;
    std::memcpy(&info, buffer.data(), sizeof info);
    EXPECT_EQ(info.pDevMode, nullptr);
    // Text would give "(none)" for null, so this demands a real, empty string.
    EXPECT_EQ(Text(info.pPortName), u"");
}

TEST_F(InfoTest, GetPrinterDriver_SizeQueryThenDriverName) {
    Printer printer(u"Card A", PRINTER_ACCESS_USE);
    DWORD needed = kSentinel;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterDriverW(printer.get(), nullptr, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    // An exact sum, leaving no room for padding. The literal's size includes its terminator: 10
    // units, 20 bytes, which with an 8-byte pointer makes 28.
    ASSERT_EQ(needed, sizeof(DRIVER_INFO_1W) + sizeof(u"MV7 Speed"));

    Buffer buffer(needed);
    ASSERT_TRUE(GetPrinterDriverW(printer.get(), nullptr, 1, buffer.data(), needed, &needed)) << GetLastError();
    EXPECT_TRUE(buffer.UntouchedFrom(needed));
    DRIVER_INFO_1W info;
    std::memcpy(&info, buffer.data(), sizeof info);
    ExpectString(buffer, needed, info.pName, u"MV7 Speed", "pName");
}

// Calls that are refused for what they ask, before any size is worked out.
TEST_F(InfoTest, UnknownLevelsAndClosedHandlesAreRefused) {
    Printer printer(u"Card A", PRINTER_ACCESS_USE);
    HANDLE closed = nullptr;
    ASSERT_TRUE(OpenPrinterW(std::u16string(u"Basic").data(), &closed, nullptr));
    // The variable keeps the old handle value for the cases below, and no printer is opened in
    // between that might be given the same value.
    ASSERT_TRUE(ClosePrinter(closed));

    struct Case {
        const char* what;
        HANDLE handle;
        DWORD level;
        DWORD error;
        // Picks the function to call: true for GetPrinterDriverW, false for GetPrinterW.
        bool driver;
    };
    const Case cases[] = {
        {"GetPrinterW level 3", printer.get(), 3, ERROR_INVALID_LEVEL, false},
        {"GetPrinterW level 4", printer.get(), 4, ERROR_INVALID_LEVEL, false},
        {"GetPrinterDriverW level 2", printer.get(), 2, ERROR_INVALID_LEVEL, true},
        {"GetPrinterW on a closed handle", closed, 2, ERROR_INVALID_HANDLE, false},
        {"GetPrinterDriverW on a closed handle", closed, 1, ERROR_INVALID_HANDLE, true},
    };
    for (const Case& c : cases) {
        // Set afresh for each case, so a count stored by one call cannot hide behind the next.
        DWORD needed = kSentinel;
        SetLastError(0);
        const BOOL ok = c.driver ? GetPrinterDriverW(c.handle, nullptr, c.level, nullptr, 0, &needed)
                                 : GetPrinterW(c.handle, c.level, nullptr, 0, &needed);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(needed, kSentinel) << c.what << ": size reported for a refused call";
    }
}

// Several records: the array first, every record's strings behind all of them, by name.
TEST_F(InfoTest, EnumPrinters_ListsEveryPrinterByNameWithinTheReportedSize) {
    for (DWORD level : {1u, 2u, 5u}) {
        SCOPED_TRACE("level " + std::to_string(level));
        DWORD needed = kSentinel;
        DWORD returned = kSentinel;
        SetLastError(0);
        EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &returned));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
        EXPECT_EQ(returned, 0u);
        ASSERT_NE(needed, kSentinel);

        Buffer buffer(needed);
        ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, buffer.data(), needed, &needed, &returned))
            << GetLastError();
        // Fatal, because the loop below uses this count to index the two expected names.
        ASSERT_EQ(returned, 2u);
        EXPECT_TRUE(buffer.UntouchedFrom(needed));
        const std::u16string names[] = {u"Basic", u"Card A"};
        for (DWORD i = 0; i < returned; ++i) {
            const WCHAR* name = nullptr;
            if (level == 1) {
                PRINTER_INFO_1W info;
                // Records lie back to back, so record i starts at i times the size of this level's
                // structure.
                std::memcpy(&info, buffer.data() + i * sizeof info, sizeof info);
                name = info.pName;
            } else if (level == 2) {
                PRINTER_INFO_2W info;
                std::memcpy(&info, buffer.data() + i * sizeof info, sizeof info);
                name = info.pPrinterName;
                // Index 1 is "Card A" in name order. "Basic" has no device mode, and its null
                // pointer would fail the check.
                if (i == 1) ExpectInside(buffer, needed, info.pDevMode, 240, "pDevMode");
            } else {
                PRINTER_INFO_5W info;
                std::memcpy(&info, buffer.data() + i * sizeof info, sizeof info);
                name = info.pPrinterName;
            }
            ExpectString(buffer, needed, name, names[i], "name");
        }
    }
}

TEST_F(InfoTest, EnumPrinters_EmptyStoreSucceedsWithNothing) {
    // Drops the two printers that SetUp added.
    qtest::Reset();
    DWORD needed = kSentinel;
    DWORD returned = kSentinel;
    // With no records the needed size is 0, which even a missing buffer satisfies, so the size
    // query succeeds here instead of failing as it does elsewhere. Both counts must still be
    // overwritten with 0.
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned)) << GetLastError();
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);
}

}  // namespace
