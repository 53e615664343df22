// card_failure_test.cpp — a whole card (preamble with area commands, then the image) with
// each of its writes failing in turn, or coming back short: what is sent after the
// failure, what the operations return, and that nothing is left allocated.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/vxprint/vxprint.h"
#include "tests/common/vxprint/stream_fixture.h"

namespace vxtest {
namespace {

enum class Stream { Mono, Grey };

struct CardCase {
    const char* name;
    Stream stream;
    SHORT orientation;
};

// Positions (from 1) of the writes that open a card; the image follows them.
constexpr size_t kPreambleProper = 4;  // card tray, printhead, digit, fixed command
constexpr size_t kPrintingArea = kPreambleProper + 1;
constexpr size_t kErasingArea = kPrintingArea + 1;

void PrintTo(const CardCase& c, std::ostream* out) { *out << c.name; }

class CardFailureTest : public StreamTest, public ::testing::WithParamInterface<CardCase> {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        UsePrinterWithData({{u"cfgPrintingArea1", Number(5)},
                            {u"cfgPrintingArea2", Number(80)},
                            {u"cfgErasingArea1", Number(1)},
                            {u"cfgErasingArea2", Number(2)}});
        SetOrientation(GetParam().orientation);
    }

    // A fresh 24-bit page: a line with ink at the start, two adjacent ones, and one after
    // a blank stretch long enough for a flushed feed.
    Page MakePage() const {
        const bool portrait = GetParam().orientation == DMORIENT_PORTRAIT;
        Page page = portrait ? Page::Colour(40, 600) : Page::Colour(600, 40);
        for (LONG line : {0, 1, 2, 330}) {
            const LONG x = portrait ? 3 + line % 30 : line;
            const LONG y = portrait ? line : 39 - line % 30;
            page.SetColour(x, y, 0, 0, 0);
        }
        return page;
    }

    // Sends the card; the results of the preamble and of the image.
    std::pair<BOOL, BOOL> SendCard(Page& page) {
        UsePage(page);
        const BOOL preamble = SendPagePreamble(&pdev_);
        const BOOL image = GetParam().stream == Stream::Mono ? SendMonoPage(&pdev_) : SendGreyPage(&pdev_);
        return {preamble, image};
    }

    // Runs the card with write k failing (or short) and checks it against the clean card.
    void CheckFaultAt(size_t k, bool shortWrite, const WriteList& clean) {
        Page page = MakePage();
        qtest::ClearEvents();
        shortWrite ? qtest::ShortWriteAt(static_cast<int>(k)) : qtest::FailWriteAt(static_cast<int>(k));
        const auto [preamble, image] = SendCard(page);
        const std::string where = std::string(shortWrite ? "short" : "failed") + " write " + std::to_string(k) + " (" +
                                  clean[k - 1] + ")";

        // What should have gone out: the clean card without the writes the fault stops.
        // The image stops at its first failed write; its adjust command does not count.
        const size_t imageStart = kErasingArea;  // writes before the image
        const size_t adjustWrite = GetParam().stream == Stream::Mono ? imageStart + 1 : 0;
        const bool stopsImage = k > imageStart && k != adjustWrite;
        WriteList expected;
        for (size_t i = 1; i <= clean.size(); ++i) {
            if (k <= kPreambleProper && i > k && i <= kPreambleProper) continue;  // rest of the preamble proper
            if (k == kPrintingArea && i == kErasingArea) continue;  // held back by the printing area
            if (stopsImage && i > k) continue;
            expected.push_back(clean[i - 1]);
        }
        const bool preambleOk = k > kPreambleProper;
        const bool imageOk = !stopsImage;

        EXPECT_TRUE(SameWrites(expected, RecordedWrites())) << where;
        EXPECT_EQ(preamble, preambleOk ? TRUE : FALSE) << where;
        EXPECT_EQ(image, imageOk ? TRUE : FALSE) << where;
        EXPECT_EQ(qtest::OutstandingAllocations(), 0) << where;
    }
};

TEST_P(CardFailureTest, SendCard_StopsAtTheFailedWriteOfEachPart) {
    Page page = MakePage();
    const auto [preamble, image] = SendCard(page);
    ASSERT_TRUE(preamble);
    ASSERT_TRUE(image);
    const WriteList clean = RecordedWrites();
    ASSERT_EQ(clean[kPrintingArea - 1], "1B 64 30 30 35 30 38 30");
    ASSERT_EQ(clean[kErasingArea - 1], "1B 65 30 30 31 30 30 32");
    ASSERT_EQ(clean.back(), kEndOfCard);
    // The page has a flushed feed, so its blank-line feed writes are among the faults.
    ASSERT_NE(std::find(clean.begin(), clean.end(), "FE"), clean.end());

    for (size_t k = 1; k <= clean.size(); ++k) {
        CheckFaultAt(k, false, clean);
        CheckFaultAt(k, true, clean);
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, CardFailureTest,
                         ::testing::Values(CardCase{"MonoPortrait", Stream::Mono, DMORIENT_PORTRAIT},
                                           CardCase{"MonoLandscape", Stream::Mono, DMORIENT_LANDSCAPE},
                                           CardCase{"GreyPortrait", Stream::Grey, DMORIENT_PORTRAIT},
                                           CardCase{"GreyLandscape", Stream::Grey, DMORIENT_LANDSCAPE}),
                         [](const ::testing::TestParamInfo<CardCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vxtest
