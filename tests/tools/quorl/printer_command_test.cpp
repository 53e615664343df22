// `quorl printer ...` on the folder store of a QUORL_HOME of the test's own.
#include <sys/stat.h>

#include "command_runner.h"
#include "quorl_test_support.h"
#include "winspool.h"

namespace {

using quorltest::Bytes;
using quorltest::RunQuorl;

// Drives the printer commands through RunQuorl and checks each change in two places: the text the
// command prints and the entry the store holds, read with FindPrinter. Every test starts from a
// store folder of its own, so the built-in printer is there until a test removes it. The members
// exist before SetUp runs, so QUORL_HOME already names that folder when the folder store is
// chosen. Run is for commands that must succeed; refusals call RunQuorl directly and compare
// status and stderr.
class PrinterCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        qtest::UseFolderStore();
    }
    // Runs before the members are destroyed, so the platform is reset while QUORL_HOME and its
    // folder still exist.
    void TearDown() override { qtest::Reset(); }

    // The printer as stored, which must exist.
    qtest::PrinterEntry Stored(const std::u16string& name) {
        qtest::PrinterEntry stored;
        // An EXPECT, since ASSERT cannot be used in a function that returns a value: a missing
        // printer fails the test, which then goes on with an entry nobody filled in.
        EXPECT_TRUE(qtest::FindPrinter(name, &stored));
        return stored;
    }
    // Success means status 0 and an empty stderr, so a command that works but prints a warning
    // also fails here. The checks do not stop the test.
    std::string Run(const std::vector<std::string>& args) {
        const quorltest::CommandOutcome outcome = RunQuorl(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        return outcome.out;
    }

    // Must stay declared before env_, whose initializer reads its path; destruction in reverse
    // order also lets go of the variable before the folder.
    quorltest::TempDir home_;
    quorltest::ScopedEnv env_{"QUORL_HOME", home_.path()};
    quorltest::NoPrinterVariables noPrinterVariables_;
};

TEST_F(PrinterCommandTest, FreshStoreOffersTheBuiltInPrinter) {
    EXPECT_EQ(Run({"printer", "list"}), "QUORL Card\n");
    // The whole output is compared, so any new line or changed spacing shows here. The resolution
    // is the portrait card's, 296 across and 312 down; a landscape page has the two exchanged.
    EXPECT_EQ(Run({"printer", "show"}),
              "Name:        QUORL Card\n"
              "Port:        card.prn\n"
              "Driver:      MV7\n"
              "Jobs:        direct (sent as they are made)\n"
              "Device mode: none\n"
              "Paper:       258, 541 x 861 tenths of a millimetre, \"CR-80 Card\"\n"
              "Bins:        250 \"Manual feed\", 251 \"Card tray\"\n"
              "Resolution:  296 x 312 dpi\n"
              "Copies:      up to 9999\n"
              "Orientation: landscape is portrait turned by 90 degrees\n"
              "Defaults:    none stored; the driver's own\n");
}

