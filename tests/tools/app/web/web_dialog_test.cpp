// A dialog made from the interface driver's templates, run as a web page runs it: on a thread
// of its own, its controls as HTML, its picture as PNG, ended by Esc or when left idle.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commctrl.h"
#include "uihost.h"
#include "web_actions.h"
#include "web_dialog.h"
#include "web_window.h"
#include "winbase.h"
#include "winnt/ui/resource.h"
#include "winuser.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 5000;
constexpr LONG kSliderMin = -100;
constexpr LONG kSliderMax = 100;
constexpr LONG kSliderStart = 25;
// Text a driver could put into a control, which a page must show as text.
constexpr char16_t kHostileText[] = u"<script>x</script> & \"q\"";

// What the dialog procedure saw: the trackbar moves that ended (WM_HSCROLL with TB_ENDTRACK),
// as (trackbar id, position), and the buttons clicked.
struct Seen {
    std::mutex lock;
    std::vector<std::pair<int, LONG>> moves;
    std::vector<int> clicks;
};
Seen g_seen;

// Gives the about box's text the hostile text and the sliders their range; OK, Cancel and
// Close end the dialog with their ids; moves and clicks are kept in g_seen.
INT_PTR CALLBACK TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HSCROLL && LOWORD(wParam) == TB_ENDTRACK) {
        HWND trackbar = reinterpret_cast<HWND>(lParam);
        std::lock_guard lock(g_seen.lock);
        g_seen.moves.emplace_back(GetDlgCtrlID(trackbar), static_cast<LONG>(SendMessageW(trackbar, TBM_GETPOS, 0, 0)));
    }
    if (message == WM_COMMAND) {
        std::lock_guard lock(g_seen.lock);
        g_seen.clicks.push_back(LOWORD(wParam));
    }
    switch (message) {
        case WM_INITDIALOG:
            SetDlgItemTextW(dialog, IDC_ABOUT_TEXT, reinterpret_cast<LPCWSTR>(kHostileText));
            for (const int slider : {IDC_INTENSITY_SLIDER, IDC_CONTRAST_SLIDER}) {
                SendDlgItemMessageW(dialog, slider, TBM_SETRANGEMIN, FALSE, kSliderMin);
                SendDlgItemMessageW(dialog, slider, TBM_SETRANGEMAX, FALSE, kSliderMax);
                SendDlgItemMessageW(dialog, slider, TBM_SETPOS, TRUE, kSliderStart);
            }
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDC_CLOSE) {
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

class WebDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_ = LoadLibraryA(QUORLUI_PATH);
        ASSERT_NE(ui_, nullptr) << QUORLUI_PATH;
    }
    void TearDown() override {
        if (ui_ != nullptr) FreeLibrary(ui_);
    }
    DialogSession::Show Show(WORD templateId) {
        return [this, templateId] { return DialogBoxParamW(ui_, MAKEINTRESOURCEW(templateId), nullptr, &TestProc, 0); };
    }
    HMODULE ui_ = nullptr;
};

