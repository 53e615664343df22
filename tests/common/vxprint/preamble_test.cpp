// preamble_test.cpp — the printer channel, the page preamble and the area commands.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/vxprint/vxprint.h"
#include "tests/common/vxprint/stream_fixture.h"

namespace vxtest {
namespace {

using ChannelTest = StreamTest;

// ---- SendToPrinter ----

TEST_F(ChannelTest, SendToPrinter_TrueOnlyWhenEveryByteWasTaken) {
    // The last byte is zero, so a sender that measured the data as a C string would lose it; the
    // count of 3 has to decide.
    const BYTE bytes[] = {0x1B, 0x63, 0x00};
    EXPECT_TRUE(SendToPrinter(printer_, bytes, 3));

    // The 1 counts from this call and not from the start of the recording: one write has gone
    // through already, and it is the next one that must fail.
    qtest::FailWriteAt(1);
    EXPECT_FALSE(SendToPrinter(printer_, bytes, 3));

    qtest::ShortWriteAt(1);
    EXPECT_FALSE(SendToPrinter(printer_, bytes, 3));

    // One call each, and the short write is not continued.
    EXPECT_TRUE(SameWrites({"1B 63 00", "1B 63 00", "1B 63 00"}, RecordedWrites()));
    // The recording keeps attempted writes in full, while WrittenBytes holds what the port took:
    // three bytes from the first write, none from the failed one and two of three from the short
    // one.
    EXPECT_EQ(Hex(qtest::WrittenBytes()), "1B 63 00 1B 63");
}

TEST_F(ChannelTest, SendToPrinter_NegativeCountWritesNothing) {
    const BYTE bytes[] = {0x1B};
    // Converted to an unsigned 32-bit count, -1 would be 4294967295, far past the end of this
    // one-byte array.
    EXPECT_FALSE(SendToPrinter(printer_, bytes, -1));
    // Failed writes are recorded too, so an empty list means that no write was even tried.
    EXPECT_TRUE(qtest::Writes().empty());
}

// ---- SendPagePreamble ----

using PreambleTest = StreamTest;

TEST_F(PreambleTest, SendPagePreamble_CardTrayWritesFourCommands) {
    EXPECT_TRUE(SendPagePreamble(&pdev_));
    // These follow from the defaults of StreamTest::SetUp: the card tray gives 1B 63, printhead
    // 101 gives the argument 32 in a write of its own, and a zero paperTicket leaves out 1B 50.
    EXPECT_TRUE(SameWrites({"1B 63", "1B 69", "32", "1B 58 38"}, RecordedWrites()));
    // Comparing the whole log shows that the area step runs even on a printer without data values,
    // and that a known printhead adds no assertion line.
    EXPECT_EQ(qtest::DebugLines(), std::vector<std::string>{"SendRegistryParameters entered...\n"});
}

// One table row: three device mode settings and the writes they must give. The name becomes part
// of the test's name, so it has to be unique and made of letters and digits.
struct PreambleCase {
    const char* name;
    SHORT source;
    signed char printheadId;
    BYTE paperTicket;
    WriteList expected;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const PreambleCase& c, std::ostream* out) { *out << c.name; }

class PreambleSettingsTest : public StreamTest, public ::testing::WithParamInterface<PreambleCase> {};

TEST_P(PreambleSettingsTest, SendPagePreamble_WritesSourceHeadAndTicket) {
    const PreambleCase& c = GetParam();
    // Writing to devmode_ is enough, because pdev_.devmode points at it and holds no copy.
    devmode_.dm.dmDefaultSource = c.source;
    devmode_.priv.printheadId = c.printheadId;
    devmode_.priv.paperTicket = c.paperTicket;
    EXPECT_TRUE(SendPagePreamble(&pdev_));
    EXPECT_TRUE(SameWrites(c.expected, RecordedWrites()));
}

// Each row changes one setting from the fixture's defaults. Source 7, neither card tray nor manual
// feed, gives the same command as manual feed. The printhead ids do not map in order: 100, 101,
// 102 and 103 give the characters 1, 2, 4 and 3, so computing the character from the id would swap
// the last two.
INSTANTIATE_TEST_SUITE_P(
    Settings, PreambleSettingsTest,
    ::testing::Values(PreambleCase{"ManualFeed", kManualFeed, 101, 0, {"1B 31", "1B 69", "32", "1B 58 38"}},
                      PreambleCase{"OtherSource", 7, 101, 0, {"1B 31", "1B 69", "32", "1B 58 38"}},
                      PreambleCase{"Head100", kCardTray, 100, 0, {"1B 63", "1B 69", "31", "1B 58 38"}},
                      PreambleCase{"Head102SelectsFour", kCardTray, 102, 0, {"1B 63", "1B 69", "34", "1B 58 38"}},
                      PreambleCase{"Head103SelectsThree", kCardTray, 103, 0, {"1B 63", "1B 69", "33", "1B 58 38"}},
                      PreambleCase{"PaperTicket", kCardTray, 101, 1, {"1B 63", "1B 69", "32", "1B 58 38", "1B 50"}}),
    [](const ::testing::TestParamInfo<PreambleCase>& info) { return std::string(info.param.name); });

TEST_F(PreambleTest, SendPagePreamble_UnknownPrintheadAssertsAndSelectsTwo) {
    // 99 and 104 lie just outside the known ids 100 to 103, and -1 covers a negative one.
    for (signed char id : {99, 104, -1}) {
        qtest::ClearEvents();
        // Without this, the assertion line left by the previous id would satisfy the search below.
        qtest::ClearDebugLines();
        devmode_.priv.printheadId = id;
        EXPECT_TRUE(SendPagePreamble(&pdev_)) << "id " << int{id};
        EXPECT_TRUE(SameWrites({"1B 63", "1B 69", "32", "1B 58 38"}, RecordedWrites())) << "id " << int{id};
        const auto& lines = qtest::DebugLines();
        // The line is searched for, not compared with the whole log, because
        // SendRegistryParameters logs a line of its own.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Assertion failed: common\\vxprint (126)\n"), lines.end())
            << "id " << int{id};
    }
}

// A failed command of the preamble proper stops the rest of it; the area commands still go.
TEST_F(PreambleTest, SendPagePreamble_FailedCommandStopsPreambleButNotAreaCommands) {
    // Adds 1B 50 as a fifth write, which is why k runs to 5 below.
    devmode_.priv.paperTicket = 1;
    UsePrinterWithData({{u"cfgPrintingArea1", Number(5)},
                        {u"cfgPrintingArea2", Number(80)},
                        {u"cfgErasingArea1", Number(1)},
                        {u"cfgErasingArea2", Number(2)}});
    const WriteList preamble = {"1B 63", "1B 69", "32", "1B 58 38", "1B 50"};
    // The numbers go as characters: 30 30 35 30 38 30 spells 005080, that is 5 and 80 padded to
    // three digits each, and the second command spells 001002.
    const WriteList areas = {"1B 64 30 30 35 30 38 30", "1B 65 30 30 31 30 30 32"};
    for (int k = 1; k <= 5; ++k) {
        for (bool shortWrite : {false, true}) {
            qtest::ClearEvents();
            shortWrite ? qtest::ShortWriteAt(k) : qtest::FailWriteAt(k);
            EXPECT_FALSE(SendPagePreamble(&pdev_)) << "write " << k;
            // The failing write is itself recorded, so k entries are expected and not k - 1. With
            // k = 2 these are 1B 63 and 1B 69, followed directly by the two area commands.
            WriteList expected(preamble.begin(), preamble.begin() + k);
            Append(expected, areas);
            EXPECT_TRUE(SameWrites(expected, RecordedWrites())) << "write " << k << (shortWrite ? " short" : " failed");
        }
    }
}

// ---- SendRegistryParameters ----

using AreaTest = StreamTest;

// One table row: the printer's data values, the writes and the result they must give. A missing
// value still gives true; a command held back for its length gives false.
struct AreaCase {
    const char* name;
    std::map<std::u16string, Bytes> values;
    WriteList expected;
    bool result;
    const char* debugText;  // a debug line that must contain this, or none
};

void PrintTo(const AreaCase& c, std::ostream* out) { *out << c.name; }

class AreaValuesTest : public StreamTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(AreaValuesTest, SendRegistryParameters_SendsThePairsThatAreComplete) {
    const AreaCase& c = GetParam();
    UsePrinterWithData(c.values);
    // UsePrinterWithData clears the recorded events but not the debug log, and the entry line must
    // come first in it.
    qtest::ClearDebugLines();
    EXPECT_EQ(SendRegistryParameters(&pdev_), c.result ? TRUE : FALSE);
    EXPECT_TRUE(SameWrites(c.expected, RecordedWrites()));
    const auto& lines = qtest::DebugLines();
    // Fatal on purpose, since front() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "SendRegistryParameters entered...\n");
    if (c.debugText != nullptr) {
        // The tab marks a detail line as opposed to the entry line. The text is looked for first,
        // so front() is not reached for an empty line.
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(c.debugText) != std::string::npos && line.front() == '\t';
        });
        EXPECT_TRUE(found) << "no debug line with \"" << c.debugText << "\"";
    } else {
        // With no text expected, the entry line must stand alone: a value that is simply missing
        // is not reported.
        EXPECT_EQ(lines.size(), 1u) << lines.back();
    }
}

