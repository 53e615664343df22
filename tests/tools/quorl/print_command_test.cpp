// `quorl print` as the command line drives it: option checks, the default printer, the
// progress line, the preview, and the exit statuses.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "command_runner.h"
#include "quorl_test_support.h"

namespace {

using quorltest::RunQuorl;

// Runs whole `quorl` command lines through RunQuorl and compares the exit status, stdout and
// stderr with exact texts. A test usually wraps its own arguments in Print, which puts the
// subcommand and the driver in front, and takes its picture from CardFile. Printers and the log of
// what was written are state shared through qtest, so tests that need another set of printers call
// qtest::Reset first and add their own. What was sent is then judged by qtest::Writes, or by the
// port file when the port is one.
class PrintCommandTest : public quorltest::PlatformTest {
protected:
    // The picture is written on the first call for a name and reused after that, so calls with the
    // same name in one test give the same path and the same bytes.
    std::string CardFile(const std::string& name = "card.png") {
        const std::string path = dir_.File(name);
        if (!std::filesystem::exists(path)) quorltest::WriteFile(path, quorltest::PngOf(quorltest::MarkedPage(true)));
        return path;
    }
    // Only builds the argument list; the caller passes it to RunQuorl. The three fixed words go in
    // front, so {"--copies", "0", card} becomes print --driver PATH --copies 0 card.
    std::vector<std::string> Print(std::vector<std::string> args) {
        args.insert(args.begin(), {"print", "--driver", driver_});
        return args;
    }

    // GoogleTest makes a new fixture object for each test, so file names such as port.prn can be
    // used again in another test without meeting its files.
    quorltest::TempDir dir_;
    // The path is narrowed one UTF-16 unit to one char, which keeps it intact only while it is
    // plain ASCII.
    std::string driver_ = [] {
        const std::u16string path = quorltest::DriverPath();
        return std::string(path.begin(), path.end());
    }();
};

// Each wrong value is one line on stderr that names the option and the reason, exit
// status 2, and nothing sent.
TEST_F(PrintCommandTest, WrongOptionsAreRefusedBeforeAnythingIsSent) {
    const std::string card = CardFile();
    // The numbers test both edges of a range and the parser's own limits: 5000000000 is beyond 32
    // bits but is still measured against 1 to 999, while 99999999999999999999 is beyond 64 bits
    // and its message gives no range. "+101" is read as a number, so the message shows it without
    // its sign.
    const struct {
        std::vector<std::string> args;
        std::string message;  // between "quorl: error: " and the pointer to the help
    } cases[] = {
        {{"--copies", "0", card}, "--copies: 0 is out of range (1 to 999)"},
        {{"--copies", "1000", card}, "--copies: 1000 is out of range (1 to 999)"},
        {{"--copies", "two", card}, "--copies: \"two\" is not a whole number"},
        {{"--gamma", "101", card}, "--gamma: 101 is out of range (-100 to 100)"},
        {{"--intensity", "-101", card}, "--intensity: -101 is out of range (-100 to 100)"},
        {{"--copies", "5000000000", card}, "--copies: 5000000000 is out of range (1 to 999)"},
        {{"--contrast", "99999999999999999999", card},
         "--contrast: 99999999999999999999 is out of range"},
        {{"--gamma", "0.5", card}, "--gamma: \"0.5\" is not a whole number"},
        {{"--intensity", "+101", card}, "--intensity: 101 is out of range (-100 to 100)"},
        {{"--orientation", "diagonal", card},
         "--orientation: must be portrait or landscape, not \"diagonal\""},
        {{"--halftone", "dots", card},
         "--halftone: must be threshold, ordered, diffusion or standard, not \"dots\""},
        {{"--fit", "squeeze", card},
         "--fit: must be contain, cover or stretch, not \"squeeze\""},
        {{"--colour", "grey", "--halftone", "ordered", card},
         "--halftone: grey cards are not halftoned; use it with --colour bw"},
        {{"-o", "-", "--preview", "p.png", card},
         "--preview: the job goes to standard output and cannot be read back; use -o FILE"},
        {{}, "no picture given"},
    };
    for (const auto& c : cases) {
        const quorltest::CommandOutcome outcome = RunQuorl(Print(c.args));
        EXPECT_EQ(outcome.status, kExitUsage) << c.message;
        // The whole of stderr is compared, so a second line or a missing pointer to the help fails
        // the case too.
        EXPECT_EQ(outcome.err, "quorl: error: " + c.message + " (see quorl print --help)\n");
        EXPECT_EQ(outcome.out, "");
    }
    // No qtest::Reset comes between the cases, so this one check after the loop stands for all of
    // them.
    EXPECT_TRUE(qtest::Writes().empty());
}

// Help is an answer and not an error: it goes to stdout with status 0 and leaves stderr empty. The
// arguments go to RunQuorl without Print, so help must work with no driver, printer or picture
// named.
TEST_F(PrintCommandTest, EveryCommandHasHelp) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"print", "--help"},
                                               {"printer", "--help"},
                                               {"printer", "list", "--help"},
                                               {"printer", "show", "--help"},
                                               {"printer", "add", "--help"},
                                               {"printer", "remove", "--help"},
                                               {"printer", "set", "--help"},
                                               {"printer", "set-data", "--help"},
                                               {"printer", "unset-data", "--help"}}) {
        const quorltest::CommandOutcome outcome = RunQuorl(args);
        EXPECT_EQ(outcome.status, 0) << args.front();
        EXPECT_NE(outcome.out.find("Usage:"), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.err, "");
    }
    // The driver option is for those who know it: it works but is not listed.
    EXPECT_EQ(RunQuorl({"print", "--help"}).out.find("--driver"), std::string::npos);
}

