// dialog.cpp — dialogs made from their templates: the dialog window and its controls, the
// modal loop, EndDialog, the dialog items and the dialog's keyboard.
//
// Dialog units: a template's font of p points gives base units of 6·p/8 pixels across and
// 13·p/8 down (6 × 13 for 8 points; no font counts as 8 points). A horizontal dialog unit
// is a quarter of the horizontal base unit, a vertical one an eighth of the vertical base
// unit; x, y, width and height are each converted (rounded to the nearest pixel).
#include <algorithm>

#include "user/internal.h"
#include "user/template.h"
#include "winbase.h"

namespace platform::user {

namespace {

constexpr int kDefaultPoints = 8;
constexpr LONG kBaseX = 6;   // base units of an 8-point font
constexpr LONG kBaseY = 13;

// a × b ÷ c rounded to the nearest integer, halves away from zero.
LONG MulDiv(LONG a, LONG b, LONG c) {
    // The product is taken in 64 bits so that two large LONGs cannot overflow it. Division
    // truncates toward zero, so half of c is added to a positive product and subtracted from a
    // negative one: 5 × 6 ÷ 4 is (30 + 2) / 4 = 8, and -7 × 6 ÷ 4 is (-42 - 2) / 4 = -11. c must
    // be positive.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<LONG>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// A 9-point font gives 6 × 9 ÷ 8 = 7 pixels across and 13 × 9 ÷ 8 = 15 down, after rounding.
LONG BaseFor(LONG base, int points) { return MulDiv(base, points, kDefaultPoints); }

bool IsPushButton(const Window& w) {
    const DWORD type = w.style & BS_TYPEMASK;
    // The class is checked along with the style, because the same low style bits mean something
    // else in other controls. The caller holds the lock, as the window is read directly.
    return w.builtin == Builtin::Button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

std::vector<HWND> ChildrenOf(HWND dialog) {
    Lock lock(Shared().lock);
    Window* w = Find(dialog);
    // Returns a copy, since the list may change once the lock is released. Handles in it can go
    // stale, so users look each one up again.
    return w != nullptr ? w->children : std::vector<HWND>();
}

// The first control (after `from`, wrapping round) that takes the focus by Tab.
HWND NextTabStop(HWND dialog, HWND from) {
    // ChildrenOf takes and releases the lock itself, so it is called before this function takes
    // it.
    const std::vector<HWND> children = ChildrenOf(dialog);
    Lock lock(Shared().lock);
    auto start = std::find(children.begin(), children.end(), from);
    const std::size_t n = children.size();
    // A null or unknown `from` starts at the first child, otherwise the search starts one past it.
    // With four children and `from` the last, first is 4 and the modulo below brings it back to 0.
    const std::size_t first = start == children.end() ? 0 : static_cast<std::size_t>(start - children.begin()) + 1;
    // n steps visit each child once and reach `from` last, so a dialog with a single usable tab
    // stop gets that same control back.
    for (std::size_t k = 0; k < n; ++k) {
        Window* w = Find(children[(first + k) % n]);
        if (w != nullptr && (w->style & WS_TABSTOP) && w->enabled && w->visible) return w->handle;
    }
    return nullptr;
}

// Makes the dialog window, its controls, and runs WM_INITDIALOG. `show` shows it even when
// the template does not ask for WS_VISIBLE (modal dialogs).
HWND MakeDialog(HINSTANCE instance, const BYTE* data, std::size_t size, HWND owner, DLGPROC proc, LPARAM param, bool show) {
    DialogPlan plan;
    if (!ReadTemplate(data, size, &plan)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // A missing font size falls back to 8 points, which leaves the base units at 6 by 13.
    const int points = plan.pointSize > 0 ? plan.pointSize : kDefaultPoints;
    const LONG baseX = BaseFor(kBaseX, points);
    const LONG baseY = BaseFor(kBaseY, points);
    WindowPlan dialog;
    dialog.exStyle = plan.exStyle;
    dialog.className = u"#32770";
    dialog.text = plan.caption;
    // WS_VISIBLE is held back so that the window does not appear before its controls exist and
    // WM_INITDIALOG has run; the template's wish is honoured near the end. WS_POPUP replaces
    // WS_CHILD because the dialog has an owner, not a parent.
    dialog.style = (plan.style & ~WS_VISIBLE & ~WS_CHILD) | WS_POPUP;
    dialog.owner = owner;
    dialog.instance = instance;
    dialog.fontPoints = points;
    dialog.dialogProc = proc;
    dialog.baseX = baseX;
    dialog.baseY = baseY;
    const RECT frame = FrameFor(dialog.style, false);
    // The template's size is that of the client area, so the frame is added on top: a cx of 200 at
    // 8 points is 300 pixels plus the left and right frame.
    const LONG width = MulDiv(plan.cx, baseX, 4) + frame.left + frame.right;
    const LONG height = MulDiv(plan.cy, baseY, 8) + frame.top + frame.bottom;
    POINT origin{MulDiv(plan.x, baseX, 4), MulDiv(plan.y, baseY, 8)};
    // DS_CENTER overrides the template's position and centres the whole window, frame included, on
    // the screen.
    if (plan.style & DS_CENTER) origin = POINT{(kScreenWidth - width) / 2, (kScreenHeight - height) / 2};
    dialog.rect = RECT{origin.x, origin.y, origin.x + width, origin.y + height};
    HWND handle = MakeWindow(dialog);
    if (handle == nullptr) return nullptr;

    int defaultId = 0;
    for (const ItemPlan& item : plan.items) {
        WindowPlan control;
        control.exStyle = item.exStyle;
        control.className = item.className;
        control.text = item.text;
        control.style = item.style | WS_CHILD;
        control.parent = handle;
        control.id = item.id;
        control.instance = instance;
        control.fontPoints = points;
        const LONG x = MulDiv(item.x, baseX, 4);
        const LONG y = MulDiv(item.y, baseY, 8);
        // The size is converted by itself and then added, so equal sizes stay equal wherever the
        // control lies. At 8 points, x = 1 and cx = 1 give 2 + 2 = 4 as the right edge, whereas
        // converting x + cx = 2 in one go would give 3.
        control.rect = RECT{x, y, x + MulDiv(item.cx, baseX, 4), y + MulDiv(item.cy, baseY, 8)};
        if (MakeWindow(control) == nullptr) {
            // Destroying the half-made dialog can change the last error, so the cause of the
            // failure is saved and put back for the caller.
            const DWORD error = GetLastError();
            DestroyWindow(handle);
            SetLastError(error);
            return nullptr;
        }
        // The first default push button in template order wins. An id of 0 counts as no default,
        // here and in EnterTarget.
        if (defaultId == 0 && item.className == u"button" && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) defaultId = item.id;
    }
    {
        // Set before WM_INITDIALOG so that the dialog procedure can already ask for the default id
        // or change it with DM_SETDEFID.
        Lock lock(Shared().lock);
        if (Window* w = Find(handle)) w->defaultId = defaultId;
    }
    HWND focus = NextTabStop(handle, nullptr);
    // Called without the lock, since the procedure is free to call back into the dialog functions,
    // which take it.
    const LRESULT init = CallProcedure(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    // The procedure may have destroyed the dialog during WM_INITDIALOG; the handle is then
    // worthless to the caller.
    if (!IsWindow(handle)) return nullptr;
    // A nonzero answer accepts the proposed focus. Zero means the procedure has placed the focus
    // itself, and it must not be moved.
    if (init != 0 && focus != nullptr) SetFocus(focus);
    if (show || (plan.style & WS_VISIBLE)) ShowWindow(handle, SW_SHOW);
    Lock lock(Shared().lock);
    // Set last, so whoever waits on `changed` for `ready` finds the dialog initialised and shown.
    if (Window* w = Find(handle)) w->ready = true;
    Shared().changed.notify_all();
    return handle;
}

// Whether the dialog's modal loop should stop.
bool Ended(HWND dialog) {
    Lock lock(Shared().lock);
    Window* w = Find(dialog);
    // A window that is gone counts as ended; otherwise the modal loop would go on after a
    // procedure destroyed its dialog directly.
    return w == nullptr || w->ended;
}

INT_PTR RunModal(HINSTANCE instance, const BYTE* data, std::size_t size, HWND owner, DLGPROC proc, LPARAM param) {
    // No owner is fine, but a stale one is refused before anything is made. Failures return -1,
    // with 0 left for a dialog's own result.
    if (owner != nullptr && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    HWND dialog = MakeDialog(instance, data, size, owner, proc, param, true);
    if (dialog == nullptr) return -1;
    // Remembers whether the owner was enabled, so an owner that was already disabled, say by an
    // outer modal dialog, is not enabled at the end. This comes after MakeDialog, so a dialog that
    // could not be made leaves the owner alone.
    const bool reenable = owner != nullptr && IsWindowEnabled(owner);
    if (reenable) EnableWindow(owner, FALSE);
    MSG message;
    // Tested before the first message is fetched: a dialog that called EndDialog during
    // WM_INITDIALOG leaves without waiting for input.
    while (!Ended(dialog)) {
        if (GetMessageW(&message, nullptr, 0, 0) == FALSE) {
            PostQuitMessage(static_cast<int>(message.wParam));  // the caller's loop sees WM_QUIT too
            break;
        }
        // TRUE means that the message has been dealt with, dispatching included. What remains
        // belongs to other windows of this thread and is handled as in an ordinary message loop.
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Stays 0 when the window was destroyed without EndDialog, because its stored result went with
    // it.
    INT_PTR result = 0;
    {
        Lock lock(Shared().lock);
        if (Window* w = Find(dialog)) result = w->result;
    }
    // The owner is enabled before the dialog is destroyed, the order Win32 asks for, so that it
    // can become the active window again.
    if (reenable) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    return result;
}

// The bytes of RT_DIALOG resource `name` of the module; none with the last error set.
const BYTE* FindDialogTemplate(HINSTANCE instance, LPCWSTR name, std::size_t* size) {
    *size = 0;
    // Each step passes a null on, so a failure at any of them ends in null data and a size of 0.
    HRSRC found = FindResourceW(instance, name, RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
    const auto* data = static_cast<const BYTE*>(loaded != nullptr ? LockResource(loaded) : nullptr);
    if (data != nullptr) *size = SizeofResource(instance, found);
    return data;
}

bool IsDescendant(HWND ancestor, HWND window) {
    Lock lock(Shared().lock);
    // Climbs the parent links starting at the window itself, so a window counts as its own
    // descendant. Owners are not followed: a dialog opened on top of this one is not part of it.
    for (Window* w = Find(window); w != nullptr; w = Find(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

// The push button Enter presses: the focused one, else the default one; its id through `id`.
HWND EnterTarget(HWND dialog, int* id) {
    Lock lock(Shared().lock);
    Window* d = Find(dialog);
    if (d == nullptr) return nullptr;
    // Focus in a control that is not a push button, or outside the dialog's direct children, does
    // not count, and the default button is used.
    if (Window* focus = Find(d->queue->focus); focus != nullptr && focus->parent == dialog && IsPushButton(*focus)) {
        *id = focus->id;
        return focus->handle;
    }
    *id = d->defaultId != 0 ? d->defaultId : IDOK;
    // Released first because GetDlgItem takes the lock itself.
    lock.unlock();
    // May be null while `id` is still set, for instance to IDOK in a dialog without an OK button.
    // The caller sends the command all the same.
    return GetDlgItem(dialog, *id);
}

void SetDefaultId(HWND dialog, int id) {
    Lock lock(Shared().lock);
    Window* d = Find(dialog);
    if (d == nullptr) return;
    // Kept even when no button has this id, so Enter then reports the id without a button handle.
    d->defaultId = id;
    for (HWND child : d->children) {
        Window* c = Find(child);
        if (c == nullptr || !IsPushButton(*c)) continue;
        // Walks all the push buttons so that the old default loses its style as the new one gains
        // it. Just the type bits change; the rest of the style is kept.
        c->style = (c->style & ~BS_TYPEMASK) | (c->id == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // DrawButton picks the border from this style, so the button has to be repainted.
        InvalidateAll(*c, true);
    }
}

}  // namespace

void SendHelpFor(HWND window) {
    // The window names itself in the structure, and the mouse position is left at zero because a
    // key asked for the help.
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(window), window, 0, POINT{}};
    SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

// The dialog procedure sees every message but the window's creation and its final
// WM_NCDESTROY, so WM_DESTROY is the last it receives.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE || message == WM_CREATE || message == WM_NCDESTROY)
        return DefWindowProcW(window, message, wParam, lParam);
    DLGPROC proc = nullptr;
    {
        Lock lock(Shared().lock);
        Window* w = Find(window);
        if (w == nullptr) return 0;
        // The procedure is copied out under the lock and called after its release, since it may
        // send messages or destroy the window.
        proc = w->dialogProc;
    }
    const INT_PTR handled = proc != nullptr ? proc(window, message, wParam, lParam) : FALSE;
    // Here the return value itself is the answer: MakeDialog uses it to decide about the focus. It
    // does not go through DWLP_MSGRESULT.
    if (message == WM_INITDIALOG) return handled;
    // For other messages the procedure's return value says just whether it handled them; the
    // result to pass back is the one it stored in DWLP_MSGRESULT.
    if (handled) return GetWindowLongPtrW(window, DWLP_MSGRESULT);
    return DefDlgProcW(window, message, wParam, lParam);
}

}  // namespace platform::user

using namespace platform::user;

PLATFORM_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc,
                                     LPARAM initParam) {
    std::size_t size = 0;
    const BYTE* data = FindDialogTemplate(instance, templateName, &size);
    if (data == nullptr) return -1;
    return RunModal(instance, data, size, owner, dialogProc, initParam);
}

PLATFORM_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                             DLGPROC dialogProc, LPARAM initParam) {
    if (dialogTemplate == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // A template in memory comes without a length, so SIZE_MAX stands for an unknown size. The
    // resource path above passes the real one.
    return RunModal(instance, reinterpret_cast<const BYTE*>(dialogTemplate), SIZE_MAX, owner, dialogProc, initParam);
}

PLATFORM_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                             DLGPROC dialogProc, LPARAM initParam) {
    if (dialogTemplate == nullptr || (owner != nullptr && !IsWindow(owner))) {
        SetLastError(dialogTemplate == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Modeless: the dialog is shown just when the template asks for it, and the call returns at
    // once. The caller's own loop has to pass messages to IsDialogMessageW for the dialog keys to
    // work.
    return MakeDialog(instance, reinterpret_cast<const BYTE*>(dialogTemplate), SIZE_MAX, owner, dialogProc, initParam, false);
}

PLATFORM_API BOOL EndDialog(HWND dialog, INT_PTR result) {
    std::shared_ptr<Queue> queue;
    {
        Lock lock(Shared().lock);
        Window* w = Find(dialog);
        if (w == nullptr || w->builtin != Builtin::Dialog) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The first call decides: a second one succeeds but does not change the result.
        if (w->ended) return TRUE;
        w->ended = true;
        w->result = result;
        // The dialog is marked and hidden here, not destroyed. RunModal destroys it once its loop
        // has seen the mark, so a dialog procedure can call this and still use its window.
        w->visible = false;
        queue = w->queue;
    }
    // The modal loop may be asleep waiting for a message. The shared pointer keeps the queue alive
    // now that the lock is released.
    Wake(queue);
    return TRUE;
}

PLATFORM_API HWND GetDlgItem(HWND dialog, int id) {
    Lock lock(Shared().lock);
    Window* d = Find(dialog);
    if (d == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Looks at direct children alone, and the first match wins when ids repeat.
    for (HWND child : d->children)
        if (Window* c = Find(child); c != nullptr && c->id == id) return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

PLATFORM_API int GetDlgCtrlID(HWND window) {
    Lock lock(Shared().lock);
    Window* w = Find(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // 0 can also be a control's real id, so the value alone does not show a failure.
    return w->id;
}

PLATFORM_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SetWindowTextW(item, text) : FALSE;
}

PLATFORM_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferMax) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        // Leaves an empty string behind when the item is missing, so a caller that ignores the
        // result still reads terminated text.
        if (buffer != nullptr && bufferMax > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, bufferMax));
}

PLATFORM_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    // 0 stands for a missing item as well as for a control's own answer of 0.
    return item != nullptr ? SendMessageW(item, message, wParam, lParam) : 0;
}

PLATFORM_API BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(Shared().lock);
    // Uses the base units MakeDialog stored, hence the check that this is a dialog. At 8 points
    // the rectangle 0, 0, 4, 8 becomes 0, 0, 6, 13. The edges are converted one by one.
    Window* d = Find(dialog);
    if (d == nullptr || d->builtin != Builtin::Dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{MulDiv(rect->left, d->baseX, 4), MulDiv(rect->top, d->baseY, 8), MulDiv(rect->right, d->baseX, 4),
                 MulDiv(rect->bottom, d->baseY, 8)};
    return TRUE;
}

// The units of an 8-point font, 6 in the low word and 13 in the high one. A dialog with another
// font size has its own, which MapDialogRect applies.
PLATFORM_API LONG GetDialogBaseUnits(void) { return MAKELONG(kBaseX, kBaseY); }

PLATFORM_API BOOL IsDialogMessageW(HWND dialog, LPMSG message) {
    // FALSE leaves the message to the caller's loop. This covers thread messages, which have no
    // window, and windows outside the dialog.
    if (message == nullptr || dialog == nullptr || message->hwnd == nullptr || !IsDescendant(dialog, message->hwnd)) return FALSE;
    if (message->message == WM_KEYDOWN) {
        HWND focus = GetFocus();
        // With the focus elsewhere the dialog stands in for it. As it is not among its own
        // children, Tab then goes to the first tab stop.
        if (focus == nullptr || !IsDescendant(dialog, focus)) focus = dialog;
        switch (message->wParam) {
            case VK_RETURN: {
                int id = 0;
                HWND button = EnterTarget(dialog, &id);
                // A disabled button swallows Enter, while a missing one does not: the command goes
                // out with a null handle.
                if (button == nullptr || IsWindowEnabled(button))
                    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                return TRUE;
            }
            case VK_ESCAPE: {
                HWND button = GetDlgItem(dialog, IDCANCEL);
                // Sent whether or not a Cancel button exists, so Escape works in dialogs without
                // one.
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                return TRUE;
            }
            case VK_TAB:
                if (HWND next = NextTabStop(dialog, focus)) SetFocus(next);
                return TRUE;
            case VK_F1: SendHelpFor(focus); return TRUE;
            default: SendMessageW(focus, WM_KEYDOWN, message->wParam, message->lParam); return TRUE;
        }
    }
    if (message->message == WM_KEYUP) {
        HWND focus = GetFocus();
        // Goes to the focused control, which is how a push button learns that Space was released.
        // With the focus outside the dialog the key is dropped.
        if (focus != nullptr && IsDescendant(dialog, focus)) SendMessageW(focus, WM_KEYUP, message->wParam, message->lParam);
        return TRUE;
    }
    // Dispatched here, so after TRUE the caller must not dispatch the message again.
    DispatchMessageW(message);
    return TRUE;
}

PLATFORM_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case DM_GETDEFID: {
            Lock lock(Shared().lock);
            Window* d = Find(dialog);
            // The id is in the low word and DC_HASDEFID in the high one, which tells a real id
            // from the plain 0 that means no default.
            return d != nullptr && d->defaultId != 0 ? MAKELONG(d->defaultId, DC_HASDEFID) : 0;
        }
        case DM_SETDEFID: SetDefaultId(dialog, static_cast<int>(wParam)); return TRUE;
        case WM_CLOSE:
            // Closing is turned into the Cancel command, the same as Escape. The window stays
            // until the dialog procedure answers that command by ending or destroying it.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
            return 0;
        default: return DefWindowProcW(dialog, message, wParam, lParam);
    }
}
