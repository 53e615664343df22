// The way back from a device mode that the driver's sheets and dialogs made to the IPP
// keywords of the printer's defaults: each keyword the printer offers for orientation,
// source and medium is found again from the fields it sets; fields no keyword sets find none.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "mapping.h"

namespace {

TEST(KeywordOfJob, EveryKeywordIsFoundAgainFromTheFieldsItSets) {
    for (const std::string_view attribute : {"orientation-requested", "media-source", "media-type"}) {
        std::set<std::string_view> seen;
        for (const KeywordMapping& row : KeywordMappings()) {
            if (row.attribute != attribute || !seen.insert(row.keyword).second) continue;
            // The keyword's fields set over the defaults of the other kind (landscape, a
            // tray card, flipped) so that a match cannot come from the defaults alone.
            CardJob job = DefaultCardJob(u"Card");
            ApplyField(CardField::Flip, 1, &job);
            for (const KeywordMapping& set : FindKeyword(attribute, row.keyword)) ApplyField(set.field, set.value, &job);
            const auto found = KeywordOfJob(attribute, job);
            ASSERT_FALSE(found.empty()) << attribute << " " << row.keyword;
            EXPECT_EQ(found.front().keyword, row.keyword) << attribute;
            EXPECT_EQ(found.size(), FindKeyword(attribute, row.keyword).size());
        }
        EXPECT_GE(seen.size(), 2u) << attribute;
    }
}

TEST(KeywordOfJob, FieldsThatNoKeywordSetsFindNone) {
    const struct {
        const char* attribute;
        CardField field;
        int value;
    } cases[] = {
        {"orientation-requested", CardField::Orientation, 0},
        {"orientation-requested", CardField::Flip, 7},  // a turn byte other than 0 and 1
        {"media-source", CardField::Source, 7},
        {"media-type", CardField::Ticket, 2},
        {"no-such-attribute", CardField::Copies, 1},
    };
    for (const auto& c : cases) {
        CardJob job = DefaultCardJob(u"Card");
        ApplyField(c.field, c.value, &job);
        const auto found = KeywordOfJob(c.attribute, job);
        EXPECT_TRUE(found.empty()) << c.attribute << " " << c.value << " found " << (found.empty() ? "" : found.front().keyword);
    }
}

}  // namespace
