// Documents and pages: the job word, page numbers, copies with their page breaks, the
// preparation of the page before the plug-in, and faults over a whole job.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/dib/dib.h"
#include "km_harness.h"
#include "winbase.h"
#include "winnt/km/entry.h"
#include "winnt/km/pdev.h"

namespace {

using kmtest::CardsIn;
using kmtest::EngineSession;
using kmtest::FillRect1;
using kmtest::FillRect24;
using kmtest::GraphicsDriverTest;
using kmtest::JobSettings;
using Writes = std::vector<std::vector<BYTE>>;

// Runs the driver's document calls through an engine session and compares the spooler's log of
// calls and writes with what each job should produce. A test usually opens a session, starts a
// document and a page, draws on the surface, sends the page and then reads the log. The log and
// the armed faults belong to the test host, not to the session, so the order of resetting,
// clearing and arming decides what a test measures. The tests built on PreparedPageTest put their
// own function in the PDEV's plug-in slot and look at the page there, before it is turned into
// printer data.
PDEV* Of(DHPDEV handle) { return reinterpret_cast<PDEV*>(handle); }

// A black rectangle on either depth.
void DrawRect(SURFOBJ& surface, const RECTL& rect) {
    // The surface's depth decides how ink is written: one-bit surfaces have a single ink value,
    // while 24-bit ones take three colour bytes, all zero for black. The same drawing function
    // therefore serves jobs of either depth.
    if (surface.iBitmapFormat == BMF_1BPP) {
        FillRect1(surface, rect);
    } else {
        FillRect24(surface, rect, 0, 0, 0);
    }
}
// A bar: three rows and forty columns with ink.
void DrawBar(SURFOBJ& surface) { DrawRect(surface, {10, 5, 50, 8}); }
// A mark: three rows and four columns with ink, few lines in either orientation.
void DrawMark(SURFOBJ& surface) { DrawRect(surface, {10, 5, 14, 8}); }

// The spooler calls and writes since the last ClearEvents, runs of writes shown once:
// "W EndPage StartPage W".
std::string Shape() {
    std::string shape;
    // Starts as a kind other than Write, so that a write at the very beginning of the log is not
    // mistaken for the continuation of a run.
    qtest::EventKind last = qtest::EventKind::OpenPrinter;
    for (const qtest::Event& event : qtest::Events()) {
        // Skips a write only when the event before it was a write too. Five writes, EndPage,
        // StartPage and two writes give "W EndPage StartPage W".
        if (event.kind == qtest::EventKind::Write && last == qtest::EventKind::Write) continue;
        last = event.kind;
        // Kinds other than these three become "?", so an unexpected spooler call spoils the
        // comparison instead of vanishing from the shape.
        const char* name = event.kind == qtest::EventKind::Write       ? "W"
                           : event.kind == qtest::EventKind::EndPage   ? "EndPage"
                           : event.kind == qtest::EventKind::StartPage ? "StartPage"
                                                                       : "?";
        shape += shape.empty() ? name : std::string(" ") + name;
    }
    return shape;
}

TEST_F(GraphicsDriverTest, Job_StartsWithTheJobWordAndEndDocAddsNothing) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    ASSERT_TRUE(session.Open(kmtest::kMono));
    ASSERT_TRUE(session.StartDoc());
    // The job word has to go out during StartDoc itself, as one write of four zero bytes, before a
    // page exists.
    ASSERT_EQ(qtest::Writes().size(), 1u);
    EXPECT_EQ(qtest::Hex(qtest::Writes()[0]), "00 00 00 00");
    ASSERT_TRUE(session.StartPage());
    DrawBar(session.surfobj());
    ASSERT_TRUE(session.SendPage());
    session.EndPage();
    // Counted after EndPage, so that a write made by EndDoc would raise the number.
    const size_t written = qtest::Writes().size();
    EXPECT_TRUE(session.EndDoc());
    EXPECT_EQ(qtest::Writes().size(), written);
    EXPECT_EQ(kmtest::LastDebugLines(1), std::vector<std::string>{"DrvEndDoc entered...\n"});
}

