// trackbar.cpp — the built-in trackbar: a range, a position clamped to it, the keys and the
// thumb drag the user moves it with, each move told to the parent as WM_HSCROLL
// (WM_VSCROLL for TBS_VERT) with the platform's notification codes.
#include <algorithm>

#include "commctrl.h"
#include "user/controls.h"

namespace platform::user {

namespace {

// Implements the window procedure of the trackbar on top of the shared Window record, which holds
// its range, position, page and line sizes. TrackbarProc is the entry: TBM_ messages go to
// Message, painting goes through Paint to DrawTrackbar, and keys go through KeyMove to
// UserMoveTrackbar. That function stores the clamped position before Notify reports it, so a
// parent that asks for the position while handling the message sees the new one. Notify sends with
// its lock released, since the parent's handler may call back into this code.
constexpr LONG kThumbWidth = 11;
constexpr LONG kThumbMaxHeight = 20;
constexpr LONG kChannelHeight = 4;
constexpr LONG kMargin = 2;
constexpr LONG kTickLength = 3;
constexpr LONG kMinTickSpacing = 3;  // closer ticks are left out, the end ticks stay
constexpr std::uint32_t kChannelFill = 0xE7EAEA;
constexpr std::uint32_t kChannelBorder = 0xC0C0C0;
constexpr std::uint32_t kThumbFill = 0x007AD9;
constexpr std::uint32_t kThumbDisabled = 0xCCCCCC;
constexpr std::uint32_t kTickColour = 0x606060;
constexpr std::uint32_t kFocusColour = 0x808080;

// std::clamp needs a low bound that is not above the high one, so a reversed range collapses to
// rangeMin: with a minimum of 10 and a maximum of 5, the result is 10.
LONG Clamp(const Window& w, LONG value) { return std::clamp(value, w.rangeMin, std::max(w.rangeMin, w.rangeMax)); }

// The default page is a fifth of the range, at least one step.
LONG AutoPage(const Window& w) { return std::max<LONG>(1, (w.rangeMax - w.rangeMin) / 5); }

// The caller holds the shared lock. The page size is worked out afresh, so a value set by
// TBM_SETPAGESIZE lasts until the next range change; 0 to 100 gives 20. The position is clamped
// last, against the new limits.
void SetRange(Window& w, LONG low, LONG high, bool redraw) {
    w.rangeMin = low;
    w.rangeMax = high;
    w.pageSize = AutoPage(w);
    w.position = Clamp(w, w.position);
    if (redraw) InvalidateAll(w, true);
}

void DrawTrackbar(Surface surface, const RECT& clip, const RECT& client, const Window& w, bool focused) {
    FillRect(surface, clip, client, kFaceColour);
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    const LONG thumbHeight = std::min(kThumbMaxHeight, std::max<LONG>(4, height - 2 * kMargin - kTickLength));
    const LONG top = (height - thumbHeight - ((w.style & TBS_NOTICKS) ? 0 : kTickLength)) / 2;
    // The channel is inset by the margin and half a thumb, so that the thumb's ends do not run off
    // a client of ordinary width: 200 pixels give start 7 and span 186.
    const LONG start = kMargin + kThumbWidth / 2;
    const LONG span = std::max<LONG>(1, width - 2 * start);
    const LONG channelY = top + thumbHeight / 2 - kChannelHeight / 2;
    FillRect(surface, clip, RECT{start, channelY, start + span, channelY + kChannelHeight}, kChannelFill);
    FrameRect(surface, clip, RECT{start, channelY, start + span, channelY + kChannelHeight}, kChannelBorder, 1);
    const LONG range = std::max<LONG>(1, w.rangeMax - w.rangeMin);
    // Maps a value to the pixel the thumb is centred on. The product is taken in 64 bits so that a
    // wide range does not overflow it. With start 7, span 186 and range 0 to 100, value 50 lands
    // at 7 + 9250 / 100 = 99.
    auto xOf = [&](LONG value) { return start + static_cast<LONG>((static_cast<long long>(value - w.rangeMin) * (span - 1)) / range); };
    if (!(w.style & TBS_NOTICKS)) {
        const LONG tickTop = top + thumbHeight + 1;
        // A span of 186 over the range 0 to 10 leaves 18 pixels a step, so each value gets a tick;
        // over 0 to 100 it leaves 1, and just the two ends are drawn.
        const bool every = span / range >= kMinTickSpacing;
        for (LONG v = w.rangeMin; v <= w.rangeMax; ++v) {
            if (!every && v != w.rangeMin && v != w.rangeMax) continue;
            const LONG x = xOf(v);
            FillRect(surface, clip, RECT{x, tickTop, x + 1, tickTop + kTickLength}, kTickColour);
        }
    }
    const LONG thumbX = xOf(w.position) - kThumbWidth / 2;
    FillRect(surface, clip, RECT{thumbX, top, thumbX + kThumbWidth, top + thumbHeight}, w.enabled ? kThumbFill : kThumbDisabled);
    if (focused) FrameRect(surface, clip, client, kFocusColour, 1);
}

void Paint(HWND window) {
    PAINTSTRUCT paint;
    if (BeginPaint(window, &paint) == nullptr) return;
    {
        Lock lock(Shared().lock);
        // The window is looked up after BeginPaint because it may be gone by then; EndPaint runs
        // either way, so the pair stays matched.
        if (Window* w = Find(window))
            DrawTrackbar(w->Picture(), paint.rcPaint, RECT{0, 0, w->ClientWidth(), w->ClientHeight()}, *w,
                         w->queue->focus == window);
    }
    EndPaint(window, &paint);
}

// Tells the parent about a move: WM_HSCROLL (WM_VSCROLL when vertical) with the code, and the
// position in the high word for the thumb codes.
void Notify(HWND window, WORD code) {
    HWND parent = nullptr;
    LONG position = 0;
    bool vertical = false;
    {
        Lock lock(Shared().lock);
        Window* w = Find(window);
        if (w == nullptr) return;
        parent = w->parent;
        position = w->position;
        vertical = (w->style & TBS_VERT) != 0;
    }
    if (parent == nullptr) return;
    // The high word has 16 bits, so a position of 70000 arrives as 4464; TBM_GETPOS returns the
    // full value.
    const WORD high = code == TB_THUMBPOSITION || code == TB_THUMBTRACK ? static_cast<WORD>(position) : 0;
    SendMessageW(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(window));
}

// The key's move: the code it reports and the new position; false for other keys.
bool KeyMove(const Window& w, WPARAM key, WORD* code, LONG* position) {
    // The new position may lie outside the range, and UserMoveTrackbar clamps it. With range 0 to
    // 100, position 5 and page 20, VK_PRIOR yields -15, which is stored as 0.
    switch (key) {
        case VK_LEFT:
        case VK_UP: *code = TB_LINEUP; *position = w.position - w.lineSize; return true;
        case VK_RIGHT:
        case VK_DOWN: *code = TB_LINEDOWN; *position = w.position + w.lineSize; return true;
        case VK_PRIOR: *code = TB_PAGEUP; *position = w.position - w.pageSize; return true;
        case VK_NEXT: *code = TB_PAGEDOWN; *position = w.position + w.pageSize; return true;
        case VK_HOME: *code = TB_TOP; *position = w.rangeMin; return true;
        case VK_END: *code = TB_BOTTOM; *position = w.rangeMax; return true;
        default: return false;
    }
}

LRESULT Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Lock lock(Shared().lock);
    Window* w = Find(window);
    if (w == nullptr) return 0;
    const bool redraw = wParam != FALSE;
    LONG previous = 0;
    switch (message) {
        case TBM_GETPOS: return w->position;
        case TBM_GETRANGEMIN: return w->rangeMin;
        case TBM_GETRANGEMAX: return w->rangeMax;
        case TBM_SETPOS:
            w->position = Clamp(*w, static_cast<LONG>(lParam));
            if (redraw) InvalidateAll(*w, true);
            return 0;
        case TBM_SETRANGE:
            // Both limits travel as signed 16-bit words, so 0xFFF6 is read as -10. TBM_SETRANGEMIN
            // and TBM_SETRANGEMAX carry 32 bits.
            SetRange(*w, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)), redraw);
            return 0;
        case TBM_SETRANGEMIN: SetRange(*w, static_cast<LONG>(lParam), w->rangeMax, redraw); return 0;
        case TBM_SETRANGEMAX: SetRange(*w, w->rangeMin, static_cast<LONG>(lParam), redraw); return 0;
        case TBM_SETPAGESIZE: previous = w->pageSize; w->pageSize = static_cast<LONG>(lParam); return previous;
        case TBM_GETPAGESIZE: return w->pageSize;
        case TBM_SETLINESIZE: previous = w->lineSize; w->lineSize = static_cast<LONG>(lParam); return previous;
        case TBM_GETLINESIZE: return w->lineSize;
        default: return 0;
    }
}

}  // namespace