TEST_F(PrinterCommandTest, AddSetAndRemoveAPrinter) {
    // The interface driver, told of the new printer, makes it print directly; it can be
    // queued afterwards.
    EXPECT_EQ(RunQuorl({"printer", "add", "Desk", "--port", "FILE:/tmp/desk.prn", "--queued"}).status, 2);
    // Also shows that the refused add above left nothing behind: a second printer named Desk would
    // be refused as already existing.
    Run({"printer", "add", "Desk", "--port", "FILE:/tmp/desk.prn"});
    qtest::PrinterEntry desk = Stored(u"Desk");
    EXPECT_EQ(desk.port, u"FILE:/tmp/desk.prn");
    EXPECT_EQ(desk.driverName, u"MV7");
    EXPECT_EQ(desk.attributes, DWORD{PRINTER_ATTRIBUTE_DIRECT});
    Run({"printer", "set", "Desk", "--queued"});
    // Equality rather than a test of one bit: --queued has to take the direct attribute away, not
    // just add its own.
    EXPECT_EQ(Stored(u"Desk").attributes, DWORD{PRINTER_ATTRIBUTE_QUEUED});
    // The built-in printer stays beside the others until it is removed.
    EXPECT_EQ(Run({"printer", "list"}), "Desk\nQUORL Card\n");

    Run({"printer", "set", "Desk", "--port", "/dev/null", "--direct"});
    desk = Stored(u"Desk");
    EXPECT_EQ(desk.port, u"/dev/null");
    EXPECT_EQ(desk.attributes, DWORD{PRINTER_ATTRIBUTE_DIRECT});
    Run({"printer", "set", "Desk", "--driver", "MV7"});
    EXPECT_EQ(Stored(u"Desk").driverName, u"MV7");
    // A change of the driver alone must keep the port set by the earlier command.
    EXPECT_EQ(Stored(u"Desk").port, u"/dev/null");
    EXPECT_NE(Run({"printer", "show", "Desk"}).find("Driver:      MV7\n"), std::string::npos);

    Run({"printer", "remove", "Desk"});
    qtest::PrinterEntry gone;
    // Looked up directly, because Stored would fail the test for a printer that is rightly gone.
    EXPECT_FALSE(qtest::FindPrinter(u"Desk", &gone));
    EXPECT_EQ(Run({"printer", "list"}), "QUORL Card\n");
}

// The four area values are stored as 4-byte little-endian signed integers.
TEST_F(PrinterCommandTest, AreaValuesAreStoredAsLittleEndianIntegers) {
    // The bytes are the two's complement value, lowest byte first: 999999 is 0x000F423F, stored as
    // 3F 42 0F 00, and -99999 is 0xFFFE7961, stored as 61 79 FE FF.
    const struct {
        const char* value;
        const char* number;
        std::string hex;
    } cases[] = {
        {"cfgPrintingArea1", "5", "05 00 00 00"},
        {"cfgPrintingArea2", "999999", "3F 42 0F 00"},
        {"cfgErasingArea1", "-5", "FB FF FF FF"},
        {"cfgErasingArea2", "-99999", "61 79 FE FF"},
    };
    // All four are written before the printer is read back, so a write that dropped an earlier
    // value would be noticed.
    for (const auto& c : cases) Run({"printer", "set-data", "QUORL Card", c.value, c.number});
    const qtest::PrinterEntry card = Stored(u"QUORL Card");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::u16string name = quorltest::Wide(c.value);
        // Has to stop the test when the value is missing, since at() below would throw.
        ASSERT_EQ(card.data.count(name), 1u);
        EXPECT_EQ(card.data.at(name).type, DWORD{REG_DWORD});
        EXPECT_EQ(qtest::Hex(card.data.at(name).bytes), c.hex);
    }
    const std::string shown = Run({"printer", "show"});
    // One search text over three lines, so it also fixes their order, and that -5 is shown with
    // its sign and not as a large unsigned number.
    EXPECT_NE(shown.find("cfgPrintingArea1: 5\ncfgPrintingArea2: 999999\ncfgErasingArea1: -5\n"), std::string::npos)
        << shown;

    Run({"printer", "unset-data", "QUORL Card", "cfgErasingArea1"});
    EXPECT_EQ(Stored(u"QUORL Card").data.count(u"cfgErasingArea1"), 0u);
    EXPECT_EQ(Stored(u"QUORL Card").data.count(u"cfgErasingArea2"), 1u);
}

