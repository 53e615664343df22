// window.cpp — the sheet's window, which the owner's callbacks get as the owner of their own
// dialogs.
#include "compstui/sheet.h"

namespace compstui {

// The sheet has no window of its own yet: the owner's callbacks get the caller's window, the
// one a dialog of theirs would be owned by.
HWND MakeSheetWindow(Sheet& sheet) { return sheet.owner; }

void DestroySheetWindow(Sheet& /*sheet*/) {}

}  // namespace compstui
