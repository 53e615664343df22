// `quorl settings` and `quorl printer properties` end to end: the driver's real sheets and
// dialog, scripted and at a terminal, and what the next job carries.
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <png.h>

#include "command_runner.h"
#include "print_job.h"
#include "quorl_test_support.h"
#include "wide.h"
#include "winspool.h"
#include "winuser.h"

namespace fs = std::filesystem;

namespace {

using quorltest::Bytes;
using quorltest::RunQuorl;

class SettingsCommandTest : public quorltest::PlatformTest {
protected:
    void SetUp() override {
        quorltest::PlatformTest::SetUp();
        qtest::SetProcessMayAdminister(true);
        picture_ = dir_.File("page.png");
        quorltest::WriteFile(picture_, quorltest::PngOf(quorltest::MarkedPage(true)));
    }

    quorltest::CommandOutcome Run(const std::vector<std::string>& args, const std::string* input = nullptr) {
        return RunQuorl(args, 0, false, input);
    }

    // The stored default device mode, which must be there.
    DriverDevmode Stored() {
        qtest::PrinterEntry entry;
        EXPECT_TRUE(qtest::FindPrinter(u"Card", &entry));
        DriverDevmode record{};
        EXPECT_EQ(entry.devmode.size(), sizeof record);
        if (entry.devmode.size() == sizeof record) std::memcpy(&record, entry.devmode.data(), sizeof record);
        return record;
    }
    bool HasStoredDevmode() {
        qtest::PrinterEntry entry;
        EXPECT_TRUE(qtest::FindPrinter(u"Card", &entry));
        return !entry.devmode.empty();
    }

