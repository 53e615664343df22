// mono_test.cpp — the black-and-white line stream.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/resolut/resolut.h"
#include "common/vxprint/lines.h"
#include "common/vxprint/vxprint.h"
#include "tests/common/vxprint/stream_fixture.h"

namespace vxtest {
namespace {

constexpr int kPortraitLead = 13;
constexpr int kLandscapeLead = 12;
constexpr int kFirstPosition = 24;  // the feeds owed before the first line of a card

WriteList Card(std::initializer_list<WriteList> parts) {
    WriteList list = {kVerticalAdjust};
    for (const WriteList& part : parts) Append(list, part);
    list.push_back(kEndOfCard);
    return list;
}

using MonoTest = StreamTest;

class MonoExamplesTest : public StreamTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(MonoExamplesTest, SendMonoPage_WritesTheCardCommandByCommand) {
    const StreamCase& c = GetParam();
    Page page = Page::Mono(c.width, c.height);
    c.draw(page);
    UsePage(page);
    SetOrientation(c.orientation);
    EXPECT_TRUE(SendMonoPage(&pdev_));
    EXPECT_TRUE(SameWrites(c.expected, RecordedWrites()));
}

const Bytes kDot = {0x80};

INSTANTIATE_TEST_SUITE_P(
    Examples, MonoExamplesTest,
    ::testing::Values(
        StreamCase{"PortraitSingleDot", DMORIENT_PORTRAIT, 560, 982, [](Page& p) { p.SetDot(0, 2); },
                 Card({Feed(0x1A), MonoLine(kPortraitLead, kDot)})},
        // The two padding bytes of the 72-byte row are trimmed away.
        StreamCase{"PortraitFullRow", DMORIENT_PORTRAIT, 560, 982,
                 [](Page& p) {
                     for (LONG x = 0; x < 560; ++x) p.SetDot(x, 0);
                 },
                 Card({Feed(0x18), MonoLine(kPortraitLead, Bytes(70, 0xFF))})},
        StreamCase{"PortraitTrailingZerosTrimmed", DMORIENT_PORTRAIT, 560, 982, [](Page& p) { p.SetDot(17, 0); },
                 Card({Feed(0x18), MonoLine(kPortraitLead, {0x00, 0x00, 0x40})})},
        StreamCase{"PortraitFeedOf254", DMORIENT_PORTRAIT, 560, 982,
                 [](Page& p) {
                     p.SetDot(0, 0);
                     p.SetDot(0, 255);
                 },
                 Card({Feed(0x18), MonoLine(kPortraitLead, kDot), Feed(0xFE), MonoLine(kPortraitLead, kDot)})},
        // At the 255th blank row the owed feeds are flushed.
        StreamCase{"PortraitFeedFlushedAt255", DMORIENT_PORTRAIT, 560, 982,
                 [](Page& p) {
                     p.SetDot(0, 0);
                     p.SetDot(0, 256);
                 },
                 Card({Feed(0x18), MonoLine(kPortraitLead, kDot), Feed(0xFE), Feed(0x01),
                       MonoLine(kPortraitLead, kDot)})},
        StreamCase{"PortraitAdjacentRows", DMORIENT_PORTRAIT, 560, 982,
                 [](Page& p) {
                     p.SetDot(9, 3);
                     p.SetDot(9, 4);
                 },
                 Card({Feed(0x1B), MonoLine(kPortraitLead, {0x00, 0x40}), MonoLine(kPortraitLead, {0x00, 0x40})})},
        // The first stored row alone: no feed is owed after 24 when it is row 0, and the
        // last row of the page may carry ink.
        StreamCase{"PortraitLastRow", DMORIENT_PORTRAIT, 16, 3, [](Page& p) { p.SetDot(15, 2); },
                 Card({Feed(0x1A), MonoLine(kPortraitLead, {0x00, 0x01})})},
        StreamCase{"PortraitBlank", DMORIENT_PORTRAIT, 560, 982, [](Page&) {}, Card({})},
        // Columns 1 to 7 are blank lines in the last group with ink; 8 on are not looked at.
        StreamCase{"LandscapeSingleDot", DMORIENT_LANDSCAPE, 982, 560, [](Page& p) { p.SetDot(0, 559); },
                 Card({Feed(0x18), MonoLine(kLandscapeLead, kDot)})},
        // A line runs upwards: the pixel of stored row 0 is the last bit of the line.
        StreamCase{"LandscapeFirstRowIsLastBit", DMORIENT_LANDSCAPE, 982, 560, [](Page& p) { p.SetDot(9, 0); },
                 Card({Feed(0x21), MonoLine(kLandscapeLead,
                                            [] {
                                                Bytes line(70, 0);
                                                line[69] = 0x01;
                                                return line;
                                            }())})},
        // 10 rows: the second byte of a line holds the last two pixels in its high bits.
        StreamCase{"LandscapeHeightNotMultipleOfEight", DMORIENT_LANDSCAPE, 16, 10,
                 [](Page& p) {
                     p.SetDot(3, 0);
                     p.SetDot(3, 9);
                     p.SetDot(4, 1);
                 },
                 Card({Feed(0x1B), MonoLine(kLandscapeLead, {0x80, 0x40}), MonoLine(kLandscapeLead, {0x00, 0x80})})},
        // All 984 columns are blank lines: three flushes before the end of the card.
        StreamCase{"LandscapeBlank", DMORIENT_LANDSCAPE, 982, 560, [](Page&) {},
                 Card({Feed(0xFE), Feed(0xFE), Feed(0xFE)})},
        StreamCase{"LandscapeAdjacentColumns", DMORIENT_LANDSCAPE, 982, 560,
                 [](Page& p) {
                     p.SetDot(981, 559);
                     p.SetDot(980, 558);
                 },
                 Card({Feed(0xFE), Feed(0xFE), Feed(0xFE), Feed(0xF2), MonoLine(kLandscapeLead, {0x40}),
                       MonoLine(kLandscapeLead, {0x80})})}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Random pages of several shapes, decoded again: every dot arrives at its line and place.
// The adjust commands of printheads other than the table's one: each value as printf
// writes it (zero-padded with the sign inside the width, longer values whole), and a 0
// leaves its command out.
TEST_F(MonoTest, SendAdjustCommands_WriteEachValueThatIsNotZero) {
    const struct {
        SHORT y;
        SHORT x;
        WriteList expected;
    } cases[] = {
        {100, 0, {kVerticalAdjust}},
        {0, 0, {}},
        {0, 7, {"1B 25 78 30 37"}},                                // "%x07"
        {-5, -3, {"1B 25 79 2D 30 30 35", "1B 25 78 2D 33"}},      // "%y-005", "%x-3"
        {12345, 100, {"1B 25 79 31 32 33 34 35", "1B 25 78 31 30 30"}},
        {-32768, 32767, {"1B 25 79 2D 33 32 37 36 38", "1B 25 78 33 32 37 36 37"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + " " + std::to_string(c.x));
        PrintheadInfo head = FindPrinthead(101);
        head.yAdjust = c.y;
        head.xAdjust = c.x;
        qtest::ClearEvents();
        vxprint::SendAdjustCommands(pdev_.hPrinter, head);
        EXPECT_TRUE(SameWrites(c.expected, RecordedWrites()));
    }
}

TEST_F(MonoTest, SendMonoPage_RoundTripPrintsEveryDot) {
    struct Shape {
        SHORT orientation;
        LONG width;
        LONG height;
        bool dense;  // ink everywhere instead of bands
    };
    std::mt19937 random(7);
    // Landscape columns are gathered sixteen bytes of a row at a time where the row has
    // them: wide pages with short last line bytes, rows ending within such a group, and
    // ink in every column show that every dot lands in its line.
    for (const Shape& shape : {Shape{DMORIENT_PORTRAIT, 560, 982, false}, Shape{DMORIENT_LANDSCAPE, 982, 560, false},
                               Shape{DMORIENT_PORTRAIT, 37, 700, false}, Shape{DMORIENT_LANDSCAPE, 700, 37, false},
                               Shape{DMORIENT_LANDSCAPE, 982, 560, true}, Shape{DMORIENT_LANDSCAPE, 300, 203, true},
                               Shape{DMORIENT_LANDSCAPE, 128, 5, true}, Shape{DMORIENT_LANDSCAPE, 129, 17, true}}) {
        Page page = Page::Mono(shape.width, shape.height);
        // Bands of ink between long blank stretches, so that feeds are flushed too.
        for (LONG y = 0; y < shape.height; ++y) {
            for (LONG x = 0; x < shape.width; ++x) {
                const LONG line = shape.orientation == DMORIENT_PORTRAIT ? y : x;
                if ((shape.dense || line % 300 < 40) && random() % 5 == 0) page.SetDot(x, y);
            }
        }
        UsePage(page);
        SetOrientation(shape.orientation);
        qtest::ClearEvents();
        ASSERT_TRUE(SendMonoPage(&pdev_));
        const bool portrait = shape.orientation == DMORIENT_PORTRAIT;
        const Printed printed = DecodeMono(qtest::WrittenBytes(), portrait ? kPortraitLead : kLandscapeLead);
        EXPECT_EQ(printed.cards, 1);

        Page decoded = Page::Mono(shape.width, shape.height);
        for (const auto& [position, data] : printed.mono) {
            const LONG line = position - kFirstPosition;
            for (size_t k = 0; k < 8 * data.size(); ++k) {
                if ((data[k / 8] & (0x80 >> (k % 8))) == 0) continue;
                const LONG x = portrait ? static_cast<LONG>(k) : line;
                const LONG y = portrait ? line : shape.height - 1 - static_cast<LONG>(k);
                ASSERT_TRUE(x >= 0 && x < shape.width && y >= 0 && y < shape.height)
                    << "dot outside the page at line " << line << " bit " << k;
                decoded.SetDot(x, y);
            }
        }
        EXPECT_TRUE(decoded.bits == page.bits) << "page " << shape.width << " x " << shape.height;
    }
}

// ---- Preparing the page ----

TEST_F(MonoTest, SendMonoPage_SecondCopySendsTheSameLinesWithoutConverting) {
    Page page = Page::Colour(560, 982);
    page.SetColour(0, 2, 0, 0, 0);
    page.SetColour(100, 500, 0, 0, 0);
    UsePage(page);
    ASSERT_TRUE(SendMonoPage(&pdev_));
    const WriteList first = RecordedWrites();
    EXPECT_EQ(pdev_.pageHeader.biBitCount, 1);
    EXPECT_TRUE(SameWrites(Card({Feed(0x1A), MonoLine(kPortraitLead, kDot), Feed(0xFE), Feed(0xF3),
                                 MonoLine(kPortraitLead, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08})}),
                           first));

    qtest::ClearEvents();
    ASSERT_TRUE(SendMonoPage(&pdev_));
    EXPECT_TRUE(SameWrites(first, RecordedWrites()));
}

// A uniform mid-grey page tells the methods apart; an unknown method is reported and
// converted by diffusion.
TEST_F(MonoTest, SendMonoPage_ConvertsByTheHalftoningMethod) {
    const auto sendGrey = [&](BYTE method) {
        Page page = Page::Colour(24, 3);
        std::fill(page.bits.begin(), page.bits.end(), 128);
        UsePage(page);
        devmode_.priv.halftoneMethod = method;
        qtest::ClearEvents();
        qtest::ClearDebugLines();
        EXPECT_TRUE(SendMonoPage(&pdev_)) << "method " << int{method};
        EXPECT_EQ(pdev_.pageHeader.biBitCount, 1) << "method " << int{method};
        return RecordedWrites();
    };
    const auto asserted = [] {
        const auto& lines = qtest::DebugLines();
        return std::count(lines.begin(), lines.end(), "Assertion failed: common\\vxprint (434)\n");
    };
    const Bytes full = {0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(SameWrites(Card({Feed(0x18), MonoLine(kPortraitLead, full), MonoLine(kPortraitLead, full),
                                 MonoLine(kPortraitLead, full)}),
                           sendGrey(Threshold)));
    // Level 32 prints where the matrix holds more than 32.
    const Bytes odd = {0x55, 0x55, 0x55};
    const Bytes even = {0x2A, 0x2A, 0x2A};
    EXPECT_TRUE(SameWrites(Card({Feed(0x18), MonoLine(kPortraitLead, odd), MonoLine(kPortraitLead, even),
                                 MonoLine(kPortraitLead, odd)}),
                           sendGrey(OrderedDither)));
    const WriteList diffused = sendGrey(FloydSteinberg);
    EXPECT_EQ(asserted(), 0);
    EXPECT_FALSE(SameWrites(sendGrey(Threshold), diffused)) << "diffusion printed like the threshold";
    for (BYTE unknown : {0, 5, 255}) {
        EXPECT_TRUE(SameWrites(diffused, sendGrey(unknown))) << "method " << int{unknown};
        EXPECT_EQ(asserted(), 1) << "method " << int{unknown};
    }
}

// The engine drew the page one bit deep: nothing is converted, the depth is set to 1.
TEST_F(MonoTest, SendMonoPage_StandardHalftoningLeavesTheBitsAlone) {
    Page page = Page::Colour(32, 2);
    std::fill(page.bits.begin(), page.bits.end(), 0);
    page.bits[0] = 0x21;
    page.bits[99] = 0x80;  // beyond the two 4-byte rows the one-bit page covers
    UsePage(page);
    devmode_.priv.halftoneMethod = StandardHalftoning;
    ASSERT_TRUE(SendMonoPage(&pdev_));
    EXPECT_EQ(pdev_.pageHeader.biBitCount, 1);
    EXPECT_TRUE(SameWrites(Card({Feed(0x18), MonoLine(kPortraitLead, {0x21})}), RecordedWrites()));
}

TEST_F(MonoTest, SendMonoPage_ConversionWithoutMemoryFailsBeforeAnyWrite) {
    Page page = Page::Colour(560, 40);
    page.SetColour(3, 3, 0, 0, 0);
    const Bytes before = page.bits;
    UsePage(page);
    devmode_.priv.halftoneMethod = FloydSteinberg;
    qtest::FailAllocationAt(1);
    EXPECT_FALSE(SendMonoPage(&pdev_));
    EXPECT_TRUE(qtest::Writes().empty()) << Hex(qtest::WrittenBytes());
    EXPECT_EQ(pdev_.pageHeader.biBitCount, 24) << "the page must not pass for converted";
    EXPECT_TRUE(page.bits == before);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// Lines whose length byte would wrap, and sides the conversions cannot read, refuse the
// page before its first write and before it is touched.
TEST_F(MonoTest, SendMonoPage_PageBeyondTheLineFormatSendsNothing) {
    struct SizeCase {
        SHORT orientation;
        LONG width;
        LONG height;
        bool fits;
    };
    for (const SizeCase& c : {SizeCase{DMORIENT_PORTRAIT, 1920, 8, true},    // 13 + 240
                              SizeCase{DMORIENT_PORTRAIT, 1921, 8, false},   // 13 + 244
                              SizeCase{DMORIENT_LANDSCAPE, 8, 1944, true},   // 12 + 243
                              SizeCase{DMORIENT_LANDSCAPE, 8, 1945, false},  // 12 + 244
                              SizeCase{DMORIENT_LANDSCAPE, 40000, 8, false},
                              SizeCase{DMORIENT_PORTRAIT, 0, 8, false}}) {
        Page page = Page::Colour(std::max<LONG>(c.width, 1), c.height);
        page.header.biWidth = c.width;
        page.SetColour(0, 0, 0, 0, 0);
        const Bytes before = page.bits;
        UsePage(page);
        SetOrientation(c.orientation);
        qtest::ClearEvents();
        qtest::ClearDebugLines();
        EXPECT_EQ(SendMonoPage(&pdev_), c.fits ? TRUE : FALSE) << c.width << " x " << c.height;
        if (c.fits) continue;
        EXPECT_TRUE(qtest::Writes().empty()) << c.width << " x " << c.height;
        EXPECT_EQ(pdev_.pageHeader.biBitCount, 24);
        EXPECT_TRUE(page.bits == before);
        ASSERT_EQ(qtest::DebugLines().size(), 1u);
        EXPECT_NE(qtest::DebugLines()[0].find("does not fit the line commands"), std::string::npos)
            << qtest::DebugLines()[0];
    }
}

TEST_F(MonoTest, SendMonoPage_UnknownDepthSendsNothing) {
    Page page = Page::Levels(560, 10);
    UsePage(page);
    EXPECT_FALSE(SendMonoPage(&pdev_));
    EXPECT_TRUE(qtest::Writes().empty());
}

// The page is read in place: a portrait card allocates nothing, a landscape card only its
// one line buffer, and without that buffer nothing is sent.
TEST_F(MonoTest, SendMonoPage_AllocatesOnlyTheLandscapeLine) {
    Page page = Page::Mono(560, 982);
    page.SetDot(5, 5);
    UsePage(page);
    int before = qtest::AllocationCount();
    ASSERT_TRUE(SendMonoPage(&pdev_));
    EXPECT_EQ(qtest::AllocationCount() - before, 0);

    Page wide = Page::Mono(982, 560);
    wide.SetDot(5, 5);
    UsePage(wide);
    SetOrientation(DMORIENT_LANDSCAPE);
    before = qtest::AllocationCount();
    ASSERT_TRUE(SendMonoPage(&pdev_));
    EXPECT_EQ(qtest::AllocationCount() - before, 1);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);

    qtest::ClearEvents();
    qtest::FailAllocationAt(1);
    EXPECT_FALSE(SendMonoPage(&pdev_));
    EXPECT_TRUE(qtest::Writes().empty()) << Hex(qtest::WrittenBytes());
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// Every copy is dumped under the page's number before its lines go out.
TEST_F(MonoTest, SendMonoPage_DumpsThePageWhenTheFolderExists) {
    std::filesystem::create_directory(drive_ / "dibs");
    Page page = Page::Colour(982, 560);
    page.SetColour(10, 10, 0, 0, 0);
    UsePage(page);
    SetOrientation(DMORIENT_LANDSCAPE);
    pdev_.pageCount = 7;
    ASSERT_TRUE(SendMonoPage(&pdev_));
    const std::filesystem::path dump = drive_ / "dibs" / "pg_bw_7.bmp";
    ASSERT_TRUE(std::filesystem::exists(dump));
    EXPECT_EQ(std::filesystem::file_size(dump), 62u + 124u * 560u);
}

}  // namespace
}  // namespace vxtest