TEST_F(PrintCommandTest, WithoutAPrinterTheStoresFirstIsUsed) {
    // Drops the fixture's own printer, so that only the two added here can be chosen.
    qtest::Reset();
    // B is added before A, so a choice by order of adding would give the wrong printer; the first
    // is the first by name.
    qtest::AddPrinter(quorltest::CardPrinter(u"B printer"));
    qtest::AddPrinter(quorltest::CardPrinter(u"A printer"));
    const quorltest::CommandOutcome outcome = RunQuorl(Print({CardFile()}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "quorl: 1 card sent to printer \"A printer\"\n");
    // Stops the test here if nothing was written, because front() on an empty list of events is
    // undefined.
    ASSERT_FALSE(qtest::Writes().empty());
    EXPECT_EQ(qtest::Events().front().printer, u"A printer");
    for (const qtest::Event& event : qtest::Events()) {
        if (event.kind == qtest::EventKind::Write) {
            EXPECT_EQ(event.printer, u"A printer");
        }
    }
}

// The wording tells two kinds of failure apart: one found before the first byte ends in "nothing
// was sent", one in the middle of sending counts the cards that went out whole. Both exit with
// kExitFailure.
TEST_F(PrintCommandTest, FailuresNameTheFileOrPrinterAndExitWithOne) {
    const std::string card = CardFile();
    const std::string missing = dir_.File("missing.png");
    // In the first case the good picture comes before the missing one, and still nothing may be
    // sent: a job must not print its first cards and then stop at a file that isn't there.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{card, missing}, "quorl: error: " + missing + ": No such file or directory; nothing was sent\n"},
        {{"-P", "Desk", card}, "quorl: error: printer \"Desk\": no such printer; nothing was sent\n"},
        {{"-o", "/nonexistent/job.prn", card},
         "quorl: error: /nonexistent/job.prn: cannot open it: no such folder; nothing was sent\n"},
    };
    for (const auto& c : cases) {
        const quorltest::CommandOutcome outcome = RunQuorl(Print(c.args));
        EXPECT_EQ(outcome.status, kExitFailure);
        EXPECT_EQ(outcome.err, c.err);
    }
    // Has to come before the jobs below, since the last of them does write before it fails.
    EXPECT_TRUE(qtest::Writes().empty());

    qtest::PrinterEntry lost = quorltest::CardPrinter(u"Lost");
    lost.port = u"FILE:/nonexistent/folder/card.prn";
    qtest::AddPrinter(lost);
    const quorltest::CommandOutcome noPort = RunQuorl(Print({"-P", "Lost", card}));
    EXPECT_EQ(noPort.status, kExitFailure);
    EXPECT_EQ(noPort.err, "quorl: error: printer \"Lost\": cannot open its port \"FILE:/nonexistent/folder/card.prn\": "
                          "no such folder; nothing was sent\n");

    // A port that takes nothing: the device is full.
    qtest::PrinterEntry full = quorltest::CardPrinter(u"Full");
    // On Linux /dev/full opens normally and fails each write with ENOSPC, so the error comes while
    // sending and not, as for "Lost", on opening the port.
    full.port = u"/dev/full";
    qtest::AddPrinter(full);
    const quorltest::CommandOutcome refusedBytes = RunQuorl(Print({"-P", "Full", card}));
    EXPECT_EQ(refusedBytes.status, kExitFailure);
    EXPECT_EQ(quorltest::WithoutWaitsFor(refusedBytes.err, "/dev/full"), "quorl: error: printer \"Full\": sending " + card + " failed: no room left on the disk or "
                                "device; 0 of 1 card went out whole\n");

    // The write that fails still belongs to the first card, so the message says 0 of 2 although
    // some bytes had gone: only whole cards count.
    qtest::FailWriteAt(3);
    const quorltest::CommandOutcome failed = RunQuorl(Print({card, card}));
    EXPECT_EQ(failed.status, kExitFailure);
    EXPECT_EQ(failed.err, "quorl: error: printer \"Card\": sending " + card + " failed: write error; 0 of 2 cards went "
                          "out whole\n");
}

