// window.cpp — the sheet's window: a top-level window of the dialog class, owned by the
// caller's window and titled as the header asks, that the owner's callbacks get as the
// owner of their own dialogs (About).
#include "compstui/sheet.h"
#include "winuser.h"

namespace compstui {

// The sheet's window stays hidden: the sheet itself is shown through the host side, and
// only the dialogs the owner opens over it appear as windows.
HWND MakeSheetWindow(Sheet& sheet) {
    const HWND owner = IsWindow(sheet.owner) ? sheet.owner : nullptr;
    return CreateWindowExW(0, WC_DIALOG, sheet.title.c_str(), WS_POPUP | WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
}

// Destroys the sheet's window with whatever the owner left open over it.
void DestroySheetWindow(Sheet& sheet) {
    if (sheet.window != nullptr) DestroyWindow(sheet.window);
    sheet.window = nullptr;
}

}  // namespace compstui
