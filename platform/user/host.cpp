// host.cpp — the user-interface host side: finding windows, listing controls, acting as
// the user on the windows' own threads, and taking pictures of them.
#include <chrono>

#include "commctrl.h"
#include "user/internal.h"
#include "winbase.h"

namespace platform::user {

namespace {

constexpr std::uint32_t kBorderColour = 0x707070;
constexpr std::uint32_t kCaptionColour = 0x2B579A;
constexpr std::uint32_t kCaptionTextColour = 0xFFFFFF;
constexpr LONG kCaptionTextInset = 6;

// Whether the user can reach the window: it and every window above it shown and enabled.
bool Reachable(HWND handle) {
    Lock lock(Shared().lock);
    Window* w = Find(handle);
    if (w == nullptr) return false;
    // The walk ends when Find returns nothing for the null parent of a top-level window. Only
    // parents are followed, so the state of an owner window does not count.
    for (; w != nullptr; w = Find(w->parent))
        if (!w->visible || !w->enabled || w->destroying) return false;
    return true;
}

bool IsBuiltin(HWND handle, Builtin kind) {
    Lock lock(Shared().lock);
    Window* w = Find(handle);
    return w != nullptr && w->builtin == kind;
}

// The lock must be held by the caller, since the window and its queue are read directly.
void Describe(const Window& w, HWND relativeTo, uihost::Control* c) {
    c->window = w.handle;
    c->id = w.id;
    c->className = w.className;
    c->text = w.text;
    POINT offset{};
    // A child's rectangle is in its parent's client coordinates, so the parent's offset within
    // `relativeTo` is added: left 10 inside a panel whose client area starts at 30 becomes 40. A
    // top-level window keeps a zero offset and so its screen coordinates.
    if (w.parent != nullptr) ClientOffset(w.parent, relativeTo, &offset);
    c->rect = RECT{w.rect.left + offset.x, w.rect.top + offset.y, w.rect.right + offset.x, w.rect.bottom + offset.y};
    c->style = w.style;
    c->enabled = w.enabled;
    c->visible = w.visible;
    c->focused = w.queue->focus == w.handle;
    c->isTrackbar = w.builtin == Builtin::Trackbar;
    if (c->isTrackbar) {
        c->rangeMin = w.rangeMin;
        c->rangeMax = w.rangeMax;
        c->position = w.position;
    }
}

// Lists depth first, each window ahead of its own children. The root itself is not listed, and the
// lock must be held throughout.
void ListTree(const Window& w, HWND relativeTo, std::vector<uihost::Control>* out) {
    for (HWND child : w.children) {
        Window* c = Find(child);
        if (c == nullptr) continue;
        out->emplace_back();
        // The pointer to the new element is used up before the recursion, which may grow the
        // vector and move its elements.
        Describe(*c, relativeTo, &out->back());
        ListTree(*c, relativeTo, out);
    }
}

// The deepest window under `point` (client coordinates of `handle`) that takes the mouse:
// statics without SS_NOTIFY let it through to the window below. The point comes back in the
// receiver's client coordinates.
HWND HitTest(HWND handle, POINT* point) {
    Window* w = Find(handle);
    if (w == nullptr) return nullptr;
    // Children are tried last to first because Compose draws them first to last, so the last one
    // lies on top where they overlap.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = Find(*it);
        if (c == nullptr || !c->visible || !PtInRect(&c->rect, *point)) continue;
        // Skipping a static also skips any children it has.
        if (c->builtin == Builtin::Static && !(c->style & SS_NOTIFY)) continue;
        // Converts from this window's client area to the child's by taking off the child's
        // position and its frame. With x 50, a child at left 20 and a frame of 1, the inner x is
        // 29. A point on the child's frame can come out negative and still belongs to the child.
        POINT inner{point->x - c->rect.left - c->frame.left, point->y - c->rect.top - c->frame.top};
        if (HWND deeper = HitTest(c->handle, &inner)) {
            *point = inner;
            return deeper;
        }
    }
    // Disabled windows are not passed over here. A double click that lands on one is refused
    // later, when Act finds it unreachable.
    return handle;
}

// Copies the window (its frame when `withFrame`, its client area, its shown children) into
// `target` at `origin`, clipped to `clip` (target coordinates).
void Compose(const Window& w, Surface target, POINT origin, const RECT& clip, bool withFrame) {
    // `origin` is the outer corner when the frame is drawn and the corner of the client area
    // otherwise.
    const POINT client{origin.x + (withFrame ? w.frame.left : 0), origin.y + (withFrame ? w.frame.top : 0)};
    if (withFrame && w.frame.top > 0) {
        const RECT outer{origin.x, origin.y, origin.x + (w.rect.right - w.rect.left), origin.y + (w.rect.bottom - w.rect.top)};
        FrameRect(target, clip, outer, kBorderColour, static_cast<int>(w.frame.left));
        // frame.top counts the border and the caption together, and the border is as thick as
        // frame.left. A top of 20 with a left of 1 leaves 19 rows for the caption bar.
        const LONG captionHeight = w.frame.top - w.frame.left;
        if (captionHeight > 0) {
            const RECT bar{outer.left + w.frame.left, outer.top + w.frame.left, outer.right - w.frame.right, outer.top + w.frame.top};
            FillRect(target, clip, bar, kCaptionColour);
            const RECT text{bar.left + kCaptionTextInset, bar.top, bar.right - kCaptionTextInset, bar.bottom};
            DrawTextBox(target, clip, text, w.text, TextEm(w.fontPoints), kCaptionTextColour, Align::Left, false, true);
        }
    } else if (withFrame && w.frame.left > 0) {
        const RECT outer{origin.x, origin.y, origin.x + (w.rect.right - w.rect.left), origin.y + (w.rect.bottom - w.rect.top)};
        FrameRect(target, clip, outer, kBorderColour, static_cast<int>(w.frame.left));
    }
    // This is also the clip handed to the children. It narrows at each level, so a nested child
    // cannot draw outside the client area of any window above it.
    const RECT inside = Intersect(clip, RECT{client.x, client.y, client.x + w.ClientWidth(), client.y + w.ClientHeight()});
    // The copy below indexes both pixel arrays directly, so it must also stay within the target.
    const RECT area = Intersect(inside, RECT{0, 0, target.width, target.height});
    // The window's own picture has its origin at `client`, hence the subtraction. It must hold
    // ClientWidth by ClientHeight pixels. Since `area` lies within `inside`, the differences never
    // go below zero.
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x)
            target.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width) + static_cast<std::size_t>(x)] =
                w.pixels[static_cast<std::size_t>(y - client.y) * static_cast<std::size_t>(w.ClientWidth()) +
                         static_cast<std::size_t>(x - client.x)];
    // Children come after the window's own pixels so that they cover them, and a later child
    // covers an earlier one.
    for (HWND child : w.children) {
        const Window* c = Find(child);
        if (c == nullptr || !c->visible) continue;
        Compose(*c, target, POINT{client.x + c->rect.left, client.y + c->rect.top}, inside, true);
    }
}

