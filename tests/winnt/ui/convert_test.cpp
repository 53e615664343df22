// DrvConvertDevMode: the three modes, the sizes they need, and what the output receives.
#include <gtest/gtest.h>

#include "tests/winnt/ui/ui_library.h"

namespace {

using uitest::Devmode;
using uitest::kFill;
using uitest::kSentinel;

// Calls the library's DrvConvertDevMode with device modes of chosen shapes and checks the result,
// the last error, the size written back and the converted bytes. A table covers how modes, sizes
// and absent buffers combine; the tests after it look at the contents that each successful mode
// produces. The fixture resets the host's state and makes sure the entry was found before any test
// calls through it. The last test needs no fixture and covers two neighbouring entries that simply
// return TRUE.
class ConvertDevModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        ASSERT_NE(ui.convert, nullptr);
    }
    uitest::UiLibrary ui;
};

// What a call should leave.
struct Case {
    const char* what;
    DWORD mode;
    bool withOutput;
    // CDM_CONVERT takes its target from these two, so they are input to the call as well as a
    // description of the buffer.
    WORD outputSize, outputExtra;  // the output's shape (before the call)
    LONG size;                     // *size before the call
    bool withInput;
    BOOL result;
    DWORD lastError;  // on failure; kSentinel: left alone
    LONG sizeAfter;
};

TEST_F(ConvertDevModeTest, ModesAndSizesGiveTheirResultErrorAndSize) {
    // The size needed depends on the mode: the output's own dmSize plus dmDriverExtra for
    // CDM_CONVERT (220 + 20 = 240), 188 + 20 = 208 for the 3.51 form, and 240 for the defaults.
    // The last two report the needed size when the buffer is short or absent, so 100 becomes 208;
    // CDM_CONVERT leaves a size that is too small as it was, so 239 stays 239. Unknown modes fail
    // without setting an error.
    const Case cases[] = {
        {"convert into a 220 + 20 output", CDM_CONVERT, true, 220, 20, 240, true, TRUE, kSentinel, 240},
        {"convert with more room than needed", CDM_CONVERT, true, 212, 0, 500, true, TRUE, kSentinel, 212},
        {"convert, size one short", CDM_CONVERT, true, 220, 20, 239, true, FALSE, ERROR_INVALID_PARAMETER, 239},
        {"convert without output", CDM_CONVERT, false, 0, 0, 240, true, FALSE, ERROR_INVALID_PARAMETER, 240},
        {"convert without input", CDM_CONVERT, true, 220, 20, 240, false, FALSE, ERROR_INVALID_PARAMETER, 240},
        {"3.51 form, size 100", CDM_CONVERT351, true, 220, 20, 100, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 208},
        {"3.51 form without output", CDM_CONVERT351, false, 0, 0, 208, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 208},
        {"3.51 form, room enough", CDM_CONVERT351, true, 188, 20, 208, true, TRUE, kSentinel, 208},
        {"3.51 form without input", CDM_CONVERT351, true, 188, 20, 208, false, FALSE, ERROR_INVALID_PARAMETER, 208},
        {"defaults, size 239", CDM_DRIVER_DEFAULT, true, 220, 20, 239, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 240},
        {"defaults without output", CDM_DRIVER_DEFAULT, false, 0, 0, 240, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 240},
        {"defaults, size 240", CDM_DRIVER_DEFAULT, true, 220, 20, 240, false, TRUE, kSentinel, 240},
        {"defaults, size 300", CDM_DRIVER_DEFAULT, true, 220, 20, 300, false, TRUE, kSentinel, 240},
        {"mode 3", 3, true, 220, 20, 240, true, FALSE, kSentinel, 240},
        {"mode 0", 0, true, 220, 20, 240, true, FALSE, kSentinel, 240},
    };
    const DriverDevmode defaults = uitest::Defaults(u"Card A");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Devmode input(220, 20);
        std::memcpy(input.dm(), &defaults, sizeof defaults);
        // The buffer has room for at least 220 + 20 bytes even when the case declares a smaller
        // shape; the declared shape is written over the header afterwards.
        Devmode output(c.withOutput ? std::max<WORD>(c.outputSize, 220) : 220, 20, kFill);
        output.dm()->dmSize = c.outputSize;
        output.dm()->dmDriverExtra = c.outputExtra;
        LONG size = c.size;
        // Planted before the call, so an error the driver never set can be told from one it did.
        SetLastError(kSentinel);
        const BOOL result = ui.convert(const_cast<LPWSTR>(u"Card A"), c.withInput ? input.dm() : nullptr,
                                       c.withOutput ? output.dm() : nullptr, &size, c.mode);
        EXPECT_EQ(result, c.result);
        // The last error means something only after a failure, so the value in the succeeding rows
        // is not compared.
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.lastError);
        }
        EXPECT_EQ(size, c.sizeAfter);
    }
}

