// user_test_support.h — what the user-interface tests share: a dialog procedure that keeps
// every message it gets, and a dialog run modally on a thread of its own so that the test's
// thread can drive it through the host side as a person would.
#pragma once

#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commctrl.h"
#include "qtesthooks.h"
#include "tests/platform/user/fixture/ids.h"
#include "uihost.h"
#include "winbase.h"
#include "winuser.h"

namespace usertest {

constexpr int kWaitMs = 5000;
constexpr INT_PTR kOkResult = 11;      // what the procedure ends the dialog with on IDOK
constexpr INT_PTR kCancelResult = 22;  // ... and on IDCANCEL
constexpr LONG kSliderMin = 0;         // the range WM_INITDIALOG gives the sample's trackbar
constexpr LONG kSliderMax = 40;

// One message as the dialog procedure saw it.
struct Seen {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    int helpControl = 0;  // WM_HELP: the HELPINFO's control id
    LONG sliderPos = 0;   // WM_HSCROLL: the trackbar's position when the message came
};

// What a dialog's procedure saw, kept for the test's thread.
class Recorder {
public:
    void Add(const Seen& seen) {
        std::lock_guard guard(lock_);
        seen_.push_back(seen);
    }
    std::vector<Seen> All() const {
        std::lock_guard guard(lock_);
        return seen_;
    }
    // The messages of the given kinds only, in order.
    std::vector<Seen> Only(std::initializer_list<UINT> kinds) const {
        std::vector<Seen> out;
        for (const Seen& s : All())
            for (UINT k : kinds)
                if (s.message == k) out.push_back(s);
        return out;
    }

private:
    mutable std::mutex lock_;
    std::vector<Seen> seen_;
};

// Records every message; WM_INITDIALOG gives the sample's trackbar its range, IDOK and
// IDCANCEL end the dialog with kOkResult and kCancelResult.
inline INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (recorder == nullptr) return FALSE;
    Seen seen{message, wParam, lParam, 0, 0};
    if (message == WM_HELP) seen.helpControl = reinterpret_cast<const HELPINFO*>(lParam)->iCtrlId;
    if (message == WM_HSCROLL) seen.sliderPos = static_cast<LONG>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
    recorder->Add(seen);
    switch (message) {
        case WM_INITDIALOG:
            SendDlgItemMessageW(dialog, IDC_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(kSliderMin, kSliderMax));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) EndDialog(dialog, kOkResult);
            if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, kCancelResult);
            return TRUE;
        default: return FALSE;
    }
}

// A modal dialog from the test program's own templates, run on a thread of its own.
class DialogThread {
public:
    // A template of `module` (none: the test program's own).
    explicit DialogThread(WORD templateId, DLGPROC proc = &RecordingProc, HMODULE module = nullptr) {
        std::packaged_task<INT_PTR()> task([this, templateId, proc, module] {
            return DialogBoxParamW(module, MAKEINTRESOURCEW(templateId), nullptr, proc, reinterpret_cast<LPARAM>(&recorder));
        });
        result_ = task.get_future();
        thread_ = std::thread(std::move(task));
    }
    ~DialogThread() {
        // A dialog the test left open is cancelled, with any box it waits on, so the thread
        // can end.
        constexpr int kTries = 100;
        for (int tries = 0; window != nullptr && IsWindow(window) && tries < kTries; ++tries) {
            for (uihost::Request r; uihost::WaitForRequest(0, &r);)
                uihost::AnswerRequest(r.id, r.answers.empty() ? 0 : r.answers.back());
            if (!uihost::PressKey(window, VK_ESCAPE)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (thread_.joinable()) thread_.join();
    }
    // Waits for the dialog with `caption` to stand; false when it does not come.
    bool WaitShown(const std::u16string& caption) {
        window = uihost::WaitForWindow(caption, kWaitMs);
        return window != nullptr;
    }
    // What DialogBoxParamW returned; -2 when it has not returned in time.
    INT_PTR Result() {
        if (result_.wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready) return -2;
        return result_.get();
    }

    Recorder recorder;
    HWND window = nullptr;

private:
    std::future<INT_PTR> result_;
    std::thread thread_;
};

// A window class of the test's own, registered for the life of the object.
class TestClass {
public:
    TestClass(const char16_t* name, WNDPROC proc) : name_(name) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        registered_ = RegisterClassW(&wc) != 0;
    }
    ~TestClass() { UnregisterClassW(name_, nullptr); }
    bool registered() const { return registered_; }

private:
    const char16_t* name_;
    bool registered_ = false;
};

// The control with `id` of a listing; an empty record (id 0) when there is none.
inline uihost::Control ControlWithId(const std::vector<uihost::Control>& controls, int id) {
    for (const uihost::Control& c : controls)
        if (c.id == id) return c;
    ADD_FAILURE() << "no control " << id;
    return uihost::Control{};
}

inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace usertest