bool Snapshot(HWND handle, bool withFrame, uihost::Picture* picture) {
    // The work runs on the owner's thread and the wait for it can time out. The results are
    // therefore shared and captured by value, so that work still running after this function
    // returns does not write to a dead stack frame.
    auto result = std::make_shared<uihost::Picture>();
    auto ok = std::make_shared<bool>(false);
    const bool ran = RunOnOwner(
        handle,
        [=] {
            // Painting comes before the lock is taken, because it sends WM_PAINT and window
            // procedures must not run with the lock held.
            PaintTree(handle);
            Lock lock(Shared().lock);
            const Window* w = Find(handle);
            if (w == nullptr) return;
            // A child is pictured by its client area alone, even when the frame was asked for.
            const bool frame = withFrame && w->parent == nullptr;
            const LONG width = frame ? w->rect.right - w->rect.left : w->ClientWidth();
            const LONG height = frame ? w->rect.bottom - w->rect.top : w->ClientHeight();
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kFaceColour);
            Surface target{pixels.data(), width, height};
            Compose(*w, target, POINT{0, 0}, RECT{0, 0, width, height}, frame);
            result->width = width;
            result->height = height;
            result->rgb.resize(pixels.size() * 3);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                // Splits 0x00RRGGBB into three bytes, red first: 0x2B579A becomes 2B, 57, 9A.
                result->rgb[3 * i] = static_cast<BYTE>(pixels[i] >> 16);
                result->rgb[3 * i + 1] = static_cast<BYTE>(pixels[i] >> 8);
                result->rgb[3 * i + 2] = static_cast<BYTE>(pixels[i]);
            }
            *ok = true;
        },
        false, uihost::kActionTimeoutMs);
    // The call can fail to finish, or finish after finding the window gone. In both cases the
    // caller's picture is left as it was.
    if (!ran || !*ok) return false;
    *picture = std::move(*result);
    return true;
}

// Runs a user action on the window's thread; false when the window is gone or unreachable.
bool Act(HWND handle, std::function<void()> action) {
    if (!Reachable(handle)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // Waiting only until the owner is idle again lets an action that opens a modal dialog return
    // while the dialog is still up, so the host can go on to operate it.
    return RunOnOwner(handle, std::move(action), true, uihost::kActionTimeoutMs);
}

// Delivers a key as the dialog's loop would: through IsDialogMessageW for dialogs.
void DeliverKey(HWND top, HWND focus, UINT message, UINT key) {
    // The message is addressed to the focused window, while the dialog handling is chosen by the
    // top-level window. In other windows the key goes straight to the focus.
    MSG msg{focus, message, key, 0, 0, POINT{}, 0};
    if (IsBuiltin(top, Builtin::Dialog))
        IsDialogMessageW(top, &msg);
    else
        SendMessageW(focus, message, key, 0);
}

}  // namespace

}  // namespace platform::user

using namespace platform::user;