    // The next job's bytes on the printer as it stands.
    Bytes NextJob(const std::vector<std::string>& options = {}) {
        qtest::ClearEvents();
        std::vector<std::string> args{"print", "-P", "Card"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(picture_);
        const quorltest::CommandOutcome outcome = RunQuorl(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return qtest::WrittenBytes();
    }
    // The bytes of a job with these options on a printer without stored defaults.
    Bytes JobWithOptions(const std::vector<std::string>& options) {
        qtest::PrinterEntry entry;
        EXPECT_TRUE(qtest::FindPrinter(u"Card", &entry));
        qtest::Reset();
        qtest::AddPrinter(quorltest::CardPrinter());
        const Bytes bytes = NextJob(options);
        qtest::Reset();
        qtest::SetProcessMayAdminister(true);
        qtest::AddPrinter(entry);
        return bytes;
    }

    quorltest::TempDir dir_;
    std::string picture_;
};

// Scripted by names or by numbers: the choices are stored and the next job carries them
// (the virtual printer reads the tray and the portrait card).
TEST_F(SettingsCommandTest, ScriptedSettingsReachTheNextJob) {
    const std::vector<std::vector<std::string>> scripts = {
        {"settings", "Card", "Orientation=Portrait", "Source=Card tray"},
        {"settings", "Card", "1=1", "2=2"},
        {"settings", "Card", "orientation=portrait", "paper source=card TRAY"},
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script[2]);
        qtest::Reset();
        qtest::SetProcessMayAdminister(true);
        qtest::AddPrinter(quorltest::CardPrinter());
        const quorltest::CommandOutcome outcome = Run(script);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "Stored the printing defaults of printer \"Card\"\n");
        const DriverDevmode stored = Stored();
        EXPECT_EQ(stored.dm.dmOrientation, DMORIENT_PORTRAIT);
        EXPECT_EQ(stored.dm.dmDefaultSource, kCardTray);
        EXPECT_EQ(stored.priv.printheadId, 101);

        const quorltest::CommandOutcome show = Run({"printer", "show", "Card"});
        EXPECT_NE(show.out.find("Defaults:    portrait, card tray, not turned, card, black and white, intensity 0, "
                                "contrast 0\n"),
                  std::string::npos)
            << show.out;
        EXPECT_NE(show.out.find("Device mode: 240 bytes\n"), std::string::npos) << show.out;

        const Bytes job = NextJob();
        const quorltest::DecodedJob decoded = quorltest::DecodeJob(job);
        ASSERT_EQ(decoded.Error(), "");
        ASSERT_EQ(decoded.job.cards.size(), 1u);
        EXPECT_EQ(decoded.job.cards[0].source, vprint::CardSource::CardTray);
        EXPECT_TRUE(job == JobWithOptions({"--orientation", "portrait", "--source", "tray"}));
    }
}

// --show lists the items and changes nothing; a setting that does not read changes nothing.
TEST_F(SettingsCommandTest, ShowAndRefusedSettingsStoreNothing) {
    const quorltest::CommandOutcome show = Run({"settings", "Card", "--show"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out,
              "Card Properties\n"
              "  1. Orientation: Landscape  (1 Portrait, 2 Landscape)\n"
              "  2. Paper Source: Manual feed  (1 Manual feed, 2 Card tray)\n"
              "  3. Flip image 180\xC2\xBA: No  (1 No, 2 Yes)\n"
              "  4. Paperticket: No  (1 No, 2 Yes)\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"settings", "Card", "Colour=Grey"}, "quorl: error: no item \"Colour\" (see --show); nothing was changed\n"},
        {{"settings", "Card", "Orientation=Sideways"},
         "quorl: error: Orientation: no choice \"Sideways\"; nothing was changed\n"},
        {{"settings", "Card", "Source=2", "Orientation"},
         "quorl: error: \"Orientation\": give ITEM=VALUE; nothing was changed\n"},
        {{"settings", "Card", "--show", "1=1"},
         "quorl: error: --show lists the settings; give ITEM=VALUE without it\n"},
        {{"settings", "Card"}, "quorl: error: give ITEM=VALUE settings or --show (the input is not a terminal)\n"},
        {{"settings", "Card", "--intensity", "5"},
         "quorl: error: --intensity, --contrast and --picture go with --adjust\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const quorltest::CommandOutcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_FALSE(HasStoredDevmode());
    }
}

// At a terminal: choices, then Cancel stores nothing and OK stores them.
TEST_F(SettingsCommandTest, InteractiveOkStoresAndCancelDoesNot) {
    const std::string cancel = "1 Portrait\nFlip=Yes\ncancel\n";
    const quorltest::CommandOutcome cancelled = Run({"settings", "Card"}, &cancel);
    ASSERT_EQ(cancelled.status, 0) << cancelled.err;
    EXPECT_NE(cancelled.out.find("Nothing changed for printer \"Card\""), std::string::npos) << cancelled.out;
    EXPECT_FALSE(HasStoredDevmode());

    const std::string ok = "1 Portrait\nFlip=Yes\n4 2\nhelp 3\nok\n";
    const quorltest::CommandOutcome stored = Run({"settings", "Card"}, &ok);
    ASSERT_EQ(stored.status, 0) << stored.err;
    EXPECT_NE(stored.out.find("3. Flip image 180\xC2\xBA: Yes"), std::string::npos) << stored.out;
    EXPECT_NE(stored.out.find("turns the whole card by 180 degrees"), std::string::npos) << "the help topic";
    const DriverDevmode record = Stored();
    EXPECT_EQ(record.dm.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(record.priv.flip180, 1);
    EXPECT_EQ(record.priv.paperTicket, 1);
}

// About at a terminal: the about box's text, its release box on "release", then back.
TEST_F(SettingsCommandTest, InteractiveAboutShowsTheReleaseBox) {
    const std::string input = "about\nrelease\n\ncancel\n";
    const quorltest::CommandOutcome outcome = Run({"settings", "Card"}, &input);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("QUORL Printer Driver\nVersion 3.0"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("[QUORL Printer Driver] Release 3.0.15"), std::string::npos) << outcome.out;
}

// The PNG's pixels, red-green-blue rows.
struct Png {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<png_byte> rgb;
};
Png ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png png;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
    image.format = PNG_FORMAT_RGB;
    png.width = image.width;
    png.height = image.height;
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) png.rgb.clear();
    return png;
}

// --adjust scripted: a picture of the dialog whose preview shows the values, the values
// stored on Close, and the next job the bytes of a job printed with those options.
TEST_F(SettingsCommandTest, AdjustStoresTheValuesAndWritesThePicture) {
    const std::string neutral = dir_.File("neutral.png");
    const std::string adjusted = dir_.File("dlg.png");
    ASSERT_EQ(Run({"settings", "Card", "--adjust", "--intensity", "0", "--contrast", "0", "--picture", neutral}).status,
              0);
    const quorltest::CommandOutcome outcome =
        Run({"settings", "Card", "--adjust", "--intensity", "20", "--contrast", "10", "--picture", adjusted});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Stored intensity 20 and contrast 10 for printer \"Card\"\n");
    const DriverDevmode record = Stored();
    EXPECT_EQ(record.priv.intensity, 20);
    EXPECT_EQ(record.priv.contrast, 10);

    const Png before = ReadPng(neutral);
    const Png after = ReadPng(adjusted);
    ASSERT_GT(after.width, 100u);
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < after.rgb.size(); ++i) differing += after.rgb[i] != before.rgb[i];
    std::printf("pixel samples that differ between 0/0 and 20/10: %zu of %zu\n", differing, after.rgb.size());
    EXPECT_GT(differing, after.rgb.size() / 20) << "the preview shows the change";

    EXPECT_TRUE(NextJob() == JobWithOptions({"--intensity", "20", "--contrast", "10"}));
}