TEST_F(GraphicsDriverTest, StartDoc_FailsWhenTheJobWordIsNotTakenWhole) {
    // A write can fail outright or succeed with fewer bytes than asked for; StartDoc has to look
    // at the written count as well as the result to notice the second kind.
    for (const bool shortWrite : {false, true}) {
        SCOPED_TRACE(shortWrite ? "short write" : "failed write");
        EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
        ASSERT_TRUE(session.Open(kmtest::kMono));
        // Armed after Open and directly before StartDoc, so position 1 is the job word.
        shortWrite ? qtest::ShortWriteAt(1) : qtest::FailWriteAt(1);
        EXPECT_FALSE(session.StartDoc());
        // The document is ended as aborted, so that the next pass does not begin with this one
        // still under way.
        session.EndDoc(ED_ABORTDOC);
    }
}

TEST_F(GraphicsDriverTest, PageCount_NumbersPagesNotCopiesAndGoesOnAcrossDocuments) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    // Three copies of each page would give 1, 4, 7 if the copies were counted; the expected
    // numbers are 1, 2, 3.
    ASSERT_TRUE(session.Open({.copies = 3}));
    std::vector<DWORD> numbers;
    // Two documents on one PDEV, of two pages and then one. The counter is not set back by EndDoc
    // or StartDoc, so the second document's page is number 3.
    for (const int pages : {2, 1}) {
        ASSERT_TRUE(session.StartDoc());
        for (int page = 0; page < pages; ++page) {
            ASSERT_TRUE(session.StartPage());
            // Read right after StartPage, which is where the number moves on. The check after
            // EndPage shows that sending and ending the page leave it alone.
            numbers.push_back(Of(session.pdev())->pageCount);
            ASSERT_TRUE(session.SendPage());
            session.EndPage();
            EXPECT_EQ(Of(session.pdev())->pageCount, numbers.back());
        }
        ASSERT_TRUE(session.EndDoc());
    }
    EXPECT_EQ(numbers, (std::vector<DWORD>{1, 2, 3}));
}

TEST_F(GraphicsDriverTest, StartPage_ErasesTheSurfaceToWhite) {
    for (const JobSettings& settings : {kmtest::kOneBit, kmtest::kGrey}) {
        EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
        ASSERT_TRUE(session.Open(settings));
        SURFOBJ& surface = session.surfobj();
        // 0x5A is neither of the two white values, so a byte that StartPage fails to erase shows
        // up.
        std::memset(surface.pvBits, 0x5A, surface.cjBits);
        ASSERT_TRUE(session.StartDoc());
        session.StartPage();
        // White depends on the depth: in the one-bit surface a set bit is a dot, so paper is 0x00,
        // while in 24 bits full colour, 0xFF, is paper.
        const BYTE white = settings.halftoneMethod == StandardHalftoning ? 0x00 : 0xFF;
        const BYTE* bits = static_cast<const BYTE*>(surface.pvBits);
        // Bytes of a row that hold pixels, rounded up for one bit: 560 columns take 70 bytes in
        // one bit and 1680 in 24 bits. Padding between that and lDelta is not compared.
        const LONG used = surface.iBitmapFormat == BMF_1BPP ? (surface.sizlBitmap.cx + 7) / 8 : surface.sizlBitmap.cx * 3;
        for (LONG y = 0; y < surface.sizlBitmap.cy; ++y) {
            const BYTE* row = bits + y * surface.lDelta;
            ASSERT_TRUE(std::all_of(row, row + used, [white](BYTE b) { return b == white; })) << "row " << y;
        }
    }
}

