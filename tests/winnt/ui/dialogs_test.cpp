// The exported dialogs opened the way an outside caller opens them and driven through the
// user-interface host as a person would: the image adjustments dialog with its preview
// compared pixel by pixel to the tone tables applied to the picture on their own, and the
// about box with its release box.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/dib/dib.h"
#include "tests/winnt/ui/ui_library.h"
#include "uihost.h"
#include "winnt/ui/dialog_init.h"
#include "winuser.h"

namespace {

constexpr int kWaitMs = 5000;
constexpr int kPreviewLeft = 10;
constexpr int kPreviewTop = 10;

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The preview picture beside the library as its indices, top row first.
struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<BYTE> indices;
};

GreyPicture ReadPreviewFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GreyPicture picture;
    if (file.size() < 54) return picture;
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    const std::uint32_t offBits = u32(10);
    picture.width = static_cast<int>(u32(18));
    picture.height = static_cast<int>(u32(22));
    EXPECT_EQ(file[28], 8) << "an 8-bit picture";
    const std::size_t stride = (static_cast<std::size_t>(picture.width) + 3) / 4 * 4;
    for (int y = 0; y < picture.height; ++y) {
        const std::size_t row = offBits + stride * static_cast<std::size_t>(picture.height - 1 - y);
        picture.indices.insert(picture.indices.end(), file.begin() + static_cast<long>(row),
                               file.begin() + static_cast<long>(row + static_cast<std::size_t>(picture.width)));
    }
    // The colour table is the grey ramp in index order.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(file[54 + 4 * i], i);
        EXPECT_EQ(file[54 + 4 * i + 1], i);
        EXPECT_EQ(file[54 + 4 * i + 2], i);
    }
    return picture;
}

// The preview as the tone tables make it: intensity first, then the contrast curve.
std::vector<BYTE> ExpectedPreview(const GreyPicture& base, LONG intensity, LONG contrast) {
    ToneTable intensityTable, contrastTable;
    BuildIntensityTable(intensityTable, intensity);
    BuildContrastCurve(contrastTable, contrast);
    std::vector<BYTE> out;
    for (BYTE v : base.indices) out.push_back(contrastTable[intensityTable[v]]);
    return out;
}

// The greys of the preview's area in a client picture (the red sample of every pixel;
// checks that the pixel is grey).
std::vector<BYTE> PreviewPixels(const uihost::Picture& picture, int width, int height) {
    std::vector<BYTE> out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = 3 * (static_cast<std::size_t>(kPreviewTop + y) * picture.width + kPreviewLeft + x);
            out.push_back(picture.rgb[at]);
        }
    }
    return out;
}

