// Whole jobs on a test printer: the bytes the printer receives, turned back into dots by
// the virtual printer, against the pixels of the pictures that were printed.
#include <algorithm>

#include "card_device.h"
#include "print_job.h"
#include "quorl_test_support.h"

namespace {

using quorltest::Bytes;
using quorltest::DecodeJob;
using quorltest::DescribeDifference;
using quorltest::TestPicture;

class PrintJobTest : public quorltest::PlatformTest {
protected:
    // Writes the picture as a file of the temporary folder and returns its path.
    std::string Save(const std::string& name, const Bytes& bytes) {
        const std::string path = dir_.File(name);
        quorltest::WriteFile(path, bytes);
        return path;
    }
    PrintRequest Request(std::vector<std::string> images, CardSettings settings = {}) {
        PrintRequest request;
        request.printer = u"Card";
        request.images = std::move(images);
        request.settings = settings;
        request.driverPath = quorltest::DriverPath();
        return request;
    }
    bool StartedJob() const {
        return std::any_of(qtest::Events().begin(), qtest::Events().end(),
                           [](const qtest::Event& e) { return e.kind == qtest::EventKind::StartDoc; });
    }

    quorltest::TempDir dir_;
};

struct ModeCase {
    const char* name;
    std::optional<CardColour> colour;
    std::optional<HalftoneMethod> halftone;
};

// Pure black and white pictures of the page's size print dot for dot in every mode: the
// dots of each card, put back on the page, are exactly the black pixels.
TEST_F(PrintJobTest, PageSizedPicturePrintsDotForDotInEveryModeAndOrientation) {
    const ModeCase modes[] = {
        {"black and white, threshold", CardColour::BlackAndWhite, Threshold},
        {"black and white, diffusion", CardColour::BlackAndWhite, FloydSteinberg},
        {"grey", CardColour::Grey, std::nullopt},
        {"one bit, standard halftoning", CardColour::BlackAndWhite, StandardHalftoning},
    };
    for (const bool landscape : {true, false}) {
        const TestPicture page = quorltest::MarkedPage(landscape);
        const std::string path = Save(landscape ? "landscape.png" : "portrait.png", quorltest::PngOf(page));
        for (const ModeCase& mode : modes) {
            SCOPED_TRACE(std::string(mode.name) + (landscape ? ", landscape" : ", portrait"));
            qtest::Reset();
            qtest::AddPrinter(quorltest::CardPrinter());
            CardSettings settings;
            settings.orientation = landscape ? CardOrientation::Landscape : CardOrientation::Portrait;
            settings.colour = mode.colour;
            settings.halftone = mode.halftone;
            const JobResult result = RunPrintJob(Request({path}, settings));
            ASSERT_TRUE(result.Ok()) << result.message;
            EXPECT_EQ(result.cardsSent, 1);
            const quorltest::DecodedJob job = DecodeJob(qtest::WrittenBytes());
            ASSERT_EQ(job.Error(), "");
            ASSERT_EQ(job.EndedCards(), 1);
            const auto dots = job.PageDots(0, landscape);
            const auto black = page.BlackPixels();
            EXPECT_EQ(dots, black) << DescribeDifference(black, dots);
        }
    }
}

// Without any option the driver gets no device mode and prints with its own defaults:
// landscape, black and white, diffusion, manual feed.
TEST_F(PrintJobTest, NoOptionsPrintTheDriversDefaultLandscapeCard) {
    const TestPicture page = quorltest::MarkedPage(true);
    const JobResult result = RunPrintJob(Request({Save("page.bmp", quorltest::BmpOf(page))}));
    ASSERT_TRUE(result.Ok()) << result.message;
    const quorltest::DecodedJob job = DecodeJob(qtest::WrittenBytes());
    ASSERT_EQ(job.Error(), "");
    ASSERT_EQ(job.job.cards.size(), 1u);
    EXPECT_EQ(job.job.cards[0].source, vprint::CardSource::Other);
    const auto dots = job.PageDots(0, true);
    EXPECT_EQ(dots, page.BlackPixels()) << DescribeDifference(page.BlackPixels(), dots);
}

// A device mode that asks only for a gamma (which keeps black and white as they are) still
// says landscape: the driver reads a device mode without an orientation as portrait,
// which would turn the card and scale the picture down.
TEST_F(PrintJobTest, GammaAloneKeepsTheCardLandscape) {
    const TestPicture page = quorltest::MarkedPage(true);
    const std::string path = Save("page.ppm", quorltest::PpmOf(page));
    for (const int gamma : {-40, 20, 100}) {
        SCOPED_TRACE(gamma);
        const CardSettings settings{.gamma = gamma};
        qtest::Reset();
        qtest::AddPrinter(quorltest::CardPrinter());
        const JobResult result = RunPrintJob(Request({path}, settings));
        ASSERT_TRUE(result.Ok()) << result.message;
        const quorltest::DecodedJob job = DecodeJob(qtest::WrittenBytes());
        ASSERT_EQ(job.Error(), "");
        const auto dots = job.PageDots(0, true);
        EXPECT_EQ(dots, page.BlackPixels()) << DescribeDifference(page.BlackPixels(), dots);
    }
}

TEST_F(PrintJobTest, SettingsReachTheCardsPreamble) {
    const std::string path = Save("page.ppm", quorltest::PpmOf(quorltest::MarkedPage(true)));
    const JobResult result =
        RunPrintJob(Request({path}, CardSettings{.source = CardSource::Tray, .copies = 3, .ticket = true}));
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_EQ(result.cardsSent, 3);
    const quorltest::DecodedJob job = DecodeJob(qtest::WrittenBytes());
    ASSERT_EQ(job.Error(), "");
    ASSERT_EQ(job.EndedCards(), 3);
    for (const vprint::Card& card : job.job.cards) {
        EXPECT_EQ(card.source, vprint::CardSource::CardTray);
        EXPECT_TRUE(card.paperTicket);
    }
    EXPECT_EQ(job.PageDots(2, true), job.PageDots(0, true));
}

// --flip turns the card: a dot at the page's top left is printed at its bottom right.
TEST_F(PrintJobTest, FlipTurnsTheCardByHalfATurn) {
    TestPicture page(982, 560);
    page.FillBlack(10, 20, 14, 22);
    const JobResult result =
        RunPrintJob(Request({Save("page.ppm", quorltest::PpmOf(page))}, CardSettings{.flip = true}));
    ASSERT_TRUE(result.Ok()) << result.message;
    std::set<std::pair<int, int>> turned;
    for (const auto& [x, y] : page.BlackPixels()) turned.insert({981 - x, 559 - y});
    const auto dots = DecodeJob(qtest::WrittenBytes()).PageDots(0, true);
    EXPECT_EQ(dots, turned) << DescribeDifference(turned, dots);
}

// One card per picture, in the order given, all in one job.
TEST_F(PrintJobTest, EveryPictureIsOneCardOfOneJob) {
    // More pictures than are made ready ahead of the card being sent, of formats decoded
    // in different times, so that the cards' order does not depend on the decoding's.
    constexpr int kPictures = 5;
    std::vector<std::string> paths;
    std::vector<std::set<std::pair<int, int>>> expected;
    for (int k = 0; k < kPictures; ++k) {
        TestPicture page(982, 560);
        page.FillBlack(100 * k, 10, 100 * k + 5, 12);
        expected.push_back(page.BlackPixels());
        paths.push_back(k % 2 == 0 ? Save("card" + std::to_string(k) + ".png", quorltest::PngOf(page))
                                   : Save("card" + std::to_string(k) + ".ppm", quorltest::PpmOf(page)));
    }
    const JobResult result = RunPrintJob(Request(paths));
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_EQ(result.cardsSent, kPictures);
    const quorltest::DecodedJob job = DecodeJob(qtest::WrittenBytes());
    ASSERT_EQ(job.Error(), "");
    ASSERT_EQ(job.EndedCards(), kPictures);
    for (std::size_t k = 0; k < kPictures; ++k) EXPECT_EQ(job.PageDots(k, true), expected[k]) << "card " << k + 1;
    const auto starts = std::count_if(qtest::Events().begin(), qtest::Events().end(),
                                      [](const qtest::Event& e) { return e.kind == qtest::EventKind::StartDoc; });
    EXPECT_EQ(starts, 1);
}

// A picture of another size is scaled: a black square under contain becomes a centred
// square of the card's height (in inches, so a little narrower in landscape dots, which
// are 312 per inch across and 296 down); under cover it fills the card.
TEST_F(PrintJobTest, OtherSizedPictureIsScaledByTheFit) {
    TestPicture square(100, 100);
    square.FillBlack(0, 0, 100, 100);
    const std::string path = Save("square.png", quorltest::PngOf(square));
    struct FitCase {
        Fit fit;
        RECTL box;  // the dots' bounding box, right and bottom exclusive
    };
    // 560 lines at 296 dpi are 1.892 inches: 590 dots across at 312 dpi, centred in 982.
    const FitCase cases[] = {{Fit::Contain, {196, 0, 786, 560}},
                             {Fit::Cover, {0, 0, 982, 560}},
                             {Fit::Stretch, {0, 0, 982, 560}}};
    for (const FitCase& c : cases) {
        qtest::Reset();
        qtest::AddPrinter(quorltest::CardPrinter());
        PrintRequest request = Request({path}, CardSettings{.halftone = Threshold});
        request.fit = c.fit;
        const JobResult result = RunPrintJob(request);
        ASSERT_TRUE(result.Ok()) << result.message;
        const auto dots = DecodeJob(qtest::WrittenBytes()).PageDots(0, true);
        ASSERT_FALSE(dots.empty());
        RECTL box{982, 560, 0, 0};
        for (const auto& [x, y] : dots) {
            box.left = std::min<LONG>(box.left, x);
            box.top = std::min<LONG>(box.top, y);
            box.right = std::max<LONG>(box.right, x + 1);
            box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
        SCOPED_TRACE(static_cast<int>(c.fit));
        EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}),
                  (std::vector<LONG>{c.box.left, c.box.top, c.box.right, c.box.bottom}));
        EXPECT_EQ(dots.size(), static_cast<std::size_t>((c.box.right - c.box.left) * (c.box.bottom - c.box.top)));
    }
}