TEST_F(GraphicsDriverTest, Copies_EachCopyIsTheSameCardOnItsOwnSpoolerPage) {
    // A page of n copies has n - 1 page breaks inside DrvSendPage, since the engine starts the
    // first spooler page and ends the last one. Three copies therefore show three runs of writes
    // with two EndPage StartPage pairs between them.
    const struct {
        const char* name;
        JobSettings settings;
        SHORT forcedCopies;  // 0: as the device mode asks
        size_t cards;
        const char* shape;
    } cases[] = {
        {"black and white, three copies", {.copies = 3}, 0, 3, "W EndPage StartPage W EndPage StartPage W"},
        {"black and white landscape, two copies", {.orientation = DMORIENT_LANDSCAPE, .copies = 2}, 0, 2,
         "W EndPage StartPage W"},
        {"grey, two copies", {.copies = 2, .colorMode = 2, .halftoneMethod = FloydSteinberg}, 0, 2,
         "W EndPage StartPage W"},
        {"one bit, two copies", {.copies = 2, .halftoneMethod = StandardHalftoning}, 0, 2, "W EndPage StartPage W"},
        {"one copy", {}, 0, 1, "W"},
        {"no copies at all still sends the page", {}, -2, 1, "W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh log and host state, so the printer is registered again
        // before the session opens it.
        qtest::Reset();
        qtest::AddPrinter(kmtest::CardPrinter());
        EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
        ASSERT_TRUE(session.Open(c.settings));
        // Planted in the PDEV's own device mode after Open, because making a PDEV brings the copy
        // count up to at least one. This is how DrvSendPage gets to see -2, for which it still has
        // to send the page once.
        if (c.forcedCopies != 0) Of(session.pdev())->devmode->dm.dmCopies = c.forcedCopies;
        ASSERT_TRUE(session.StartDoc());
        ASSERT_TRUE(session.StartPage());
        DrawBar(session.surfobj());
        // Cleared after StartPage, so the shape holds what DrvSendPage does and leaves out the job
        // word and the engine's own StartPage.
        qtest::ClearEvents();
        ASSERT_TRUE(session.SendPage());
        EXPECT_EQ(Shape(), c.shape);
        session.EndPage();
        ASSERT_TRUE(session.EndDoc());
    }
}

// Runs a one-page document and gives back the cards the printer received.
std::vector<std::string> PrintCards(const JobSettings& settings) {
    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
    // A failure gives an empty list instead of an assertion, as the fatal assertions of the test
    // library need a void function. The caller's check of the card count then reports it.
    if (!session.Open(settings) || !session.PrintPage(DrawBar)) return {};
    return CardsIn(qtest::Writes());
}

TEST_F(GraphicsDriverTest, Copies_PrintIdenticalCardsEndingTheirImage) {
    for (const JobSettings& settings : {JobSettings{.copies = 3},
                                        JobSettings{.copies = 2, .colorMode = 2, .halftoneMethod = FloydSteinberg},
                                        JobSettings{.orientation = DMORIENT_LANDSCAPE, .copies = 2}}) {
        SCOPED_TRACE(testing::Message() << "colour mode " << int{settings.colorMode} << ", orientation "
                                        << settings.orientation);
        qtest::Reset();
        qtest::AddPrinter(kmtest::CardPrinter());
        const std::vector<std::string> cards = PrintCards(settings);
        // Has to stop the test on a mismatch: the loop below compares with the first card and
        // would pass without looking at anything if the list were empty.
        ASSERT_EQ(cards.size(), static_cast<size_t>(settings.copies));
        for (const std::string& card : cards) {
            EXPECT_EQ(card, cards.front());
            // The closing bytes are checked on each card, so a copy cut short is noticed even if
            // the others were cut at the same place.
            EXPECT_TRUE(card.ends_with("0C 1B 32")) << card;
        }
    }
}

// Writes of a three-copy page, from DrvSendPage on: image, preamble, image, preamble, image.
struct CopyLayout {
    size_t image = 0;     // writes of one image
    size_t preamble = 0;  // writes of one preamble
};

// Sends a page of three copies and finds the card tray command, the first write of each preamble
// between copies. The session must have been opened with three copies and have a page started,
// because both searches count on a match.
CopyLayout MeasureCopies(EngineSession& session) {
    qtest::ClearEvents();
    EXPECT_TRUE(session.SendPage());
    const Writes writes = qtest::Writes();
    const std::vector<BYTE> cardTray = {0x1B, 0x63};
    // The first image comes before the first tray command, so the index of that command is the
    // number of writes in one image.
    const size_t second = static_cast<size_t>(std::find(writes.begin(), writes.end(), cardTray) - writes.begin());
    const size_t third =
        static_cast<size_t>(std::find(writes.begin() + static_cast<std::ptrdiff_t>(second) + 1, writes.end(),
                                      cardTray) - writes.begin());
    CopyLayout layout;
    layout.image = second;
    // Between the two tray commands lie one preamble and one image. With the commands at 10 and
    // 24, an image is 10 writes and a preamble 24 - 10 - 10 = 4.
    layout.preamble = third - second - layout.image;
    return layout;
}

TEST_F(GraphicsDriverTest, Copies_AFailedImageStopsTheCopiesButAFailedPreambleDoesNot) {
    // Measured from an undisturbed run instead of being written down as numbers, so the failing
    // positions below follow the driver when its images or preambles change length.
    CopyLayout layout;
    {
        EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
        ASSERT_TRUE(session.Open({.copies = 3}));
        ASSERT_TRUE(session.StartDoc());
        ASSERT_TRUE(session.StartPage());
        DrawBar(session.surfobj());
        layout = MeasureCopies(session);
        // The third write of the second image is going to fail; more than three writes per image
        // put that failure before the image's end.
        ASSERT_GT(layout.image, 3u);
        ASSERT_GT(layout.preamble, 0u);
    }
    // With images of 10 writes and preambles of 4, a clean page is 3 * 10 + 2 * 4 = 38 writes. A
    // failure in the second image at write 17 leaves 17. A failure at write 11, the start of the
    // first preamble sent between copies, leaves 38 - 4 + 1 = 35, because the failed write itself
    // is still logged.
    const size_t clean = 3 * layout.image + 2 * layout.preamble;
    const struct {
        const char* name;
        size_t failingWrite;  // counted from DrvSendPage on
        BOOL result;
        size_t writes;
        const char* shape;
    } cases[] = {
        {"inside the second image", layout.image + layout.preamble + 3, FALSE, layout.image + layout.preamble + 3,
         "W EndPage StartPage W"},
        // The rest of that preamble is skipped; its copy is sent all the same.
        {"first write of the second preamble", layout.image + 1, TRUE, clean - layout.preamble + 1,
         "W EndPage StartPage W EndPage StartPage W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qtest::Reset();
        qtest::AddPrinter(kmtest::CardPrinter());
        EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
        ASSERT_TRUE(session.Open({.copies = 3}));
        ASSERT_TRUE(session.StartDoc());
        ASSERT_TRUE(session.StartPage());
        DrawBar(session.surfobj());
        qtest::ClearEvents();
        // Armed after the job word and the first page start have gone out, so the position counts
        // from DrvSendPage on, like the measured layout.
        qtest::FailWriteAt(static_cast<int>(c.failingWrite));
        EXPECT_EQ(session.SendPage(), c.result);
        EXPECT_EQ(qtest::Writes().size(), c.writes);
        EXPECT_EQ(Shape(), c.shape);
    }
}

// The page as the plug-in entry sees it, after the turn and the adjustments.
struct Captured {
    // Copied by value, because the header handed to the entry belongs to the driver's call.
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    int calls = 0;
    // What the entry returns to the driver: 1 lets the page go on, 0 refuses it. Tests change it
    // after Open, which puts the whole record back to its defaults.
    LONG answer = 1;
};
// Global because the plug-in entry is a plain function pointer with no context argument through
// which a test could pass its own record.
Captured g_captured;

LONG CapturePage(BITMAPINFOHEADER* header, BYTE* bits) {
    g_captured.header = *header;
    // Takes as many bytes as the header claims, so biSizeImage must match the buffer. The copy
    // keeps the page as it was at this moment, whatever happens to the buffer afterwards.
    g_captured.bits.assign(bits, bits + header->biSizeImage);
    ++g_captured.calls;
    return g_captured.answer;
}

// A session with the capturing plug-in entry in place of QUORLDITH.
class PreparedPageTest : public GraphicsDriverTest {
protected:
    // Can be called repeatedly in one test: the capture is emptied and the earlier session
    // destroyed before the new one opens. On return a document and a page are started and the
    // surface is ready for drawing.
    void Open(const JobSettings& settings) {
        g_captured = Captured{};
        session_ = std::make_unique<EngineSession>(&DrvEnableDriver, &DrvDisableDriver);
        ASSERT_TRUE(session_->Open(settings));
        // The PDEV exists only once the session is open, and the slot must be filled before
        // SendPage, which calls through it.
        Of(session_->pdev())->pfnPrepareGraphic = &CapturePage;
        ASSERT_TRUE(session_->StartDoc());
        ASSERT_TRUE(session_->StartPage());
    }
    SURFOBJ& surface() { return session_->surfobj(); }
    // A copy of the whole surface, padding included, so it can be set beside the captured bytes
    // after the page has been sent.
    std::vector<BYTE> Bits() {
        const BYTE* bits = static_cast<const BYTE*>(surface().pvBits);
        return std::vector<BYTE>(bits, bits + surface().cjBits);
    }

    std::unique_ptr<EngineSession> session_;
};

// First differing offset of two byte strings, or "same".
std::string FirstDifference(const std::vector<BYTE>& actual, const std::vector<BYTE>& expected) {
    // Compared first, because the mismatch search below takes its length from the first range and
    // would run past the end of a shorter second one.
    if (actual.size() != expected.size()) return "sizes " + std::to_string(actual.size()) + " and " +
                                                 std::to_string(expected.size());
    const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (at.first == actual.end()) return "same";
    // The bytes are shown as decimal numbers: {1, 2} against {1, 3} gives "offset 1: 2 != 3". A
    // page in 24 bits has well over a million bytes, too many to print whole on a failure.
    return "offset " + std::to_string(at.first - actual.begin()) + ": " + std::to_string(*at.first) + " != " +
           std::to_string(*at.second);
}

TEST_F(PreparedPageTest, PageHeaderDescribesTheSurface) {
    for (const JobSettings& settings : {kmtest::kGrey, kmtest::kOneBit}) {
        Open(settings);
        ASSERT_TRUE(session_->SendPage());
        ASSERT_EQ(g_captured.calls, 1);
        const BITMAPINFOHEADER& header = g_captured.header;
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, 560);
        EXPECT_EQ(header.biHeight, 982);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, settings.colorMode == 1 ? 1 : 24);
        EXPECT_EQ(header.biCompression, 0u);
        EXPECT_EQ(header.biSizeImage, surface().cjBits);
        // Joined with OR so that one comparison covers four fields: a bit set in any of them makes
        // the result nonzero.
        EXPECT_EQ(header.biXPelsPerMeter | header.biYPelsPerMeter | header.biClrUsed | header.biClrImportant, 0u);
        // The PDEV has to point at the surface's own pixels, so the plug-in works on the page
        // itself and not on a second buffer.
        EXPECT_EQ(Of(session_->pdev())->pageBits, surface().pvBits);
    }
}

