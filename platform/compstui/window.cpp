// window.cpp — the sheet's window, which the owner's callbacks get as the owner of their own
// dialogs, and item help.
#include "compstui/sheet.h"

namespace compstui {

// The sheet shows no window of its own yet: the owner's callbacks get the caller's window.
HWND MakeSheetWindow(Sheet& sheet) { return sheet.owner; }

void DestroySheetWindow(Sheet& /*sheet*/) {}

bool ShowHelp(Sheet& /*sheet*/, const std::u16string& /*helpFile*/, DWORD /*index*/) { return false; }

}  // namespace compstui