// Every picture is opened and its header checked before the job starts: a bad one stops
// everything before the first byte, and the message names it.
TEST_F(PrintJobTest, PictureThatCannotBeReadStopsTheJobBeforeAnyByte) {
    const std::string good = Save("good.png", quorltest::PngOf(quorltest::MarkedPage(true)));
    Bytes cut = quorltest::BmpOf(quorltest::MarkedPage(true));
    cut.resize(cut.size() - 100);
    const std::string truncatedBmp = Save("cut.bmp", cut);
    const std::string notAnImage = Save("notes.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
    const std::string missing = dir_.File("missing.png");
    for (const std::string& bad : {truncatedBmp, notAnImage, missing}) {
        qtest::Reset();
        qtest::AddPrinter(quorltest::CardPrinter());
        const JobResult result = RunPrintJob(Request({good, good, bad}));
        EXPECT_EQ(result.end, JobEnd::Refused);
        EXPECT_EQ(result.message.rfind(bad + ": ", 0), 0u) << result.message;
        EXPECT_NE(result.message.find("nothing was sent"), std::string::npos) << result.message;
        EXPECT_TRUE(qtest::Writes().empty());
        EXPECT_FALSE(StartedJob());
    }
}

// A picture whose header reads but whose data is damaged fails as it is decoded: the job
// ends cleanly after the last whole card, and the message names the picture.
TEST_F(PrintJobTest, PictureThatFailsWhileDecodedEndsTheJobAfterTheLastWholeCard) {
    const TestPicture page = quorltest::MarkedPage(true);
    const std::string good = Save("good.png", quorltest::PngOf(page));
    Bytes cutPng = quorltest::PngOf(page);
    cutPng.resize(cutPng.size() / 2);
    Bytes cutJpeg = quorltest::JpegOf(page);
    cutJpeg.resize(cutJpeg.size() / 2);
    for (const std::string& bad : {Save("cut.png", cutPng), Save("cut.jpg", cutJpeg)}) {
        SCOPED_TRACE(bad);
        qtest::Reset();
        qtest::AddPrinter(quorltest::CardPrinter());
        const JobResult result = RunPrintJob(Request({good, bad, good}));
        EXPECT_EQ(result.end, JobEnd::Failed);
        EXPECT_EQ(result.cardsSent, 1);
        EXPECT_EQ(result.message.rfind(bad + ": ", 0), 0u) << result.message;
        EXPECT_NE(result.message.find("; the job was ended after 1 of 3 cards"), std::string::npos) << result.message;
        const quorltest::DecodedJob job = DecodeJob(qtest::WrittenBytes());
        EXPECT_EQ(job.Error(), "");
        EXPECT_EQ(job.job.cards.size(), 1u);
        EXPECT_EQ(job.EndedCards(), 1);
        ASSERT_FALSE(qtest::Events().empty());
        EXPECT_EQ(qtest::Events().back().kind, qtest::EventKind::ClosePrinter);
        EXPECT_EQ(quorltest::OpenPrinterHandles(), 0);
    }
}

// A stop asked for while the job runs lets the card being sent finish, then ends the job.
TEST_F(PrintJobTest, StopEndsTheJobBetweenCards) {
    const std::string path = Save("page.png", quorltest::PngOf(quorltest::MarkedPage(true)));
    int sent = 0;
    JobHooks hooks;
    hooks.cardSent = [&sent](int cards, int) { sent = cards; };
    hooks.stopRequested = [&sent] { return sent >= 2; };
    const JobResult result = RunPrintJob(Request({path, path, path, path}), hooks);
    EXPECT_EQ(result.end, JobEnd::Stopped);
    EXPECT_EQ(result.cardsSent, 2);
    EXPECT_EQ(result.message, "cancelled after 2 of 4 cards");
    const quorltest::DecodedJob job = DecodeJob(qtest::WrittenBytes());
    EXPECT_EQ(job.Error(), "");
    EXPECT_EQ(job.EndedCards(), 2);
    EXPECT_EQ(job.job.cards.size(), 2u);
}

TEST_F(PrintJobTest, UnknownPrinterAndMissingDriverAreRefusedBeforeTheJob) {
    const std::string path = Save("page.png", quorltest::PngOf(quorltest::MarkedPage(true)));
    PrintRequest unknown = Request({path});
    unknown.printer = u"Desk";
    PrintRequest noDriver = Request({path});
    noDriver.driverPath = u"/nonexistent/quorldrv.so";
    const struct {
        PrintRequest request;
        std::string message;
    } cases[] = {
        {unknown, "printer \"Desk\": no such printer; nothing was sent"},
        // The interface driver beside it gives the job's device mode first.
        {noDriver, "cannot load the interface driver /nonexistent/quorlui.so: no such library; nothing was sent"},
    };
    for (const auto& c : cases) {
        qtest::Reset();
        qtest::AddPrinter(quorltest::CardPrinter());
        const JobResult result = RunPrintJob(c.request);
        EXPECT_EQ(result.end, JobEnd::Refused);
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(qtest::Writes().empty());
        EXPECT_EQ(quorltest::OpenPrinterHandles(), 0);
    }
}

// The job goes to the file it is given instead of the printer's port.
TEST_F(PrintJobTest, OutputFileReceivesTheJob) {
    qtest::Reset();
    qtest::PrinterEntry printer = quorltest::CardPrinter();
    printer.port = quorltest::Wide(dir_.File("port.prn"));
    qtest::AddPrinter(printer);
    const TestPicture page = quorltest::MarkedPage(true);
    PrintRequest request = Request({Save("page.png", quorltest::PngOf(page))});
    const std::string out = dir_.File("job.prn");
    request.output = quorltest::Wide(out);
    const JobResult result = RunPrintJob(request);
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_FALSE(std::filesystem::exists(dir_.File("port.prn")));
    const quorltest::DecodedJob job = DecodeJob(quorltest::ReadFile(out));
    ASSERT_EQ(job.Error(), "");
    EXPECT_EQ(job.PageDots(0, true), page.BlackPixels());
    // A file that cannot be opened: nothing is sent and the message names it.
    request.output = u"/nonexistent/folder/job.prn";
    const JobResult refused = RunPrintJob(request);
    EXPECT_EQ(refused.end, JobEnd::NotStarted);
    EXPECT_EQ(refused.message, "/nonexistent/folder/job.prn: cannot open it: no such folder; nothing was sent");
}

}  // namespace

