// The reader and the renderer over damaged jobs: every truncation, every single-bit flip
// and random multi-byte damage of valid hand-made jobs. Run under the sanitizers, these
// show that no input crashes or reads out of bounds; the checks show that the damage is
// reported and that the cards before it are kept as they were.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "job_bytes.h"
#include "tools/vprint/vprint.h"

namespace {

using vprint_test::Bytes;
using vprint_test::JobBytes;

// Two cards with every kind of command: black-and-white, then four-level lines.
Bytes SmallJob() {
    JobBytes job;
    job.Word()
        .Raw({0x1B, 'c', 0x1B, 'i', '2', 0x1B, 'X', '8', 0x1B, 'P'})
        .Raw({0x1B}).Text("d005080")
        .Raw({0x1B}).Text("e-05999")
        .Raw({0x1B}).Text("%y0100")
        .Raw({0x1B}).Text("%x-3")
        .Feed(26)
        .Mono(3, {0x81, 0x00, 0x3C})
        .Mono(3, {0xFF})
        .End()
        .Raw({0x1B, '1', 0x1B, 'i', '4', 0x1B, 'X', '8'})
        .Feed(25)
        .Grey(2, {0xC0, 0x01}, {0xA0, 0x00})
        .Feed(1)
        .Grey(2, {0x00, 0x00}, {0x00, 0x80})
        .End();
    return job.bytes;
}

// A larger job: three cards of many lines.
Bytes LargeJob() {
    JobBytes job;
    job.Word();
    for (int card = 0; card < 3; ++card) {
        job.Preamble().Raw({0x1B}).Text("%y0100").Feed(24);
        for (int line = 0; line < 20; ++line) {
            const Bytes data{static_cast<std::uint8_t>(line * 13 + card), static_cast<std::uint8_t>(0x80 >> (line % 8))};
            if (card == 1)
                job.Feed(1).Grey(13, data, Bytes{data[1], data[0]});
            else
                job.Mono(13, data);
        }
        job.End();
    }
    return job.bytes;
}

// Parses, lists and renders the bytes in both views, and checks the error's form.
vprint::Job Exercise(const Bytes& bytes) {
    vprint::Job job = vprint::ParseJob(bytes);
    const std::string dump = vprint::DumpJob(job);
    for (const vprint::Card& card : job.cards) {
        vprint::ToImage(vprint::RenderCard(card));
        vprint::RenderPage(card, vprint::PageLayout{vprint::Orientation::Landscape});
    }
    if (job.error) {
        EXPECT_LE(job.error->offset, bytes.size());
        EXPECT_EQ(job.error->message.rfind("offset " + std::to_string(job.error->offset) + ": ", 0), 0u)
            << job.error->message;
        EXPECT_NE(dump.find("error:"), std::string::npos);
    }
    return job;
}

// Whether a card was read the same: same place, same lines.
::testing::AssertionResult SameCard(const vprint::Card& a, const vprint::Card& b) {
    if (a.offset != b.offset || a.ended != b.ended || a.endOffset != b.endOffset)
        return ::testing::AssertionFailure() << "card at " << a.offset << " vs " << b.offset;
    if (a.lines.size() != b.lines.size()) return ::testing::AssertionFailure() << "line counts differ";
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        if (a.lines[i].position != b.lines[i].position || a.lines[i].levels != b.lines[i].levels)
            return ::testing::AssertionFailure() << "line " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

TEST(DamagedJobs, ValidJobsReadWithoutError) {
    for (const Bytes& bytes : {SmallJob(), LargeJob()}) {
        const vprint::Job job = Exercise(bytes);
        EXPECT_FALSE(job.error) << job.error->message;
    }
}

// A cut job is a fault unless it ends right after a card; the cards before the cut stay.
TEST(DamagedJobs, EveryTruncationIsReportedOrEndsAtACard) {
    for (const Bytes& full : {SmallJob(), LargeJob()}) {
        const vprint::Job whole = vprint::ParseJob(full);
        for (std::size_t size = 0; size < full.size(); ++size) {
            const vprint::Job cut = Exercise(Bytes(full.begin(), full.begin() + static_cast<long>(size)));
            std::size_t cardsBefore = 0;
            bool atBoundary = size == 4;
            for (const vprint::Card& card : whole.cards) {
                if (card.endOffset <= size) ++cardsBefore;
                atBoundary = atBoundary || card.endOffset == size;
            }
            EXPECT_EQ(!cut.error, atBoundary) << "cut at " << size;
            ASSERT_GE(cut.cards.size(), cardsBefore) << "cut at " << size;
            for (std::size_t i = 0; i < cardsBefore; ++i) EXPECT_TRUE(SameCard(cut.cards[i], whole.cards[i])) << size;
            if (cut.error) {
                EXPECT_FALSE(cut.cards.size() > cardsBefore && cut.cards.back().ended) << size;
            }
        }
    }
}

TEST(DamagedJobs, EverySingleBitFlipKeepsTheCardsBeforeIt) {
    const Bytes original = SmallJob();
    const vprint::Job whole = vprint::ParseJob(original);
    for (std::size_t at = 0; at < original.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes flipped = original;
            flipped[at] ^= static_cast<std::uint8_t>(1 << bit);
            const vprint::Job job = Exercise(flipped);
            if (at < 4) {
                ASSERT_TRUE(job.error);
                EXPECT_EQ(job.error->fault, vprint::Fault::JobWord);
                EXPECT_EQ(job.error->offset, at);
                continue;
            }
            for (std::size_t i = 0; i < whole.cards.size() && whole.cards[i].endOffset <= at; ++i) {
                ASSERT_LT(i, job.cards.size()) << "flip at " << at;
                EXPECT_TRUE(SameCard(job.cards[i], whole.cards[i])) << "flip at " << at << " bit " << bit;
            }
            // The end of the last card is not data: no flip there goes unnoticed.
            if (at >= original.size() - 3) {
                EXPECT_TRUE(job.error) << "flip at " << at;
            }
        }
    }
}

TEST(DamagedJobs, RandomDamageNeverBreaksTheReader) {
    std::mt19937 random(20240611);
    const Bytes sources[] = {SmallJob(), LargeJob()};
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes = sources[round % 2];
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
                case 1: bytes[at] = static_cast<std::uint8_t>(0xFF); break;  // long lengths and feeds
                case 2: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<std::uint8_t>(random())); break;
                default: bytes.erase(bytes.begin() + static_cast<long>(at)); break;
            }
            if (bytes.empty()) bytes.push_back(0);
        }
        Exercise(bytes);
    }
}

}  // namespace
