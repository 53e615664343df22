// DrvDeviceCapabilities: every index with and without an output buffer, with and without a
// caller's device mode.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "tests/winnt/ui/ui_library.h"

namespace {

using uitest::kFill;

constexpr DWORD kFailed = 0xFFFFFFFF;
constexpr std::size_t kBufferBytes = 256;

// What one index answers and writes.
struct Answer {
    WORD index;
    DWORD result;
    std::vector<BYTE> written;  // the first bytes of the buffer; the rest stays kFill
};

std::vector<BYTE> Words(std::initializer_list<WORD> words) {
    std::vector<BYTE> bytes;
    for (WORD w : words) {
        bytes.push_back(static_cast<BYTE>(w));
        bytes.push_back(static_cast<BYTE>(w >> 8));
    }
    return bytes;
}

std::vector<BYTE> Longs(std::initializer_list<LONG> values) {
    std::vector<BYTE> bytes;
    for (LONG v : values) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(v) >> shift));
    }
    return bytes;
}

// A wide-character slot of `chars` units holding `text`, zero beyond.
std::vector<BYTE> Slot(const std::u16string& text, std::size_t chars) {
    std::u16string slot = text;
    slot.resize(chars, u'\0');
    return uitest::Bytes(slot.data(), chars * 2);
}

class DeviceCapabilitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        ASSERT_NE(ui.capabilities, nullptr);
    }

    // Asks for the index with a sentinel-filled buffer or none; checks the result both ways
    // and that only the expected bytes were written.
    void Check(const Answer& a, DEVMODEW* devmode) {
        SCOPED_TRACE(testing::Message() << "index " << a.index);
        std::array<BYTE, kBufferBytes> buffer;
        buffer.fill(kFill);
        EXPECT_EQ(ui.capabilities(nullptr, const_cast<PWSTR>(u"Card A"), a.index, buffer.data(), devmode), a.result);
        std::vector<BYTE> expected = a.written;
        expected.resize(kBufferBytes, kFill);
        EXPECT_EQ(qtest::Hex({buffer.begin(), buffer.end()}), qtest::Hex(expected));
        EXPECT_EQ(ui.capabilities(nullptr, const_cast<PWSTR>(u"Card A"), a.index, nullptr, devmode), a.result);
    }

    uitest::UiLibrary ui;
};

