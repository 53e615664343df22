// sheethost.h — the property sheet library's host side, for the programs and tests of this
// system that show a sheet to a person or act as one (not a platform interface): list the
// items of a running sheet and act on them as a user would.
//
// A sheet runs inside CommonPropertySheetUIW on the thread that called it, and every
// callback of the sheet's owner runs on that thread. A host acts on it in one of two ways:
//   - from another thread: SheetHostWaitForSheet gives the running sheet; each call below
//     is carried out on the sheet's thread and returns when it is done;
//   - on the sheet's own thread: SheetHostSetOpenHandler's handler is called as soon as the
//     sheet is up and acts on it directly. When the handler returns and the sheet is still
//     open, the sheet is cancelled.
// Without a handler a sheet waits until a host ends it (OK or Cancel).
// Programs that use this link the compstui library.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

#define SHEETHOST_API __attribute__((visibility("default")))

DECLARE_HANDLE(HSHEET);

// One item of a sheet as the user sees it.
struct SheetHostItem {
    int item = 0;                          // the number actions take: items of all pages in order
    int page = 0;                          // the page it is on
    std::u16string name;                   // texts and standard texts resolved to words
    std::string type;                      // "2states", "3states", "listbox", "combobox", "pushbutton"
    std::vector<std::u16string> choices;   // one per option parameter (a push button: its one face)
    std::vector<std::string> choiceIcons;  // the icon of each choice, by name ("portrait", "caller icon 7"...)
    LONG selection = 0;                    // the item's Sel
    DWORD helpIndex = 0;                   // 0: no help for the item
    bool changeable = false;               // the page has update permission and the item is enabled
};

// A running sheet as the user sees it.
struct SheetHostView {
    std::u16string title;                  // the window title made from the info header
    std::string icon;                      // the sheet's icon, by name
    std::vector<std::u16string> pages;     // page titles (one page per added COMPROPSHEETUI)
    std::vector<std::u16string> callers;   // each page's caller name
    std::vector<std::u16string> helpFiles; // each page's help file (empty: none)
    std::vector<SheetHostItem> items;      // hidden items are left out
    bool about = false;                    // an About button exists
    bool applyButton = true;               // false when the header asks for no Apply button
};

// Called on the sheet's thread as soon as a sheet is up (none: no handler).
using SheetHostOpenHandler = void (*)(HSHEET sheet, void* context);
SHEETHOST_API void SheetHostSetOpenHandler(SheetHostOpenHandler handler, void* context);

// The running sheet opened last, waiting up to `milliseconds` for one (INFINITE: for ever);
// none when there is none by then.
SHEETHOST_API HSHEET SheetHostWaitForSheet(DWORD milliseconds);

// Each action returns false when the sheet is no longer running or the user could not do
// it (an item that is not changeable, a choice out of range, no About button...).
SHEETHOST_API bool SheetHostDescribe(HSHEET sheet, SheetHostView* view);
// Chooses `choice` of a 2-state, 3-state, list or combo box item.
SHEETHOST_API bool SheetHostSelect(HSHEET sheet, int item, LONG choice);
// Presses a push button item. From another thread the call returns once the button's
// function has been started, so that the host can go on to answer what it opens (the
// sheet takes its next request when the function returns); on the sheet's thread it
// returns when the function does.
SHEETHOST_API bool SheetHostPress(HSHEET sheet, int item);
// Presses the About button; returns as SheetHostPress does.
SHEETHOST_API bool SheetHostAbout(HSHEET sheet);
// A help request as the sheet makes it: the topic of a help file.
struct SheetHostHelpRequest {
    std::u16string file;  // the page's help file, as the page names it
    DWORD topic = 0;      // the item's help index
};
// Asks for the item's help (F1 on it): `shown` receives the file and topic, and the help
// viewer (WinHelpW, HELP_CONTEXT) is opened at them over the sheet's window, which raises
// the help request of uihost.h. False for an item without help or on a page without a
// help file. Returns as SheetHostPress does.
SHEETHOST_API bool SheetHostHelp(HSHEET sheet, int item, SheetHostHelpRequest* shown);
// OK: every page applies its changes (APPLYNOW), then the sheet ends with CPSUI_OK. False,
// with the sheet still open, when a page refuses (CPSUICB_ACTION_NO_APPLY_EXIT).
SHEETHOST_API bool SheetHostOk(HSHEET sheet);
// Cancel: the sheet ends with CPSUI_CANCEL.
SHEETHOST_API bool SheetHostCancel(HSHEET sheet);

// The calls above as one table, for a program that loads the property sheet library only
// when it first works a sheet (LoadLibraryW(L"compstui.dll"), then GetProcAddress of
// SHEETHOST_CALLS_NAME) rather than with every run.
struct SheetHostCalls {
    decltype(&SheetHostSetOpenHandler) setOpenHandler;
    decltype(&SheetHostWaitForSheet) waitForSheet;
    decltype(&SheetHostDescribe) describe;
    decltype(&SheetHostSelect) select;
    decltype(&SheetHostPress) press;
    decltype(&SheetHostAbout) about;
    decltype(&SheetHostHelp) help;
    decltype(&SheetHostOk) ok;
    decltype(&SheetHostCancel) cancel;
};
#define SHEETHOST_CALLS_NAME "SheetHostGetCalls"
extern "C" SHEETHOST_API const SheetHostCalls* SheetHostGetCalls();
using PFN_SheetHostGetCalls = const SheetHostCalls* (*)();
