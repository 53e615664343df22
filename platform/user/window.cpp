// window.cpp — window classes, creation and destruction, and the plain properties of a
// window (text, rectangles, visibility, focus, its long values).
#include <algorithm>
#include <cstring>

#include "user/internal.h"
#include "winbase.h"

namespace platform::user {

namespace {

// Keeps the records of windows and classes and the calls that read and change them.
// CreateWindowExW turns its arguments into a WindowPlan, and MakeWindow builds the record, enters
// it in the shared state and then sends the creation messages; DestroyWindow sends the destruction
// messages first and removes the records afterwards. Shared() holds windows, classes and drawing
// contexts behind one lock, and a Window pointer from Find is good just while that lock is held.
// Functions that send messages therefore release it first and look the window up again if they
// still need it.
constexpr LONG kDefaultWidth = 640;
constexpr LONG kDefaultHeight = 480;
constexpr LONG kDefaultPlace = 40;
// Frame widths: a one-pixel border, and the caption bar of windows with WS_CAPTION.
constexpr LONG kBorder = 1;
constexpr LONG kCaptionHeight = 22;

// Ties a class name to the procedure and style that MakeWindow copies into a new window. Names
// must be in lower case, since ClassName and RegisterClassW lower the caller's name before it is
// compared.
struct BuiltinClass {
    const char16_t* name;
    Builtin kind;
    WNDPROC proc;
    UINT style;
};

constexpr BuiltinClass kBuiltins[] = {
    {u"#32770", Builtin::Dialog, &DialogWindowProc, CS_DBLCLKS},
    {u"static", Builtin::Static, &StaticProc, CS_DBLCLKS},
    {u"button", Builtin::Button, &ButtonProc, CS_DBLCLKS},
    {u"msctls_trackbar32", Builtin::Trackbar, &TrackbarProc, 0},
};

// A class name given as text or as the dialog class's number.
std::u16string ClassName(LPCWSTR name) {
    if (name == nullptr) return std::u16string();
    // 0x8002 is 32770, the number in the dialog class's name. Other numbers give an empty name,
    // which CreateWindowExW reports as an unknown class.
    if (IS_INTRESOURCE(name)) return reinterpret_cast<ULONG_PTR>(name) == 0x8002 ? u"#32770" : std::u16string();
    return ToLower(name);
}

// Replaces the picture with a blank one, so the caller must invalidate the window to get its
// content drawn again. Negative sizes become 0, because converting them to size_t would ask for a
// huge buffer.
void ResizePicture(Window& w) {
    const LONG width = std::max<LONG>(0, w.ClientWidth());
    const LONG height = std::max<LONG>(0, w.ClientHeight());
    w.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kFaceColour);
}

// WM_DESTROY top-down, then WM_NCDESTROY bottom-up, as the platform does; the records go
// last.
void DestroyTree(HWND handle, std::vector<HWND>* order) {
    // Copied because the handlers called below run without this lock and may change the child
    // list.
    std::vector<HWND> children;
    {
        Lock lock(Shared().lock);
        Window* w = Find(handle);
        if (w == nullptr) return;
        // Set before WM_DESTROY is sent, so a DestroyWindow call from inside the handler returns
        // at once instead of starting over.
        w->destroying = true;
        children = w->children;
    }
    CallProcedure(handle, WM_DESTROY, 0, 0);
    for (HWND child : children) DestroyTree(child, order);
    CallProcedure(handle, WM_NCDESTROY, 0, 0);
    // For a window P with children A and B the list ends as A, B, P, so Forget reaches the
    // children before their parent.
    order->push_back(handle);
}

// Cuts the links to a window before erasing its record: the parent's child list, the focus of its
// queue and the drawing contexts opened on it. The caller holds the shared lock. An unknown handle
// is ignored, so a handle that is already gone does no harm.
void Forget(HWND handle) {
    State& s = Shared();
    Window* w = Find(handle);
    if (w == nullptr) return;
    if (Window* parent = Find(w->parent)) std::erase(parent->children, handle);
    if (w->queue && w->queue->focus == handle) w->queue->focus = nullptr;
    std::erase_if(s.dcs, [&](const auto& dc) { return dc.second.window == handle; });
    s.windows.erase(reinterpret_cast<std::uintptr_t>(handle));
}

// Find for the public calls, which must leave an error code for a bad handle. The caller holds the
// shared lock for as long as it uses the result.
Window* Checked(HWND handle) {
    Window* w = Find(handle);
    if (w == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

}  // namespace

// The RECT holds the frame's width on each side, not coordinates. A child is decided first and
// gets at most the plain border, so caption bits in its style have no effect on the frame.
RECT FrameFor(DWORD style, bool child) {
    if (child) return (style & WS_BORDER) ? RECT{kBorder, kBorder, kBorder, kBorder} : RECT{};
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must match; a test for
    // non-zero would give a caption to a plain bordered window. The top side is then 1 + 22 = 23
    // pixels.
    if ((style & WS_CAPTION) == WS_CAPTION) return RECT{kBorder, kBorder + kCaptionHeight, kBorder, kBorder};
    if (style & (WS_BORDER | WS_DLGFRAME | DS_MODALFRAME)) return RECT{kBorder, kBorder, kBorder, kBorder};
    return RECT{};
}

// Returns null with the last error set when creation fails. plan.className must already be in
// lower case, as the lookups compare it exactly. The record is in the shared table before
// WM_NCCREATE is sent, so the procedure can use the handle during creation; the visible flag is
// set from the style after both messages have been accepted.
HWND MakeWindow(const WindowPlan& plan) {
    if (CreationFaultFires()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool child = (plan.style & WS_CHILD) != 0;
    auto window = std::make_unique<Window>();
    window->className = plan.className;
    for (const BuiltinClass& b : kBuiltins)
        if (plan.className == b.name) {
            window->builtin = b.kind;
            window->proc = b.proc;
            window->classStyle = b.style;
        }
    State& s = Shared();
    std::shared_ptr<Queue> queue = ThisQueue();
    HWND handle = nullptr;
    {
        Lock lock(s.lock);
        // Names that matched no built-in are looked up among the registered classes. Procedure and
        // style are copied, so the window does not depend on the class entry later on.
        if (window->builtin == Builtin::None) {
            auto it = s.classes.find(plan.className);
            if (it == s.classes.end()) {
                SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
                return nullptr;
            }
            window->proc = it->second.info.lpfnWndProc;
            window->classStyle = it->second.info.style;
            window->className = it->second.name;
        }
        Window* parent = child ? Find(plan.parent) : nullptr;
        if (child && parent == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        handle = reinterpret_cast<HWND>(s.nextHandle);
        // Stepping forward keeps the handle of a destroyed window from being given to the next one
        // made.
        s.nextHandle += 4;
        window->handle = handle;
        window->exStyle = plan.exStyle;
        window->style = plan.style;
        window->text = plan.text;
        // For a top-level window the id is not kept and stays 0.
        window->id = child ? plan.id : 0;
        window->instance = plan.instance;
        window->parent = child ? plan.parent : nullptr;
        // An unknown owner is dropped and creation goes on, while an unknown parent of a child has
        // already failed above.
        window->owner = child ? nullptr : (Find(plan.owner) != nullptr ? plan.owner : nullptr);
        window->rect = plan.rect;
        window->frame = FrameFor(plan.style, child);
        window->queue = queue;
        window->enabled = (plan.style & WS_DISABLED) == 0;
        window->fontPoints = plan.fontPoints;
        window->dialogProc = plan.dialogProc;
        // Slot 1 mirrors dialogProc, so that GetWindowLongPtrW returns it for index 8.
        window->dialogValues[1] = reinterpret_cast<LONG_PTR>(plan.dialogProc);
        window->baseX = plan.baseX;
        window->baseY = plan.baseY;
        ResizePicture(*window);
        if (parent != nullptr) parent->children.push_back(handle);
        s.windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(window));
    }
    // The fields are positional: height comes before width, and top before left. The text pointers
    // belong to plan, so a procedure that wants the strings after creation must copy them.
    CREATESTRUCTW create{plan.param, plan.instance, reinterpret_cast<HMENU>(static_cast<INT_PTR>(plan.id)),
                         child ? plan.parent : plan.owner, static_cast<int>(plan.rect.bottom - plan.rect.top),
                         static_cast<int>(plan.rect.right - plan.rect.left), static_cast<int>(plan.rect.top),
                         static_cast<int>(plan.rect.left), static_cast<LONG>(plan.style), plan.text.c_str(),
                         plan.className.c_str(), plan.exStyle};
    const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    if (CallProcedure(handle, WM_NCCREATE, 0, createParam) == FALSE || CallProcedure(handle, WM_CREATE, 0, createParam) == -1) {
        // DestroyWindow sends the destruction messages and removes the half-made window. The error
        // is set after it, so that a code left by those handlers does not replace it.
        DestroyWindow(handle);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Lock lock(s.lock);
    // A creation handler may have destroyed the window, so it is looked up again.
    if (Window* w = Find(handle)) {
        w->visible = (plan.style & WS_VISIBLE) != 0;
        InvalidateAll(*w, true);
        // Dialogs are left not ready at this point; windows of other classes are ready once
        // WM_CREATE has returned.
        w->ready = w->builtin != Builtin::Dialog;
    }
    s.changed.notify_all();
    return handle;
}

// Climbs by parent and not by owner, so an owned dialog is its own top level. An unknown handle,
// or a parent missing on the way up, gives null.
HWND TopLevelOf(HWND handle) {
    Lock lock(Shared().lock);
    Window* w = Find(handle);
    while (w != nullptr && w->parent != nullptr) w = Find(w->parent);
    return w != nullptr ? w->handle : nullptr;
}

// Adds up positions and frames from the client area of handle to that of ancestor, stopping before
// the ancestor's own are added. With a null ancestor the walk runs through the top-level window
// and leaves a screen offset, yet the result is false; GetWindowRect relies on the offset and
// ignores the result. An unknown handle leaves the offset at 0, 0.
bool ClientOffset(HWND handle, HWND ancestor, POINT* offset) {
    Lock lock(Shared().lock);
    *offset = POINT{0, 0};
    for (Window* w = Find(handle); w != nullptr; w = Find(w->parent)) {
        if (w->handle == ancestor) return true;
        offset->x += w->rect.left + w->frame.left;
        offset->y += w->rect.top + w->frame.top;
        if (w->parent == nullptr) break;
    }
    return false;
}

}  // namespace platform::user

using namespace platform::user;

PLATFORM_API ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr ||
        IS_INTRESOURCE(windowClass->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Lowering the key makes class names match regardless of case; the entry below keeps the
    // spelling given, which becomes the className of its windows.
    const std::u16string key = ToLower(windowClass->lpszClassName);
    State& s = Shared();
    Lock lock(s.lock);
    // Built-in names are refused because MakeWindow checks its own table first, so a registered
    // class of the same name could not be reached.
    const bool builtin = std::any_of(std::begin(kBuiltins), std::end(kBuiltins), [&](const auto& b) { return key == b.name; });
    if (builtin || s.classes.count(key) != 0) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    RegisteredClass entry{*windowClass, windowClass->lpszClassName};
    entry.info.lpszClassName = nullptr;  // the caller's text need not outlive the call
    s.classes.emplace(key, entry);
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

// Windows already made from the class go on working, since MakeWindow copied its procedure and
// style into them.
PLATFORM_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (className == nullptr || IS_INTRESOURCE(className)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    State& s = Shared();
    Lock lock(s.lock);
    if (s.classes.erase(ToLower(className)) == 0) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    return TRUE;
}

PLATFORM_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    WindowPlan plan;
    plan.exStyle = exStyle;
    plan.className = ClassName(className);
    plan.text = FromWide(windowName);
    plan.style = style;
    const bool child = (style & WS_CHILD) != 0;
    // The default in x decides for y as well, and the default width likewise sets the height. With
    // both defaults the rectangle is 40, 40, 680, 520.
    if (!child && x == CW_USEDEFAULT) x = y = kDefaultPlace;
    if (!child && width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    // CW_USEDEFAULT is negative as an int, so a child that passes it as its width is refused here.
    if (width < 0 || height < 0 || plan.className.empty()) {
        SetLastError(plan.className.empty() ? ERROR_CANNOT_FIND_WND_CLASS : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    plan.rect = RECT{x, y, x + width, y + height};
    // One argument serves two roles: the parent of a child, or the owner of a top-level window.
    plan.parent = child ? parent : nullptr;
    plan.owner = child ? nullptr : parent;
    // For a child, the menu argument carries the control's id.
    plan.id = static_cast<int>(reinterpret_cast<INT_PTR>(menu));
    plan.instance = instance;
    plan.param = param;
    return MakeWindow(plan);
}

// Works on the calling thread's own windows and refuses others. Messages go out between the two
// locked sections, and the records stay findable until the handlers of the whole tree have run.
PLATFORM_API BOOL DestroyWindow(HWND window) {
    {
        Lock lock(Shared().lock);
        Window* w = Checked(window);
        if (w == nullptr) return FALSE;
        if (!IsOwnerThread(*w)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // The outer call will finish the job, so a nested one reports success.
        if (w->destroying) return TRUE;
    }
    std::vector<HWND> order;
    DestroyTree(window, &order);
    State& s = Shared();
    Lock lock(s.lock);
    // The records go under a single lock, so other threads do not see a half-removed tree.
    for (HWND handle : order) Forget(handle);
    s.changed.notify_all();
    return TRUE;
}

// Uses Find and not Checked, because an unknown handle is a valid answer here and sets no error.
PLATFORM_API BOOL IsWindow(HWND window) {
    Lock lock(Shared().lock);
    return Find(window) != nullptr ? TRUE : FALSE;
}

PLATFORM_API HWND GetParent(HWND window) {
    Lock lock(Shared().lock);
    Window* w = Checked(window);
    // MakeWindow fills in at most one of the two, the parent for a child or the owner for a
    // top-level window. Null can also mean a window with neither.
    return w == nullptr ? nullptr : (w->parent != nullptr ? w->parent : w->owner);
}

// The result is the earlier visibility, not success, so FALSE is normal when a hidden window is
// shown.
PLATFORM_API BOOL ShowWindow(HWND window, int command) {
    Lock lock(Shared().lock);
    Window* w = Checked(window);
    if (w == nullptr) return FALSE;
    const BOOL was = w->visible ? TRUE : FALSE;
    w->visible = command != SW_HIDE;
    // The parent is redrawn too, because hiding or showing a child changes what is seen of the
    // parent's area.
    if (Window* parent = Find(w->parent)) InvalidateAll(*parent, true);
    InvalidateAll(*w, true);
    Shared().changed.notify_all();
    return was;
}

PLATFORM_API BOOL IsWindowVisible(HWND window) {
    Lock lock(Shared().lock);
    for (Window* w = Find(window); w != nullptr; w = Find(w->parent))
        if (!w->visible) return FALSE;
    // An unknown handle skips the loop, so it has to be told apart from a window whose ancestors
    // are visible.
    return Find(window) != nullptr ? TRUE : FALSE;
}

// Returns whether the window was disabled before, so enabling a disabled window gives TRUE.
PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable) {
    BOOL wasDisabled = FALSE;
    {
        Lock lock(Shared().lock);
        Window* w = Checked(window);
        if (w == nullptr) return FALSE;
        wasDisabled = w->enabled ? FALSE : TRUE;
        // No change means no redraw and no WM_ENABLE.
        if (w->enabled == (enable != FALSE)) return wasDisabled;
        w->enabled = enable != FALSE;
        InvalidateAll(*w, true);
    }
    SendMessageW(window, WM_ENABLE, static_cast<WPARAM>(enable != FALSE), 0);
    return wasDisabled;
}

// Looks at the window's own flag; a disabled parent does not count.
PLATFORM_API BOOL IsWindowEnabled(HWND window) {
    Lock lock(Shared().lock);
    Window* w = Checked(window);
    return w != nullptr && w->enabled ? TRUE : FALSE;
}

// Goes through WM_SETTEXT so that the window's procedure can act on the change; DefWindowProcW is
// what stores the text.
PLATFORM_API BOOL SetWindowTextW(HWND window, LPCWSTR text) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

// The text is read directly, from any thread, as the platform does for other threads' windows.
PLATFORM_API int GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax) {
    if (buffer == nullptr || bufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Emptied before the handle is checked, so a failed call still leaves a terminated string.
    buffer[0] = 0;
    Lock lock(Shared().lock);
    Window* w = Checked(window);
    if (w == nullptr) return 0;
    // bufferMax counts the terminator: "Hello" with a buffer of 4 is cut to "Hel", and the result
    // is 3.
    const std::size_t n = std::min<std::size_t>(w->text.size(), static_cast<std::size_t>(bufferMax - 1));
    std::copy_n(w->text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// The terminator is not counted, so a buffer for the text needs one unit more.
PLATFORM_API int GetWindowTextLengthW(HWND window) {
    Lock lock(Shared().lock);
    Window* w = Checked(window);
    return w == nullptr ? 0 : static_cast<int>(w->text.size());
}

// Focus is kept per queue, so the answer concerns the calling thread. A handle that no longer
// names a window is reported as null.
PLATFORM_API HWND GetFocus(void) {
    std::shared_ptr<Queue> queue = ThisQueue();
    Lock lock(Shared().lock);
    return Find(queue->focus) != nullptr ? queue->focus : nullptr;
}

PLATFORM_API HWND SetFocus(HWND window) {
    HWND previous = nullptr;
    {
        Lock lock(Shared().lock);
        Window* w = Checked(window);
        if (w == nullptr) return nullptr;
        previous = Find(w->queue->focus) != nullptr ? w->queue->focus : nullptr;
        // Setting the focus where it already is sends no messages.
        if (previous == window) return previous;
        // Stored before the messages go out, so GetFocus called from either handler on that thread
        // already gives the new window.
        w->queue->focus = window;
        InvalidateAll(*w, false);
        if (Window* p = Find(previous)) InvalidateAll(*p, false);
    }
    // The old window hears of its loss before the new one hears of its gain, so a handler can
    // close its editing state first.
    if (previous != nullptr) SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

PLATFORM_API LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    Lock lock(Shared().lock);
    Window* w = Checked(window);
    if (w == nullptr) return 0;
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_ID: return w->id;
        // Passing through LONG extends the sign: style 0x80000000 reads back as a negative number,
        // as in SetWindowLongPtrW.
        case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
        case GWLP_USERDATA: return w->userData;
        default: break;
    }
    // Dialogs have slots of 8 bytes addressed by byte offset: 0, 8 and 16 select slots 0, 1 and 2,
    // while 12 falls between two slots and fails.
    if (w->builtin == Builtin::Dialog && index >= 0 && index <= DWLP_USER && index % 8 == 0) return w->dialogValues[index / 8];
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

PLATFORM_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    Lock lock(Shared().lock);
    Window* w = Checked(window);
    if (w == nullptr) return 0;
    LONG_PTR previous = 0;
    switch (index) {
        case GWLP_WNDPROC:
            previous = reinterpret_cast<LONG_PTR>(w->proc);
            // Later messages go to the new procedure; the old one is returned so that the new one
            // can pass messages on to it.
            w->proc = reinterpret_cast<WNDPROC>(value);
            return previous;
        case GWLP_ID: previous = w->id; w->id = static_cast<int>(value); return previous;
        case GWL_STYLE:
            previous = static_cast<LONG>(w->style);
            w->style = static_cast<DWORD>(value);
            InvalidateAll(*w, true);
            return previous;
        case GWL_EXSTYLE: previous = w->exStyle; w->exStyle = static_cast<DWORD>(value); return previous;
        case GWLP_USERDATA: previous = w->userData; w->userData = value; return previous;
        default: break;
    }
    if (w->builtin == Builtin::Dialog && index >= 0 && index <= DWLP_USER && index % 8 == 0) {
        previous = w->dialogValues[index / 8];
        w->dialogValues[index / 8] = value;
        // The procedure is held twice, in slot 1 and in dialogProc, and both must change together.
        if (index == DWLP_DLGPROC) w->dialogProc = reinterpret_cast<DLGPROC>(value);
        return previous;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

PLATFORM_API BOOL GetClientRect(HWND window, LPRECT rect) {
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(Shared().lock);
    Window* w = Checked(window);
    if (w == nullptr) return FALSE;
    *rect = RECT{0, 0, w->ClientWidth(), w->ClientHeight()};
    return TRUE;
}

// Children's rectangles are given on the screen too, through their top-level window.
PLATFORM_API BOOL GetWindowRect(HWND window, LPRECT rect) {
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(Shared().lock);
    Window* w = Checked(window);
    if (w == nullptr) return FALSE;
    *rect = w->rect;
    if (w->parent != nullptr) {
        POINT offset{};
        // The rectangle is relative to the parent's client area, so the sum starts at the parent.
        // A child at left 10 in a captioned window at 40, with a border of 1, gets 10 + 41 = 51.
        ClientOffset(w->parent, nullptr, &offset);
        rect->left += offset.x;
        rect->right += offset.x;
        rect->top += offset.y;
        rect->bottom += offset.y;
    }
    return TRUE;
}

PLATFORM_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        Lock lock(Shared().lock);
        Window* w = Checked(window);
        if (w == nullptr) return FALSE;
        w->rect = RECT{x, y, x + width, y + height};
        ResizePicture(*w);
        // The picture was just blanked, so the window is redrawn whatever repaint says; that flag
        // governs the parent alone.
        InvalidateAll(*w, true);
        if (Window* parent = Find(w->parent); parent != nullptr && repaint) InvalidateAll(*parent, true);
    }
    SendMessageW(window, WM_SIZE, 0, MAKELPARAM(width, height));
    return TRUE;
}

PLATFORM_API BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    // The caller must fill in length before the call, or it is refused.
    if (placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(Shared().lock);
    Window* w = Checked(window);
    if (w == nullptr) return FALSE;
    placement->flags = 0;
    placement->showCmd = w->visible ? SW_SHOWNORMAL : SW_HIDE;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = w->rect;
    return TRUE;
}

// Left and top edges are inside, right and bottom are not: a rectangle from 0 to 10 holds 9 but
// not 10, and an empty one holds no point. Adjoining rectangles therefore never share a point.
PLATFORM_API BOOL PtInRect(const RECT* rect, POINT point) {
    return rect != nullptr && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                   point.y < rect->bottom
               ? TRUE
               : FALSE;
}

PLATFORM_API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect == nullptr) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

PLATFORM_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // MakeWindow gives up on FALSE here, so a procedure that leaves WM_NCCREATE to the default
        // needs TRUE. The 0 that WM_CREATE gets at the bottom lets creation go on.
        case WM_NCCREATE: return TRUE;
        case WM_SETTEXT: {
            Lock lock(Shared().lock);
            Window* w = Checked(window);
            if (w == nullptr) return FALSE;
            w->text = FromWide(reinterpret_cast<LPCWSTR>(lParam));
            InvalidateAll(*w, true);
            return TRUE;
        }
        case WM_GETTEXT:
            return GetWindowTextW(window, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH: return GetWindowTextLengthW(window);
        // Nothing is drawn, but the BeginPaint and EndPaint pair marks the area as painted,
        // without which WM_PAINT would keep coming.
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(window, &client);
            Lock lock(Shared().lock);
            Window* w = Find(window);
            auto dc = Shared().dcs.find(reinterpret_cast<std::uintptr_t>(wParam));
            if (w == nullptr) return 0;
            // wParam names the drawing context; if it is known, its clip limits the fill,
            // otherwise the whole client is filled.
            FillRect(w->Picture(), dc != Shared().dcs.end() ? dc->second.clip : client, client, kFaceColour);
            return 1;
        }
        case WM_KEYDOWN:
            if (wParam == VK_F1) SendHelpFor(window);
            return 0;
        // Help climbs from parent to parent until a procedure handles it, and ends with 0 at a
        // top-level window. The parent is read under the lock and the message sent after it is
        // released.
        case WM_HELP: {
            HWND parent = nullptr;
            {
                Lock lock(Shared().lock);
                Window* w = Find(window);
                parent = w != nullptr ? w->parent : nullptr;
            }
            return parent != nullptr ? SendMessageW(parent, WM_HELP, wParam, lParam) : 0;
        }
        case WM_CLOSE: DestroyWindow(window); return 0;
        default: return 0;
    }
}
