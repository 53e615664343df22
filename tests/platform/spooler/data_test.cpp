// Printer-data values: reading with the size protocol of GetPrinterDataW, writing and
// deleting through a handle that may change the printer.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spooler_test_support.h"

namespace {

using spoolertest::Printer;
using spoolertest::SpoolerTest;

// Checks reading, writing and deleting the named values of one stored printer, "Card A", which
// holds a four-byte number, a 132-byte block and an empty value. The read cases fill the buffer
// and both out-values with known patterns first, so a call that should leave them alone can be
// told from one that wrote to them. The writing tests open the handle with or without administer
// rights and then compare the stored entry with the recorded event. This constant is the pattern
// for the out-values.
constexpr DWORD kSentinel = 0xdeadbeef;
// Does not occur in the stored values, whose bytes run from 0x00 to 0x83, so an untouched buffer
// byte is easy to recognise.
constexpr BYTE kFill = 0xCD;

// Each byte equals its index, 0 to 131, so a shifted or shortened copy differs from the original.
std::vector<BYTE> HalftoneSetup() {
    std::vector<BYTE> bytes(132);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i);
    return bytes;
}

class DataTest : public SpoolerTest {
protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        qtest::PrinterEntry card;
        card.name = u"Card A";
        // The number 5 with its low byte first.
        card.data[u"cfgPrintingArea1"] = {REG_DWORD, {0x05, 0x00, 0x00, 0x00}};
        card.data[u"Halftone setup"] = {REG_BINARY, HalftoneSetup()};
        card.data[u"Empty"] = {REG_BINARY, {}};
        qtest::AddPrinter(card);
    }
};

struct ReadCase {
    const char* name;
    std::u16string valueName;
    DWORD bufferSize;
    DWORD status;
    DWORD type;    // kSentinel: left alone
    DWORD needed;  // kSentinel: left alone
    // Only the changed beginning is listed; the test expects kFill in the rest of the buffer.
    std::vector<BYTE> copied;  // what the buffer starts with afterwards
};

class ReadValueTest : public DataTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadValueTest, StatusOutValuesAndBufferFollowTheValueSize) {
    const ReadCase& c = GetParam();
    Printer printer(u"Card A", PRINTER_ACCESS_USE);
    // The call is told of bufferSize bytes only. The 8 extra ones reveal a write past the end and
    // give the empty case a valid pointer.
    std::vector<BYTE> buffer(c.bufferSize + 8, kFill);
    DWORD type = kSentinel;
    DWORD needed = kSentinel;
    std::u16string valueName = c.valueName;

    EXPECT_EQ(GetPrinterDataW(printer.get(), valueName.data(), &type, buffer.data(), c.bufferSize, &needed), c.status);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(needed, c.needed);
    std::vector<BYTE> expected = c.copied;
    // Pads the expectation to the whole buffer: ExactFit compares 4 value bytes and 8 fill bytes,
    // while a case that copies nothing compares fill bytes only.
    expected.resize(buffer.size(), kFill);
    EXPECT_EQ(qtest::Hex(buffer), qtest::Hex(expected));
}