TEST_F(PreparedPageTest, Flip180_TurnsThePageInItsOwnDepth) {
    // The surface is 982 rows high, so row 0 lands on row 981 after the half turn.
    const LONG last = 981;
    {
        SCOPED_TRACE("24 bits");
        Open({.colorMode = 2, .flip180 = 1});
        FillRect24(surface(), {0, 0, 1, 1}, 10, 20, 30);
        FillRect24(surface(), {1, 0, 2, 1}, 40, 50, 60);
        ASSERT_TRUE(session_->SendPage());
        const size_t stride = static_cast<size_t>(surface().lDelta);
        const std::vector<BYTE>& bits = g_captured.bits;
        // In a row of 560 pixels, x becomes 559 - x: the pixel drawn at 1 goes to 558 and the one
        // at 0 to 559. The six bytes from 3 * 558 on are therefore the second pixel, 28 32 3C, and
        // then the first, 0A 14 1E. The pixels change places but the three bytes within each keep
        // their order.
        const size_t corner = last * stride + 3 * 558;
        EXPECT_EQ(qtest::Hex({bits.begin() + corner, bits.begin() + corner + 6}), "28 32 3C 0A 14 1E");
        EXPECT_EQ(qtest::Hex({bits.begin(), bits.begin() + 6}), "FF FF FF FF FF FF");
    }
    {
        SCOPED_TRACE("one bit");
        Open({.halftoneMethod = StandardHalftoning, .flip180 = 1});
        FillRect1(surface(), {0, 0, 1, 1});
        ASSERT_TRUE(session_->SendPage());
        const size_t stride = static_cast<size_t>(surface().lDelta);
        const std::vector<BYTE>& bits = g_captured.bits;
        // Column 0 goes to column 559, which is byte 69 and, with the leftmost pixel in the high
        // bit, its lowest bit, 0x01. Turning the order of the bytes without turning the bits
        // inside them would give 0x80 here.
        EXPECT_EQ(qtest::Hex({bits.begin() + last * stride + 68, bits.begin() + last * stride + 70}), "00 01");
        EXPECT_EQ(bits[0], 0x00);
    }
    {
        SCOPED_TRACE("no turn");
        Open({.colorMode = 2});
        FillRect24(surface(), {0, 0, 1, 1}, 10, 20, 30);
        // Taken before SendPage, so that it still shows the page as drawn.
        const std::vector<BYTE> drawn = Bits();
        ASSERT_TRUE(session_->SendPage());
        EXPECT_EQ(FirstDifference(g_captured.bits, drawn), "same");
    }
}