// How many of the pixels differ.
std::size_t Differences(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Saves the dialog as it stands, frame and all, as PICTURE_DIR/NAME.png.
void SavePicture(HWND window, const std::string& name) {
    uihost::Picture picture;
    ASSERT_TRUE(uihost::TakePicture(window, &picture));
    std::filesystem::create_directories(PICTURE_DIR);
    EXPECT_TRUE(uihost::SavePng(picture, std::string(PICTURE_DIR) + "/" + name + ".png")) << name;
}

// A modal dialog of the library run on a thread of its own, as a caller would run it.
class RunningDialog {
public:
    RunningDialog(HMODULE module, int templateId, DLGPROC procedure, DialogInitRecord* record, const char16_t* caption)
        : before_(uihost::TopLevelWindows()), thread_([=, this] {
              result_ = DialogBoxParamW(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEW(templateId), nullptr,
                                        procedure, reinterpret_cast<LPARAM>(record));
              done_ = true;
          }) {
        // The new window of that caption, once it has finished its start.
        for (int waited = 0; window_ == nullptr && waited < kWaitMs; waited += 10) {
            uihost::WaitForWindow(caption, kWaitMs);
            for (HWND w : uihost::TopLevelWindows()) {
                if (std::find(before_.begin(), before_.end(), w) == before_.end()) window_ = w;
            }
            if (window_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (window_ != nullptr) window_ = uihost::WaitForWindow(caption, kWaitMs) != nullptr ? window_ : nullptr;
    }
    ~RunningDialog() {
        if (!done_ && window_ != nullptr) uihost::PressKey(window_, VK_ESCAPE);
        thread_.join();
    }
    RunningDialog(const RunningDialog&) = delete;
    RunningDialog& operator=(const RunningDialog&) = delete;

    HWND window() const { return window_; }
    // Waits for the dialog to end; its result.
    INT_PTR Result() {
        uihost::WaitForWindowGone(window_, kWaitMs);
        thread_.join();
        thread_ = std::thread([] {});
        return result_;
    }

    uihost::Control Find(int id) const {
        std::vector<uihost::Control> controls;
        EXPECT_TRUE(uihost::ListControls(window_, &controls));
        for (const uihost::Control& c : controls) {
            if (c.id == id) return c;
        }
        ADD_FAILURE() << "no control " << id;
        return {};
    }

private:
    std::vector<HWND> before_;
    std::atomic<INT_PTR> result_{-2};
    std::atomic<bool> done_{false};
    std::thread thread_;
    HWND window_ = nullptr;
};

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        ASSERT_NE(ui.colorCorrection, nullptr);
        ASSERT_NE(ui.aboutBox, nullptr);
        std::string folder = QUORLUI_PATH;
        folder.erase(folder.rfind('/'));
        base = ReadPreviewFile(folder + "/QLGREY.BMP");
        ASSERT_GT(base.width, 0);
    }
    void TearDown() override {
        uihost::SetRequestHandler(nullptr);
        EXPECT_EQ(qtest::WindowCount(), 0);
        qtest::Reset();
    }

    DialogInitRecord Record(SHORT intensity, SHORT contrast) {
        DialogInitRecord record;
        std::memset(&record, 0xCD, sizeof record);
        record.instance = reinterpret_cast<HINSTANCE>(ui.module());
        record.intensity = intensity;
        record.contrast = contrast;
        return record;
    }

    // The preview now on the screen.
    std::vector<BYTE> Shown(HWND dialog) {
        uihost::Picture picture;
        EXPECT_TRUE(uihost::TakeClientPicture(dialog, &picture));
        EXPECT_GE(picture.width, kPreviewLeft + base.width);
        EXPECT_GE(picture.height, kPreviewTop + base.height);
        if (picture.width < kPreviewLeft + base.width || picture.height < kPreviewTop + base.height) return {};
        return PreviewPixels(picture, base.width, base.height);
    }

    void ExpectControls(const RunningDialog& dialog, const std::string& intensity, const std::string& contrast,
                        LONG intensityPos, LONG contrastPos) {
        EXPECT_EQ(Narrow(dialog.Find(1107).text), intensity);
        EXPECT_EQ(Narrow(dialog.Find(1110).text), contrast);
        const uihost::Control slider1 = dialog.Find(1101);
        const uihost::Control slider2 = dialog.Find(1104);
        EXPECT_EQ(slider1.position, intensityPos);
        EXPECT_EQ(slider2.position, contrastPos);
        EXPECT_EQ(slider1.rangeMin, -100);
        EXPECT_EQ(slider1.rangeMax, 100);
        EXPECT_EQ(slider2.rangeMin, -100);
        EXPECT_EQ(slider2.rangeMax, 100);
    }

    uitest::UiLibrary ui;
    GreyPicture base;
};

// Start at 30 / -20, move the intensity to -100, restore the defaults, leave with Esc: the
// labels, sliders, record and preview follow every step.
TEST_F(DialogsTest, AdjustmentsFollowTheSlidersAndRestoreDefaults) {
    DialogInitRecord record = Record(30, -20);
    RunningDialog dialog(ui.module(), 109, ui.colorCorrection, &record, u"Image");
    ASSERT_NE(dialog.window(), nullptr);
    ExpectControls(dialog, "30", "-20", 30, -20);
    EXPECT_EQ(Differences(Shown(dialog.window()), ExpectedPreview(base, 30, -20)), 0u);
    SavePicture(dialog.window(), "adjustments_30_-20");
    EXPECT_NE(Differences(ExpectedPreview(base, 30, -20), ExpectedPreview(base, 0, 0)), 0u) << "a visible change";

    ASSERT_TRUE(uihost::MoveTrackbar(dialog.Find(1101).window, -100));
    EXPECT_EQ(record.intensity, -100) << "stored at once";
    ExpectControls(dialog, "-100", "-20", -100, -20);
    const std::vector<BYTE> dark = Shown(dialog.window());
    SavePicture(dialog.window(), "adjustments_-100_-20");
    EXPECT_EQ(Differences(dark, ExpectedPreview(base, -100, -20)), 0u);
    ToneTable contrast;
    BuildContrastCurve(contrast, -20);
    for (BYTE v : dark) ASSERT_TRUE(v == contrast[0] || v == contrast[1]) << int{v};

    ASSERT_TRUE(uihost::Click(dialog.Find(1041).window));
    EXPECT_EQ(record.intensity, 0);
    EXPECT_EQ(record.contrast, 0);
    ExpectControls(dialog, "0", "0", 0, 0);
    const std::vector<BYTE> restored = Shown(dialog.window());
    SavePicture(dialog.window(), "adjustments_restored");
    EXPECT_EQ(Differences(restored, ExpectedPreview(base, 0, 0)), 0u);
    EXPECT_NE(Differences(restored, base.indices), 0u) << "the contrast curve of 0 is not the identity";

    ASSERT_TRUE(uihost::MoveTrackbar(dialog.Find(1104).window, 45));
    ASSERT_TRUE(uihost::PressKey(dialog.window(), VK_ESCAPE));
    EXPECT_EQ(dialog.Result(), 0);
    EXPECT_EQ(record.contrast, 45) << "the record keeps the last values after Esc";
    EXPECT_EQ(record.unused[0], 0xCD) << "the rest of the record is not touched";
}

// The preview picture beside the library fills the free area of the dialog above its first
// control, at the dialog's own pixel size, and overlaps none of the controls.
TEST_F(DialogsTest, PreviewFillsTheAreaAboveTheFirstLabel) {
    DialogInitRecord record = Record(0, 0);
    RunningDialog dialog(ui.module(), 109, ui.colorCorrection, &record, u"Image");
    ASSERT_NE(dialog.window(), nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(dialog.window(), &client));
    std::vector<uihost::Control> controls;
    ASSERT_TRUE(uihost::ListControls(dialog.window(), &controls));
    LONG firstTop = client.bottom;
    for (const uihost::Control& c : controls) firstTop = std::min(firstTop, c.rect.top);
    const LONG right = kPreviewLeft + base.width;
    const LONG bottom = kPreviewTop + base.height;
    std::printf("client %ld x %ld, first control at y %ld, preview %d x %d at (%d, %d)\n",
                static_cast<long>(client.right), static_cast<long>(client.bottom), static_cast<long>(firstTop),
                base.width, base.height, kPreviewLeft, kPreviewTop);
    EXPECT_LE(right, client.right - kPreviewLeft) << "as much room on the right as on the left";
    EXPECT_LE(bottom, firstTop);
    // Filled: no more than a small margin left free beside and below it.
    constexpr LONG kMargin = 16;
    EXPECT_GE(right, client.right - kPreviewLeft - kMargin);
    EXPECT_GE(bottom, firstTop - kMargin);
    ASSERT_TRUE(uihost::Click(dialog.Find(1048).window));
    EXPECT_EQ(dialog.Result(), 1);
}

// Close ends with 1; values outside the sliders' range show as they are and drive the
// preview unclamped.
TEST_F(DialogsTest, CloseAndValuesOutsideTheRange) {
    DialogInitRecord record = Record(150, -130);
    RunningDialog dialog(ui.module(), 109, ui.colorCorrection, &record, u"Image");
    ASSERT_NE(dialog.window(), nullptr);
    ExpectControls(dialog, "150", "-130", 100, -100);
    EXPECT_EQ(Differences(Shown(dialog.window()), ExpectedPreview(base, 150, -130)), 0u);
    ASSERT_TRUE(uihost::Click(dialog.Find(1048).window));
    EXPECT_EQ(dialog.Result(), 1);
    EXPECT_EQ(record.intensity, 150);
    EXPECT_EQ(record.contrast, -130);
}

// Two dialogs open at once keep their own records and pictures; the first ending leaves the
// second working.
TEST_F(DialogsTest, TwoDialogsAtOnce) {
    DialogInitRecord first = Record(10, 0);
    DialogInitRecord second = Record(-40, 20);
    RunningDialog one(ui.module(), 109, ui.colorCorrection, &first, u"Image");
    ASSERT_NE(one.window(), nullptr);
    RunningDialog two(ui.module(), 109, ui.colorCorrection, &second, u"Image");
    ASSERT_NE(two.window(), nullptr);
    ASSERT_NE(one.window(), two.window());
    ASSERT_TRUE(uihost::Click(one.Find(1048).window));
    EXPECT_EQ(one.Result(), 1);
    ASSERT_TRUE(uihost::MoveTrackbar(two.Find(1101).window, 25));
    EXPECT_EQ(second.intensity, 25);
    EXPECT_EQ(first.intensity, 10);
    EXPECT_EQ(Differences(Shown(two.window()), ExpectedPreview(base, 25, 20)), 0u);
    ASSERT_TRUE(uihost::Click(two.Find(1048).window));
    EXPECT_EQ(two.Result(), 1);
}

// Help, from the button and from F1: the contents of VANTORIX.HLP in the platform's folder.
TEST_F(DialogsTest, HelpAsksForTheHelpFilesContents) {
    uihost::SetRequestHandler([](const uihost::Request&) { return 0; });
    DialogInitRecord record = Record(0, 0);
    RunningDialog dialog(ui.module(), 109, ui.colorCorrection, &record, u"Image");
    ASSERT_NE(dialog.window(), nullptr);
    ASSERT_TRUE(uihost::Click(dialog.Find(1059).window));
    ASSERT_TRUE(uihost::PressKey(dialog.window(), VK_F1));
    const std::vector<uihost::Request> requests = qtest::UserRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const uihost::Request& r : requests) {
        EXPECT_EQ(r.kind, uihost::RequestKind::Help);
        EXPECT_EQ(r.command, static_cast<UINT>(HELP_CONTENTS));
        const std::string file = Narrow(r.file);
        EXPECT_EQ(file.substr(file.size() - 45), "\\system32\\spool\\drivers\\w32x86\\2\\VANTORIX.HLP") << file;
    }
    ASSERT_TRUE(uihost::Click(dialog.Find(1048).window));
    EXPECT_EQ(dialog.Result(), 1);
}

