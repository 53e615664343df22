// grey_test.cpp — the greyscale two-plane line stream.
#include <algorithm>
#include <functional>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/vxprint/vxprint.h"
#include "tests/common/vxprint/stream_fixture.h"

namespace vxtest {
namespace {

// Part of a line's length byte, which is the lead plus the bytes of one plane: 10 plane bytes give
// 13 + 10 = 23 = 0x17. DecodeGrey needs the same number to take the stream apart.
constexpr int kLead = 13;
// Line n is printed after 24 + n feeds in all, so row 1 alone goes out behind Feed(0x19), and the
// round trip gets a line number back by subtracting 24.
constexpr int kFirstPosition = 24;  // the feeds owed before the first line of a card

// Puts the expected writes in order and closes them with the end of the card, so a blank page is
// Card({}): no feed, just that one write.
WriteList Card(std::initializer_list<WriteList> parts) {
    WriteList list;
    for (const WriteList& part : parts) Append(list, part);
    list.push_back(kEndOfCard);
    return list;
}

Bytes At(size_t length, size_t index, BYTE value) {
    Bytes bytes(length, 0);
    bytes[index] = value;
    return bytes;
}

using GreyTest = StreamTest;

class GreyExamplesTest : public StreamTest, public ::testing::WithParamInterface<StreamCase> {};

// The pages are drawn as levels already, so these cases check the line stream without the
// reduction from colour.
TEST_P(GreyExamplesTest, SendGreyPage_WritesTheCardCommandByCommand) {
    const StreamCase& c = GetParam();
    Page page = Page::Levels(c.width, c.height);
    c.draw(page);
    UsePage(page);
    SetOrientation(c.orientation);
    EXPECT_TRUE(SendGreyPage(&pdev_));
    EXPECT_TRUE(SameWrites(c.expected, RecordedWrites()));
}

// The first pixel of a line is the top bit of its first byte. Level 3 sets it in both planes,
// level 2 in the first and level 1 in the second; the plane without ink still goes out, as kNone.
const Bytes kDot = {0x80};
const Bytes kNone = {0x00};

INSTANTIATE_TEST_SUITE_P(
    Examples, GreyExamplesTest,
    ::testing::Values(
        StreamCase{"PortraitLevel3", DMORIENT_PORTRAIT, 560, 982, [](Page& p) { p.SetLevel(0, 1, 3); },
                 Card({Feed(0x19), GreyLine(kLead, kDot, kDot)})},
        StreamCase{"PortraitLevel2", DMORIENT_PORTRAIT, 560, 982, [](Page& p) { p.SetLevel(0, 1, 2); },
                 Card({Feed(0x19), GreyLine(kLead, kDot, kNone)})},
        StreamCase{"PortraitLevel1", DMORIENT_PORTRAIT, 560, 982, [](Page& p) { p.SetLevel(0, 1, 1); },
                 Card({Feed(0x19), GreyLine(kLead, kNone, kDot)})},
        // Every line with ink is preceded by a feed, one after a line with ink.
        StreamCase{"PortraitAdjacentRows", DMORIENT_PORTRAIT, 560, 982,
                 [](Page& p) {
                     p.SetLevel(0, 1, 3);
                     p.SetLevel(0, 2, 3);
                 },
                 Card({Feed(0x19), GreyLine(kLead, kDot, kDot), Feed(0x01), GreyLine(kLead, kDot, kDot)})},
        StreamCase{"PortraitFeedOf254", DMORIENT_PORTRAIT, 560, 982,
                 [](Page& p) {
                     p.SetLevel(0, 0, 3);
                     // Rows 1 to 253 are blank, one short of a flush; the step to row 254 then
                     // makes the 254 feeds, sent as one command.
                     p.SetLevel(0, 254, 3);
                 },
                 Card({Feed(0x18), GreyLine(kLead, kDot, kDot), Feed(0xFE), GreyLine(kLead, kDot, kDot)})},
        // At the 254th blank row the owed feeds are flushed.
        StreamCase{"PortraitFeedFlushedAt254", DMORIENT_PORTRAIT, 560, 982,
                 [](Page& p) {
                     p.SetLevel(0, 0, 3);
                     // Row 254 is the 254th blank one and sends 0xFE; row 255 then owes a single
                     // feed, hence Feed(0x01).
                     p.SetLevel(0, 255, 3);
                 },
                 Card({Feed(0x18), GreyLine(kLead, kDot, kDot), Feed(0xFE), Feed(0x01), GreyLine(kLead, kDot, kDot)})},
        // Both planes go out as long as the longer one: n = 10, L = 0x17.
        StreamCase{"PlanesOfDifferentLength", DMORIENT_PORTRAIT, 560, 982,
                 [](Page& p) {
                     // Pixel 24 starts byte 3 of the first plane and pixel 72 starts byte 9 of the
                     // second. Alone, the first plane would end after 4 bytes; it is filled with
                     // zeros up to 10.
                     p.SetLevel(24, 0, 2);
                     p.SetLevel(72, 0, 1);
                 },
                 Card({Feed(0x18), GreyLine(kLead, At(10, 3, 0x80), At(10, 9, 0x80))})},
        StreamCase{"PortraitLastPixel", DMORIENT_PORTRAIT, 13, 2, [](Page& p) { p.SetLevel(12, 1, 3); },
                 Card({Feed(0x19), GreyLine(kLead, {0x00, 0x08}, {0x00, 0x08})})},
        StreamCase{"PortraitBlank", DMORIENT_PORTRAIT, 560, 982, [](Page&) {}, Card({})},
        StreamCase{"LandscapeBlank", DMORIENT_LANDSCAPE, 982, 560, [](Page&) {}, Card({})},
        // 13 lead bytes in landscape too.
        StreamCase{"LandscapeSingleDot", DMORIENT_LANDSCAPE, 982, 560, [](Page& p) { p.SetLevel(0, 559, 3); },
                 Card({Feed(0x18), GreyLine(kLead, kDot, kDot)})},
        // A line runs upwards: the pixel of stored row 0 is the last bit of the line.
        StreamCase{"LandscapeFirstRowIsLastBit", DMORIENT_LANDSCAPE, 982, 560, [](Page& p) { p.SetLevel(5, 0, 2); },
                 Card({Feed(0x1D), GreyLine(kLead, At(70, 69, 0x01), Bytes(70, 0))})},
        StreamCase{"LandscapeLastColumn", DMORIENT_LANDSCAPE, 982, 560, [](Page& p) { p.SetLevel(981, 559, 1); },
                 Card({Feed(0xFE), Feed(0xFE), Feed(0xFE), Feed(0xF3), GreyLine(kLead, kNone, kDot)})},
        StreamCase{"LandscapeHeightNotMultipleOfEight", DMORIENT_LANDSCAPE, 4, 10,
                 [](Page& p) {
                     // With 10 rows, row y is pixel 9 - y. Row 0 becomes pixel 9, bit 0x40 of the
                     // second byte in both planes; row 9 becomes pixel 0, bit 0x80 in the first
                     // plane only.
                     p.SetLevel(1, 0, 3);
                     p.SetLevel(1, 9, 2);
                 },
                 Card({Feed(0x19), GreyLine(kLead, {0x80, 0x40}, {0x00, 0x40})})}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Random level pages of several shapes, decoded again: every level arrives at its place.
TEST_F(GreyTest, SendGreyPage_RoundTripPrintsEveryLevel) {
    struct Shape {
        SHORT orientation;
        LONG width;
        LONG height;
    };
    std::mt19937 random(11);
    for (const Shape& shape : {Shape{DMORIENT_PORTRAIT, 560, 982}, Shape{DMORIENT_LANDSCAPE, 982, 560},
                               Shape{DMORIENT_PORTRAIT, 37, 700}, Shape{DMORIENT_LANDSCAPE, 700, 37}}) {
        Page page = Page::Levels(shape.width, shape.height);
        const bool portrait = shape.orientation == DMORIENT_PORTRAIT;
        for (LONG y = 0; y < shape.height; ++y) {
            for (LONG x = 0; x < shape.width; ++x) {
                const LONG line = portrait ? y : x;
                if (line % 300 < 40 && random() % 3 == 0) page.SetLevel(x, y, static_cast<BYTE>(1 + random() % 3));
            }
        }
        UsePage(page);
        SetOrientation(shape.orientation);
        qtest::ClearEvents();
        ASSERT_TRUE(SendGreyPage(&pdev_));
        const Printed printed = DecodeGrey(qtest::WrittenBytes(), kLead);
        EXPECT_EQ(printed.cards, 1);

        Page decoded = Page::Levels(shape.width, shape.height);
        for (const auto& [position, planes] : printed.grey) {
            const LONG line = position - kFirstPosition;
            // The second plane is read with the first one's size, which relies on both planes
            // having the same length.
            for (size_t k = 0; k < 8 * planes.first.size(); ++k) {
                const BYTE mask = static_cast<BYTE>(0x80 >> (k % 8));
                const BYTE level = ((planes.first[k / 8] & mask) ? 2 : 0) | ((planes.second[k / 8] & mask) ? 1 : 0);
                if (level == 0) continue;
                const LONG x = portrait ? static_cast<LONG>(k) : line;
                // Undoes the upward run of a landscape line: with 560 rows, pixel 559 is row 0 and
                // pixel 0 is row 559.
                const LONG y = portrait ? line : shape.height - 1 - static_cast<LONG>(k);
                // Checked before SetLevel, so that a stray bit ends the test and is not written
                // outside the page.
                ASSERT_TRUE(x >= 0 && x < shape.width && y >= 0 && y < shape.height)
                    << "ink outside the page at line " << line << " pixel " << k;
                decoded.SetLevel(x, y, level);
            }
        }
        EXPECT_TRUE(decoded.bits == page.bits) << "page " << shape.width << " x " << shape.height;
    }
}

// ---- Preparing the page ----

// The first copy reduces the 24-bit page and marks it; the second sends the same levels.
TEST_F(GreyTest, SendGreyPage_SecondCopySendsTheSameLevels) {
    Page page = Page::Colour(560, 982);
    page.SetColour(0, 1, 0, 0, 0);
    // Rows 1 and 700 are 699 apart: 254 + 254 + 191, the feeds 0xFE, 0xFE and 0xBF expected below.
    // Black becomes level 3, so both planes carry it.
    page.SetColour(9, 700, 0, 0, 0);
    UsePage(page);
    ASSERT_TRUE(SendGreyPage(&pdev_));
    EXPECT_EQ(pdev_.pageHeader.biBitCount, 8);
    const WriteList first = RecordedWrites();
    EXPECT_TRUE(SameWrites(Card({Feed(0x19), GreyLine(kLead, kDot, kDot), Feed(0xFE), Feed(0xFE), Feed(0xBF),
                                 GreyLine(kLead, {0x00, 0x40}, {0x00, 0x40})}),
                           first));

    // UsePage is not called again: the second send works on the page and header as the first one
    // left them.
    qtest::ClearEvents();
    ASSERT_TRUE(SendGreyPage(&pdev_));
    EXPECT_TRUE(SameWrites(first, RecordedWrites()));
}

TEST_F(GreyTest, SendGreyPage_ReductionWithoutMemoryFailsBeforeAnyWrite) {
    Page page = Page::Colour(560, 40);
    page.SetColour(3, 3, 0, 0, 0);
    UsePage(page);
    qtest::FailAllocationAt(1);
    EXPECT_FALSE(SendGreyPage(&pdev_));
    EXPECT_TRUE(qtest::Writes().empty()) << Hex(qtest::WrittenBytes());
    // With the depth at 8, a later copy would read the unreduced colour bytes as levels.
    EXPECT_EQ(pdev_.pageHeader.biBitCount, 24) << "the page must not pass for reduced";
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// The levels are read in place: one plane buffer per card, whatever the orientation, and
// without it nothing is sent.
TEST_F(GreyTest, SendGreyPage_AllocatesOnlyThePlaneBuffer) {
    for (SHORT orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
        Page page = Page::Levels(560, 560);
        page.SetLevel(5, 5, 3);
        UsePage(page);
        SetOrientation(orientation);
        qtest::ClearEvents();
        // Counted after the page is set up, so the difference holds the allocations of the send
        // alone.
        const int before = qtest::AllocationCount();
        ASSERT_TRUE(SendGreyPage(&pdev_));
        EXPECT_EQ(qtest::AllocationCount() - before, 1) << "orientation " << orientation;

        qtest::ClearEvents();
        qtest::FailAllocationAt(1);
        EXPECT_FALSE(SendGreyPage(&pdev_));
        EXPECT_TRUE(qtest::Writes().empty()) << Hex(qtest::WrittenBytes());
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

// Lines whose length byte would wrap refuse the page before its first write and before
// it is touched.
TEST_F(GreyTest, SendGreyPage_PageBeyondTheLineFormatSendsNothing) {
    struct SizeCase {
        SHORT orientation;
        LONG width;
        LONG height;
        bool fits;
    };
    // The line runs along the width in portrait and along the height in landscape. 1936 pixels
    // take 242 bytes, and 13 + 242 = 255 is the most a byte holds; one pixel more needs 243 and
    // gives 256. The 4 x 40000 page has short lines and is refused all the same.
    for (const SizeCase& c : {SizeCase{DMORIENT_PORTRAIT, 1936, 4, true},    // 13 + 242
                              SizeCase{DMORIENT_PORTRAIT, 1937, 4, false},   // 13 + 243
                              SizeCase{DMORIENT_LANDSCAPE, 4, 1936, true},
                              SizeCase{DMORIENT_LANDSCAPE, 4, 1937, false},
                              SizeCase{DMORIENT_PORTRAIT, 4, 40000, false}}) {
        Page page = Page::Colour(c.width, c.height);
        page.SetColour(0, 0, 0, 0, 0);
        const Bytes before = page.bits;
        UsePage(page);
        SetOrientation(c.orientation);
        qtest::ClearEvents();
        qtest::ClearDebugLines();
        EXPECT_EQ(SendGreyPage(&pdev_), c.fits ? TRUE : FALSE) << c.width << " x " << c.height;
        if (c.fits) continue;
        EXPECT_TRUE(qtest::Writes().empty()) << c.width << " x " << c.height;
        EXPECT_EQ(pdev_.pageHeader.biBitCount, 24);
        EXPECT_TRUE(page.bits == before);
        ASSERT_EQ(qtest::DebugLines().size(), 1u);
        EXPECT_NE(qtest::DebugLines()[0].find("does not fit the line commands"), std::string::npos)
            << qtest::DebugLines()[0];
    }
}

// A one-bit page (or any depth but 24 and the levels) cannot be read as levels.
TEST_F(GreyTest, SendGreyPage_UnknownDepthSendsNothing) {
    Page page = Page::Mono(560, 10);
    // Even a blank page of levels would send the end of the card, so no write at all shows that
    // the page was refused.
    page.SetDot(0, 0);
    UsePage(page);
    EXPECT_FALSE(SendGreyPage(&pdev_));
    EXPECT_TRUE(qtest::Writes().empty());
}

}  // namespace
}  // namespace vxtest