TEST_F(PreparedPageTest, IntensityThenContrastGoThroughTheIntensityStep) {
    const struct {
        const char* name;
        JobSettings settings;
        bool changes;
    } cases[] = {
        {"neither", {.colorMode = 2}, false},
        {"intensity", {.colorMode = 2, .intensity = 40}, true},
        {"contrast", {.colorMode = 2, .contrast = -30}, true},
        {"both", {.colorMode = 2, .intensity = 40, .contrast = -30}, true},
        {"one bit ignores both", {.halftoneMethod = StandardHalftoning, .intensity = 40, .contrast = -30}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.settings);
        if (surface().iBitmapFormat == BMF_1BPP) {
            FillRect1(surface(), {0, 0, 300, 4});
        } else {
            for (LONG band = 0; band < 4; ++band) {
                // Four rows of different brightness, 0x20, 0x60, 0xA0 and 0xE0, with the third
                // byte running the other way, 0xDF down to 0x1F. The adjustment is so tried on
                // dark and light values and on channels that differ within a pixel.
                const auto grey = static_cast<BYTE>(0x20 + 0x40 * band);
                FillRect24(surface(), {0, band, 300, band + 1}, grey, grey, static_cast<BYTE>(255 - grey));
            }
        }
        const std::vector<BYTE> drawn = Bits();
        std::vector<BYTE> expected = drawn;
        BITMAPINFOHEADER header = {40, 560, 982, 1, static_cast<WORD>(c.settings.colorMode == 1 ? 1 : 24), 0,
                                   surface().cjBits, 0, 0, 0, 0};
        const SHORT intensity = c.settings.intensity, contrast = c.settings.contrast;
        // The expected page comes from the same AdjustIntensity that the driver uses, so this test
        // covers the wiring and not the arithmetic: intensity first, contrast second, each with
        // one value for the three channels, and no call for a zero setting.
        if (intensity != 0) AdjustIntensity(intensity, intensity, intensity, &header, expected.data());
        if (contrast != 0) AdjustIntensity(contrast, contrast, contrast, &header, expected.data());

        ASSERT_TRUE(session_->SendPage());
        EXPECT_EQ(FirstDifference(g_captured.bits, expected), "same");
        // Keeps the comparison above from passing on an adjustment that does nothing. In the
        // one-bit case it asks for the opposite: the page must come through unchanged although
        // both settings are nonzero.
        EXPECT_EQ(g_captured.bits != drawn, c.changes);
    }
}

