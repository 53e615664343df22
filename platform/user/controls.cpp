// controls.cpp — the built-in static text and push button controls, and what all
// built-in controls share.
#include "user/controls.h"
#include "winbase.h"

namespace platform::user {

namespace {

constexpr std::uint32_t kButtonFace = 0xE1E1E1;
constexpr std::uint32_t kButtonBorder = 0xADADAD;
constexpr std::uint32_t kDefaultBorder = 0x0078D7;
constexpr std::uint32_t kFocusColour = 0x404040;

// A static's text with its mnemonic marks taken out ("&&" stands for one '&').
std::u16string WithoutPrefixes(std::u16string_view text) {
    // Text without any '&' comes back unchanged. The result is for display alone, so the window
    // keeps its marks in its own text.
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the mark and appends the character after it, so "&Save" gives "Save" and
        // "A&&B" gives "A&B". The second '&' of a pair is consumed here and cannot start a new
        // mark. An '&' at the very end marks nothing and is dropped.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        else if (text[i] == u'&') continue;
        out += text[i];
    }
    return out;
}

void DrawStatic(Surface surface, const RECT& clip, const RECT& client, const ControlLook& look) {
    FillRect(surface, clip, client, kFaceColour);
    const DWORD type = look.style & SS_TYPEMASK;
    // Types other than right and centre are drawn to the left, SS_LEFTNOWORDWRAP among them.
    const Align align = type == SS_RIGHT ? Align::Right : type == SS_CENTER ? Align::Centre : Align::Left;
    const std::u16string text = (look.style & SS_NOPREFIX) ? look.text : WithoutPrefixes(look.text);
    DrawTextBox(surface, clip, client, text, look.em, look.enabled ? kTextColour : kGreyTextColour, align,
                type != SS_LEFTNOWORDWRAP, false);
}

void DrawButton(Surface surface, const RECT& clip, const RECT& client, const ControlLook& look) {
    const bool isDefault = (look.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    FillRect(surface, clip, client, kButtonFace);
    FrameRect(surface, clip, client, isDefault ? kDefaultBorder : kButtonBorder, isDefault ? 2 : 1);
    // The focus frame sits 3 pixels in, which keeps it clear of the 2-pixel border of a default
    // button: a 75 by 23 client area gets the frame 3, 3, 72, 20.
    if (look.focused)
        FrameRect(surface, clip, RECT{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3}, kFocusColour, 1);
    DrawTextBox(surface, clip, client, WithoutPrefixes(look.text), look.em, look.enabled ? kTextColour : kGreyTextColour,
                Align::Centre, false, true);
}

}  // namespace

bool ReadLook(HWND window, ControlLook* look) {
    // Everything is copied under one lock, so the caller gets a consistent state it can use after
    // the lock is released. When the window is gone, `look` stays untouched.
    Lock lock(Shared().lock);
    Window* w = Find(window);
    if (w == nullptr) return false;
    look->style = w->style;
    look->id = w->id;
    look->text = w->text;
    look->enabled = w->enabled;
    // Focus belongs to a queue, so the window's own queue is asked, not the calling thread's.
    look->focused = w->queue->focus == window;
    look->em = TextEm(w->fontPoints);
    look->parent = w->parent;
    return true;
}

void NotifyParent(HWND window, WORD code) {
    ControlLook look;
    // ReadLook has released the lock by the time the message is sent. The parent's procedure may
    // do anything, even destroy this control, so callers return straight afterwards.
    if (!ReadLook(window, &look) || look.parent == nullptr) return;
    SendMessageW(look.parent, WM_COMMAND, MAKEWPARAM(look.id, code), reinterpret_cast<LPARAM>(window));
}

void PaintControl(HWND window, const std::function<void(Surface, const RECT&, const RECT&, const ControlLook&)>& draw) {
    PAINTSTRUCT paint;
    if (BeginPaint(window, &paint) == nullptr) return;
    ControlLook look;
    if (ReadLook(window, &look)) {
        Lock lock(Shared().lock);
        // The window is looked up again because it may have gone since ReadLook let go of the
        // lock. `draw` runs with the lock held and should do nothing but draw.
        if (Window* w = Find(window)) draw(w->Picture(), paint.rcPaint, RECT{0, 0, w->ClientWidth(), w->ClientHeight()}, look);
    }
    // Reached even when the control vanished in between, so each successful BeginPaint has its
    // EndPaint.
    EndPaint(window, &paint);
}

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: PaintControl(window, DrawStatic); return 0;
        case WM_ERASEBKGND: return 1;  // the paint fills the whole control
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            ControlLook look;
            // Without SS_NOTIFY the click is swallowed and the parent hears nothing.
            if (ReadLook(window, &look) && (look.style & SS_NOTIFY))
                NotifyParent(window, message == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
            return 0;
        }
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// A push button clicks when the mouse button comes up over it, or on Space or BM_CLICK;
// a double click counts as a second click, as for the platform's push buttons.
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: PaintControl(window, DrawButton); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Pressing just takes the focus; the parent is notified on release.
            SetFocus(window);
            return 0;
        case WM_LBUTTONUP:
        case BM_CLICK: {
            ControlLook look;
            // BM_CLICK and Space come through here too, so a disabled button stays silent however
            // it is clicked.
            if (ReadLook(window, &look) && look.enabled) NotifyParent(window, BN_CLICKED);
            return 0;
        }
        case WM_KEYUP:
            // Acting on release means that a held key, which repeats WM_KEYDOWN, gives one click.
            if (wParam == VK_SPACE) return ButtonProc(window, BM_CLICK, 0, 0);
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace platform::user