// --adjust at a terminal: Esc leaves the defaults as they were, close stores.
TEST_F(SettingsCommandTest, AdjustInteractiveEscKeepsTheDefaults) {
    const std::string esc = "intensity -30\ncontrast 40\nhelp\nesc\n";
    const quorltest::CommandOutcome escaped = Run({"settings", "Card", "--adjust"}, &esc);
    ASSERT_EQ(escaped.status, 0) << escaped.err;
    EXPECT_NE(escaped.out.find("intensity -30, contrast 40"), std::string::npos) << escaped.out;
    // The dialog asks for the contents of its help file in the platform's driver folder.
    EXPECT_NE(escaped.out.find("Image adjustments\nIntensity and contrast change"), std::string::npos) << escaped.out;
    EXPECT_FALSE(HasStoredDevmode());

    const std::string close = "intensity -30\nrestore\ncontrast 5\nclose\n";
    ASSERT_EQ(Run({"settings", "Card", "--adjust"}, &close).status, 0);
    EXPECT_EQ(Stored().priv.intensity, 0);
    EXPECT_EQ(Stored().priv.contrast, 5);
}

// The printer sheet: its button starts quorlcfg beside the driver with the port and the
// printer's name, OK publishes the private settings, Cancel nothing.
TEST_F(SettingsCommandTest, PrinterPropertiesStartTheConfigurationProgram) {
    qtest::PrinterEntry entry;
    ASSERT_TRUE(qtest::FindPrinter(u"Card", &entry));
    const quorltest::CommandOutcome cancelled = Run({"printer", "properties", "Card", "--cancel"});
    ASSERT_EQ(cancelled.status, 0) << cancelled.err;
    ASSERT_TRUE(qtest::FindPrinter(u"Card", &entry));
    EXPECT_EQ(entry.data.count(u"Private devmode"), 0u);

    const quorltest::CommandOutcome outcome = Run({"printer", "properties", "Card", "--configure"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("1. Printer configuration  [button]"), std::string::npos) << outcome.out;
    const std::vector<qtest::ProcessStart> starts = qtest::ProcessStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].started) << starts[0].error;
    EXPECT_EQ(fs::path(starts[0].program).filename(), "quorlcfg");
    ASSERT_EQ(starts[0].arguments.size(), 3u);
    EXPECT_EQ(starts[0].arguments[1], entry.port);
    EXPECT_EQ(starts[0].arguments[2], u"Card");
    ASSERT_TRUE(qtest::FindPrinter(u"Card", &entry));
    ASSERT_EQ(entry.data.count(u"Private devmode"), 1u);
    EXPECT_EQ(entry.data[u"Private devmode"].bytes.size(), 20u);
}

// The printer sheet at a terminal: the button's program shares the terminal, so the sheet
// takes its next command only once that program has ended; OK then publishes.
TEST_F(SettingsCommandTest, InteractivePrinterSheetWaitsForTheConfigurationProgram) {
    const std::string input = "1\nok\n";
    const quorltest::CommandOutcome outcome = Run({"printer", "properties", "Card"}, &input);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<qtest::ProcessStart> starts = qtest::ProcessStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(starts[0].started) << starts[0].error;
    siginfo_t info{};
    errno = 0;
    EXPECT_EQ(waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT), -1) << "a program still runs: " << info.si_pid;
    EXPECT_EQ(errno, ECHILD);
    qtest::PrinterEntry entry;
    ASSERT_TRUE(qtest::FindPrinter(u"Card", &entry));
    EXPECT_EQ(entry.data.count(u"Private devmode"), 1u);
}

}  // namespace

namespace {

// print --ask: the document sheet at the terminal before the job; its choices go into the
// job and the options go over them; Cancel sends nothing.
TEST_F(SettingsCommandTest, PrintAskShowsTheSheetFirst) {
    const std::string ok = "Source=Card tray\n1 Portrait\nok\n";
    qtest::ClearEvents();
    const quorltest::CommandOutcome printed =
        Run({"print", "-P", "Card", "--ask", "--orientation", "landscape", picture_}, &ok);
    ASSERT_EQ(printed.status, 0) << printed.err;
    const Bytes job = qtest::WrittenBytes();
    EXPECT_TRUE(job == JobWithOptions({"--source", "tray", "--orientation", "landscape"}));
    EXPECT_FALSE(HasStoredDevmode()) << "a job's choices are not the printer's defaults";

    const std::string cancel = "Source=Card tray\ncancel\n";
    qtest::ClearEvents();
    const quorltest::CommandOutcome cancelled = Run({"print", "-P", "Card", "--ask", picture_}, &cancel);
    EXPECT_EQ(cancelled.status, 1);
    EXPECT_NE(cancelled.err.find("quorl: error: the settings were cancelled; nothing was sent"), std::string::npos)
        << cancelled.err;
    EXPECT_TRUE(qtest::WrittenBytes().empty());

    const quorltest::CommandOutcome noTerminal = Run({"print", "-P", "Card", "--ask", picture_});
    EXPECT_EQ(noTerminal.status, 2);
    EXPECT_EQ(noTerminal.err,
              "quorl: error: --ask needs a terminal to show the settings on (see quorl print --help)\n");
}

}  // namespace