TEST_F(PreparedPageTest, RefusedPageSendsNothingAndSetsNoError) {
    Open(kmtest::kMono);
    g_captured.answer = 0;
    DrawBar(surface());
    // Starting the document has already written the job word, so the check is that the count stays
    // the same, not that it is zero.
    const size_t before = qtest::Writes().size();
    // A value that a driver call would hardly set, so finding it again shows that the refusal left
    // the thread's last error alone.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(session_->SendPage());
    EXPECT_EQ(GetLastError(), 0xdeadbeefu);
    EXPECT_EQ(qtest::Writes().size(), before);
    EXPECT_EQ(g_captured.calls, 1);
}

TEST_F(PreparedPageTest, PlugInSeesEachPageOnceWhateverTheCopies) {
    Open({.copies = 3});
    // The copies are made from the page prepared once. A second call would work on pixels that are
    // already turned and adjusted, and a half turn would be undone.
    ASSERT_TRUE(session_->SendPage());
    EXPECT_EQ(g_captured.calls, 1);
}

// A job run once cleanly and once per write position with that write failing (or coming
// back short): the job stops at the failing write, except where the failed write is the
// printhead's position adjustment, which never stops a page.
TEST_F(GraphicsDriverTest, WholeJob_EveryWriteFailingInTurnStopsTheJobThere) {
    const struct {
        const char* name;
        JobSettings settings;
    } jobs[] = {
        {"black and white portrait", kmtest::kMono},
        {"black and white landscape", {.orientation = DMORIENT_LANDSCAPE}},
        {"grey landscape", {.orientation = DMORIENT_LANDSCAPE, .colorMode = 2, .halftoneMethod = FloydSteinberg}},
    };
    for (const auto& job : jobs) {
        qtest::Reset();
        qtest::AddPrinter(kmtest::CardPrinter());
        Writes clean;
        {
            EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
            ASSERT_TRUE(session.Open(job.settings));
            // The small mark keeps the list of writes short, which matters because the job is
            // repeated twice for each write in it.
            ASSERT_TRUE(session.PrintPage(DrawMark));
            clean = qtest::Writes();
        }
        for (const bool shortWrite : {false, true}) {
            // Positions count from 1, as the fault functions do, so the write that fails in pass k
            // is clean[k - 1].
            for (size_t k = 1; k <= clean.size(); ++k) {
                SCOPED_TRACE(testing::Message() << job.name << (shortWrite ? ", short" : ", failed") << " write " << k
                                                << " of " << clean.size() << ": " << qtest::Hex(clean[k - 1]));
                qtest::Reset();
                qtest::AddPrinter(kmtest::CardPrinter());
                // Armed before the session exists, so the count runs over the whole job and the
                // job word is included.
                shortWrite ? qtest::ShortWriteAt(static_cast<int>(k)) : qtest::FailWriteAt(static_cast<int>(k));
                bool printed = false;
                {
                    EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
                    ASSERT_TRUE(session.Open(job.settings));
                    printed = session.PrintPage(DrawMark);
                }
                // Decided from the clean run, since the faulty run may stop before there is
                // anything to look at.
                const bool adjust = clean[k - 1].size() > 2 && clean[k - 1][1] == 0x25;  // ESC %y, ESC %x
                const Writes writes = qtest::Writes();
                if (adjust) {
                    EXPECT_TRUE(printed);
                    // The log keeps a failed or short write with its full bytes, so a job that
                    // goes on after the fault has the same list of writes as the clean one.
                    EXPECT_EQ(writes, clean);
                } else {
                    EXPECT_FALSE(printed);
                    // Exactly the first k writes: the failing one is the last in the log, and
                    // neither a retry nor a closing command may follow it.
                    EXPECT_EQ(writes, Writes(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(k)));
                }
                // Checked after the session's scope has ended, because until then it still holds
                // its own blocks and handles.
                EXPECT_EQ(qtest::OutstandingAllocations(), 0);
                EXPECT_EQ(kmtest::OpenPrinterHandles(), 0);
            }
        }
    }
}