const Bytes kFive = {5, 0, 0, 0};

// BothPairs: E7 03 is 3 * 256 + 231 = 999. NegativeValue: FB FF FF FF is -5 and gives -05, while
// 39 30 is 12345 and keeps its five digits, so three is a minimum width and not a limit.
// LongestThatFits: -99999 and 9999999 take 6 + 7 = 13 characters; TooLongIsHeldBack has one more
// digit and takes 14. ErasingTooLong: -2147483648 takes 11, and 005 brings it to 14.
INSTANTIATE_TEST_SUITE_P(
    Values, AreaValuesTest,
    ::testing::Values(
        AreaCase{"NoValues", {}, {}, true, nullptr},
        AreaCase{"BothPairs",
                 {{u"cfgPrintingArea1", kFive},
                  {u"cfgPrintingArea2", {80, 0, 0, 0}},
                  {u"cfgErasingArea1", {0, 0, 0, 0}},
                  {u"cfgErasingArea2", {0xE7, 3, 0, 0}}},
                 {"1B 64 30 30 35 30 38 30", "1B 65 30 30 30 39 39 39"},
                 true,
                 nullptr},
        // The second value of the printing area is missing: only the erasing area goes.
        AreaCase{"PrintingPairIncomplete",
                 {{u"cfgPrintingArea1", kFive},
                  {u"cfgErasingArea1", {12, 0, 0, 0}},
                  {u"cfgErasingArea2", {34, 0, 0, 0}}},
                 {"1B 65 30 31 32 30 33 34"},
                 true,
                 nullptr},
        AreaCase{"ErasingPairIncomplete",
                 {{u"cfgPrintingArea1", kFive}, {u"cfgPrintingArea2", kFive}, {u"cfgErasingArea2", kFive}},
                 {"1B 64 30 30 35 30 30 35"},
                 true,
                 nullptr},
        // A negative number keeps its sign within the three characters.
        AreaCase{"NegativeValue",
                 {{u"cfgPrintingArea1", {0xFB, 0xFF, 0xFF, 0xFF}}, {u"cfgPrintingArea2", {0x39, 0x30, 0, 0}}},
                 {"1B 64 2D 30 35 31 32 33 34 35"},
                 true,
                 nullptr},
        // 13 characters for the two numbers is the most a command takes.
        AreaCase{"LongestThatFits",
                 {{u"cfgPrintingArea1", Number(-99999)}, {u"cfgPrintingArea2", Number(9999999)}},
                 {"1B 64 2D 39 39 39 39 39 39 39 39 39 39 39 39"},
                 true,
                 nullptr},
        // One character more: held back, counted as failed, and the erasing area not sent.
        AreaCase{"TooLongIsHeldBack",
                 {{u"cfgPrintingArea1", Number(-999999)},
                  {u"cfgPrintingArea2", Number(9999999)},
                  {u"cfgErasingArea1", kFive},
                  {u"cfgErasingArea2", kFive}},
                 {},
                 false,
                 "do not fit"},
        AreaCase{"ErasingTooLong",
                 {{u"cfgErasingArea1", Number(-2147483647 - 1)}, {u"cfgErasingArea2", kFive}},
                 {},
                 false,
                 "do not fit"},
        // Values of another size than 4 bytes are absent, and named on the debug output.
        AreaCase{"EightByteValueIsAbsent",
                 {{u"cfgPrintingArea1", {5, 0, 0, 0, 0, 0, 0, 0}}, {u"cfgPrintingArea2", kFive}},
                 {},
                 true,
                 "cfgPrintingArea1 is 8 bytes"},
        AreaCase{"TwoByteValueIsAbsent",
                 {{u"cfgPrintingArea1", kFive},
                  {u"cfgPrintingArea2", {5, 0}},
                  {u"cfgErasingArea1", kFive},
                  {u"cfgErasingArea2", kFive}},
                 {"1B 65 30 30 35 30 30 35"},
                 true,
                 "cfgPrintingArea2 is 2 bytes"}),
    [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST_F(AreaTest, SendRegistryParameters_FailedPrintingAreaHoldsBackErasingArea) {
    UsePrinterWithData({{u"cfgPrintingArea1", Number(5)},
                        {u"cfgPrintingArea2", Number(80)},
                        {u"cfgErasingArea1", Number(1)},
                        {u"cfgErasingArea2", Number(2)}});
    qtest::FailWriteAt(1);
    EXPECT_FALSE(SendRegistryParameters(&pdev_));
    EXPECT_TRUE(SameWrites({"1B 64 30 30 35 30 38 30"}, RecordedWrites()));

    qtest::ClearEvents();
    // The second write is the erasing command, so its short write alone makes the result false
    // although the printing area went through.
    qtest::ShortWriteAt(2);
    EXPECT_FALSE(SendRegistryParameters(&pdev_));
    EXPECT_TRUE(SameWrites({"1B 64 30 30 35 30 38 30", "1B 65 30 30 31 30 30 32"}, RecordedWrites()));
}

// The area commands do not enter the preamble's own result.
TEST_F(PreambleTest, SendPagePreamble_ResultIgnoresAreaCommands) {
    UsePrinterWithData({{u"cfgPrintingArea1", Number(5)},
                        {u"cfgPrintingArea2", Number(80)},
                        {u"cfgErasingArea1", Number(1)},
                        {u"cfgErasingArea2", Number(2)}});
    // Without a paper ticket the preamble takes writes 1 to 4, so the fifth is the printing area
    // command.
    qtest::FailWriteAt(5);
    EXPECT_TRUE(SendPagePreamble(&pdev_));
    // The erasing command is absent because the failed printing area holds it back, not because
    // the preamble stopped.
    EXPECT_TRUE(SameWrites({"1B 63", "1B 69", "32", "1B 58 38", "1B 64 30 30 35 30 38 30"}, RecordedWrites()));
}

}  // namespace
}  // namespace vxtest
