// Round trips: pages of known content through the graphics driver's document and page
// flow, the bytes it wrote read back by the virtual printer, and the cards compared dot
// for dot with the page after the driver's turn and halftoning.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/vxprint/vxprint.h"
#include "qtesthooks.h"
#include "tests/support/scoped.h"
#include "tools/vprint/vprint.h"
#include "winddi.h"
#include "wingdi.h"
#include "winnt/common/devmode/devmode.h"
#include "winnt/km/entry.h"
#include "winnt/km/pdev.h"
#include "winspool.h"

namespace {

using Bytes = std::vector<BYTE>;
constexpr char16_t kPrinterName[] = u"Round Trip";

// The page as the surface holds it: top-down rows padded to 4 bytes, 1 or 24 bits.
struct Surface {
    LONG width = 0;
    LONG height = 0;
    WORD bits = 1;
    Bytes memory;

    Surface(LONG w, LONG h, WORD depth)
        : width(w), height(h), bits(depth), memory(static_cast<size_t>(Stride()) * h, depth == 24 ? 0xFF : 0) {}
    LONG Stride() const { return (bits * width + 31) / 32 * 4; }
    void SetDot(LONG x, LONG y) { memory[y * Stride() + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8)); }
    void SetGrey(LONG x, LONG y, BYTE value) {
        BYTE* pixel = &memory[y * Stride() + 3 * x];
        pixel[0] = pixel[1] = pixel[2] = value;
    }
};

// Levels per pixel of a page, x across and y down its stored rows.
struct Levels {
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint8_t> at;
    std::uint8_t& operator()(LONG x, LONG y) { return at[static_cast<size_t>(y) * width + x]; }
    std::uint8_t operator()(LONG x, LONG y) const { return at[static_cast<size_t>(y) * width + x]; }
};

Levels BlankLevels(LONG width, LONG height) { return Levels{width, height, std::vector<std::uint8_t>(width * height)}; }

// The same page turned by 180 degrees.
Levels Turned(const Levels& page) {
    Levels turned = BlankLevels(page.width, page.height);
    for (LONG y = 0; y < page.height; ++y)
        for (LONG x = 0; x < page.width; ++x) turned(page.width - 1 - x, page.height - 1 - y) = page(x, y);
    return turned;
}

// Compares a card's page view with the expected levels; names the first pixels that differ.
::testing::AssertionResult SamePage(const vprint::Bitmap& card, const Levels& expected) {
    if (card.width != expected.width || card.height != expected.height)
        return ::testing::AssertionFailure() << "card " << card.width << " x " << card.height << ", page "
                                             << expected.width << " x " << expected.height;
    if (card.clipped) return ::testing::AssertionFailure() << "ink outside the page";
    auto failure = ::testing::AssertionFailure();
    int differences = 0;
    for (LONG y = 0; y < expected.height; ++y) {
        for (LONG x = 0; x < expected.width; ++x) {
            if (card.At(x, y) == expected(x, y)) continue;
            if (++differences <= 5)
                failure << "(" << x << ", " << y << ") printed " << int(card.At(x, y)) << ", page " << int(expected(x, y))
                        << "; ";
        }
    }
    if (differences == 0) return ::testing::AssertionSuccess();
    return failure << differences << " pixels differ";
}

class DriverRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();

        qtest::PrinterEntry printer;
        printer.name = kPrinterName;
        printer.data[u"cfgPrintingArea1"].bytes = Number(5);
        printer.data[u"cfgPrintingArea2"].bytes = Number(80);
        printer.data[u"cfgErasingArea1"].bytes = Number(-5);
        printer.data[u"cfgErasingArea2"].bytes = Number(999);
        qtest::AddPrinter(printer);
        std::u16string name = kPrinterName;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));

        BuildDefaultDevmode(&devmode_, kPrinterName);
        devmode_.dm.dmDefaultSource = kCardTray;
        devmode_.dm.dmCopies = 1;
        devmode_.priv.printheadId = 101;
        devmode_.priv.gamma = 0;
        devmode_.priv.intensity = 0;
        devmode_.priv.contrast = 0;
        devmode_.priv.flip180 = 0;

        pdev_.headSignature = kPdevSignature;
        pdev_.tailSignature = kPdevSignature;
        pdev_.hPrinter = printer_;
        pdev_.devmode = &devmode_;
    }

    void TearDown() override {
        if (printer_ != nullptr) ClosePrinter(printer_);
    }

    static Bytes Number(LONG value) {
        const auto v = static_cast<DWORD>(value);
        return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    }

    void Settings(SHORT orientation, bool mono, BYTE halftone, bool flip, SHORT copies) {
        devmode_.dm.dmOrientation = orientation;
        devmode_.priv.colorMode = mono ? 1 : 2;
        devmode_.priv.halftoneMethod = halftone;
        devmode_.priv.flip180 = flip ? 1 : 0;
        devmode_.dm.dmCopies = copies;
    }

    // One document of one page, the way the engine drives the driver: the job word, the
    // page's preamble, the drawn page with its copies, the end. The bytes the printer got.
    Bytes Print(Surface& page) {
        std::u16string document = u"round trip";
        DOC_INFO_1W doc{document.data(), nullptr, nullptr};
        EXPECT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        qtest::ClearEvents();
        SURFOBJ surface{};
        surface.dhpdev = reinterpret_cast<DHPDEV>(&pdev_);
        surface.sizlBitmap = {page.width, page.height};
        surface.cjBits = static_cast<ULONG>(page.memory.size());
        surface.pvBits = page.memory.data();
        surface.iBitmapFormat = page.bits == 24 ? BMF_24BPP : BMF_1BPP;
        EXPECT_TRUE(DrvStartDoc(&surface, nullptr, 0));
        ++pdev_.pageCount;
        EXPECT_TRUE(SendPagePreamble(&pdev_));  // what DrvStartPage sends after erasing the surface
        EXPECT_TRUE(DrvSendPage(&surface));
        EXPECT_TRUE(DrvEndDoc(&surface, 0));
        const Bytes written = qtest::WrittenBytes();
        EXPECT_TRUE(EndDocPrinter(printer_));
        return written;
    }

    // The page as the driver left it in place: one bit (rows padded to 4 bytes) after the
    // black-and-white stream, one level byte per pixel after the greyscale stream.
    Levels PageAfterDriver() const {
        const BITMAPINFOHEADER& header = pdev_.pageHeader;
        Levels page = BlankLevels(header.biWidth, header.biHeight);
        const BYTE* bits = pdev_.pageBits;
        if (header.biBitCount == 1) {
            const LONG stride = (header.biWidth + 31) / 32 * 4;
            for (LONG y = 0; y < page.height; ++y)
                for (LONG x = 0; x < page.width; ++x)
                    page(x, y) = (bits[y * stride + x / 8] & (0x80 >> (x % 8))) ? 3 : 0;
        } else {
            for (LONG y = 0; y < page.height; ++y)
                for (LONG x = 0; x < page.width; ++x) page(x, y) = bits[y * page.width + x];
        }
        return page;
    }

    // Reads the job back and checks every card against the page: its preamble, its
    // page view dot for dot, and the positions of its lines.
    void ExpectCards(const Bytes& job, int copies, bool mono, vprint::Orientation orientation, const Levels& page) {
        const vprint::Job parsed = vprint::ParseJob(job);
        ASSERT_FALSE(parsed.error) << parsed.error->message;
        ASSERT_EQ(parsed.cards.size(), static_cast<size_t>(copies));
        // Lines with ink: the rows (portrait) or columns (landscape) that hold any.
        std::set<std::uint64_t> inkLines;
        const bool portrait = orientation == vprint::Orientation::Portrait;
        for (LONG y = 0; y < page.height; ++y)
            for (LONG x = 0; x < page.width; ++x)
                if (page(x, y) != 0) inkLines.insert(vprint::kInitialFeed + static_cast<std::uint64_t>(portrait ? y : x));
        for (const vprint::Card& card : parsed.cards) {
            SCOPED_TRACE("card at offset " + std::to_string(card.offset));
            EXPECT_TRUE(card.ended);
            EXPECT_EQ(card.source, vprint::CardSource::CardTray);
            EXPECT_EQ(card.printhead, 2);
            EXPECT_TRUE(card.fixed);
            EXPECT_EQ(card.printingArea, std::pair(5L, 80L));
            EXPECT_EQ(card.erasingArea, std::pair(-5L, 999L));
            EXPECT_EQ(card.verticalAdjust, mono ? std::optional<long>(100) : std::nullopt);
            EXPECT_FALSE(card.horizontalAdjust);
            std::set<std::uint64_t> positions;
            for (const vprint::Line& line : card.lines) {
                EXPECT_EQ(line.grey, !mono);
                positions.insert(line.position);
            }
            EXPECT_EQ(positions, inkLines);
            EXPECT_TRUE(SamePage(vprint::RenderPage(card, vprint::PageLayout{orientation}), page));
        }
    }

    // An empty drive c: so that the black-and-white stream's diagnostic dump finds no folder.
    testsupport::TempDir drive_{"qvprt"};
    testsupport::ScopedEnv driveSetting_{"QUORL_DRIVE_C", drive_.path()};
    HANDLE printer_ = nullptr;
    DriverDevmode devmode_{};
    PDEV pdev_{};
};

