// about_box.cpp — the about box (template 114): the product name and version,
// and the release number on a double click on the text.
#include <memory>

#include "winbase.h"
#include "winddiui.h"
#include "winnt/ui/dialog_init.h"
#include "winnt/ui/dialogs.h"
#include "winnt/ui/resource.h"
#include "winuser.h"

namespace {

constexpr int kMessageChars = 256;

// What one open about box keeps, with its dialog window.
struct AboutState {
    const DialogInitRecord* record;
    RECT text;  // the text control in the dialog's client area
};

AboutState* StateOf(HWND dialog) { return reinterpret_cast<AboutState*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Keeps the record and the text's rectangle with the dialog.
void StartAboutBox(HWND dialog, const DialogInitRecord* record) {
    auto state = std::make_unique<AboutState>();
    state->record = record;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(GetDlgItem(dialog, IDC_ABOUT_TEXT), &placement)) state->text = placement.rcNormalPosition;
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state.release()));
}

// The release box when the double click was on the text.
void OnDoubleClick(HWND dialog, LPARAM lParam) {
    const AboutState* state = StateOf(dialog);
    if (state == nullptr) return;
    const POINT point{static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
    if (PtInRect(&state->text, point))
        ShowReleaseBox(state->record != nullptr ? state->record->instance : nullptr, dialog);
}

// Ends the box and gives its state back.
void EndAboutBox(HWND dialog) {
    delete StateOf(dialog);
    SetWindowLongPtrW(dialog, DWLP_USER, 0);
    EndDialog(dialog, 1);
}

}  // namespace

void ShowReleaseBox(HINSTANCE instance, HWND owner) {
    char text[kMessageChars];
    char caption[kMessageChars];
    LoadStringA(instance, IDS_RELEASE, text, kMessageChars);
    LoadStringA(instance, IDS_DRIVER_NAME, caption, kMessageChars);
    MessageBoxA(owner, text, caption, MB_ICONINFORMATION);
}

void ShowAboutBox(HINSTANCE instance, HWND owner) {
    DialogInitRecord record{};
    record.instance = instance;
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutBoxProc, reinterpret_cast<LPARAM>(&record));
}

// The about box's messages: TRUE for WM_INITDIALOG, FALSE otherwise.
DRIVER_EXPORT INT_PTR AboutBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: StartAboutBox(dialog, reinterpret_cast<const DialogInitRecord*>(lParam)); return TRUE;
        case WM_LBUTTONDBLCLK: OnDoubleClick(dialog, lParam); return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) EndAboutBox(dialog);
            return FALSE;
        case WM_DESTROY: EndAboutBox(dialog); return FALSE;
        default: return FALSE;
    }
}