TEST_F(WebDialogTest, ControlsBecomeHtmlAtTheirPlacesWithTheirTextsEscaped) {
    DialogSession session;
    ASSERT_TRUE(session.Start(Show(IDD_ABOUT), kWaitMs, 60s));
    HWND window = session.Window();
    ASSERT_NE(window, nullptr);
    std::vector<uihost::Control> controls;
    ASSERT_TRUE(uihost::ListControls(window, &controls));
    const std::string html = ControlsHtml(window);
    std::printf("%s", html.c_str());

    EXPECT_NE(html.find("&lt;script&gt;x&lt;/script&gt; &amp; &quot;q&quot;"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    // OK is a submit button naming its id; every control stands at its own rectangle.
    EXPECT_NE(html.find("name=\"click\" value=\"1\""), std::string::npos);
    for (const uihost::Control& control : controls) {
        const std::string place = "left:" + std::to_string(control.rect.left) + "px;top:" +
                                  std::to_string(control.rect.top) + "px;width:" +
                                  std::to_string(control.rect.right - control.rect.left) + "px";
        EXPECT_NE(html.find(place), std::string::npos) << "control " << control.id << " " << place;
    }
    session.Close();
    INT_PTR result = 0xdead;
    ASSERT_TRUE(session.Ended(&result));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(session.Window(), nullptr);
    EXPECT_EQ(ControlsHtml(window), "");
}

TEST_F(WebDialogTest, TrackbarsAreRangesThatFollowTheirMovesAndThePictureIsPng) {
    DialogSession session;
    ASSERT_TRUE(session.Start(Show(IDD_IMAGE_ADJUSTMENTS), kWaitMs, 60s));
    HWND window = session.Window();
    const std::string slider = "name=\"track-" + std::to_string(IDC_INTENSITY_SLIDER) + "\" min=\"-100\" max=\"100\" value=\"";
    EXPECT_NE(ControlsHtml(window).find(slider + "25\""), std::string::npos) << ControlsHtml(window);

    ASSERT_TRUE(uihost::MoveTrackbar(GetDlgItem(window, IDC_INTENSITY_SLIDER), -60));
    EXPECT_NE(ControlsHtml(window).find(slider + "-60\""), std::string::npos) << ControlsHtml(window);

    std::vector<BYTE> png;
    ASSERT_TRUE(WindowPng(window, &png));
    const std::vector<BYTE> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GT(png.size(), signature.size());
    EXPECT_EQ(std::vector<BYTE>(png.begin(), png.begin() + 8), signature);
}

TEST_F(WebDialogTest, TwoSessionsHaveTwoDialogsAndAnIdleOneIsEnded) {
    DialogSession kept;
    DialogSession idle;
    ASSERT_TRUE(kept.Start(Show(IDD_ABOUT), kWaitMs, 60s));
    ASSERT_TRUE(idle.Start(Show(IDD_ABOUT), kWaitMs, 200ms));
    EXPECT_NE(kept.Window(), idle.Window());

    INT_PTR result = 0xdead;
    for (int waited = 0; waited < kWaitMs && !idle.Ended(&result); waited += 10) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(kept.Ended());
    EXPECT_NE(kept.Window(), nullptr);
}

TEST_F(WebDialogTest, AShowThatOpensNoWindowFailsToStart) {
    DialogSession session;
    EXPECT_FALSE(session.Start(Show(9999), 500, 60s));  // no such template: DialogBoxParamW returns -1
    INT_PTR result = 0xdead;
    EXPECT_TRUE(session.Ended(&result));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(session.Window(), nullptr);
}

// A posted form: trackbars that moved are dragged (the procedure sees their WM_HSCROLL), those
// that stand where the form says are left alone, then the button is clicked; a form that
// names no control of the dialog does nothing.
TEST_F(WebDialogTest, APostedFormMovesTheTrackbarsThatChangedAndThenClicks) {
    {
        std::lock_guard lock(g_seen.lock);
        g_seen.moves.clear();
        g_seen.clicks.clear();
    }
    DialogSession session;
    ASSERT_TRUE(session.Start(Show(IDD_IMAGE_ADJUSTMENTS), kWaitMs, 60s));
    HWND window = session.Window();
    const std::string intensity = "track-" + std::to_string(IDC_INTENSITY_SLIDER);
    const std::string contrast = "track-" + std::to_string(IDC_CONTRAST_SLIDER);

    EXPECT_FALSE(ApplyDialogForm(window, {{"track-4242", "3"}}));
    EXPECT_FALSE(ApplyDialogForm(window, {{intensity, "ten"}}));
    EXPECT_FALSE(ApplyDialogForm(window, {{"click", "4242"}}));
    EXPECT_FALSE(ApplyDialogForm(window, {{"key", "f1"}}));
    ASSERT_TRUE(ApplyDialogForm(window, {{intensity, "-40"}, {contrast, "25"}}));
    {
        std::lock_guard lock(g_seen.lock);
        EXPECT_EQ(g_seen.moves, (std::vector<std::pair<int, LONG>>{{IDC_INTENSITY_SLIDER, -40}}));
        EXPECT_TRUE(g_seen.clicks.empty());
    }
    ASSERT_TRUE(ApplyDialogForm(window, {{intensity, "-40"}, {contrast, "70"}, {"click", std::to_string(IDC_CLOSE)}}));
    INT_PTR result = 0xdead;
    for (int waited = 0; waited < kWaitMs && !session.Ended(&result); waited += 10) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(result, IDC_CLOSE);
    std::lock_guard lock(g_seen.lock);
    EXPECT_EQ(g_seen.moves, (std::vector<std::pair<int, LONG>>{{IDC_INTENSITY_SLIDER, -40}, {IDC_CONTRAST_SLIDER, 70}}));
    EXPECT_EQ(g_seen.clicks, std::vector<int>{IDC_CLOSE});
}

TEST_F(WebDialogTest, AnEscapeKeyInAFormCancelsTheDialog) {
    DialogSession session;
    ASSERT_TRUE(session.Start(Show(IDD_ABOUT), kWaitMs, 60s));
    ASSERT_TRUE(ApplyDialogForm(session.Window(), {{"key", "escape"}}));
    INT_PTR result = 0xdead;
    for (int waited = 0; waited < kWaitMs && !session.Ended(&result); waited += 10) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace

TEST(EscapeHtml, EscapesTheFiveCharactersOnly) {
    EXPECT_EQ(EscapeHtml("a<b>&\"c'd é"), "a&lt;b&gt;&amp;&quot;c&#39;d é");
    EXPECT_EQ(EscapeHtml(""), "");
}