// A job that went out whole ends with one line on stderr: how many cards went to which
// printer, through its port or into the output file. With -o - the line stays off stdout.
TEST_F(PrintCommandTest, FinishedJobSaysHowManyCardsWentWhere) {
    const std::string card = CardFile();
    qtest::PrinterEntry filed = quorltest::CardPrinter(u"Filed");
    filed.port = quorltest::Wide("FILE:" + dir_.File("port.prn"));
    qtest::AddPrinter(filed);
    const std::string output = dir_.File("job.prn");
    // The count is of cards, not of files: one picture with --copies 3 makes 3 cards, two pictures
    // make 2. With -o the printer is still named, but the place in brackets is the output file and
    // not the port.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{card}, "quorl: 1 card sent to printer \"Card\"\n"},  // a port that lives in the spooler
        {{"-P", "Filed", card, card}, "quorl: 2 cards sent to printer \"Filed\" (port FILE:" + dir_.File("port.prn") + ")\n"},
        {{"--copies", "3", "-o", output, card}, "quorl: 3 cards sent to printer \"Card\" (to " + output + ")\n"},
    };
    for (const auto& c : cases) {
        const quorltest::CommandOutcome outcome = RunQuorl(Print(c.args));
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, "");
    }
    // A job that fails or is stopped says only why (the tests above).
    qtest::FailWriteAt(1);
    // Searches for "sent to" and not just "sent", because a failure may itself say "nothing was
    // sent".
    EXPECT_EQ(RunQuorl(Print({card})).err.find("sent to"), std::string::npos);
}

// On a terminal a job of many cards shows how far it got, on one line that it rewrites.
TEST_F(PrintCommandTest, ProgressLineOnlyOnATerminalAndForManyCards) {
    const std::string card = CardFile();
    // Exactly as many cards as the limit, the smallest job that shows progress. The job of two
    // cards at the end must stay below kProgressFromCards.
    const std::vector<std::string> many(kProgressFromCards, card);
    const quorltest::CommandOutcome shown = RunQuorl(Print(many), 0, true);
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::string expected;
    // Each step starts with a carriage return and no newline, so it overwrites the one before; the
    // count never gets shorter, so no old characters are left at the end of the line.
    for (int k = 1; k <= kProgressFromCards; ++k)
        expected += "\rquorl: " + std::to_string(k) + " of " + std::to_string(kProgressFromCards) + " cards sent";
    const std::string sent = "quorl: " + std::to_string(kProgressFromCards) + " cards sent to printer \"Card\"\n";
    // The newline closes the rewritten line; without it the final message would run on behind the
    // last count.
    EXPECT_EQ(shown.err, expected + "\n" + sent);
    EXPECT_EQ(RunQuorl(Print(many), 0, false).err, sent);
    EXPECT_EQ(RunQuorl(Print({card, card}), 0, true).err, "quorl: 2 cards sent to printer \"Card\"\n");
}

