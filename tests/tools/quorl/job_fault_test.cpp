// Faults over a whole job, driven by the platform's hooks: every write of the job failing
// (or coming back short) in turn, and every allocation failing in turn. The runner must end
// the job, say how many cards went out whole, and give everything back.
#include <algorithm>
#include <map>

#include "print_job.h"
#include "quorl_test_support.h"

namespace {

using quorltest::Bytes;

constexpr std::uint8_t kEndOfCard[] = {0x0C, 0x1B, '2'};

class JobFaultTest : public quorltest::PlatformTest {
protected:
    // Two cards of the job's orientation, each with ink on only a few of its lines (columns
    // in landscape, rows in portrait), so that the job has a few dozen writes.
    const std::vector<std::string>& Pictures(bool landscape) {
        std::vector<std::string>& paths = pictures_[landscape];
        if (!paths.empty()) return paths;
        for (int k = 0; k < 2; ++k) {
            quorltest::TestPicture page(landscape ? 982 : 560, landscape ? 560 : 982);
            if (landscape) {
                page.FillBlack(40 + 30 * k, 100, 44 + 30 * k, 400);
            } else {
                page.FillBlack(100, 40 + 30 * k, 400, 44 + 30 * k);
            }
            page.Black(page.width - 1, page.height - 1);
            paths.push_back(dir_.File(std::string(landscape ? "l" : "p") + std::to_string(k) + ".ppm"));
            quorltest::WriteFile(paths.back(), quorltest::PpmOf(page));
        }
        return paths;
    }
    PrintRequest Request(const CardSettings& settings) {
        PrintRequest request;
        request.printer = u"Card";
        request.images = Pictures(settings.Landscape());
        request.settings = settings;
        request.driverPath = quorltest::DriverPath();
        return request;
    }
    // A fresh platform, the printer, and the hook armed by `arm` before the job.
    template <typename Arm>
    JobResult RunWith(const CardSettings& settings, Arm arm) {
        qtest::Reset();
        qtest::AddPrinter(quorltest::CardPrinter());
        const int before = qtest::OutstandingAllocations();
        arm();
        const JobResult result = RunPrintJob(Request(settings));
        EXPECT_EQ(qtest::OutstandingAllocations(), before) << "blocks left after the job";
        EXPECT_EQ(qtest::OutstandingTokens(), 0);
        EXPECT_EQ(quorltest::OpenPrinterHandles(), 0);
        return result;
    }

    quorltest::TempDir dir_;
    std::map<bool, std::vector<std::string>> pictures_;
};

// The 0-based indices of the writes that end a card.
std::vector<std::size_t> CardEnds(const std::vector<Bytes>& writes) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const Bytes& w = writes[i];
        if (w.size() >= 3 && std::equal(std::begin(kEndOfCard), std::end(kEndOfCard), w.end() - 3)) ends.push_back(i);
    }
    return ends;
}

// The jobs the faults are tried on, one test each.
struct FaultJob {
    const char* name;
    CardSettings settings;
    bool shortWrites;  // also every write coming back short (it fails the card like a failed one)
};

const FaultJob kFaultJobs[] = {
    {"MonoLandscape", {}, true},
    {"GreyPortrait", {.orientation = CardOrientation::Portrait, .colour = CardColour::Grey}, false},
    {"OneBit", {.halftone = StandardHalftoning}, false},
};

// Test listings show the job by its name.
void PrintTo(const FaultJob& job, std::ostream* out) { *out << job.name; }

class JobFaultsTest : public JobFaultTest, public testing::WithParamInterface<FaultJob> {};

INSTANTIATE_TEST_SUITE_P(Jobs, JobFaultsTest, testing::ValuesIn(kFaultJobs),
                         [](const testing::TestParamInfo<FaultJob>& info) { return std::string(info.param.name); });

