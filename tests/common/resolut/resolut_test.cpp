// The printhead table, its lookup and the page geometry for both orientations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/resolut/resolut.h"
#include "qtesthooks.h"
#include "winnt/common/devmode/devmode.h"

namespace {

// The lines a failed check of this code leaves: the message in the graphics library,
// nothing in the interface library.
std::vector<std::string> AssertionLines(std::initializer_list<int> lines) {
    std::vector<std::string> result;
#if defined(QUORL_KM)
    // One string per number, in the order given, because callers compare the whole vector. {103}
    // gives a single entry that ends in "(103)" and a newline; even the longest int keeps the text
    // under 64 characters.
    for (int line : lines) {
        char text[64];
        std::snprintf(text, sizeof text, "Assertion failed: common\\resolut (%d)\n", line);
        result.emplace_back(text);
    }
#else
    (void)lines;
#endif
    return result;
}

// The values that the engine is told about the device, the line streams and the property sheets rely on.
TEST(PrintheadTableTest, HoldsTheOneRecordOfPrinthead101) {
    const PrintheadInfo& head = PrintheadTable[0];
    EXPECT_EQ(head.id, 101);
    EXPECT_EQ(head.dpiShortSide, 296);
    EXPECT_EQ(head.dpiLongSide, 312);
    EXPECT_EQ(head.pixelsShortSide, 560u);
    EXPECT_EQ(head.pixelsLongSide, 982u);
    EXPECT_EQ(head.mmShortSide, 48u);
    EXPECT_EQ(head.mmLongSide, 80u);
    EXPECT_EQ(head.physPixelsShortSide, 630);
    EXPECT_EQ(head.physPixelsLongSide, 1056);
    EXPECT_EQ(head.offsetShortSide, 35);
    EXPECT_EQ(head.offsetLongSide, 38);
    EXPECT_EQ(head.aspectXY, 430u);
    EXPECT_EQ(head.lineLeadBytes, 13);
    EXPECT_EQ(head.lineSkipStart, 23);
    EXPECT_EQ(head.xAdjust, 0);
    EXPECT_EQ(head.yAdjust, 100);
}

TEST(FindPrintheadTest, UnknownIdsAreServedByTheFirstRecordWithOneMessage) {
    struct Case {
        int id;
        bool known;
    };
    for (const Case c : {Case{101, true}, Case{103, false}, Case{-1, false}, Case{0, false}, Case{100, false}}) {
        qtest::Reset();
        // Addresses are compared, so a copy with equal values would fail: the lookup has to hand
        // out a reference into the table itself.
        EXPECT_EQ(&FindPrinthead(c.id), &PrintheadTable[0]) << "id " << c.id;
        EXPECT_EQ(qtest::DebugLines(), c.known ? std::vector<std::string>{} : AssertionLines({103})) << "id " << c.id;
    }
}

// Each test starts from a record filled with a byte pattern and a known printhead id, then sets
// just the fields its case needs. A field the code writes therefore stands out from one it leaves
// alone.
class ApplyPageGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        std::memset(&record_, 0xA5, sizeof record_);
        // Has to follow the fill, which overwrites the id too; without it the lookup would report
        // an unknown printhead.
        record_.priv.printheadId = 101;
    }

    // The order matters: Read and the expected values fill this by position, length before width.
    // {861, 541, 296, 312, 560, 982} means 86.1 mm long and 54.1 mm wide, 296 by 312 dpi, 560 by
    // 982 pixels.
    struct Geometry {
        SHORT paperLength, paperWidth, printQuality, yResolution;
        DWORD pelsWidth, pelsHeight;
    };
    Geometry Read() const {
        const DEVMODEW& dm = record_.dm;
        return {dm.dmPaperLength, dm.dmPaperWidth, dm.dmPrintQuality, dm.dmYResolution, dm.dmPelsWidth, dm.dmPelsHeight};
    }
    // Comparing text instead of the struct makes a failed check show all six values at once.
    static std::string Text(const Geometry& g) {
        return std::to_string(g.paperLength) + " x " + std::to_string(g.paperWidth) + " mm/10, " +
               std::to_string(g.pelsWidth) + " x " + std::to_string(g.pelsHeight) + " px, " +
               std::to_string(g.printQuality) + " x " + std::to_string(g.yResolution) + " dpi";
    }

    DriverDevmode record_;
};