// A value that does not fit still reports its type and full size, so a caller can come back with
// 132 bytes. Being one byte short, at 131, is treated like offering 4: nothing is copied in part.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadValueTest,
    ::testing::Values(
        ReadCase{"MissingLeavesEverything", u"cfgPrintingArea2", 4, ERROR_FILE_NOT_FOUND, kSentinel, kSentinel, {}},
        ReadCase{"ExactFit", u"cfgPrintingArea1", 4, ERROR_SUCCESS, REG_DWORD, 4, {0x05, 0x00, 0x00, 0x00}},
        ReadCase{"LargerBufferTakesOnlyTheValue", u"cfgPrintingArea1", 8, ERROR_SUCCESS, REG_DWORD, 4,
                 {0x05, 0x00, 0x00, 0x00}},
        ReadCase{"TooLargeCopiesNothing", u"Halftone setup", 4, ERROR_MORE_DATA, REG_BINARY, 132, {}},
        ReadCase{"OneByteShortCopiesNothing", u"Halftone setup", 131, ERROR_MORE_DATA, REG_BINARY, 132, {}},
        ReadCase{"EmptyValue", u"Empty", 0, ERROR_SUCCESS, REG_BINARY, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataTest, GetPrinterData_TypeIsOptional) {
    Printer printer(u"Card A", PRINTER_ACCESS_USE);
    std::vector<BYTE> buffer(132);
    DWORD needed = 0;
    std::u16string name = u"Halftone setup";
    EXPECT_EQ(GetPrinterDataW(printer.get(), name.data(), nullptr, buffer.data(), 132, &needed), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(qtest::Hex(buffer), qtest::Hex(HalftoneSetup()));
}

TEST_F(DataTest, SetPrinterData_StoresTheValueAndRecordsIt) {
    qtest::SetProcessMayAdminister(true);
    Printer printer(u"Card A", PRINTER_ALL_ACCESS);
    std::u16string name = u"Private devmode";
    // These are 20 bytes with zeros among them, so the value must be stored by its length and not
    // up to a terminator.
    std::vector<BYTE> value = {'V', 'X', '1', '0', 101, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    qtest::ClearEvents();

    ASSERT_EQ(SetPrinterDataW(printer.get(), name.data(), REG_BINARY, value.data(), 20), DWORD{ERROR_SUCCESS});

    qtest::PrinterEntry wanted;
    ASSERT_TRUE(qtest::FindPrinter(u"Card A", &wanted));
    // Asserted before the lookups below, because operator[] would insert an empty value for a
    // missing name.
    ASSERT_EQ(wanted.data.count(name), 1u);
    EXPECT_EQ(wanted.data[name].type, DWORD{REG_BINARY});
    EXPECT_EQ(qtest::Hex(wanted.data[name].bytes), qtest::Hex(value));
    ASSERT_EQ(qtest::Events().size(), 1u);
    const qtest::Event& event = qtest::Events()[0];
    EXPECT_EQ(event.kind, qtest::EventKind::SetPrinterData);
    EXPECT_EQ(event.valueName, name);
    EXPECT_EQ(event.level, DWORD{REG_BINARY}) << "the value type";
    EXPECT_EQ(qtest::Hex(event.bytes), qtest::Hex(value));
    EXPECT_TRUE(event.ok);
}

// Writing a value changes the stored printer: a handle for use may only read.
TEST_F(DataTest, SetAndDeletePrinterData_RefusedToAHandleForUse) {
    // The process permission is not granted here, and the handle asks only for use.
    Printer printer(u"Card A", PRINTER_ACCESS_USE);
    std::u16string name = u"cfgPrintingArea1";
    // Differs from the stored 5, so a write that slipped through would show in the comparison
    // below.
    BYTE value[4] = {9, 0, 0, 0};
    qtest::ClearEvents();

    EXPECT_EQ(SetPrinterDataW(printer.get(), name.data(), REG_DWORD, value, 4), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_EQ(DeletePrinterDataW(printer.get(), name.data()), DWORD{ERROR_ACCESS_DENIED});

    qtest::PrinterEntry wanted;
    ASSERT_TRUE(qtest::FindPrinter(u"Card A", &wanted));
    EXPECT_EQ(qtest::Hex(wanted.data[name].bytes), "05 00 00 00");
    // Two calls are refused but a single event is expected, so one of the two refusals leaves no
    // record.
    ASSERT_EQ(qtest::Events().size(), 1u);
    EXPECT_FALSE(qtest::Events()[0].ok);
}

TEST_F(DataTest, DeletePrinterData_RemovesOnceThenReportsMissing) {
    qtest::SetProcessMayAdminister(true);
    Printer printer(u"Card A", PRINTER_ALL_ACCESS);
    std::u16string name = u"cfgPrintingArea1";
    EXPECT_EQ(DeletePrinterDataW(printer.get(), name.data()), DWORD{ERROR_SUCCESS});
    // The same handle goes on working after the first delete; the error is about the value, and
    // the read below agrees that it is gone.
    EXPECT_EQ(DeletePrinterDataW(printer.get(), name.data()), DWORD{ERROR_FILE_NOT_FOUND});
    BYTE buffer[4];
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer.get(), name.data(), nullptr, buffer, 4, &needed), DWORD{ERROR_FILE_NOT_FOUND});
}

TEST_F(DataTest, BadArgumentsAreRefused) {
    Printer printer(u"Card A", PRINTER_ACCESS_USE);
    HANDLE closed = nullptr;
    ASSERT_TRUE(OpenPrinterW(std::u16string(u"Card A").data(), &closed, nullptr));
    // The variable keeps its old non-null value, which makes it a handle that was once valid and
    // is now closed.
    ClosePrinter(closed);
    std::u16string name = u"cfgPrintingArea1";
    DWORD needed = 0;
    BYTE buffer[4];
    EXPECT_EQ(GetPrinterDataW(closed, name.data(), nullptr, buffer, 4, &needed), DWORD{ERROR_INVALID_HANDLE});
    EXPECT_EQ(GetPrinterDataW(printer.get(), nullptr, nullptr, buffer, 4, &needed), DWORD{ERROR_INVALID_PARAMETER});
    // A size of 4 with no buffer is a contradiction, and it is refused although the value exists
    // and would fit.
    EXPECT_EQ(GetPrinterDataW(printer.get(), name.data(), nullptr, nullptr, 4, &needed),
              DWORD{ERROR_INVALID_PARAMETER});
}

}  // namespace