// The second argument of RunQuorl is the signal, here 15 (SIGTERM); its number is added to
// kExitSignalBase so that a calling script can tell a stopped job from a failed one.
TEST_F(PrintCommandTest, StoppedJobExitsWithTheSignalsStatus) {
    const quorltest::CommandOutcome outcome = RunQuorl(Print({CardFile()}), 15);
    EXPECT_EQ(outcome.status, kExitSignalBase + 15);
    EXPECT_EQ(outcome.err, "quorl: error: cancelled; nothing was sent\n");
}

// --preview renders the cards from the bytes that went to the port file, as pages.
TEST_F(PrintCommandTest, PreviewRendersTheCardsFromTheBytesSent) {
    // The fixture's printer has a port that lives in the spooler, so it is replaced by one whose
    // port is a file that can be read back.
    qtest::Reset();
    qtest::PrinterEntry printer = quorltest::CardPrinter();
    printer.port = quorltest::Wide("FILE:" + dir_.File("port.prn"));
    qtest::AddPrinter(printer);
    const std::string card = CardFile();
    // %d becomes the number of the card, counted from 1: two cards give preview-1.png and
    // preview-2.png.
    const std::string pattern = dir_.File("preview-%d.png");
    const quorltest::CommandOutcome outcome = RunQuorl(Print({card, card, "--preview", pattern}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "quorl: 2 cards sent to printer \"Card\" (port FILE:" + dir_.File("port.prn") + ")\n");
    for (const char* name : {"preview-1.png", "preview-2.png"}) {
        const quorltest::Bytes png = quorltest::ReadFile(dir_.File(name));
        ::Picture picture;
        std::string error;
        ASSERT_TRUE(DecodeImage(png, &picture, &error)) << name << ": " << error;
        EXPECT_GT(picture.width, picture.height) << "a landscape page";
    }
    // One picture for each card and no more.
    EXPECT_FALSE(std::filesystem::exists(dir_.File("preview-3.png")));

    // A port that is not a file cannot be read back: refused before the job.
    qtest::Reset();
    printer.port = u"/dev/null";
    qtest::AddPrinter(printer);
    const quorltest::CommandOutcome refused = RunQuorl(Print({card, "--preview", pattern}));
    // This is a failure and not a usage error, unlike --preview with -o -: the options agree with
    // each other, and only the chosen printer's port rules the preview out.
    EXPECT_EQ(refused.status, kExitFailure);
    EXPECT_EQ(refused.err, "quorl: error: --preview: /dev/null is not a file, so the job cannot be read back from it\n");
    EXPECT_TRUE(qtest::Writes().empty());

    // Card files that cannot be written are refused before the job: a FIFO where the only
    // card's picture goes, or where the second of two does; a folder under /dev.
    qtest::Reset();
    // A port file that no earlier job has used, so that its mere existence would show that a card
    // was sent.
    printer.port = quorltest::Wide("FILE:" + dir_.File("unsent.prn"));
    qtest::AddPrinter(printer);
    const std::string fifo = dir_.File("fifo.png");
    // Opening a FIFO for writing waits until somebody reads it, and nobody does here, so the
    // command has to look at the kind of file before it opens it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir_.File("second-2.png").c_str(), 0600), 0);
    // Without %d in the name a single card uses it as it is, while several get a number before the
    // extension: second.png becomes second-2.png for the second card. That file alone is blocked,
    // so the names of all cards must be checked before the job starts.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } unwritable[] = {
        {{card, "--preview", fifo}, "quorl: error: --preview: " + fifo + ": it is not a regular file\n"},
        {{card, card, "--preview", dir_.File("second.png")},
         "quorl: error: --preview: " + dir_.File("second-2.png") + ": it is not a regular file\n"},
        {{card, "--preview", "/dev/card-%d.png"},
         "quorl: error: --preview: /dev/card-1.png: files are never made under /dev\n"},
    };
    for (const auto& c : unwritable) {
        SCOPED_TRACE(c.err);
        const quorltest::CommandOutcome outcome = RunQuorl(Print(c.args));
        EXPECT_EQ(outcome.status, kExitFailure);
        EXPECT_EQ(outcome.err, c.err);
        // Checked in every pass, so a failure names the case that let the card through.
        EXPECT_FALSE(std::filesystem::exists(dir_.File("unsent.prn"))) << "a card was sent";
    }
}

}  // namespace