namespace uihost {

UIHOST_API std::vector<HWND> TopLevelWindows() {
    Lock lock(Shared().lock);
    std::vector<HWND> out;
    // The order is that of the map's keys, not the stacking on screen. Windows still being created
    // can appear here if already visible, whereas WaitForWindow also requires `ready`.
    for (auto& [id, w] : Shared().windows)
        if (w->parent == nullptr && w->visible && !w->destroying) out.push_back(w->handle);
    return out;
}

UIHOST_API HWND WaitForWindow(const std::u16string& caption, int timeoutMs) {
    State& s = Shared();
    // The wait releases the recursive lock by one level only, so a caller must not already hold
    // it, or other threads could not change the windows.
    Lock lock(s.lock);
    HWND found = nullptr;
    // Tested before the first wait, so a window that is already up is returned at once. An empty
    // caption accepts any ready window, and among several matches the lowest key wins.
    auto match = [&] {
        for (auto& [id, w] : s.windows)
            if (w->parent == nullptr && w->visible && w->ready && !w->destroying && (caption.empty() || w->text == caption)) {
                found = w->handle;
                return true;
            }
        return false;
    };
    s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), match);
    return found;
}

UIHOST_API bool WaitForWindowGone(HWND window, int timeoutMs) {
    State& s = Shared();
    Lock lock(s.lock);
    // A handle that is already unknown counts as gone immediately. A window being destroyed still
    // counts as present until Find stops returning it.
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return Find(window) == nullptr; });
}

UIHOST_API bool ListControls(HWND window, std::vector<Control>* controls) {
    if (controls == nullptr) return false;
    Lock lock(Shared().lock);
    Window* w = Find(window);
    if (w == nullptr) return false;
    // Cleared only once the window is found, so a failed call leaves the caller's list untouched.
    controls->clear();
    ListTree(*w, window, controls);
    return true;
}

UIHOST_API bool DescribeControl(HWND control, Control* out) {
    if (out == nullptr) return false;
    Lock lock(Shared().lock);
    Window* w = Find(control);
    if (w == nullptr) return false;
    // The rectangle is relative to the direct parent here, while ListControls gives it relative to
    // the listed window.
    Describe(*w, w->parent, out);
    return true;
}

UIHOST_API bool Click(HWND control) {
    RECT client{};
    if (!GetClientRect(control, &client)) return false;
    // The client rectangle starts at zero, so half its right and bottom edges is the centre: 80 by
    // 24 gives 40, 12. The messages go to the control itself without a hit test.
    const LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
    return Act(control, [=] {
        SendMessageW(control, WM_LBUTTONDOWN, 0, centre);
        SendMessageW(control, WM_LBUTTONUP, 0, centre);
    });
}

UIHOST_API bool DoubleClick(HWND window, POINT point) {
    RECT client{};
    if (!GetClientRect(window, &client) || !PtInRect(&client, point)) return false;
    HWND target = nullptr;
    UINT classStyle = 0;
    {
        Lock lock(Shared().lock);
        // Replaces `point` with the receiver's own coordinates, so the message parameter must be
        // built after this call.
        target = HitTest(window, &point);
        if (Window* t = Find(target)) classStyle = t->classStyle;
    }
    const LPARAM at = MAKELPARAM(point.x, point.y);
    // Only a class with CS_DBLCLKS is sent the double-click message. Any other sees two ordinary
    // presses.
    const UINT second = (classStyle & CS_DBLCLKS) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    return Act(target, [=] {
        SendMessageW(target, WM_LBUTTONDOWN, 0, at);
        SendMessageW(target, WM_LBUTTONUP, 0, at);
        SendMessageW(target, second, 0, at);
        SendMessageW(target, WM_LBUTTONUP, 0, at);
    });
}

UIHOST_API bool MoveTrackbar(HWND trackbar, LONG position) {
    if (!IsBuiltin(trackbar, Builtin::Trackbar)) return false;
    return Act(trackbar, [=] {
        // Focus is kept per thread queue, so it is set inside the action, on the trackbar's
        // thread. The codes then follow the order of a drag: tracking, final position, end.
        SetFocus(trackbar);
        UserMoveTrackbar(trackbar, position, {TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK});
    });
}

UIHOST_API bool PressKey(HWND window, UINT virtualKey) {
    const HWND top = TopLevelOf(window);
    return Act(window, [=] {
        // Naming the top-level window leaves the focus alone, so the key reaches whichever control
        // has it.
        if (window != top) SetFocus(window);
        HWND focus = GetFocus();
        // With no focus, or a focus in another top-level window, the key goes to the named window
        // instead.
        if (focus == nullptr || TopLevelOf(focus) != top) focus = window;
        DeliverKey(top, focus, WM_KEYDOWN, virtualKey);
        // The key press may have destroyed the window, for example by closing its dialog, so the
        // release is sent only if it still exists.
        if (IsWindow(focus)) DeliverKey(top, focus, WM_KEYUP, virtualKey);
    });
}

UIHOST_API bool Focus(HWND control) {
    return Act(control, [=] { SetFocus(control); });
}

UIHOST_API bool TakePicture(HWND window, Picture* picture) { return picture != nullptr && Snapshot(window, true, picture); }

UIHOST_API bool TakeClientPicture(HWND window, Picture* picture) {
    return picture != nullptr && Snapshot(window, false, picture);
}

}  // namespace uihost
