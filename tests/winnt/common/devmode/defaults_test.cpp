// BuildDefaultDevmode: the default record field by field, the device name, the form name
// from the library's string table and the model detection through the spooler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/module.h"
#include "devmode_support.h"
#include "qtesthooks.h"
#include "winbase.h"
#include "winnt/common/devmode/devmode.h"
#include "winspool.h"

namespace {

using devmode_test::AddCardPrinter;
using devmode_test::Bytes;

// Builds default records over memory filled with a non-zero sentinel and checks them byte by byte,
// so a byte the builder skips shows up as surely as a wrong value. A table of offsets, widths and
// expected values drives the full check, while the other cases vary the printer name, the driver
// name and the string module. The printers, the failing allocation and the recorded events come
// from qtest, whose state is global: the fixture resets it before each test, and tests that loop
// over printers reset it again for each case.
constexpr BYTE kSentinel = 0xCC;

struct FieldCase {
    const char* name;
    std::size_t offset;  // in the 240-byte record
    std::size_t width;
    DWORD expected;
};

// The offset inside DEVMODEW is used as an offset into the whole record, which holds only while
// the public part stands at the record's start.
#define PUBLIC_FIELD(field, value) \
    FieldCase { #field, offsetof(DEVMODEW, field), sizeof(DEVMODEW::field), static_cast<DWORD>(value) }
// Private offsets are counted from the start of the record too: the private block begins after the
// 220 public bytes, so its first field is at 220 and the block ends at 240.
#define PRIVATE_FIELD(field, value)                                                                  \
    FieldCase {                                                                                      \
        #field, offsetof(DriverDevmode, priv) + offsetof(PrivateDevmode, field), sizeof(PrivateDevmode::field), \
            static_cast<DWORD>(value)                                                                \
    }

// Every byte outside these rows and the device name must be zero, so a new non-zero default needs
// a row here. The geometry rows belong together as landscape: width 861 against length 541, and
// 982 by 560 pixels.
const FieldCase kDefaultFields[] = {
    PUBLIC_FIELD(dmSpecVersion, 0x0401),
    PUBLIC_FIELD(dmDriverVersion, 0x0100),
    PUBLIC_FIELD(dmSize, 220),
    PUBLIC_FIELD(dmDriverExtra, 20),
    PUBLIC_FIELD(dmFields, 0x001C2F1F),
    PUBLIC_FIELD(dmOrientation, 2),
    PUBLIC_FIELD(dmPaperSize, 258),
    PUBLIC_FIELD(dmPaperLength, 541),
    PUBLIC_FIELD(dmPaperWidth, 861),
    PUBLIC_FIELD(dmScale, 100),
    PUBLIC_FIELD(dmCopies, 1),
    PUBLIC_FIELD(dmDefaultSource, 250),
    PUBLIC_FIELD(dmPrintQuality, 312),
    PUBLIC_FIELD(dmColor, 1),
    PUBLIC_FIELD(dmDuplex, 1),
    PUBLIC_FIELD(dmYResolution, 296),
    PUBLIC_FIELD(dmTTOption, 1),
    PUBLIC_FIELD(dmCollate, 1),
    PUBLIC_FIELD(dmBitsPerPel, 24),
    PUBLIC_FIELD(dmPelsWidth, 982),
    PUBLIC_FIELD(dmPelsHeight, 560),
    PRIVATE_FIELD(signature, 0x30315856),  // "VX10" read as a little-endian word
    PRIVATE_FIELD(printheadId, 101),
    PRIVATE_FIELD(colorMode, 1),
    PRIVATE_FIELD(halftoneMethod, 3),
    PRIVATE_FIELD(modelClass, 1),
};

// Zero-extends whatever it reads: the bytes 56 58 31 30 give 0x30315856, and a 2-byte field
// holding 2 gives 2. A negative field would not match, because the table's cast to DWORD
// sign-extends the expected value. Width must not exceed 4, or the shift would pass the size of a
// DWORD.
DWORD ReadLittleEndian(const BYTE* p, std::size_t width) {
    DWORD value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= DWORD{p[i]} << (8 * i);
    return value;
}

class BuildDefaultDevmodeTest : public ::testing::Test {
protected:
    // The driver module is global and outlives a test, so it is cleared on both sides; a handle
    // left behind would fill the form name in tests that expect it empty.
    void SetUp() override {
        qtest::Reset();
        SetDriverModule(nullptr);
    }
    void TearDown() override { SetDriverModule(nullptr); }

    // A record built over a sentinel, so that every byte the defaults leave zero shows.
    std::unique_ptr<DriverDevmode> Build(const WCHAR* name) {
        auto record = std::make_unique<DriverDevmode>();
        // make_unique has already zeroed the record, which would hide bytes the builder never
        // writes; the sentinel undoes that.
        std::memset(record.get(), kSentinel, sizeof *record);
        BuildDefaultDevmode(record.get(), name);
        return record;
    }
};

TEST_F(BuildDefaultDevmodeTest, EveryFieldHasItsDefaultAndTheRestIsZero) {
    AddCardPrinter(u"Card");
    auto record = Build(u"Card");
    const auto* bytes = reinterpret_cast<const BYTE*>(record.get());

    bool covered[sizeof(DriverDevmode)] = {};
    for (const FieldCase& field : kDefaultFields) {
        EXPECT_EQ(ReadLittleEndian(bytes + field.offset, field.width), field.expected) << field.name;
        for (std::size_t i = 0; i < field.width; ++i) covered[field.offset + i] = true;
    }
    const std::u16string name = u"Card";
    // Marks the 8 bytes of the four characters only. The terminator and the rest of the name array
    // stay unmarked and so must be zero.
    for (std::size_t i = 0; i < name.size() * sizeof(WCHAR); ++i) covered[offsetof(DEVMODEW, dmDeviceName) + i] = true;
    EXPECT_EQ(std::u16string(record->dm.dmDeviceName), name);

    // Without a module the form name stays empty, and so do all other public and reserved bytes.
    std::string nonZero;
    // Gathers the offsets of all stray bytes first, so that a single failure lists them together.
    for (std::size_t i = 0; i < sizeof(DriverDevmode); ++i) {
        if (!covered[i] && bytes[i] != 0) nonZero.append(" ").append(std::to_string(i));
    }
    EXPECT_EQ(nonZero, "") << "in\n" << qtest::Hex(Bytes(bytes, sizeof *record));
    EXPECT_TRUE(qtest::DebugLines().empty());
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST_F(BuildDefaultDevmodeTest, FormNameComesFromStringTwoHundredFiftyEightOfTheLibrary) {
    // The empty UTF-16 literal in front turns the macro's plain string literal into a UTF-16 one
    // when the two are joined.
    const std::u16string path = u"" QUORL_FORMNAME_MODULE;
    HMODULE strings = LoadLibraryW(path.c_str());
    ASSERT_NE(strings, nullptr);
    SetDriverModule(strings);

    auto record = Build(u"Card");
    EXPECT_EQ(std::u16string(record->dm.dmFormName), u"CR-80 card");
    // "CR-80 card" has 10 characters, so unit 10 is the terminator; the array's last unit shows
    // that the sentinel is gone from the tail as well.
    EXPECT_EQ(record->dm.dmFormName[10], 0);
    EXPECT_EQ(record->dm.dmFormName[CCHFORMNAME - 1], 0);

    // The driver must let go of the module before it is freed, or it would keep a stale handle.
    SetDriverModule(nullptr);
    FreeLibrary(strings);
}

// Names of up to 31 characters are kept whole; longer ones lose the rest, and the printer
// is still looked up by its whole name.
TEST_F(BuildDefaultDevmodeTest, DeviceNameKeepsAtMostThirtyOneCharacters) {
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // 31 and 32 lie on either side of the limit: the array has 32 units and the last one is kept
    // for the terminator.
    for (const Case c : {Case{1, 1}, Case{31, 31}, Case{32, 31}, Case{40, 31}}) {
        qtest::Reset();
        std::u16string name;
        // Letters run A to Z and start again, so a copy cut or shifted by one unit differs: the
        // 32-character name ends in F, its kept part in E.
        for (std::size_t i = 0; i < c.length; ++i) name.push_back(static_cast<char16_t>(u'A' + i % 26));
        AddCardPrinter(name);

        auto record = Build(name.c_str());
        EXPECT_EQ(std::u16string(record->dm.dmDeviceName), name.substr(0, c.kept)) << "length " << c.length;
        for (std::size_t i = c.kept; i < CCHDEVICENAME; ++i) {
            EXPECT_EQ(record->dm.dmDeviceName[i], 0) << "length " << c.length << ", unit " << i;
        }
        // The printer is registered under its full name, so class 1 proves the lookup did not use
        // the shortened copy; a name not found would give 2.
        EXPECT_EQ(record->priv.modelClass, 1) << "length " << c.length;
    }
}

TEST_F(BuildDefaultDevmodeTest, ModelClassIsOneOnlyForTheDriverNamedExactlyMv7) {
    struct Case {
        const char16_t* driver;
        BYTE expected;
    };
    // "MV7 Speed" would pass a prefix comparison, "MV" one limited to the driver name's length,
    // and "mv7" one that ignores case.
    for (const Case c : {Case{u"MV7", 1}, Case{u"MV7 Speed", 2}, Case{u"MV", 2}, Case{u"mv7", 2},
                         Case{u"MV8", 2}, Case{u"Card Writer", 2}, Case{u"", 2}}) {
        qtest::Reset();
        AddCardPrinter(u"Card", c.driver);

        auto record = Build(u"Card");
        const std::string driver(c.driver, c.driver + std::char_traits<char16_t>::length(c.driver));
        EXPECT_EQ(record->priv.modelClass, c.expected) << "driver \"" << driver << "\"";

        // The printer was opened for use only, closed again, and the driver-name buffer freed.
        int opens = 0, closes = 0;
        for (const qtest::Event& event : qtest::Events()) {
            if (event.kind == qtest::EventKind::OpenPrinter) {
                ++opens;
                EXPECT_EQ(event.level, DWORD{PRINTER_ACCESS_USE});
                EXPECT_EQ(event.printer, u"Card");
            }
            if (event.kind == qtest::EventKind::ClosePrinter) ++closes;
        }
        EXPECT_EQ(opens, 1) << driver;
        EXPECT_EQ(closes, 1) << driver;
        EXPECT_EQ(qtest::OutstandingAllocations(), 0) << driver;
        EXPECT_TRUE(qtest::DebugLines().empty()) << driver;
    }
}

TEST_F(BuildDefaultDevmodeTest, UnknownPrinterGivesModelClassTwoWithoutMessage) {
    AddCardPrinter(u"Card");
    auto record = Build(u"Other card");
    EXPECT_EQ(record->priv.modelClass, 2);
    EXPECT_EQ(std::u16string(record->dm.dmDeviceName), u"Other card");
    // A failed open yields no handle, so there must be no close either.
    for (const qtest::Event& event : qtest::Events()) EXPECT_NE(event.kind, qtest::EventKind::ClosePrinter);
    EXPECT_TRUE(qtest::DebugLines().empty());
}

TEST_F(BuildDefaultDevmodeTest, NoBufferForTheDriverNameGivesModelClassTwoAndClosesThePrinter) {
    AddCardPrinter(u"Card");
    qtest::ClearEvents();
    // Relies on the driver-name buffer being the first counted allocation of the build; an earlier
    // one would take the failure instead.
    qtest::FailAllocationAt(1);

    auto record = Build(u"Card");
    EXPECT_EQ(record->priv.modelClass, 2);
    // Must stop the test here when empty, since front() and back() below need at least one event.
    ASSERT_FALSE(qtest::Events().empty());
    EXPECT_EQ(qtest::Events().front().kind, qtest::EventKind::OpenPrinter);
    EXPECT_TRUE(qtest::Events().front().ok);
    EXPECT_EQ(qtest::Events().back().kind, qtest::EventKind::ClosePrinter);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    EXPECT_TRUE(qtest::DebugLines().empty());
}

// Without a name there is nothing to copy and no printer to ask: an empty device name and
// the class of an unknown printer; the other defaults are the same.
TEST_F(BuildDefaultDevmodeTest, NoPrinterNameGivesEmptyDeviceNameAndModelClassTwo) {
    AddCardPrinter(u"Card");
    qtest::ClearEvents();
    auto record = Build(nullptr);
    EXPECT_TRUE(qtest::Events().empty());
    EXPECT_EQ(record->priv.modelClass, 2);

    // Built only after the event check above, because this build opens the printer and records
    // events of its own. Clearing the name and setting class 2 leaves the two differences a
    // missing name may make.
    auto reference = Build(u"Card");
    std::memset(reference->dm.dmDeviceName, 0, sizeof reference->dm.dmDeviceName);
    reference->priv.modelClass = 2;
    EXPECT_EQ(qtest::Hex(Bytes(record.get(), sizeof *record)), qtest::Hex(Bytes(reference.get(), sizeof *reference)));
}

}  // namespace