namespace {

// The job as quorl printed it before the interface driver gave its device mode: the
// options over the settings model's defaults (no device mode at all without options),
// straight into the graphics driver.
Bytes JobWithoutTheInterfaceDriver(const std::string& path, const CardSettings& settings) {
    qtest::Reset();
    qtest::AddPrinter(quorltest::CardPrinter());
    const std::optional<DriverDevmode> devmode = MakeJobDevmode(u"Card", settings);
    CardDevice device;
    std::string error;
    EXPECT_TRUE(device.Open(quorltest::DriverPath(), u"Card", devmode ? &*devmode : nullptr, &error)) << error;
    EXPECT_TRUE(device.StartJob(u"", &error)) << error;
    Picture picture;
    EXPECT_TRUE(DecodeImageFile(path, &picture, &error)) << error;
    const Placement placement = PlacePicture(picture.width, picture.height, device.PageWidth(), device.PageHeight(),
                                             device.DpiX(), device.DpiY(), Fit::Contain);
    EXPECT_TRUE(device.PrintCard(picture, placement, &error)) << error;
    EXPECT_TRUE(device.EndJob(CardDevice::Ending::Done, &error)) << error;
    return qtest::WrittenBytes();
}

// Without stored defaults, every job is the bytes it was before the device mode came from
// the interface driver, whatever the options.
TEST_F(PrintJobTest, WithoutStoredDefaultsJobsAreUnchanged) {
    const std::string path = Save("page.png", quorltest::PngOf(quorltest::MarkedPage(true)));
    std::vector<std::pair<const char*, CardSettings>> cases;
    cases.push_back({"no options", {}});
    CardSettings portrait;
    portrait.orientation = CardOrientation::Portrait;
    cases.push_back({"portrait", portrait});
    CardSettings grey;
    grey.colour = CardColour::Grey;
    grey.source = CardSource::Tray;
    grey.copies = 2;
    cases.push_back({"grey from the tray, two copies", grey});
    CardSettings tones;
    tones.intensity = 20;
    tones.contrast = 10;
    tones.gamma = -30;
    tones.flip = true;
    tones.ticket = true;
    cases.push_back({"tones, flipped, on a ticket", tones});
    CardSettings onebit;
    onebit.colour = CardColour::BlackAndWhite;
    onebit.halftone = StandardHalftoning;
    cases.push_back({"one bit", onebit});
    for (const auto& [what, settings] : cases) {
        SCOPED_TRACE(what);
        const Bytes before = JobWithoutTheInterfaceDriver(path, settings);
        qtest::Reset();
        qtest::AddPrinter(quorltest::CardPrinter());
        const JobResult result = RunPrintJob(Request({path}, settings));
        ASSERT_TRUE(result.Ok()) << result.message;
        const Bytes now = qtest::WrittenBytes();
        EXPECT_EQ(now.size(), before.size());
        EXPECT_TRUE(now == before) << "the job's bytes changed";
    }
}

// The printer's stored default device mode is the job's starting point: a printer whose
// defaults say card tray, portrait, intensity 20 and contrast 10 prints the bytes of those
// options on a printer without defaults; options still win over the defaults.
TEST_F(PrintJobTest, StoredDefaultsAreTheJobsStartingPoint) {
    const std::string path = Save("page.png", quorltest::PngOf(quorltest::MarkedPage(false)));
    CardSettings asked;
    asked.orientation = CardOrientation::Portrait;
    asked.source = CardSource::Tray;
    asked.intensity = 20;
    asked.contrast = 10;
    const Bytes withOptions = JobWithoutTheInterfaceDriver(path, asked);

    DriverDevmode stored{};
    BuildDefaultDevmode(&stored, u"Card");
    stored.dm.dmOrientation = DMORIENT_PORTRAIT;
    stored.dm.dmDefaultSource = kCardTray;
    stored.priv.intensity = 20;
    stored.priv.contrast = 10;
    qtest::Reset();
    qtest::PrinterEntry printer = quorltest::CardPrinter();
    const auto* bytes = reinterpret_cast<const BYTE*>(&stored);
    printer.devmode.assign(bytes, bytes + sizeof stored);
    qtest::AddPrinter(printer);
    ASSERT_TRUE(RunPrintJob(Request({path})).Ok());
    EXPECT_TRUE(qtest::WrittenBytes() == withOptions) << "the stored defaults did not reach the job";

    CardSettings manual;
    manual.source = CardSource::Manual;
    asked.source = CardSource::Manual;
    const Bytes manualJob = JobWithoutTheInterfaceDriver(path, asked);
    qtest::Reset();
    qtest::AddPrinter(printer);
    ASSERT_TRUE(RunPrintJob(Request({path}, manual)).Ok());
    EXPECT_TRUE(qtest::WrittenBytes() == manualJob) << "the option did not win over the stored source";
}

}  // namespace
