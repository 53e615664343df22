// paint.cpp — what needs painting, and the device contexts that paint into a window's
// picture.
#include <algorithm>

#include "user/internal.h"
#include "winbase.h"

namespace platform::user {

namespace {

RECT Union(const RECT& a, const RECT& b) {
    // An empty rectangle must not take part, or a zeroed one would stretch the result to the
    // origin.
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    // The result is the bounding box, gaps included: 0,0,10,10 with 50,50,60,60 gives 0,0,60,60.
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The lock must be held. An area wholly outside the client area changes nothing, not even the
// erase flag.
void Invalidate(Window& w, const RECT& area, bool erase) {
    const RECT client{0, 0, w.ClientWidth(), w.ClientHeight()};
    const RECT part = Intersect(area, client);
    if (IsEmpty(part)) return;
    // The old area counts only while a paint is pending.
    w.invalid = w.needsPaint ? Union(w.invalid, part) : part;
    w.needsPaint = true;
    // An erase once requested stays requested until the window is painted or validated, even if
    // later calls ask for none.
    w.needsErase = w.needsErase || erase;
    Shared().changed.notify_all();
}

// The lock must be held. The entry stays in the table until EndPaint or ReleaseDC removes it, so
// each context needs its matching call.
HDC MakeDc(HWND window, const RECT& clip) {
    State& s = Shared();
    const std::uintptr_t id = s.nextDc;
    s.nextDc += 4;
    s.dcs[id] = DeviceContext{window, clip};
    return reinterpret_cast<HDC>(id);
}

}  // namespace

void InvalidateAll(Window& window, bool erase) { Invalidate(window, RECT{0, 0, window.ClientWidth(), window.ClientHeight()}, erase); }

void PaintTree(HWND window) {
    // The parent is painted before its children, on the thread that owns them.
    UpdateWindow(window);
    std::vector<HWND> children;
    {
        Lock lock(Shared().lock);
        // The list is copied because painting runs window procedures without the lock, and they
        // may add or destroy children. A child gone by its turn is passed over.
        if (Window* w = Find(window)) children = w->children;
    }
    for (HWND child : children) PaintTree(child);
}

}  // namespace platform::user

using namespace platform::user;

PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    Lock lock(Shared().lock);
    Window* w = Find(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (rect == nullptr)
        InvalidateAll(*w, erase != FALSE);
    else
        Invalidate(*w, *rect, erase != FALSE);
    return TRUE;
}

// Any part validated makes the whole window valid (the invalid area is kept as one rectangle).
PLATFORM_API BOOL ValidateRect(HWND window, const RECT*) {
    Lock lock(Shared().lock);
    Window* w = Find(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    w->needsPaint = false;
    w->needsErase = false;
    w->invalid = RECT{};
    return TRUE;
}

PLATFORM_API BOOL UpdateWindow(HWND window) {
    bool paint = false;
    {
        Lock lock(Shared().lock);
        Window* w = Find(window);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Decided under the lock, but the message is sent after its release. A hidden window keeps
        // its pending area for later, and the call still succeeds.
        paint = w->needsPaint && w->visible && !w->destroying;
    }
    if (paint) SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

PLATFORM_API HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    if (paint == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    HDC dc = nullptr;
    bool erase = false;
    {
        Lock lock(Shared().lock);
        Window* w = Find(window);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // The area is taken and the flags cleared before any drawing, so an invalidation made
        // during the erase or the painting counts as new and is not lost. With nothing pending the
        // area is empty, yet a context is still made.
        const RECT area = w->needsPaint ? w->invalid : RECT{};
        // Remembered here because the erase message must wait until the lock is released.
        erase = w->needsPaint && w->needsErase;
        w->needsPaint = false;
        w->needsErase = false;
        w->invalid = RECT{};
        dc = MakeDc(window, area);
        paint->hdc = dc;
        paint->rcPaint = area;
    }
    // The background is erased before the caller paints; fErase tells whether that failed.
    if (erase) paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE : FALSE;
    return dc;
}

PLATFORM_API BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint == nullptr) return FALSE;
    Lock lock(Shared().lock);
    // The context is found by its handle alone, and ending it a second time returns FALSE.
    return Shared().dcs.erase(reinterpret_cast<std::uintptr_t>(paint->hdc)) != 0 ? TRUE : FALSE;
}

PLATFORM_API HDC GetDC(HWND window) {
    Lock lock(Shared().lock);
    Window* w = Find(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The clip is the whole client area as it is now. Unlike BeginPaint, this leaves the pending
    // paint state alone.
    return MakeDc(window, RECT{0, 0, w->ClientWidth(), w->ClientHeight()});
}

PLATFORM_API int ReleaseDC(HWND, HDC dc) {
    Lock lock(Shared().lock);
    return Shared().dcs.erase(reinterpret_cast<std::uintptr_t>(dc)) != 0 ? 1 : 0;
}