// Every index but the name lists (below), without a caller's device mode and with one (the
// driver's own record turned to portrait, and a bare public one asking for landscape): only
// the extent follows it.
TEST_F(DeviceCapabilitiesTest, EveryIndexWithAndWithoutADevmode) {
    uitest::Devmode portrait(220, 20);
    const DriverDevmode defaults = uitest::Defaults(u"Card A");
    std::memcpy(portrait.bytes().data(), &defaults, sizeof defaults);
    portrait.dm()->dmOrientation = DMORIENT_PORTRAIT;
    uitest::Devmode landscape(220, 0);
    landscape.dm()->dmSpecVersion = 0x0401;
    landscape.dm()->dmFields = DM_ORIENTATION;
    landscape.dm()->dmOrientation = DMORIENT_LANDSCAPE;
    struct Case {
        const char* what;
        DEVMODEW* devmode;
        DWORD extent;
    };
    const Case cases[] = {
        {"no device mode", nullptr, 0x035D021D},
        {"the driver's record, portrait", portrait.dm(), 0x021D035D},
        {"a public record asking for landscape", landscape.dm(), 0x035D021D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answers[] = {
            {DC_FIELDS, 0x001C2F1F, {}},
            {DC_PAPERS, 1, Words({258})},
            {DC_PAPERSIZE, 1, Longs({541, 861})},
            {DC_MINEXTENT, c.extent, {}},
            {DC_MAXEXTENT, c.extent, {}},
            {DC_BINS, 2, Words({250, 251})},
            {DC_DUPLEX, 0, {}},
            {DC_SIZE, 220, {}},
            {DC_EXTRA, 20, {}},
            {DC_VERSION, 0x0401, {}},
            {DC_DRIVER, 0x0100, {}},
            {DC_ENUMRESOLUTIONS, 1, Longs({296, 312})},
            {DC_FILEDEPENDENCIES, 0, {}},
            {DC_TRUETYPE, 1, {}},
            {DC_ORIENTATION, 90, {}},
            {DC_COPIES, 9999, {}},
            {DC_BINADJUST, 1, {}},
            {DC_COLLATE, 0, {}},
            {DC_STAPLE, 0, {}},
            {DC_COLORDEVICE, 0, {}},
        };
        for (const Answer& a : answers) Check(a, c.devmode);
    }
}

// The bin and paper names are the library's own strings, each in its cleared slot, with or
// without a caller's device mode.
TEST_F(DeviceCapabilitiesTest, NameListsComeFromTheStringTable) {
    std::vector<BYTE> binNames = Slot(u"Manual feed", 24);
    const std::vector<BYTE> tray = Slot(u"Card tray", 24);
    binNames.insert(binNames.end(), tray.begin(), tray.end());
    uitest::Devmode caller(220, 0);
    caller.dm()->dmSpecVersion = 0x0401;
    for (DEVMODEW* devmode : {static_cast<DEVMODEW*>(nullptr), caller.dm()}) {
        Check({DC_BINNAMES, 2, binNames}, devmode);
        Check({DC_PAPERNAMES, 1, Slot(u"CR-80 Card", 64)}, devmode);
        Check({DC_MEDIAREADY, 1, Slot(u"CR-80 Card", 64)}, devmode);
    }
}

TEST_F(DeviceCapabilitiesTest, UnknownIndexesFail) {
    for (WORD index : {0, 20, 21, 23, 24, 25, 26, 27, 28, 31, 33, 100, 0xFFFF}) {
        Check({index, kFailed, {}}, nullptr);
    }
}

TEST_F(DeviceCapabilitiesTest, ExtentFollowsTheCallersOrientation) {
    struct Case {
        const char* what;
        DWORD fields;
        SHORT orientation;
        DWORD extent;
    };
    const Case cases[] = {
        {"landscape asked for", DM_ORIENTATION, DMORIENT_LANDSCAPE, 0x035D021D},
        {"portrait asked for", DM_ORIENTATION, DMORIENT_PORTRAIT, 0x021D035D},
        {"landscape without DM_ORIENTATION", 0, DMORIENT_LANDSCAPE, 0x021D035D},
        {"orientation 3", DM_ORIENTATION, 3, 0x021D035D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uitest::Devmode devmode(220, 0);
        devmode.dm()->dmSpecVersion = 0x0401;
        devmode.dm()->dmFields = c.fields;
        devmode.dm()->dmOrientation = c.orientation;
        Check({DC_MINEXTENT, c.extent, {}}, devmode.dm());
        Check({DC_MAXEXTENT, c.extent, {}}, devmode.dm());
        Check({DC_FIELDS, 0x001C2F1F, {}}, devmode.dm());
        Check({DC_BINS, 2, Words({250, 251})}, devmode.dm());
    }
}

TEST_F(DeviceCapabilitiesTest, RefusedDevmodeOrNoMemoryFailsEveryIndex) {
    uitest::Devmode refused(200, 0);  // a size of no version, with dmSpecVersion 0
    Check({DC_SIZE, kFailed, {}}, refused.dm());
    Check({DC_BINS, kFailed, {}}, refused.dm());
    qtest::FailAllocationAt(1);
    EXPECT_EQ(ui.capabilities(nullptr, const_cast<PWSTR>(u"Card A"), DC_SIZE, nullptr, nullptr), kFailed);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    // The lock was left on the failing paths: the next query answers.
    EXPECT_EQ(ui.capabilities(nullptr, const_cast<PWSTR>(u"Card A"), DC_SIZE, nullptr, nullptr), 220u);
}

}  // namespace