TEST_P(JobFaultsTest, EveryWriteFailingInTurnEndsTheJobAfterTheWholeCards) {
    const CardSettings& settings = GetParam().settings;
    const JobResult clean = RunWith(settings, [] {});
    ASSERT_TRUE(clean.Ok()) << clean.message;
    const std::vector<Bytes> writes = qtest::Writes();
    const std::vector<std::size_t> ends = CardEnds(writes);
    ASSERT_EQ(static_cast<int>(ends.size()), clean.cardsTotal);
    for (const bool shortWrite : {false, true}) {
        if (shortWrite && !GetParam().shortWrites) continue;
        for (std::size_t k = 1; k <= writes.size(); ++k) {
            SCOPED_TRACE(testing::Message() << (shortWrite ? "short write " : "failed write ") << k << " of "
                                            << writes.size());
            const JobResult result = RunWith(settings, [&] {
                if (shortWrite) {
                    qtest::ShortWriteAt(static_cast<int>(k));
                } else {
                    qtest::FailWriteAt(static_cast<int>(k));
                }
            });
            // The driver sends the position adjust commands (ESC %) without looking at the
            // outcome: losing one does not stop the card.
            const Bytes& write = writes[k - 1];
            if (write.size() >= 2 && write[0] == 0x1B && write[1] == '%') {
                EXPECT_TRUE(result.Ok()) << result.message;
                EXPECT_EQ(result.cardsSent, clean.cardsTotal);
                continue;
            }
            ASSERT_FALSE(result.Ok());
            const int expected = static_cast<int>(
                std::count_if(ends.begin(), ends.end(), [k](std::size_t end) { return end < k - 1; }));
            EXPECT_EQ(result.cardsSent, expected);
            const std::string count = std::to_string(expected) + " of " + std::to_string(clean.cardsTotal) + " cards";
            if (k == 1) {
                EXPECT_EQ(result.end, JobEnd::NotStarted);
                EXPECT_NE(result.message.find("nothing was sent"), std::string::npos) << result.message;
            } else {
                EXPECT_EQ(result.end, JobEnd::Failed);
                EXPECT_NE(result.message.find(count + " went out whole"), std::string::npos) << result.message;
            }
            EXPECT_EQ(result.message.rfind("printer \"Card\": ", 0), 0u) << result.message;
            // Nothing after the failing write: the job stops there.
            EXPECT_EQ(qtest::Writes().size(), k);
            ASSERT_EQ(qtest::Events().back().kind, qtest::EventKind::ClosePrinter);
        }
    }
}

TEST_P(JobFaultsTest, EveryAllocationFailingInTurnIsReportedOrSurvivedWithoutLeaks) {
    const CardSettings& settings = GetParam().settings;
    const JobResult clean = RunWith(settings, [] {});
    ASSERT_TRUE(clean.Ok()) << clean.message;
    const int allocations = qtest::AllocationCount();
    ASSERT_GT(allocations, 0);
    for (int k = 1; k <= allocations; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k << " of " << allocations);
        const JobResult result = RunWith(settings, [k] { qtest::FailAllocationAt(k); });
        if (result.Ok()) {
            EXPECT_EQ(result.cardsSent, clean.cardsTotal);
            continue;
        }
        EXPECT_FALSE(result.message.empty());
        EXPECT_LT(result.cardsSent, clean.cardsTotal);
        const quorltest::DecodedJob job = quorltest::DecodeJob(qtest::WrittenBytes());
        EXPECT_GE(job.EndedCards(), result.cardsSent) << result.message;
    }
}

// With copies, every copy that went out whole counts, although the driver reports the
// picture as failed: the spooler counts the pages that ended whole.
TEST_F(JobFaultTest, FailedCopyCountsEveryCopyThatWentOutWhole) {
    const CardSettings settings{.copies = 2};
    const JobResult clean = RunWith(settings, [] {});
    ASSERT_TRUE(clean.Ok()) << clean.message;
    ASSERT_EQ(clean.cardsTotal, 4);
    const std::vector<std::size_t> ends = CardEnds(qtest::Writes());
    ASSERT_EQ(ends.size(), 4u);
    // The end of the second picture's second copy: three cards are whole on the port.
    const JobResult result = RunWith(settings, [&] { qtest::FailWriteAt(static_cast<int>(ends[3]) + 1); });
    EXPECT_EQ(result.end, JobEnd::Failed);
    EXPECT_EQ(result.cardsSent, 3);
    EXPECT_NE(result.message.find("3 of 4 cards went out whole"), std::string::npos) << result.message;
    EXPECT_EQ(quorltest::DecodeJob(qtest::WrittenBytes()).EndedCards(), 3);
}

}  // namespace
