// quorlcfg: showing, setting with range checks, removing, the halftone record and the
// test card, each through the spooler's printer data.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "program.h"
#include "qtesthooks.h"
#include "tests/support/scoped.h"

namespace {

// What one run leaves behind. Call fills it by position, so the fields must stay in this order:
// status, output, errors.
struct Outcome {
    int status;
    std::string out, err;
};

// Each test drives the program in-process through Call, then reads the result straight from the
// platform's printer data with Stored. That data lasts from one Call to the next within a test, so
// a later run sees what an earlier one set.
class QuorlcfgTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        qtest::SetProcessMayAdminister(true);
        qtest::AddPrinter({.name = u"Card A", .port = u""});
    }
    // The arguments leave out the program's name, so an empty list is a bare command line. The
    // input text plays the part of what a user types.
    Outcome Call(std::vector<std::string> args, const std::string& input = "", bool interactive = false) {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = RunQuorlcfg(args, in, out, err, interactive);
        return {status, out.str(), err.str()};
    }
    // The stored value's bytes as hex, "(none)" when it is not there.
    std::string Stored(const std::u16string& value) {
        qtest::PrinterEntry entry;
        // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function.
        EXPECT_TRUE(qtest::FindPrinter(u"Card A", &entry));
        const auto it = entry.data.find(value);
        return it == entry.data.end() ? "(none)" : qtest::Hex(it->second.bytes);
    }
};

TEST_F(QuorlcfgTest, ShowListsEveryValueMachineReadably) {
    const Outcome run = Call({"USB001", "Card A", "--show"});
    EXPECT_EQ(run.status, kExitOk) << run.err;
    // Values that are not set still get their line, with nothing after the equals sign.
    EXPECT_EQ(run.out, "cfgPrintingArea1=\ncfgPrintingArea2=\ncfgErasingArea1=\ncfgErasingArea2=\nHalftone setup=\n");
}

TEST_F(QuorlcfgTest, SetWritesFourByteValuesWithinTheCard) {
    struct Case {
        std::vector<std::string> sets;
        int status;
        std::string first;  // cfgPrintingArea1 after the run
    };
    // Values are stored as four bytes, lowest first: 861 is 0x35D, so it reads 5D 03 00 00. The
    // rows pin both ends of the range, 0 and 861, and show that an area may start and end at the
    // same place (100 and 100).
    const Case cases[] = {
        {{"cfgPrintingArea1=5"}, kExitOk, "05 00 00 00"},
        {{"cfgPrintingArea1=861"}, kExitOk, "5D 03 00 00"},
        {{"cfgPrintingArea1=0"}, kExitOk, "00 00 00 00"},
        {{"cfgPrintingArea1=862"}, kExitFailed, "(none)"},
        {{"cfgPrintingArea1=-1"}, kExitFailed, "(none)"},
        {{"cfgPrintingArea1=12x"}, kExitFailed, "(none)"},
        {{"cfgPrintingArea1="}, kExitFailed, "(none)"},
        {{"cfgPrintingArea3=5"}, kExitFailed, "(none)"},
        {{"cfgPrintingArea2=100", "cfgPrintingArea1=200"}, kExitFailed, "(none)"},  // start after the end
        {{"cfgPrintingArea2=100", "cfgPrintingArea1=100"}, kExitOk, "64 00 00 00"},
    };
    for (const Case& c : cases) {
        // Gives every row a printer without data. Without it the 862 row would find the zero
        // stored by the row before instead of "(none)".
        SetUp();
        std::vector<std::string> args = {"Card A"};
        for (const std::string& s : c.sets) {
            args.push_back("--set");
            args.push_back(s);
        }
        const Outcome run = Call(args);
        EXPECT_EQ(run.status, c.status) << c.sets.back() << ": " << run.err;
        EXPECT_EQ(Stored(u"cfgPrintingArea1"), c.first) << c.sets.back();
    }
}

TEST_F(QuorlcfgTest, UnsetAndHalftoneRecordGoThroughThePrinterData) {
    testsupport::TempDir dir("qcfg");
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the run reads it.
    std::ofstream(dir.File("setup.bin"), std::ios::binary) << std::string("\x01\x02\x03", 3);
    EXPECT_EQ(Call({"Card A", "--set", "cfgErasingArea1=7", "--halftone", dir.File("setup.bin")}).status, kExitOk);
    EXPECT_EQ(Stored(u"cfgErasingArea1"), "07 00 00 00");
    EXPECT_EQ(Stored(u"Halftone setup"), "01 02 03");
    // The listing shows an area value in decimal and the halftone record as hex without spaces,
    // unlike Stored, which separates the bytes.
    EXPECT_EQ(Call({"Card A", "--show"}).out,
              "cfgPrintingArea1=\ncfgPrintingArea2=\ncfgErasingArea1=7\ncfgErasingArea2=\nHalftone setup=010203\n");
    EXPECT_EQ(Call({"Card A", "--unset", "cfgErasingArea1", "--unset", "Halftone setup"}).status, kExitOk);
    EXPECT_EQ(Stored(u"cfgErasingArea1"), "(none)");
    EXPECT_EQ(Stored(u"Halftone setup"), "(none)");
    EXPECT_EQ(Call({"Card A", "--halftone", dir.File("missing.bin")}).status, kExitFailed);
}

TEST_F(QuorlcfgTest, InteractiveRunChangesAValueAndQuits) {
    // The input picks item 1, gives it 120 (0x78), tries 9, which is no choice and brings up the
    // hint, then quits.
    const Outcome run = Call({"USB001", "Card A"}, "1\n120\n9\nq\n", true);
    EXPECT_EQ(run.status, kExitOk);
    EXPECT_EQ(Stored(u"cfgPrintingArea1"), "78 00 00 00");
    EXPECT_NE(run.out.find("Choose 1, 2, 3, 4, 5, t or q."), std::string::npos) << run.out;
    // Values count tenths of a millimetre: 120 is shown as 12.0 mm.
    EXPECT_NE(run.out.find("cfgPrintingArea1  120     12.0 mm"), std::string::npos) << run.out;
}

TEST_F(QuorlcfgTest, UnknownPrinterAndBadCommandLineFail) {
    EXPECT_EQ(Call({"No such printer", "--show"}).status, kExitFailed);
    EXPECT_EQ(Call({}).status, kExitUsage);
    // At most two plain arguments are taken, the port and the printer's name.
    EXPECT_EQ(Call({"a", "b", "c"}).status, kExitUsage);
}

TEST_F(QuorlcfgTest, TestCardCarriesTheAreaCommands) {
    testsupport::TempDir dir("qcfg");
    ASSERT_EQ(Call({"Card A", "--set", "cfgPrintingArea1=50", "--set", "cfgPrintingArea2=800"}).status, kExitOk);
    const Outcome run = Call({"Card A", "--test-card", "--output", dir.File("card.prn")});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    std::ifstream in(dir.File("card.prn"), std::ios::binary);
    const std::string job((std::istreambuf_iterator<char>(in)), {});
    // Start and end follow as three digits each, so 50 is padded to 050. The literal is split
    // because \x would otherwise take the d and the digits after it as part of the escape.
    EXPECT_NE(job.find("\x1b" "d050800"), std::string::npos);  // the printing-area command
}

}  // namespace