TEST_F(PrinterCommandTest, HalftoneSetupComesFromAFileOfAtMost132Bytes) {
    Bytes record(132);
    // Bytes 0 to 131, all different, so a record that was shifted, cut or reordered cannot compare
    // equal.
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i);
    quorltest::WriteFile(home_.File("setup.bin"), record);
    Run({"printer", "set-data", "QUORL Card", "Halftone setup", "--file", home_.File("setup.bin")});
    const qtest::PrinterEntry card = Stored(u"QUORL Card");
    ASSERT_EQ(card.data.count(u"Halftone setup"), 1u);
    EXPECT_EQ(card.data.at(u"Halftone setup").type, DWORD{REG_BINARY});
    EXPECT_EQ(card.data.at(u"Halftone setup").bytes, record);
    EXPECT_NE(Run({"printer", "show"}).find("Halftone setup: 132 bytes\n"), std::string::npos);

    // Now 133 bytes, one over the limit; the empty file is one under the lower limit of 1.
    record.push_back(0);
    quorltest::WriteFile(home_.File("long.bin"), record);
    quorltest::WriteFile(home_.File("empty.bin"), {});
    for (const char* file : {"long.bin", "empty.bin"}) {
        const quorltest::CommandOutcome outcome =
            RunQuorl({"printer", "set-data", "QUORL Card", "Halftone setup", "--file", home_.File(file)});
        EXPECT_EQ(outcome.status, kExitFailure);
        EXPECT_NE(outcome.err.find(home_.File(file) + ": a halftone setup has 1 to 132 bytes"), std::string::npos)
            << outcome.err;
    }
    EXPECT_EQ(Stored(u"QUORL Card").data.at(u"Halftone setup").bytes.size(), 132u);

    // A FIFO (no writer) or a device is refused at once, not waited on or read.
    ASSERT_EQ(mkfifo(home_.File("fifo").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero has no end,
    // so a command that tried either would hang the test instead of failing it.
    for (const std::string& file : {home_.File("fifo"), std::string("/dev/zero")}) {
        const quorltest::CommandOutcome outcome =
            RunQuorl({"printer", "set-data", "QUORL Card", "Halftone setup", "--file", file});
        EXPECT_EQ(outcome.status, kExitFailure);
        EXPECT_NE(outcome.err.find(file + ": not a regular file"), std::string::npos) << outcome.err;
    }
    // Takes off the byte added for the long file, which gives back the 132 bytes stored at first.
    record.pop_back();
    EXPECT_EQ(Stored(u"QUORL Card").data.at(u"Halftone setup").bytes, record) << "left as it was";
}

// The default printer: the built-in one of a fresh store, kept when others are added, moved
// only by `printer default NAME` or by removing it; a run's printer is -P, else the first
// of QUORL_PRINTER, LPDEST and PRINTER that is set and not empty, else the default.
TEST_F(PrinterCommandTest, DefaultPrinterAndTheVariablesChooseTheRunsPrinter) {
    EXPECT_EQ(Run({"printer", "default"}), "QUORL Card\n");
    // This name is listed ahead of the built-in printer's, so a default that was merely the first
    // printer would change here.
    Run({"printer", "add", "Aardvark", "--port", "a.prn"});
    Run({"printer", "add", "Desk", "--port", "desk.prn"});
    EXPECT_EQ(Run({"printer", "default"}), "QUORL Card\n") << "adding a printer keeps the default";
    Run({"printer", "default", "Desk"});
    EXPECT_EQ(Run({"printer", "default"}), "Desk\n");
    // 18 characters are the whole first line: 13 up to the name, 4 for the name and the line end.
    EXPECT_EQ(Run({"printer", "show"}).substr(0, 18), "Name:        Desk\n");

    const quorltest::TempDir jobs;
    const std::string card = jobs.File("card.png");
    quorltest::WriteFile(card, quorltest::PngOf(quorltest::MarkedPage(true)));
    const std::string job = jobs.File("job.prn");
    using Env = std::optional<std::string>;
    // No value means the variable is unset, which differs from set but empty. In the third case
    // the empty QUORL_PRINTER is passed over and LPDEST wins over PRINTER.
    const struct {
        Env quorlPrinter, lpdest, printer;
        std::vector<std::string> options;
        std::string chosen;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, {}, "Desk"},
        {"Aardvark", "QUORL Card", "QUORL Card", {}, "Aardvark"},
        {"", "Aardvark", "QUORL Card", {}, "Aardvark"},  // an empty variable does not count
        {std::nullopt, std::nullopt, "Aardvark", {}, "Aardvark"},
        {"Aardvark", "Aardvark", "Aardvark", {"-P", "QUORL Card"}, "QUORL Card"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Scoped to the loop's body, so one case's variables are gone before the next case sets
        // its own.
        const quorltest::ScopedEnv a("QUORL_PRINTER", c.quorlPrinter);
        const quorltest::ScopedEnv b("LPDEST", c.lpdest);
        const quorltest::ScopedEnv p("PRINTER", c.printer);
        std::vector<std::string> args{"print", "-o", job, card};
        // The options follow the picture, so -P must also be understood after a file name.
        args.insert(args.end(), c.options.begin(), c.options.end());
        const quorltest::CommandOutcome outcome = RunQuorl(args);
        EXPECT_EQ(outcome.status, 0);
        // Every case writes to the same file, so the message is what tells which printer was
        // chosen.
        EXPECT_EQ(outcome.err, "quorl: 1 card sent to printer \"" + c.chosen + "\" (to " + job + ")\n");
    }
    // A name that is set but unknown is refused, with no fall back to the default. It stays set to
    // the end of the test, so the commands below also show that `printer default` reports the
    // store's default and not the variable's.
    const quorltest::ScopedEnv unknown("QUORL_PRINTER", "Nope");
    const quorltest::CommandOutcome refused = RunQuorl({"print", "-o", job, card});
    EXPECT_EQ(refused.status, kExitFailure);
    EXPECT_EQ(refused.err, "quorl: error: printer \"Nope\": no such printer; nothing was sent\n");

    // Removing the default moves it to the first printer left; the built-in printer stays
    // until it is removed too.
    Run({"printer", "remove", "Desk"});
    EXPECT_EQ(Run({"printer", "default"}), "Aardvark\n");
    Run({"printer", "remove", "Aardvark"});
    EXPECT_EQ(Run({"printer", "default"}), "QUORL Card\n");
    Run({"printer", "remove", "QUORL Card"});
    // With no printer left, list still succeeds with empty output, while asking for the default is
    // a failure.
    EXPECT_EQ(Run({"printer", "list"}), "");
    const quorltest::CommandOutcome none = RunQuorl({"printer", "default"});
    EXPECT_EQ(none.status, kExitFailure);
    EXPECT_EQ(none.err, "quorl: error: there is no printer; add one with \"quorl printer add\"\n");
}

// Every refusal of a printer the store has not got, or a change it cannot make, is one line
// on stderr naming the printer or value, exit status 1, and nothing is changed. (Wrong
// command lines are in command_line_test.cpp.)
TEST_F(PrinterCommandTest, RefusalsNameWhatTheyConcern) {
    Run({"printer", "add", "Desk", "--port", "desk.prn"});
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"printer", "show", "Nope"}, "quorl: error: printer \"Nope\": no such printer\n"},
        {{"printer", "remove", "Nope"}, "quorl: error: printer \"Nope\": no such printer\n"},
        {{"printer", "set", "Nope", "--queued"}, "quorl: error: printer \"Nope\": no such printer\n"},
        {{"printer", "add", "Desk", "--port", "other.prn"},
         "quorl: error: printer \"Desk\": cannot add it: a printer of that name already exists\n"},
        {{"printer", "default", "Nope"}, "quorl: error: printer \"Nope\": cannot make it the default: no such printer\n"},
        {{"printer", "unset-data", "Desk", "cfgErasingArea2"},
         "quorl: error: printer \"Desk\": cannot remove \"cfgErasingArea2\": it has no such value\n"},
    };
    for (const auto& c : cases) {
        const quorltest::CommandOutcome outcome = RunQuorl(c.args);
        EXPECT_EQ(outcome.status, kExitFailure) << c.err;
        // The complete stderr is compared, so a second line or a usage hint would fail too.
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, "");
    }
    // Read after all the refusals: the port is not the one of the refused second add, and the
    // refused removal created no value.
    const qtest::PrinterEntry desk = Stored(u"Desk");
    EXPECT_EQ(desk.port, u"desk.prn");
    EXPECT_TRUE(desk.data.empty());
}

}  // namespace
