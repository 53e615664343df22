// Mistaken command lines as people type them: each says in one line what was wrong, with the
// value and what is allowed, and exits 2; values are taken in any case and by their
// synonyms; --version and the exit statuses in --help.
#include <filesystem>

#include "command_runner.h"
#include "printers.h"
#include "quorl_test_support.h"

namespace {

using quorltest::RunQuorl;

// Fixture for command lines run inside the test process. GoogleTest builds a new one for each
// test, so every test gets its own folders, and members are built from top to bottom before SetUp
// runs. That order matters: env_ takes its value from home_, and card_ takes its path from dir_,
// so each must stay below the member it uses.
class CommandLineTest : public ::testing::Test {
protected:
    // Resetting before the folder store is chosen keeps state set by an earlier test in the same
    // process from reaching this one.
    void SetUp() override {
        qtest::Reset();
        qtest::UseFolderStore();
        // card_ is only a path until this write. The print lines need a readable picture there, so
        // that the mistake under test is the only thing wrong with them.
        quorltest::WriteFile(card_, quorltest::PngOf(quorltest::MarkedPage(true)));
    }
    void TearDown() override { qtest::Reset(); }

    quorltest::TempDir home_;
    quorltest::TempDir dir_;  // jobs go here: never into quorl's own folder
    // Destruction runs in reverse order, so this goes before the folder that QUORL_HOME names.
    quorltest::ScopedEnv env_{"QUORL_HOME", home_.path()};
    quorltest::NoPrinterVariables noPrinterVariables_;
    std::string card_ = dir_.File("card.png");
};

// Runs every mistaken line against one store without resetting it between lines, then checks at
// the end that none of them left a trace.
TEST_F(CommandLineTest, MistakesSayWhatWasWrongAndExitWithTwo) {
    const std::string c = card_;
    // One character above the 220 that the expected message names as the most, so the case sits
    // right on the limit.
    const std::string longName(221, 'n');
    // args leaves out the program's name, because RunQuorl puts "quorl" in front. err is the whole
    // error output and not a fragment, so a changed hint, quote or final newline fails the case.
    // Numeric cases go past the range quoted in their message: 1000000 against a top of 999999,
    // and 300 against a top of 255.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "quorl: error: a command is missing: print, printer, settings or view (see quorl --help)\n"},
        {{"prnt", c}, "quorl: error: \"prnt\" is not a quorl command; did you mean \"print\"? (see quorl --help)\n"},
        {{"frobnicate"},
         "quorl: error: \"frobnicate\" is not a quorl command; try print, printer, settings or view (see quorl --help)\n"},
        {{"--verison"}, "quorl: error: unknown option \"--verison\"; did you mean \"--version\"? (see quorl --help)\n"},
        {{"--verbose", "print", c}, "quorl: error: unknown option \"--verbose\" (see quorl --help)\n"},
        {{"printer", "--all"}, "quorl: error: unknown option \"--all\" (see quorl printer --help)\n"},
        {{"printer"},
         "quorl: error: a command is missing: list, default, show, add, properties, remove, set, set-data or unset-data "
         "(see quorl printer --help)\n"},
        {{"printer", "lst"},
         "quorl: error: \"lst\" is not a quorl printer command; did you mean \"list\"? (see quorl printer --help)\n"},
        {{"printer", "remov", "Desk"},
         "quorl: error: \"remov\" is not a quorl printer command; did you mean \"remove\"? "
         "(see quorl printer --help)\n"},
        {{"print"}, "quorl: error: no picture given (see quorl print --help)\n"},
        {{"print", "--orientation", "diagonal", c},
         "quorl: error: --orientation: must be portrait or landscape, not \"diagonal\" (see quorl print --help)\n"},
        {{"print", "--halftone", "Dots", c},
         "quorl: error: --halftone: must be threshold, ordered, diffusion or standard, not \"Dots\" "
         "(see quorl print --help)\n"},
        {{"print", "--colour", "red", c},
         "quorl: error: --colour: must be bw or grey, not \"red\" (see quorl print --help)\n"},
        {{"print", "--resample", "cubic", c},
         "quorl: error: --resample: must be smooth or nearest, not \"cubic\" (see quorl print --help)\n"},
        {{"print", "--copies"}, "quorl: error: --copies needs a value (see quorl print --help)\n"},
        {{"print", "--coppies", "2", c},
         "quorl: error: unknown option \"--coppies\"; did you mean \"--copies\"? (see quorl print --help)\n"},
        {{"print", "--zzz", c}, "quorl: error: unknown option \"--zzz\" (see quorl print --help)\n"},
        {{"print", "-P", "", c}, "quorl: error: --printer: the printer's name is empty (see quorl print --help)\n"},
        {{"print", "-o", dir_.path(), c},
         "quorl: error: --output: " + dir_.path() + " is a directory; give a file name (see quorl print --help)\n"},
        {{"print", "-", "-", "-o", "job.prn"},
         "quorl: error: -: standard input can be read only once (see quorl print --help)\n"},
        {{"print", "--dots", "--fit", "cover", c},
         "quorl: error: --dots: the pixels are taken as dots one to one, so --fit has nothing to do "
         "(see quorl print --help)\n"},
        {{"print", "--driver", "/nonexistent/quorldrv.so", c},
         "quorl: error: --driver: /nonexistent/quorldrv.so: no such driver library (see quorl print --help)\n"},
        {{"printer", "add"}, "quorl: error: no printer name given (see quorl printer add --help)\n"},
        {{"printer", "add", "Desk"}, "quorl: error: --port is missing (see quorl printer add --help)\n"},
        {{"printer", "add", "", "--port", "a.prn"},
         "quorl: error: printer name: the name is empty (see quorl printer add --help)\n"},
        {{"printer", "add", longName, "--port", "a.prn"},
         "quorl: error: printer name: the name is 221 characters long; the printer store takes 220 at most "
         "(see quorl printer add --help)\n"},
        {{"printer", "add", "Desk\tTwo", "--port", "a.prn"},
         "quorl: error: printer name: the name holds the control character U+0009, which names cannot hold "
         "(see quorl printer add --help)\n"},
        {{"printer", "add", "Desk", "--port", ""},
         "quorl: error: --port: the port is empty; give a file (FILE:path or a path) or a device "
         "(see quorl printer add --help)\n"},
        {{"printer", "add", "Desk", "--port", "a.prn", "--driver", "MV8"},
         "quorl: error: --driver: there is no driver \"MV8\"; the driver is MV7 (see quorl printer add --help)\n"},
        {{"printer", "set", "QUORL Card", "--port", ""},
         "quorl: error: --port: the port is empty; give a file (FILE:path or a path) or a device "
         "(see quorl printer set --help)\n"},
        {{"printer", "set", "QUORL Card", "--queued", "--direct"},
         "quorl: error: --queued and --direct cannot be given together (see quorl printer set --help)\n"},
        {{"printer", "set", "QUORL Card"},
         "quorl: error: nothing to change: give --port, --driver, --direct or --queued "
         "(see quorl printer set --help)\n"},
        {{"printer", "set-data", "QUORL Card", "cfgPrintingArea1"},
         "quorl: error: cfgPrintingArea1: the number to set is missing (-99999 to 999999) "
         "(see quorl printer set-data --help)\n"},
        {{"printer", "set-data", "QUORL Card", "cfgPrintingArea1", "1000000"},
         "quorl: error: cfgPrintingArea1: 1000000 is out of range (-99999 to 999999) "
         "(see quorl printer set-data --help)\n"},
        {{"printer", "set-data", "QUORL Card", "cfgPrintingArea1", "12mm"},
         "quorl: error: cfgPrintingArea1: \"12mm\" is not a whole number (see quorl printer set-data --help)\n"},
        {{"printer", "set-data", "QUORL Card", "Halftone setup"},
         "quorl: error: Halftone setup: the record to set is missing; give it with --file FILE (at most 132 "
         "bytes) (see quorl printer set-data --help)\n"},
        {{"printer", "set-data", "QUORL Card", "Private devmode", "1"},
         "quorl: error: Private devmode: quorl sets only cfgPrintingArea1, cfgPrintingArea2, cfgErasingArea1, "
         "cfgErasingArea2 and \"Halftone setup\" (see quorl printer set-data --help)\n"},
        {{"view"}, "quorl: error: no job file given (see quorl view --help)\n"},
        {{"view", "--lead", "300", "job.prn"},
         "quorl: error: --lead: 300 is out of range (0 to 255) (see quorl view --help)\n"},
        {{"view", "--orientation", "sideways", "job.prn"},
         "quorl: error: --orientation: must be landscape or portrait, not \"sideways\" (see quorl view --help)\n"},
    };
    for (const auto& k : cases) {
        const quorltest::CommandOutcome outcome = RunQuorl(k.args);
        // The expected message is printed on failure because it tells which line of the table went
        // wrong. These checks don't stop the test, so one run reports every failing case.
        EXPECT_EQ(outcome.status, kExitUsage) << k.err;
        EXPECT_EQ(outcome.err, k.err);
        EXPECT_EQ(outcome.out, "");
    }
    // Checked once after the loop: a write left by any of the lines above would still be recorded
    // here.
    EXPECT_TRUE(qtest::Writes().empty());
    std::vector<std::u16string> names;
    std::string error;
    // An assertion that stops the test, since the names mean nothing when the listing itself
    // failed.
    ASSERT_TRUE(ListPrinters(&names, &error)) << error;
    // The store starts with this one printer. Had one of the "printer add" lines gone through, its
    // name would stand here as a second entry.
    EXPECT_EQ(names, std::vector<std::u16string>{u"QUORL Card"}) << "no mistake changed the store";
}