TEST_F(ApplyPageGeometryTest, WritesTheCardForEachOrientation) {
    struct Case {
        SHORT orientation;
        Geometry expected;
    };
    // Landscape is the portrait card with each pair swapped: length with width, the two
    // resolutions, and the two pixel counts.
    const Case cases[] = {
        {DMORIENT_LANDSCAPE, {541, 861, 312, 296, 982, 560}},
        {DMORIENT_PORTRAIT, {861, 541, 296, 312, 560, 982}},
    };
    for (const Case& c : cases) {
        // The framework runs SetUp once per test, so each pass refills the record itself;
        // otherwise the second case would start with the first one's geometry.
        SetUp();
        record_.dm.dmOrientation = c.orientation;
        DriverDevmode before = record_;

        EXPECT_EQ(ApplyPageGeometry(&record_), 1);
        EXPECT_EQ(Text(Read()), Text(c.expected)) << "orientation " << c.orientation;
        // Nothing but the six fields changed (the paper size 0xA5A5 is no rule's).
        before.dm.dmPaperLength = record_.dm.dmPaperLength;
        before.dm.dmPaperWidth = record_.dm.dmPaperWidth;
        before.dm.dmPrintQuality = record_.dm.dmPrintQuality;
        before.dm.dmYResolution = record_.dm.dmYResolution;
        before.dm.dmPelsWidth = record_.dm.dmPelsWidth;
        before.dm.dmPelsHeight = record_.dm.dmPelsHeight;
        EXPECT_EQ(std::memcmp(&before, &record_, sizeof record_), 0) << "orientation " << c.orientation;
        EXPECT_TRUE(qtest::DebugLines().empty());
    }
}

TEST_F(ApplyPageGeometryTest, OtherOrientationsKeepTheirFieldsAndOnlyThePaperSizeRuleApplies) {
    struct Case {
        SHORT orientation;
        SHORT paperSize;
        SHORT expectedPaperSize;
    };
    // A paper size of 256 becomes 258 in portrait and also with orientation 0, so that rule does
    // not depend on the orientation being known; 9 and 258 stay as they are.
    for (const Case c : {Case{0, 256, 258}, Case{3, 9, 9}, Case{DMORIENT_PORTRAIT, 256, 258},
                         Case{DMORIENT_LANDSCAPE, 9, 9}, Case{DMORIENT_LANDSCAPE, 258, 258}}) {
        SetUp();
        record_.dm.dmOrientation = c.orientation;
        record_.dm.dmPaperSize = c.paperSize;
        const Geometry before = Read();

        EXPECT_EQ(ApplyPageGeometry(&record_), 1);
        EXPECT_EQ(record_.dm.dmPaperSize, c.expectedPaperSize) << "paper size " << c.paperSize;
        if (c.orientation != DMORIENT_PORTRAIT && c.orientation != DMORIENT_LANDSCAPE) {
            EXPECT_EQ(Text(Read()), Text(before)) << "orientation " << c.orientation;
        }
    }
}

TEST_F(ApplyPageGeometryTest, UnknownPrintheadUsesTheFirstRecordWithItsOwnMessage) {
    record_.priv.printheadId = -1;
    record_.dm.dmOrientation = DMORIENT_PORTRAIT;
    EXPECT_EQ(ApplyPageGeometry(&record_), 1);
    EXPECT_EQ(Text(Read()), Text({861, 541, 296, 312, 560, 982}));
    EXPECT_EQ(record_.priv.printheadId, -1);
    // The single entry is 161 and not 103, so the fallback is reported once, without
    // FindPrinthead's message on top.
    EXPECT_EQ(qtest::DebugLines(), AssertionLines({161}));
}

}  // namespace
