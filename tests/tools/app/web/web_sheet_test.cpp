// A property sheet run as a web page runs it: on a thread of its own, found among the running
// sheets as the one just started, acted on through the host side, cancelled when left idle
// or closed, the dialog its owner opens driven by the page until it closes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/platform/compstui/test_sheet.h"
#include "web_sheet.h"
#include "winbase.h"
#include "winnt/ui/resource.h"
#include "winuser.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 5000;
constexpr INT_PTR kSentinel = 0xdeadbeef;

// Ends the about box the sheet's owner opens when its OK is pressed.
INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Waits until the session's sheet has ended; its result.
INT_PTR WaitForResult(SheetSession& session) {
    INT_PTR result = kSentinel;
    for (int waited = 0; waited < kWaitMs && !session.Ended(&result); waited += 10) std::this_thread::sleep_for(10ms);
    return result;
}

class WebSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_ = LoadLibraryA(QUORLUI_PATH);
        ASSERT_NE(ui_, nullptr) << QUORLUI_PATH;
    }
    void TearDown() override {
        if (ui_ != nullptr) FreeLibrary(ui_);
    }
    // The sheet of `owner`, as the property sheet library shows it.
    static SheetSession::Run Run(sheettest::Owner* owner) {
        return [owner] {
            DWORD result = 0xdeadbeef;
            const LONG shown =
                CommonPropertySheetUIW(nullptr, sheettest::PropSheetFunction, reinterpret_cast<LPARAM>(owner), &result);
            return shown < 0 ? static_cast<INT_PTR>(shown) : static_cast<INT_PTR>(result);
        };
    }
    HMODULE ui_ = nullptr;
};

TEST_F(WebSheetTest, TwoSessionsHaveTwoSheetsAndEachEndsAlone) {
    sheettest::Owner first;
    sheettest::Owner second;
    SheetSession one;
    SheetSession two;
    ASSERT_TRUE(one.Start(Run(&first), kWaitMs, 60s));
    ASSERT_TRUE(two.Start(Run(&second), kWaitMs, 60s));
    ASSERT_NE(one.Sheet(), nullptr);
    EXPECT_NE(one.Sheet(), two.Sheet());

    // A choice made on one sheet reaches its own owner only.
    ASSERT_TRUE(SheetHostSelect(two.Sheet(), sheettest::kOrientation, 0));
    ASSERT_TRUE(SheetHostOk(two.Sheet()));
    EXPECT_EQ(WaitForResult(two), CPSUI_OK);
    EXPECT_EQ(two.Sheet(), nullptr);
    EXPECT_FALSE(one.Ended());
    EXPECT_EQ(std::count(second.log.begin(), second.log.end(), "APPLYNOW"), 1);
    EXPECT_EQ(std::count(first.log.begin(), first.log.end(), "APPLYNOW"), 0);
    for (const std::string& entry : first.log) EXPECT_EQ(entry.find("SEL_CHANGED"), std::string::npos) << entry;

    one.Close();
    INT_PTR result = kSentinel;
    ASSERT_TRUE(one.Ended(&result));
    EXPECT_EQ(result, CPSUI_CANCEL);
}

TEST_F(WebSheetTest, AnIdleSheetIsCancelledByItself) {
    sheettest::Owner owner;
    SheetSession session;
    ASSERT_TRUE(session.Start(Run(&owner), kWaitMs, 200ms));
    EXPECT_EQ(WaitForResult(session), CPSUI_CANCEL);
    EXPECT_EQ(owner.log.back(), "DESTROY");
    EXPECT_EQ(std::count(owner.log.begin(), owner.log.end(), "APPLYNOW"), 0);
}

// The owner's about box is the page's until it closes; closing the session closes the
// dialog first, then cancels the sheet.
TEST_F(WebSheetTest, TheOwnersDialogIsDrivenByThePageAndClosedFirst) {
    sheettest::Owner owner;
    owner.aboutBox = [this] { DialogBoxParamW(ui_, MAKEINTRESOURCEW(IDD_ABOUT), nullptr, &AboutProc, 0); };
    SheetSession session;
    ASSERT_TRUE(session.Start(Run(&owner), kWaitMs, 60s));
    EXPECT_EQ(session.Dialog(), nullptr);
    ASSERT_TRUE(session.About(kWaitMs));
    HWND about = session.Dialog();
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(session.About(kWaitMs)) << "a second dialog while one is open";

    session.Close();
    EXPECT_EQ(WaitForResult(session), CPSUI_CANCEL);
    EXPECT_FALSE(IsWindow(about));
    EXPECT_EQ(session.Dialog(), nullptr);
    EXPECT_EQ(owner.log.back(), "DESTROY");
}

TEST_F(WebSheetTest, ASheetThatDoesNotOpenFailsToStart) {
    sheettest::Owner owner;
    owner.refuseHeader = true;
    SheetSession session;
    EXPECT_FALSE(session.Start(Run(&owner), 500, 60s));
    INT_PTR result = kSentinel;
    EXPECT_TRUE(session.Ended(&result));
    EXPECT_LT(result, 0);
    EXPECT_EQ(session.Sheet(), nullptr);
}

}  // namespace
