// web_sheet.cpp — property sheets of web pages on threads of their own.
#include "web_sheet.h"

#include <algorithm>
#include <vector>

#include "uihost.h"
#include "winuser.h"

namespace {

// The sheets the pages have started and not yet seen end; the newest running sheet that
// is none of them is the one just started.
// Never destroyed, as sheets may still end while the program exits.
std::mutex g_sheetsLock;
std::vector<HSHEET>& Sheets() {
    static auto* sheets = new std::vector<HSHEET>;
    return *sheets;
}

// Whether the sheet is one a page knows.
bool Known(HSHEET sheet) {
    std::lock_guard lock(g_sheetsLock);
    return std::find(Sheets().begin(), Sheets().end(), sheet) != Sheets().end();
}

}  // namespace

SheetSession::~SheetSession() {
    Close();
    std::lock_guard lock(g_sheetsLock);
    std::erase(Sheets(), sheet_.load());
}

bool SheetSession::Start(Run run, int waitMs, std::chrono::milliseconds idle) {
    std::lock_guard start(StartLock());
    const auto up = [this] {
        HSHEET newest = SheetHostWaitForSheet(0);
        if (newest == nullptr || Known(newest)) return false;
        sheet_ = newest;
        std::lock_guard lock(g_sheetsLock);
        Sheets().push_back(newest);
        return true;
    };
    // A dialog of the owner is closed first: the sheet takes no request while it is open.
    const auto end = [this] {
        if (HWND dialog = Dialog(); dialog != nullptr) {
            uihost::PressKey(dialog, VK_ESCAPE);
        } else if (HSHEET sheet = sheet_; sheet != nullptr) {
            SheetHostCancel(sheet);
        }
    };
    // The sheet's thread no longer runs it once `run` returns.
    auto runAndForget = [this, run = std::move(run)] {
        const INT_PTR result = run();
        std::lock_guard lock(g_sheetsLock);
        std::erase(Sheets(), sheet_.load());
        return result;
    };
    return thread_.Start(std::move(runAndForget), up, end, waitMs, idle);
}

HSHEET SheetSession::Sheet() { return Ended() ? nullptr : sheet_.load(); }

HWND SheetSession::Dialog() {
    HWND dialog = dialog_;
    return dialog != nullptr && !Ended() && IsWindow(dialog) ? dialog : nullptr;
}

bool SheetSession::StartOwnerCode(const std::function<bool(HSHEET)>& press, int waitMs) {
    HSHEET sheet = Sheet();
    if (sheet == nullptr || Dialog() != nullptr) return false;
    std::lock_guard start(StartLock());
    const std::vector<HWND> before = uihost::TopLevelWindows();
    if (!press(sheet)) return false;
    dialog_ = WaitForNewWindow(before, waitMs);
    return true;
}

bool SheetSession::About(int waitMs) {
    return StartOwnerCode([](HSHEET sheet) { return SheetHostAbout(sheet); }, waitMs);
}

bool SheetSession::Press(int item, int waitMs) {
    return StartOwnerCode([item](HSHEET sheet) { return SheetHostPress(sheet, item); }, waitMs);
}