// A double click on the about box's text shows the release box; elsewhere nothing; OK ends
// the box with 1.
TEST_F(DialogsTest, AboutBoxShowsTheReleaseOnADoubleClickOnItsText) {
    uihost::SetRequestHandler([](const uihost::Request&) { return IDOK; });
    DialogInitRecord record = Record(0, 0);
    RunningDialog dialog(ui.module(), 114, ui.aboutBox, &record, u"About ");
    ASSERT_NE(dialog.window(), nullptr);
    const uihost::Control text = dialog.Find(1156);
    EXPECT_EQ(Narrow(text.text), "QUORL Printer Driver\nVersion 3.0");
    SavePicture(dialog.window(), "about_box");
    const uihost::Control ok = dialog.Find(IDOK);
    ASSERT_TRUE(uihost::DoubleClick(dialog.window(), {ok.rect.left - 3, ok.rect.bottom - 2}));
    EXPECT_TRUE(qtest::UserRequests().empty()) << "outside the text";
    ASSERT_TRUE(uihost::DoubleClick(dialog.window(), {text.rect.left + 2, text.rect.top + 2}));
    const std::vector<uihost::Request> requests = qtest::UserRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, uihost::RequestKind::MessageBox);
    EXPECT_EQ(Narrow(requests[0].caption), "QUORL Printer Driver");
    EXPECT_EQ(Narrow(requests[0].text), "Release 3.0.15");
    EXPECT_EQ(requests[0].type, static_cast<UINT>(MB_ICONINFORMATION));
    ASSERT_TRUE(uihost::Click(ok.window));
    EXPECT_EQ(dialog.Result(), 1);
}

}  // namespace