// Mode 3 alone leaves the last error untouched, as the table shows; here it gives
// ERROR_INVALID_PARAMETER too, so the missing size pointer is noticed before the mode is looked
// at.
TEST_F(ConvertDevModeTest, NoSizePointerFailsWithInvalidParameterWhateverTheMode) {
    Devmode output(220, 20);
    for (DWORD mode : {DWORD{CDM_CONVERT}, DWORD{CDM_CONVERT351}, DWORD{CDM_DRIVER_DEFAULT}, DWORD{3}}) {
        SetLastError(kSentinel);
        EXPECT_FALSE(ui.convert(const_cast<LPWSTR>(u"Card A"), output.dm(), output.dm(), nullptr, mode)) << mode;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << mode;
    }
}

TEST_F(ConvertDevModeTest, Form351CarriesItsHeaderThePublicBytesAndThePrivateBlock) {
    Devmode input(220, 20);
    // Multiplying by 7, which is odd, gives 240 different byte values, so a block copied from the
    // wrong offset cannot match by chance.
    for (std::size_t i = 0; i < input.bytes().size(); ++i) input.bytes()[i] = static_cast<BYTE>(i * 7 + 1);
    // The pattern has just overwritten the header, and the conversion needs a true shape to find
    // the private block at byte 220.
    input.dm()->dmSize = 220;
    input.dm()->dmDriverExtra = 20;
    Devmode output(188, 20, kFill);
    LONG size = 208;
    ASSERT_TRUE(ui.convert(nullptr, input.dm(), output.dm(), &size, CDM_CONVERT351));
    EXPECT_EQ(output.dm()->dmSize, 188);
    EXPECT_EQ(output.dm()->dmSpecVersion, 0x0320);
    EXPECT_EQ(output.dm()->dmDriverVersion, 0x0400);
    EXPECT_EQ(output.dm()->dmDriverExtra, 20);
    std::vector<BYTE> expected(input.bytes().begin(), input.bytes().begin() + 188);
    std::vector<BYTE> got(output.bytes().begin(), output.bytes().begin() + 188);
    // The conversion sets these four words itself and they were checked above, so both bytes of
    // each are taken over; the other public bytes must equal the input.
    for (std::size_t field : {offsetof(DEVMODEW, dmSpecVersion), offsetof(DEVMODEW, dmDriverVersion),
                              offsetof(DEVMODEW, dmSize), offsetof(DEVMODEW, dmDriverExtra)}) {
        expected[field] = got[field];
        expected[field + 1] = got[field + 1];
    }
    EXPECT_EQ(qtest::Hex(got), qtest::Hex(expected));
    // The private block follows the public part directly, so the same 20 bytes move from offset
    // 220 to offset 188.
    EXPECT_EQ(qtest::Hex({output.bytes().begin() + 188, output.bytes().end()}),
              qtest::Hex({input.bytes().begin() + 220, input.bytes().end()}));
}

TEST_F(ConvertDevModeTest, DriverDefaultFillsTheDefaultsForThePrinter) {
    // Filled beforehand, so that comparing all 240 bytes also shows up places the driver did not
    // write.
    Devmode output(220, 20, kFill);
    LONG size = 240;
    ASSERT_TRUE(ui.convert(const_cast<LPWSTR>(u"Card A"), nullptr, output.dm(), &size, CDM_DRIVER_DEFAULT));
    const DriverDevmode expected = uitest::Defaults(u"Card A");
    EXPECT_EQ(qtest::Hex(output.bytes()), qtest::Hex(uitest::Bytes(&expected, sizeof expected)));
}

TEST_F(ConvertDevModeTest, ConvertKeepsTheOutputsShape) {
    const DriverDevmode defaults = uitest::Defaults(u"Card A");
    // The output asks for a 212 byte record without a private block. The 220 byte input must be
    // cut to that shape and marked 0x0400, while settings such as the orientation still come
    // across.
    Devmode output(212, 0, kFill);
    LONG size = 212;
    ASSERT_TRUE(ui.convert(nullptr, const_cast<DEVMODEW*>(&defaults.dm), output.dm(), &size, CDM_CONVERT));
    EXPECT_EQ(output.dm()->dmSize, 212);
    EXPECT_EQ(output.dm()->dmSpecVersion, 0x0400);
    EXPECT_EQ(output.dm()->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(output.bytes().size(), 212u);
}

TEST(UiAgreeingEntriesTest, QueryPrintAndUpgradeAlwaysAgree) {
    uitest::UiLibrary ui;
    ASSERT_NE(ui.queryPrint, nullptr);
    ASSERT_NE(ui.upgrade, nullptr);
    DEVQUERYPRINT_INFO info{};
    EXPECT_EQ(ui.queryPrint(&info), TRUE);
    // A null pointer gets the same answer as a zeroed record.
    EXPECT_EQ(ui.queryPrint(nullptr), TRUE);
    EXPECT_EQ(ui.upgrade(1, nullptr), TRUE);
}

}  // namespace
