// The sessions of the driver's pages: each kept under an id of its own, forgotten once
// ended, and no more than kMaxSessions open at once.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "web_page_kit.h"

namespace {

// A dialog that ends when the test says so.
class FakeSession : public PageSession {
public:
    bool Ended() override { return ended; }
    void Touch() override {}
    bool ended = false;
};

TEST(PageSessions, AreKeptUnderIdsOfTheirOwnUpToTheLimitAndForgottenOnceEnded) {
    std::vector<std::shared_ptr<PageSession>> open;
    std::set<std::string> ids;
    std::string error = "sentinel";
    for (std::size_t i = 0; i < kMaxSessions; ++i) {
        auto kept = KeepSession(std::make_unique<FakeSession>(), "Card", "about", &error);
        ASSERT_NE(kept, nullptr) << i << ": " << error;
        EXPECT_EQ(kept->id.size(), 32u);
        ids.insert(kept->id);
        open.push_back(kept);
    }
    EXPECT_EQ(ids.size(), kMaxSessions);
    EXPECT_EQ(error, "sentinel") << "a kept session leaves the error alone";

    EXPECT_EQ(KeepSession(std::make_unique<FakeSession>(), "Card", "about", &error), nullptr);
    EXPECT_NE(error.find("Too many"), std::string::npos) << error;

    // One ends: it is forgotten, and there is room for another.
    static_cast<FakeSession&>(*open[0]).ended = true;
    open.push_back(KeepSession(std::make_unique<FakeSession>(), "Card", "about", &error));
    EXPECT_NE(open.back(), nullptr) << error;
    for (auto& session : open)
        if (session != nullptr) static_cast<FakeSession&>(*session).ended = true;
}

}  // namespace