// Sparse random ink on a 1-bit page, with a long blank stretch so that feeds are flushed.
void Scatter(Surface& page, unsigned seed, bool rows) {
    std::mt19937 random(seed);
    const LONG lines = rows ? page.height : page.width;
    const LONG across = rows ? page.width : page.height;
    for (LONG line = 0; line < lines; ++line) {
        if (line >= 300 && line < 620) continue;  // 320 blank lines
        if (random() % 3 != 0 && line != lines - 1) continue;
        const int dots = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < dots; ++i) {
            const LONG at = static_cast<LONG>(random() % across);
            rows ? page.SetDot(at, line) : page.SetDot(line, at);
        }
    }
    // The corners of the page.
    page.SetDot(0, 0);
    page.SetDot(page.width - 1, 0);
    page.SetDot(0, page.height - 1);
    page.SetDot(page.width - 1, page.height - 1);
}

Levels LevelsOfOneBit(const Surface& page) {
    Levels levels = BlankLevels(page.width, page.height);
    for (LONG y = 0; y < page.height; ++y)
        for (LONG x = 0; x < page.width; ++x)
            levels(x, y) = (page.memory[y * page.Stride() + x / 8] & (0x80 >> (x % 8))) ? 3 : 0;
    return levels;
}

struct MonoCase {
    const char* name;
    SHORT orientation;
    bool flip;
    SHORT copies;
};

class MonoRoundTrip : public DriverRoundTrip, public ::testing::WithParamInterface<MonoCase> {};

// A page already in one bit (the engine's own halftoning) is printed as drawn.
TEST_P(MonoRoundTrip, OneBitPagePrintsEveryDotWhereItWasDrawn) {
    const MonoCase& c = GetParam();
    const bool portrait = c.orientation == DMORIENT_PORTRAIT;
    Settings(c.orientation, true, StandardHalftoning, c.flip, c.copies);
    Surface page(portrait ? 560 : 982, portrait ? 982 : 560, 1);
    Scatter(page, 7, portrait);
    const Levels drawn = LevelsOfOneBit(page);

    const Bytes job = Print(page);
    const Levels sent = PageAfterDriver();
    // The turn of a width that is a whole number of bytes is exact; the landscape page's
    // turn is whatever the driver made of it, and the cards must show that.
    if (!c.flip || portrait) {
        const Levels expected = c.flip ? Turned(drawn) : drawn;
        EXPECT_EQ(sent.at, expected.at) << "the driver's page differs from the drawn page";
    }
    ExpectCards(job, c.copies, true, portrait ? vprint::Orientation::Portrait : vprint::Orientation::Landscape, sent);
}

INSTANTIATE_TEST_SUITE_P(Pages, MonoRoundTrip,
                         ::testing::Values(MonoCase{"Portrait", DMORIENT_PORTRAIT, false, 1},
                                           MonoCase{"Landscape", DMORIENT_LANDSCAPE, false, 1},
                                           MonoCase{"PortraitTurned", DMORIENT_PORTRAIT, true, 1},
                                           MonoCase{"LandscapeTurned", DMORIENT_LANDSCAPE, true, 1},
                                           MonoCase{"PortraitThreeCopies", DMORIENT_PORTRAIT, false, 3},
                                           MonoCase{"LandscapeTwoCopies", DMORIENT_LANDSCAPE, false, 2}),
                         [](const ::testing::TestParamInfo<MonoCase>& info) { return std::string(info.param.name); });

// Pure black and white survive the threshold conversion as dots and blanks.
TEST_F(DriverRoundTrip, ThresholdPageOfBlackAndWhitePrintsTheBlackPixels) {
    for (SHORT orientation : {SHORT(DMORIENT_PORTRAIT), SHORT(DMORIENT_LANDSCAPE)}) {
        SCOPED_TRACE(orientation == DMORIENT_PORTRAIT ? "portrait" : "landscape");
        const bool portrait = orientation == DMORIENT_PORTRAIT;
        Settings(orientation, true, Threshold, false, 1);
        Surface page(portrait ? 560 : 982, portrait ? 982 : 560, 24);
        Levels drawn = BlankLevels(page.width, page.height);
        for (LONG y = 0; y < page.height; ++y)
            for (LONG x = 0; x < page.width; ++x)
                if ((x * 7 + y * 3) % 23 == 0 || (y > 100 && y < 110)) {
                    page.SetGrey(x, y, 0);
                    drawn(x, y) = 3;
                }
        const Bytes job = Print(page);
        EXPECT_EQ(PageAfterDriver().at, drawn.at);
        ExpectCards(job, 1, true, portrait ? vprint::Orientation::Portrait : vprint::Orientation::Landscape, drawn);
    }
}

