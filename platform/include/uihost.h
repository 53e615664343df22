// uihost.h — the user-interface host side, for the programs and tests of this system that
// show the platform's windows to a person (a web page, a test): list a window's controls,
// act as the user (clicks, trackbar moves, keys, double clicks), take pictures, and see and
// answer the message boxes and help requests the windows raise.
//
// The actions may come from any thread. An action on a window of another thread runs on the
// window's own thread (as the user's input would) and returns when that thread has handled
// it, or when it waits again for messages or for the host (a nested dialog, a message box),
// so the host can go on driving it. A dialog that a host wants to drive from its own thread
// is therefore run on a thread of its own (DialogBoxParamW there). Actions return false for
// a window that does not exist or does not take the action, or after kActionTimeoutMs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "winuser.h"

#define UIHOST_API __attribute__((visibility("default")))

namespace uihost {

// How long an action waits for the window's thread.
constexpr int kActionTimeoutMs = 10000;

struct Control {
    HWND window = nullptr;
    int id = 0;
    std::u16string className;  // as registered or built in: "static", "button", "msctls_trackbar32"...
    std::u16string text;
    RECT rect{};               // pixels, in the client area of the window that was listed
    DWORD style = 0;
    bool enabled = true;
    bool visible = true;
    bool focused = false;
    bool isTrackbar = false;
    LONG rangeMin = 0;         // trackbars only
    LONG rangeMax = 0;
    LONG position = 0;
};

// A picture: 3 bytes per pixel (red, green, blue), rows top-down without padding.
struct Picture {
    LONG width = 0;
    LONG height = 0;
    std::vector<BYTE> rgb;
};

enum class RequestKind { MessageBox, Help };

// A message box or a help request, as the host receives it.
struct Request {
    std::uint64_t id = 0;
    RequestKind kind = RequestKind::MessageBox;
    HWND owner = nullptr;
    // Message box: its text, caption and MB_ style; the buttons the host may answer with.
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    std::vector<int> answers;
    // Help: the file as the caller named it and as found on this system, the command and
    // its data, the topic shown (number, title, text) or what the viewer reports.
    std::u16string file;
    std::string hostFile;
    UINT command = 0;
    ULONG_PTR data = 0;
    long topic = 0;
    std::u16string title;
    std::u16string topicText;
    std::u16string error;  // empty when the topic was found
    // The answer once given (message boxes: the button; help: 0).
    bool answered = false;
    int answer = 0;
};

// Visible top-level windows, oldest first.
UIHOST_API std::vector<HWND> TopLevelWindows();
// Waits until a visible top-level window whose caption is `caption` (any when empty) exists
// and has finished its creation (a dialog after WM_INITDIALOG); none after `timeoutMs`.
UIHOST_API HWND WaitForWindow(const std::u16string& caption, int timeoutMs);
// Waits until the window is gone.
UIHOST_API bool WaitForWindowGone(HWND window, int timeoutMs);

// The window's caption and its controls (all descendants, in creation order), rectangles
// relative to `window`'s client area.
UIHOST_API bool ListControls(HWND window, std::vector<Control>* controls);
UIHOST_API bool DescribeControl(HWND control, Control* out);

// A click on a push button (BN_CLICKED to its parent) or on a static with SS_NOTIFY
// (STN_CLICKED); disabled controls ignore it.
UIHOST_API bool Click(HWND control);
// A double click at `point` in the client area of `window`: it goes to the control under
// the point (a static without SS_NOTIFY lets it through to its parent), as WM_LBUTTONDBLCLK
// with the point in the receiver's client coordinates.
UIHOST_API bool DoubleClick(HWND window, POINT point);
// The user drags the trackbar's thumb to `position` (clamped to the range): WM_HSCROLL with
// TB_THUMBTRACK, TB_THUMBPOSITION and TB_ENDTRACK to the parent.
UIHOST_API bool MoveTrackbar(HWND trackbar, LONG position);
// A key pressed and released while `window` (a dialog or one of its controls) has the
// focus: Enter, Esc, Tab, F1, the arrows, Home, End, Page Up/Down.
UIHOST_API bool PressKey(HWND window, UINT virtualKey);
// Gives the keyboard focus to a control (as a click on it would, without the click).
UIHOST_API bool Focus(HWND control);

// The window as it stands, after all pending painting: a top-level window with its frame
// and caption, a child window alone.
UIHOST_API bool TakePicture(HWND window, Picture* picture);
// The window's client area only.
UIHOST_API bool TakeClientPicture(HWND window, Picture* picture);
UIHOST_API bool EncodePng(const Picture& picture, std::vector<BYTE>* png);
UIHOST_API bool SavePng(const Picture& picture, const std::string& path);

// The oldest request not yet answered (waits up to `timeoutMs`); false when none came.
UIHOST_API bool WaitForRequest(int timeoutMs, Request* request);
// Answers a message box with one of its buttons (its MessageBox call returns that), or
// closes a help request (answer ignored). False for an unknown or answered request or a
// button the box does not have.
UIHOST_API bool AnswerRequest(std::uint64_t id, int answer);
// With a handler set, requests are given to it on the raising thread and its result is the
// answer at once (a program that answers by itself); without one (the default) they wait in
// the queue above.
UIHOST_API void SetRequestHandler(std::function<int(const Request&)> handler);

}  // namespace uihost