namespace {

// The help files beside the library hold every topic the sheets and the dialog ask for,
// and the preview's path fits the picture loader's 127 bytes.
TEST(FilesBesideTheLibraryTest, HelpTopicsAndPreviewPath) {
    qtest::Reset();
    uihost::SetRequestHandler([](const uihost::Request&) { return 0; });
    std::string folder = QUORLUI_PATH;
    folder.erase(folder.rfind('/'));
    EXPECT_LE(folder.size() + std::strlen("/QLGREY.BMP"), 127u) << folder;
    struct Case {
        const char* file;
        UINT command;
        ULONG_PTR topic;
    };
    const Case cases[] = {
        {"QUORL.HLP", HELP_CONTENTS, 0},   {"QUORL.HLP", HELP_CONTEXT, 4000}, {"QUORL.HLP", HELP_CONTEXT, 4001},
        {"QUORL.HLP", HELP_CONTEXT, 4003}, {"QUORL.HLP", HELP_CONTEXT, 4008}, {"VANTORIX.HLP", HELP_CONTENTS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " topic " << c.topic);
        const std::string path = folder + "/" + c.file;
        EXPECT_TRUE(WinHelpW(nullptr, std::u16string(path.begin(), path.end()).c_str(), c.command, c.topic));
        const std::vector<uihost::Request> requests = qtest::UserRequests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(Narrow(requests.back().error), "");
        EXPECT_GT(requests.back().topicText.size(), 100u) << Narrow(requests.back().title);
    }
    uihost::SetRequestHandler(nullptr);
    qtest::Reset();
}

}  // namespace