// Every allocation of a whole job failing in turn: wherever it stops, the thread has its
// identity back, and no block and no printer handle is left behind.
TEST_F(GraphicsDriverTest, WholeJob_EveryAllocationFailingInTurnLeaksNothing) {
    const JobSettings jobs[] = {
        {.orientation = DMORIENT_LANDSCAPE, .copies = 2},
        {.copies = 2, .colorMode = 2, .halftoneMethod = FloydSteinberg},
        {.halftoneMethod = StandardHalftoning},
    };
    for (const JobSettings& settings : jobs) {
        qtest::Reset();
        qtest::AddPrinter(kmtest::CardPrinter());
        {
            EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
            ASSERT_TRUE(session.Open(settings));
            ASSERT_TRUE(session.PrintPage(DrawMark));
        }
        // The number of allocations the clean job made from Reset to the end of the session, which
        // is how many positions there are to fail.
        const int taken = qtest::AllocationCount();
        for (int k = 1; k <= taken; ++k) {
            SCOPED_TRACE(testing::Message() << "colour mode " << int{settings.colorMode} << ", allocation " << k
                                            << " of " << taken);
            qtest::Reset();
            qtest::AddPrinter(kmtest::CardPrinter());
            qtest::FailAllocationAt(k);
            {
                EngineSession session(&DrvEnableDriver, &DrvDisableDriver);
                // The steps of opening are taken one at a time here, so that a failure can be
                // matched with the debug line of the step it stopped in.
                const DriverDevmode caller = kmtest::MakeDevmode(settings);
                if (!session.EnablePdev(&caller.dm)) {
                    // The message is expected only when the session got as far as having a device;
                    // an earlier failure is not checked for a debug line.
                    if (session.device() != nullptr) {
                        EXPECT_EQ(kmtest::LastDebugLines(1), std::vector<std::string>{"\tEngAllocMem failed\n"});
                    }
                } else if (!session.EnableSurface()) {
                    if (session.surface() == nullptr) {
                        const std::string last = kmtest::LastDebugLines(1).at(0);
                        // Two different steps can leave the session without a surface, creating
                        // the bitmap and associating it, and each has its own message.
                        EXPECT_TRUE(last.starts_with("\tEngCreateBitmap failed! (") ||
                                    last.starts_with("EngAssociateSurface failed! ("))
                            << last;
                    }
                } else {
                    // The result is ignored on purpose: whether the page gets printed depends on
                    // which block was missing, and the test asks only for what is left behind.
                    session.PrintPage(DrawMark);
                }
                // Checked while the session is still alive, so that its closing cannot hide an
                // identity or token that was not given back.
                EXPECT_FALSE(qtest::ThreadRunsAsSpooler());
                EXPECT_EQ(qtest::OutstandingTokens(), 0);
            }
            EXPECT_EQ(qtest::OutstandingAllocations(), 0);
            EXPECT_EQ(kmtest::OpenPrinterHandles(), 0);
        }
    }
}

}  // namespace
