// sheet.h — a running property sheet inside the library (not exported).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "compstui.h"
#include "sheethost.h"
#include "winbase.h"

namespace compstui {

// Records of the library live on the process heap, so that its allocation faults reach them.
template <class T>
struct HeapDelete {
    void operator()(T* record) const {
        record->~T();
        HeapFree(GetProcessHeap(), 0, record);
    }
};
template <class T>
using HeapPtr = std::unique_ptr<T, HeapDelete<T>>;

// A new record on the process heap; none when the heap refuses.
template <class T>
HeapPtr<T> HeapNew() {
    void* memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(T));
    return HeapPtr<T>(memory != nullptr ? new (memory) T() : nullptr);
}

// One page: a COMPROPSHEETUI the owner added. Its items stay the owner's: the sheet reads
// and writes their selections in place, as the owner expects.
struct Page {
    COMPROPSHEETUI* ui = nullptr;
};

// A host's request waiting for the sheet's thread: the action, and for actions that hand the
// sheet over to the owner's code (which may open a dialog of its own), that call, made after
// the host has its answer.
struct Request {
    std::function<bool()> action;
    std::function<void()> then;  // none: the action is the whole request
    bool done = false;
    bool result = false;
};

// What a push button or the About button would call: the page callback or the button's own
// function, with its parameter. Empty when the user cannot do it now.
struct Call {
    _CPSUICALLBACK function = nullptr;
    CPSUICBPARAM param{};
};

struct Sheet {
    HWND owner = nullptr;
    HWND window = nullptr;  // the owner of the owner's own dialogs (About)
    PFNPROPSHEETUI pfnPropSheetUI = nullptr;
    LPARAM lParam = 0;
    PROPSHEETUI_INFO info{};
    bool adding = false;  // pages may be added (during INIT only)
    std::vector<HeapPtr<Page>> pages;
    std::u16string title;
    std::string icon;
    bool applyButton = true;
    bool ended = false;
    LONG outcome = CPSUI_CANCEL;
    std::thread::id thread;
    std::deque<Request*> requests;  // guarded by the registry's lock (host.cpp)
};

// ---- texts.cpp ----
// A text field: none, a string id (a standard text, else one of `instance`) or a pointer.
std::u16string ResolveText(LPCWSTR field, HINSTANCE instance);
// An icon by name: a standard icon's name, else "caller icon <id>", "" for none.
std::string IconName(ULONG_PTR iconId, bool isHandle);
// The words of a standard text; empty when the id is not one.
std::u16string StandardText(UINT id);

// ---- pages.cpp ----
// Whether a page description can be shown (sizes, item types and their choices).
bool PageIsValid(const COMPROPSHEETUI& ui);
// The item with the host's number, and its page; none when out of range.
OPTITEM* FindItem(Sheet& sheet, int item, Page** page);
// The type name of an OPTTYPE.Type ("2states"...), empty for a type not offered.
std::string TypeName(BYTE type);
bool ItemChangeable(const Page& page, const OPTITEM& item);
SheetHostView Describe(Sheet& sheet);

// ---- actions.cpp (on the sheet's thread) ----
bool Select(Sheet& sheet, int item, LONG choice);
// The call a press or the About button makes (function none: refused); Perform makes it.
Call PressCall(Sheet& sheet, int item);
Call AboutCall(Sheet& sheet);
void Perform(Call& call);
// The help topic of an item (false: none), and the help viewer opened at it.
bool HelpTopic(Sheet& sheet, int item, SheetHostHelpRequest* shown);
void ShowHelp(Sheet& sheet, const SheetHostHelpRequest& topic);
bool Ok(Sheet& sheet);
bool Cancel(Sheet& sheet);

// ---- host.cpp ----
// Makes the sheet visible to hosts, runs it until it ends, then withdraws it.
void RunSheet(Sheet& sheet);

// ---- window.cpp ----
// The window a sheet's callbacks get as their dialogs' owner.
HWND MakeSheetWindow(Sheet& sheet);
void DestroySheetWindow(Sheet& sheet);

// ---- testhooks.cpp ----
// Whether this page request is the one a test asked to refuse (counts the request).
bool TakeRefusal();

}  // namespace compstui