struct GreyCase {
    const char* name;
    SHORT orientation;
    bool flip;
    SHORT copies;
};

class GreyRoundTrip : public DriverRoundTrip, public ::testing::WithParamInterface<GreyCase> {};

// Four-level pages: black and white areas keep levels 3 and 0, and every level the
// diffusion made, mid greys included, is printed where it stands.
TEST_P(GreyRoundTrip, LevelsPrintWhereTheDiffusionPutThem) {
    const GreyCase& c = GetParam();
    const bool portrait = c.orientation == DMORIENT_PORTRAIT;
    Settings(c.orientation, false, FloydSteinberg, c.flip, c.copies);
    Surface page(portrait ? 560 : 982, portrait ? 982 : 560, 24);
    // Black stripes and a black corner block, and a band of mid grey, on white.
    Levels blackAndWhite = BlankLevels(page.width, page.height);
    for (LONG y = 0; y < page.height; ++y) {
        for (LONG x = 0; x < page.width; ++x) {
            const bool black = (x < 40 && y < 30) || (y % 97 == 5) || (x % 131 == 17 && y > 400);
            if (black) {
                page.SetGrey(x, y, 0);
                blackAndWhite(x, y) = 3;
            } else if (y >= 200 && y < 260) {
                page.SetGrey(x, y, static_cast<BYTE>(60 + (x % 120)));
                blackAndWhite(x, y) = 0xFF;  // whatever the diffusion makes of it
            }
        }
    }
    const Bytes job = Print(page);
    const Levels sent = PageAfterDriver();
    const Levels known = c.flip ? Turned(blackAndWhite) : blackAndWhite;
    int mismatches = 0;
    for (size_t i = 0; i < sent.at.size(); ++i)
        if (known.at[i] != 0xFF && known.at[i] != sent.at[i]) ++mismatches;
    EXPECT_EQ(mismatches, 0) << "black or white pixels changed level in the diffusion";
    std::set<int> levels(sent.at.begin(), sent.at.end());
    EXPECT_EQ(levels, (std::set<int>{0, 1, 2, 3}));
    ExpectCards(job, c.copies, false, portrait ? vprint::Orientation::Portrait : vprint::Orientation::Landscape, sent);
}

INSTANTIATE_TEST_SUITE_P(Pages, GreyRoundTrip,
                         ::testing::Values(GreyCase{"Portrait", DMORIENT_PORTRAIT, false, 1},
                                           GreyCase{"Landscape", DMORIENT_LANDSCAPE, false, 1},
                                           GreyCase{"PortraitTurned", DMORIENT_PORTRAIT, true, 1},
                                           GreyCase{"LandscapeTurned", DMORIENT_LANDSCAPE, true, 1},
                                           GreyCase{"PortraitTwoCopies", DMORIENT_PORTRAIT, false, 2},
                                           GreyCase{"LandscapeThreeCopies", DMORIENT_LANDSCAPE, false, 3}),
                         [](const ::testing::TestParamInfo<GreyCase>& info) { return std::string(info.param.name); });

// An all-blank page is a card of its preamble and FF ESC 2; in landscape the 984 blank
// columns of the black-and-white stream leave three flushed feeds, which print nothing.
TEST_F(DriverRoundTrip, BlankPagesPrintBlankCards) {
    for (bool mono : {true, false}) {
        for (SHORT orientation : {SHORT(DMORIENT_PORTRAIT), SHORT(DMORIENT_LANDSCAPE)}) {
            const bool portrait = orientation == DMORIENT_PORTRAIT;
            SCOPED_TRACE(std::string(mono ? "mono " : "grey ") + (portrait ? "portrait" : "landscape"));
            Settings(orientation, mono, mono ? StandardHalftoning : FloydSteinberg, false, 1);
            Surface page(portrait ? 560 : 982, portrait ? 982 : 560, mono ? 1 : 24);
            const Bytes job = Print(page);
            ExpectCards(job, 1, mono, portrait ? vprint::Orientation::Portrait : vprint::Orientation::Landscape,
                        BlankLevels(page.width, page.height));
            const vprint::Job parsed = vprint::ParseJob(job);
            ASSERT_EQ(parsed.cards.size(), 1u);
            EXPECT_EQ(parsed.cards[0].finalPosition, mono && !portrait ? 3u * 254 : 0u);
        }
    }
}

}  // namespace