// Codes go out in the order given, and each Notify reads the position anew, so a change made by
// the parent's handler shows in a later thumb code. The enabled flag is not tested here; the
// WM_KEYDOWN branch does that before calling.
void UserMoveTrackbar(HWND trackbar, LONG position, const std::vector<WORD>& codes) {
    {
        Lock lock(Shared().lock);
        Window* w = Find(trackbar);
        if (w == nullptr) return;
        w->position = Clamp(*w, position);
        InvalidateAll(*w, true);
    }
    for (WORD code : codes) Notify(trackbar, code);
}

LRESULT TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= TBM_GETPOS && message <= TBM_GETLINESIZE) return Message(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: Paint(window); return 0;
        // Claims the background as erased, because DrawTrackbar fills the whole client itself.
        case WM_ERASEBKGND: return 1;
        case WM_KEYDOWN: {
            WORD code = 0;
            LONG position = 0;
            {
                Lock lock(Shared().lock);
                Window* w = Find(window);
                if (w == nullptr) return 0;
                if (!KeyMove(*w, wParam, &code, &position)) {
                    // Released before the default handling, which calls out through SendHelpFor on
                    // F1.
                    lock.unlock();
                    return DefWindowProcW(window, message, wParam, lParam);
                }
                // A disabled trackbar swallows its movement keys without moving or notifying.
                if (!w->enabled) return 0;
            }
            UserMoveTrackbar(window, position, {code});
            return 0;
        }
        case WM_KEYUP: {
            WORD code = 0;
            LONG position = 0;
            Lock lock(Shared().lock);
            Window* w = Find(window);
            // KeyMove serves here just to recognise a movement key; the code and position it fills
            // in are dropped.
            if (w == nullptr || !KeyMove(*w, wParam, &code, &position)) return 0;
            lock.unlock();
            Notify(window, TB_ENDTRACK);
            return 0;
        }
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace platform::user
