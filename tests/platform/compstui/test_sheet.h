// test_sheet.h — a property-sheet owner of the tests' own: a property-sheet function and
// item callbacks in the manner of a printer driver's, which log every call they get.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "compstui.h"

namespace sheettest {

// How the owner behaves, and what it saw.
struct Owner {
    WORD flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
    BYTE extraType = 0xFF;          // not 0xFF: a fifth item of this type is added
    WORD extraCount = 3;            // the fifth item's number of choices
    HINSTANCE callerModule = nullptr; // set: the caller name and the source choices are
                                      // string ids 1, 250 and 251 of this module
    int refuseApplyTimes = 0;       // APPLYNOW answers NO_APPLY_EXIT this many times
    std::vector<std::string> log;   // one entry per call
    std::thread::id callbackThread; // the thread of the last item callback
    LONG_PTR addAnswer = -1;        // what CPSFUNC_ADD_PCOMPROPSHEETUIW answered
    LONG pagesAdded = -1;           // what it wrote through its second parameter
    PROPSHEETUI_INFO initInfo{};    // the info as INIT saw it
    HWND aboutOwner = nullptr;      // the hDlg the About callback got
    bool aboutOwnerIsWindow = false; // ... and whether it was a live window then
    HWND aboutOwnerOwner = nullptr; // ... and that window's owner
    std::function<void()> aboutBox; // what the About callback does besides logging (a dialog)
    bool refuseHeader = false;      // GET_INFO_HEADER fails
    bool addNothing = false;        // INIT succeeds without adding the page
    std::function<void(Owner&)> adjust; // changes the built page before it is added
    COMPROPSHEETUI ui{};
    OPTITEM items[5]{};
    OPTTYPE types[5]{};
    OPTPARAM extraParams[3]{};
};

// Items: 0 orientation (2 states, standard texts and icons), 1 source (list box, texts of
// the owner's own), 2 flip (2 states, help 4000), 3 configuration (push button that calls
// back, help 4003), and the optional fifth.
constexpr int kOrientation = 0;
constexpr int kSource = 1;
constexpr int kFlip = 2;
constexpr int kConfigure = 3;
constexpr int kExtra = 4;

// Fills the owner's page description (ui, items, types), the way a driver builds its block.
void BuildPage(Owner& owner);

// The property-sheet function; lParam is the Owner (as lParamInit).
LONG CALLBACK PropSheetFunction(PPROPSHEETUI_INFO info, LPARAM lParam);

}  // namespace sheettest
