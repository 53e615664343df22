// The driver library loaded by its path the way the engine loads it, alone and beside
// dithering plug-ins that refuse the page, let it pass, or leave it one bit deep.
#include <string>
#include <vector>

#include "km_harness.h"
#include "winbase.h"

namespace {

using kmtest::EngineSession;
using kmtest::FillRect24;
using kmtest::GraphicsDriverTest;
using kmtest::JobSettings;

std::u16string Widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A loaded copy of quorldrv.so and its exported entry points.
class LoadedDriver {
public:
    explicit LoadedDriver(const std::string& path) : module_(LoadLibraryW(Widened(path).c_str())) {
        if (module_ == nullptr) return;
        enable_ = reinterpret_cast<PFN_DrvEnableDriver>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, "DrvEnableDriver")));
        disable_ = reinterpret_cast<PFN_DrvDisableDriver>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, "DrvDisableDriver")));
    }
    ~LoadedDriver() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    LoadedDriver(const LoadedDriver&) = delete;
    LoadedDriver& operator=(const LoadedDriver&) = delete;

    bool Loaded() const { return enable_ != nullptr && disable_ != nullptr; }
    PFN_DrvEnableDriver enable() const { return enable_; }
    PFN_DrvDisableDriver disable() const { return disable_; }

private:
    HMODULE module_;
    PFN_DrvEnableDriver enable_ = nullptr;
    PFN_DrvDisableDriver disable_ = nullptr;
};

const std::string kAlone = KM_DRIVER_PATH;
const std::string kRefusing = std::string(KM_PLUGIN_DIR_refuse) + "/quorldrv.so";
const std::string kPassing = std::string(KM_PLUGIN_DIR_pass) + "/quorldrv.so";
const std::string kOneBitPlugin = std::string(KM_PLUGIN_DIR_onebit) + "/quorldrv.so";
const std::string kUnnamed = std::string(KM_PLUGIN_DIR_unnamed) + "/quorldrv.so";

// A black-and-white portrait card with a rectangle of one colour.
struct Job {
    JobSettings settings = {.halftoneMethod = FloydSteinberg};
    BYTE grey = 0x00;
};

// Prints the job with the driver at `path`; the writes the printer received, and whether
// DrvSendPage sent the page.
struct Outcome {
    bool loaded = false;
    bool sent = false;
    std::vector<std::vector<BYTE>> writes;
};

Outcome Print(const std::string& path, const Job& job) {
    qtest::Reset();
    qtest::AddPrinter(kmtest::CardPrinter());
    Outcome outcome;
    LoadedDriver driver(path);
    outcome.loaded = driver.Loaded();
    if (!outcome.loaded) return outcome;
    {
        EngineSession session(driver.enable(), driver.disable());
        if (!session.Open(job.settings)) return outcome;
        outcome.sent = session.PrintPage([&job](SURFOBJ& surface) {
            FillRect24(surface, {100, 200, 400, 260}, job.grey, job.grey, job.grey);
        });
    }
    outcome.writes = qtest::Writes();
    return outcome;
}

// Every write as hex, one line each.
std::string HexOf(const std::vector<std::vector<BYTE>>& writes) {
    std::string text;
    for (const std::vector<BYTE>& write : writes) text += qtest::Hex(write) + "\n";
    return text;
}

using LoadedDriverTest = GraphicsDriverTest;

TEST_F(LoadedDriverTest, RefusedPageKeepsItsPreambleButSendsNoImage) {
    const Outcome outcome = Print(kRefusing, {});
    ASSERT_TRUE(outcome.loaded) << kRefusing;
    EXPECT_FALSE(outcome.sent);
    std::vector<std::string> writes;
    for (const std::vector<BYTE>& write : outcome.writes) writes.push_back(qtest::Hex(write));
    EXPECT_EQ(writes, (std::vector<std::string>{"00 00 00 00", "1B 63", "1B 69", "32", "1B 58 38"}));
}

TEST_F(LoadedDriverTest, PassingPlugInSendsThePageAsTheDriverAloneDoes) {
    for (const BYTE grey : {BYTE{0x00}, BYTE{0x60}}) {
        SCOPED_TRACE(testing::Message() << "grey " << int{grey});
        const Outcome alone = Print(kAlone, {.grey = grey});
        ASSERT_TRUE(alone.loaded) << kAlone;
        ASSERT_TRUE(alone.sent);
        const Outcome passed = Print(kPassing, {.grey = grey});
        ASSERT_TRUE(passed.loaded) << kPassing;
        EXPECT_TRUE(passed.sent);
        EXPECT_EQ(HexOf(passed.writes), HexOf(alone.writes));
    }
}

// A QUORLDITH.DLL without PrepareGraphic is as no plug-in: the page is sent as the driver
// alone sends it (the export of another name, which refuses, is never called).
TEST_F(LoadedDriverTest, PlugInWithoutPrepareGraphicSendsThePageAsTheDriverAloneDoes) {
    const Outcome alone = Print(kAlone, {});
    ASSERT_TRUE(alone.loaded) << kAlone;
    ASSERT_TRUE(alone.sent);
    const Outcome unnamed = Print(kUnnamed, {});
    ASSERT_TRUE(unnamed.loaded) << kUnnamed;
    EXPECT_TRUE(unnamed.sent);
    EXPECT_EQ(HexOf(unnamed.writes), HexOf(alone.writes));
}

TEST_F(LoadedDriverTest, PassingPlugInSeesEachPageOnceAcrossCopies) {
    qtest::Reset();
    qtest::AddPrinter(kmtest::CardPrinter());
    LoadedDriver driver(kPassing);
    ASSERT_TRUE(driver.Loaded());
    {
        EngineSession session(driver.enable(), driver.disable());
        ASSERT_TRUE(session.Open({.copies = 3}));
        ASSERT_TRUE(session.PrintPage([](SURFOBJ&) {}));
        ASSERT_EQ(kmtest::CardsIn(qtest::Writes()).size(), 3u);
        // The plug-in the driver loaded is the file beside it: loading it again by the same
        // path reaches the same module and its count.
        const HMODULE plugin = LoadLibraryW(Widened(std::string(KM_PLUGIN_DIR_pass) + "/QUORLDITH.DLL").c_str());
        ASSERT_NE(plugin, nullptr);
        const auto passedPages =
            reinterpret_cast<LONG (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(plugin, "PassedPages")));
        ASSERT_NE(passedPages, nullptr);
        EXPECT_EQ(passedPages(), 1);
        FreeLibrary(plugin);
    }
}

// The plug-in turns mid-grey into solid dots; the driver's own diffusion would have
// scattered them. A page the plug-in left one bit deep is sent as it is.
TEST_F(LoadedDriverTest, OneBitPageFromThePlugInIsSentWithoutConversion) {
    const Outcome converted = Print(kOneBitPlugin, {.grey = 0x60});
    ASSERT_TRUE(converted.loaded) << kOneBitPlugin;
    ASSERT_TRUE(converted.sent);
    const Outcome solid = Print(kAlone, {.grey = 0x00});
    const Outcome diffused = Print(kAlone, {.grey = 0x60});
    ASSERT_TRUE(solid.sent);
    ASSERT_TRUE(diffused.sent);
    EXPECT_EQ(kmtest::CardsIn(converted.writes), kmtest::CardsIn(solid.writes));
    EXPECT_NE(kmtest::CardsIn(converted.writes), kmtest::CardsIn(diffused.writes));
}

}  // namespace