// Words are taken in any case and by their synonyms, and become the same device mode.
TEST_F(CommandLineTest, ValuesInAnyCaseAndTheirSynonymsMeanTheSame) {
    const std::string job = dir_.File("job.prn");
    // Prints the card with the given options and returns the job's bytes. Each call writes to the
    // same path, so the options are the only difference between two runs, and the bytes are read
    // back before the next call replaces the file.
    const auto jobOf = [&](std::vector<std::string> options) {
        std::vector<std::string> args{"print", "-o", job, card_};
        args.insert(args.end(), options.begin(), options.end());
        const quorltest::CommandOutcome outcome = RunQuorl(args);
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda that
        // returns the job's bytes cannot do.
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return quorltest::ReadFile(job);
    };
    // Both lists hold option and value pairs. The value at index 1 of the second list names the
    // case in failure messages, so that list needs at least two words.
    const struct {
        std::vector<std::string> canonical;
        std::vector<std::string> other;
    } cases[] = {
        {{"--colour", "grey"}, {"--color", "GRAY"}},
        {{"--colour", "grey"}, {"--colour", "Greyscale"}},
        {{"--colour", "bw", "--halftone", "ordered"}, {"--colour", "Mono", "--halftone", "DITHER"}},
        {{"--orientation", "portrait"}, {"--orientation", "Portrait"}},
        {{"--source", "tray"}, {"--source", "TRAY"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other[1]);
        const quorltest::Bytes expected = jobOf(c.canonical);
        // Comparing the bytes shows that the words were understood and not merely accepted: a
        // synonym taken as some other value would still exit 0 but could give a different job.
        EXPECT_EQ(jobOf(c.other), expected);
    }
}

// Tone options that cannot change a one-bit card say so, and the card still prints.
TEST_F(CommandLineTest, ToneOptionsWithStandardHalftoningWarn) {
    const std::string job = dir_.File("job.prn");
    // The warning doesn't turn the run into a failure: the status stays 0 and the line that
    // reports the sent card follows it.
    const quorltest::CommandOutcome warned =
        RunQuorl({"print", "-o", job, "--halftone", "standard", "--intensity", "20", card_});
    EXPECT_EQ(warned.status, 0);
    // The warning names all three tone options although only --intensity was given. The whole
    // output is compared, so the warning has to come once and before the report.
    EXPECT_EQ(warned.err,
              "quorl: warning: --gamma, --intensity and --contrast have no effect with --halftone standard (the "
              "engine halftones the page before the driver sees it)\n"
              "quorl: 1 card sent to printer \"QUORL Card\" (to " +
                  job + ")\n");
    // The same intensity without "--halftone standard" must stay quiet, which ties the warning to
    // the combination and not to the option.
    const quorltest::CommandOutcome quiet = RunQuorl({"print", "-o", job, "--intensity", "20", card_});
    EXPECT_EQ(quiet.err.find("warning"), std::string::npos) << quiet.err;
}

// The program registers only the command its line names: every line, help, mistake or job,
// reads and ends exactly as with all of quorl's commands registered.
TEST_F(CommandLineTest, OnlyTheNamedCommandRegisteredReadsLikeAllOfThem) {
    const std::string c = card_;
    const std::string job = dir_.File("job.prn");
    // Help, mistakes, store queries, jobs and versions are mixed, because each may end at a
    // different point of reading the line. Only the two lines with "-o" write to the job path, and
    // the count after the loop relies on that.
    const std::vector<std::vector<std::string>> lines = {
        {"print", "--help"},
        {"printer", "--help"},
        {"printer", "add", "--help"},
        {"printer", "properties", "--help"},
        {"settings", "--help"},
        {"view", "--help"},
        {"print"},
        {"print", "--coppies", "2", c},
        {"print", "--halftone", "Dots", c},
        {"printer", "lst"},
        {"printer"},
        {"printer", "list"},
        {"printer", "show", "QUORL Card"},
        {"view"},
        {"print", "-o", job, "--colour", "grey", c},
        {"print", "-o", job, "--halftone", "threshold", c, "--copies", "2"},
        {"print", "--version"},
        {"--version"},
        {"--version", "print"},
        {"print", "print", c},
    };
    int jobs = 0;
    for (const std::vector<std::string>& line : lines) {
        // The middle arguments repeat RunQuorl's defaults just to reach the last one, so the two
        // runs of a line differ only in which commands are registered.
        const quorltest::CommandOutcome all = RunQuorl(line, 0, false, nullptr, quorltest::Registered::All);
        const quorltest::Bytes allJob = quorltest::ReadFile(job);
        // Without this, a second run that printed nothing would read the first run's job and pass
        // as equal. Removing a file that isn't there is no error, so lines without a job need no
        // special case.
        std::filesystem::remove(job);
        const quorltest::CommandOutcome one = RunQuorl(line);
        const quorltest::Bytes oneJob = quorltest::ReadFile(job);
        // Clears the path for the next line. Otherwise "print --version" would find the job of the
        // line before it in its first run, count as a third job and differ from its own second
        // run.
        std::filesystem::remove(job);
        jobs += allJob.empty() ? 0 : 1;
        // Labels failures with the first two words. Every line needs at least one word, while the
        // second is optional, as in "view".
        const std::string said = line[0] + " " + (line.size() > 1 ? line[1] : "");
        EXPECT_EQ(one.status, all.status) << said;
        EXPECT_EQ(one.out, all.out) << said;
        EXPECT_EQ(one.err, all.err) << said;
        EXPECT_EQ(oneJob, allJob) << said;
    }
    // Guards the comparison above: two runs that both printed nothing would also have equal, empty
    // jobs.
    EXPECT_EQ(jobs, 2) << "both jobs were printed";
}

TEST_F(CommandLineTest, VersionAndExitStatusesAreShown) {
    const quorltest::CommandOutcome version = RunQuorl({"--version"});
    EXPECT_EQ(version.status, 0);
    // The drivers' versions are their version records' (winnt/common/versioninfo.rc).
    EXPECT_EQ(version.out, "quorl 1.0\nquorldrv.so 3.0.0.15\nquorlui.so 3.0.0.15\n");
    // The element type is spelled out because bare nested braces give the loop no type to deduce.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"print", "--help"}}) {
        const quorltest::CommandOutcome help = RunQuorl(args);
        EXPECT_EQ(help.status, 0);
        // Only fragments are looked for, so the rest of the help can be reworded freely. Both the
        // program's help and a command's own must carry them.
        EXPECT_NE(help.out.find("Exit status: 0 done; 1 failed"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("130 (143) the job was cancelled"), std::string::npos) << help.out;
    }
}

}  // namespace
