// sheet_test.cpp — the property sheet library against the tests' own sheet owner: loaded by
// name, run through CommonPropertySheetUIW and driven through the host side as a user would.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compstui.h"
#include "qtesthooks.h"
#include "sheethost.h"
#include "test_sheet.h"
#include "tests/support/scoped.h"
#include "winbase.h"
#include "uihost.h"
#include "winerror.h"
#include "winuser.h"

namespace {

using sheettest::kConfigure;
using sheettest::kExtra;
using sheettest::kFlip;
using sheettest::kOrientation;
using sheettest::kSource;
using sheettest::Owner;
using Log = std::vector<std::string>;
using Steps = std::function<void(HSHEET)>;

constexpr DWORD kUntouched = 0xdeadbeef;

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The folder the build puts the libraries in, beside this test.
std::string BinFolder() { return std::filesystem::canonical("/proc/self/exe").parent_path().string(); }

// The open handler: runs the test's steps on the sheet's thread.
void RunSteps(HSHEET sheet, void* context) { (*static_cast<Steps*>(context))(sheet); }

class PropertySheet : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        module_ = LoadLibraryW(u"compstui.dll");
        ASSERT_NE(module_, nullptr) << "error " << GetLastError();
        run_ = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, COMMONPROPERTYSHEETUIW_NAME)));
        ASSERT_NE(run_, nullptr);
        caller_ = CreateWindowExW(0, u"static", u"Caller", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(caller_, nullptr);
    }
    void TearDown() override {
        if (caller_ != nullptr) DestroyWindow(caller_);
        SheetHostSetOpenHandler(nullptr, nullptr);
        if (module_ != nullptr) FreeLibrary(module_);
        qtest::Reset();
    }

    // Runs the owner's sheet on this thread with `steps` acting as the user once it is up;
    // a sheet still open after them is cancelled.
    LONG Run(Owner& owner, Steps steps, DWORD* result) {
        SheetHostSetOpenHandler(&RunSteps, &steps);
        const LONG answer = run_(caller_, &sheettest::PropSheetFunction, reinterpret_cast<LPARAM>(&owner),
                                 result);
        SheetHostSetOpenHandler(nullptr, nullptr);
        return answer;
    }

    // The sheet as the user sees it, from inside the steps.
    static SheetHostView View(HSHEET sheet) {
        SheetHostView view;
        EXPECT_TRUE(SheetHostDescribe(sheet, &view));
        return view;
    }

    HMODULE module_ = nullptr;
    PFNCOMMONPROPERTYSHEETUIW run_ = nullptr;
    HWND caller_ = nullptr;  // the caller's window, which owns the sheet's
};

// OK after two changes: the owner sees INIT, the header request, each change with its new
// selection, APPLYNOW, SET_RESULT with CPSUI_OK and DESTROY, in that order, all on the
// caller's thread; the outcome reaches the caller.
TEST_F(PropertySheet, OkRunsTheWholeProtocolInOrder) {
    Owner owner;
    DWORD result = kUntouched;
    bool opened = false;
    const LONG answer = Run(owner,
                            [&](HSHEET sheet) {
                                opened = true;
                                EXPECT_TRUE(SheetHostSelect(sheet, kOrientation, 0));
                                EXPECT_TRUE(SheetHostSelect(sheet, kSource, 1));
                                EXPECT_TRUE(SheetHostOk(sheet));
                                EXPECT_FALSE(SheetHostCancel(sheet)) << "the sheet has ended";
                            },
                            &result);
    EXPECT_TRUE(opened);
    EXPECT_EQ(answer, CPSUI_OK);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(owner.log, (Log{"INIT", "GET_INFO_HEADER", "SEL_CHANGED item1 sel=0 old=1", "SEL_CHANGED item2 sel=1 old=0",
                              "APPLYNOW", "SET_RESULT 1", "DESTROY"}));
    EXPECT_EQ(owner.callbackThread, std::this_thread::get_id());
    EXPECT_NE(owner.addAnswer, 0);
    EXPECT_EQ(owner.pagesAdded, 1);
    EXPECT_EQ(owner.items[kOrientation].Sel, 0);
    EXPECT_EQ(owner.items[kSource].Sel, 1);
    EXPECT_NE(owner.items[kSource].Flags & OPTIF_CHANGED, 0u);
    // What INIT was given.
    EXPECT_EQ(owner.initInfo.cbSize, sizeof(PROPSHEETUI_INFO));
    EXPECT_EQ(owner.initInfo.Version, PROPSHEETUI_INFO_VERSION);
    EXPECT_EQ(owner.initInfo.Reason, PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(owner.initInfo.lParamInit, reinterpret_cast<LPARAM>(&owner));
    EXPECT_NE(owner.initInfo.hComPropSheet, nullptr);
    EXPECT_NE(owner.initInfo.pfnComPropSheet, nullptr);
}

TEST_F(PropertySheet, CancelEndsWithoutApplying) {
    Owner owner;
    DWORD result = kUntouched;
    const LONG answer = Run(owner,
                            [&](HSHEET sheet) {
                                EXPECT_TRUE(SheetHostSelect(sheet, kFlip, 1));
                                EXPECT_TRUE(SheetHostCancel(sheet));
                                EXPECT_FALSE(SheetHostOk(sheet)) << "the sheet has ended";
                            },
                            &result);
    EXPECT_EQ(answer, CPSUI_CANCEL);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
    EXPECT_EQ(owner.log, (Log{"INIT", "GET_INFO_HEADER", "SEL_CHANGED item3 sel=1 old=0", "SET_RESULT 0", "DESTROY"}));
}

// A page that refuses APPLYNOW keeps the sheet open; the next OK ends it.
TEST_F(PropertySheet, OkRefusedByAPageLeavesTheSheetOpen) {
    Owner owner;
    owner.refuseApplyTimes = 1;
    DWORD result = kUntouched;
    const LONG answer = Run(owner,
                            [&](HSHEET sheet) {
                                SheetHostView view;
                                EXPECT_FALSE(SheetHostOk(sheet));
                                EXPECT_TRUE(SheetHostDescribe(sheet, &view)) << "still running";
                                EXPECT_TRUE(SheetHostOk(sheet));
                            },
                            &result);
    EXPECT_EQ(answer, CPSUI_OK);
    EXPECT_EQ(owner.log, (Log{"INIT", "GET_INFO_HEADER", "APPLYNOW", "APPLYNOW", "SET_RESULT 1", "DESTROY"}));
}

// The host's list: names, types, choices and icons in words, selections, help indexes,
// changeability; the header's title, icon and buttons.
TEST_F(PropertySheet, HostListsTheItemsInWords) {
    Owner owner;
    SheetHostView view;
    Run(owner, [&](HSHEET sheet) { view = View(sheet); }, nullptr);

    EXPECT_EQ(Utf8(view.title), "Test printer Properties");
    EXPECT_EQ(view.icon, "printer");
    EXPECT_TRUE(view.about);
    EXPECT_FALSE(view.applyButton) << "the header asked for no Apply button";
    ASSERT_EQ(view.pages.size(), 1u);
    EXPECT_EQ(Utf8(view.pages[0]), "Device Options");
    EXPECT_EQ(Utf8(view.callers[0]), "Test Driver");
    EXPECT_EQ(Utf8(view.helpFiles[0]), "C:\\drivers\\TEST.HLP");

    struct Expected {
        std::string name, type;
        std::vector<std::string> choices, icons;
        LONG selection;
        DWORD help;
    };
    const Expected expected[] = {
        {"Orientation", "2states", {"Portrait", "Landscape"}, {"portrait", "landscape"}, 1, 0},
        {"Card source", "listbox", {"Manual feed", "Card tray"}, {"manual feed", "paper tray"}, 0, 0},
        {"Flip image 180?", "2states", {"No", "Yes"}, {"no", "yes"}, 0, 4000},
        {"Printer configuration", "pushbutton", {"Printer configuration"}, {"option"}, 0, 4003},
    };
    ASSERT_EQ(view.items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const SheetHostItem& item = view.items[i];
        SCOPED_TRACE("item " + std::to_string(i) + " " + expected[i].name);
        EXPECT_EQ(item.item, static_cast<int>(i));
        EXPECT_EQ(item.page, 0);
        EXPECT_EQ(Utf8(item.name), expected[i].name);
        EXPECT_EQ(item.type, expected[i].type);
        std::vector<std::string> choices;
        for (const auto& c : item.choices) choices.push_back(Utf8(c));
        EXPECT_EQ(choices, expected[i].choices);
        EXPECT_EQ(item.choiceIcons, expected[i].icons);
        EXPECT_EQ(item.selection, expected[i].selection);
        EXPECT_EQ(item.helpIndex, expected[i].help);
        EXPECT_TRUE(item.changeable);
    }
    EXPECT_EQ(view.items[2].name.back(), u'\u00ba');
}

// Texts given as string ids of the caller's module are read from its string table.
TEST_F(PropertySheet, CallerStringIdsComeFromTheCallersModule) {
    const std::string path = QUORLUI_PATH;
    HMODULE caller = LoadLibraryA(path.c_str());
    ASSERT_NE(caller, nullptr) << path;
    Owner owner;
    owner.callerModule = reinterpret_cast<HINSTANCE>(caller);
    SheetHostView view;
    Run(owner, [&](HSHEET sheet) { view = View(sheet); }, nullptr);
    FreeLibrary(caller);
    ASSERT_EQ(view.callers.size(), 1u);
    EXPECT_EQ(Utf8(view.callers[0]), "QUORL Printer Driver");
    ASSERT_GT(view.items.size(), static_cast<std::size_t>(kSource));
    ASSERT_EQ(view.items[kSource].choices.size(), 2u);
    EXPECT_EQ(Utf8(view.items[kSource].choices[0]), "Manual feed");
    EXPECT_EQ(Utf8(view.items[kSource].choices[1]), "Card tray");
}

// What each attempt to choose does: a real change calls back with the new selection, the
// same choice again and refused choices call nothing and leave the selection.
TEST_F(PropertySheet, SelectionChangesCallBackWithTheNewSelection) {
    struct Case {
        const char* what;
        int item;
        LONG choice;
        bool accepted;
        LONG selectionAfter;
        Log callbacks;
    };
    const Case cases[] = {
        {"landscape to portrait", kOrientation, 0, true, 0, {"SEL_CHANGED item1 sel=0 old=1"}},
        {"the same choice again", kOrientation, 1, true, 1, {}},
        {"list box, second entry", kSource, 1, true, 1, {"SEL_CHANGED item2 sel=1 old=0"}},
        {"choice past the last", kSource, 2, false, 0, {}},
        {"negative choice", kFlip, -1, false, 0, {}},
        {"a push button is pressed, not chosen", kConfigure, 0, false, 0, {}},
        {"no such item", 9, 0, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner;
        bool accepted = false;
        Run(owner, [&](HSHEET sheet) { accepted = SheetHostSelect(sheet, c.item, c.choice); }, nullptr);
        EXPECT_EQ(accepted, c.accepted);
        if (c.item < 4) {
            EXPECT_EQ(owner.items[c.item].Sel, c.selectionAfter);
        }
        Log expected{"INIT", "GET_INFO_HEADER"};
        expected.insert(expected.end(), c.callbacks.begin(), c.callbacks.end());
        expected.insert(expected.end(), {"SET_RESULT 0", "DESTROY"});
        EXPECT_EQ(owner.log, expected);
    }
}

// Without CPSUIF_UPDATE_PERMISSION every item is shown unchangeable and refuses the user;
// About still works.
TEST_F(PropertySheet, WithoutUpdatePermissionNothingChanges) {
    Owner owner;
    owner.flags = CPSUIF_ABOUT_CALLBACK;
    SheetHostView view;
    std::vector<bool> attempts;
    Run(owner,
        [&](HSHEET sheet) {
            view = View(sheet);
            attempts = {SheetHostSelect(sheet, kOrientation, 0), SheetHostSelect(sheet, kSource, 1),
                        SheetHostSelect(sheet, kFlip, 1), SheetHostPress(sheet, kConfigure), SheetHostAbout(sheet)};
            EXPECT_TRUE(SheetHostOk(sheet));
        },
        nullptr);
    for (const SheetHostItem& item : view.items) EXPECT_FALSE(item.changeable) << Utf8(item.name);
    EXPECT_EQ(attempts, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_EQ(owner.items[kOrientation].Sel, 1);
    EXPECT_EQ(owner.items[kSource].Sel, 0);
    EXPECT_EQ(owner.items[kFlip].Sel, 0);
    EXPECT_EQ(owner.log, (Log{"INIT", "GET_INFO_HEADER", "ABOUT", "APPLYNOW", "SET_RESULT 1", "DESTROY"}));
}

// Items the owner disables or hides: a disabled one is listed but cannot be changed, a hidden
// one is not listed at all; the other items keep their numbers.
TEST_F(PropertySheet, DisabledAndHiddenItemsRefuseTheUser) {
    struct Case {
        const char* what;
        DWORD itemFlags;
        BYTE typeFlags;
        bool listed;
    };
    const Case cases[] = {
        {"item disabled", OPTIF_DISABLED, 0, true},
        {"type disabled", 0, OPTTF_TYPE_DISABLED, true},
        {"item hidden", OPTIF_HIDE, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner;
        owner.adjust = [&c](Owner& o) {
            o.items[kFlip].Flags |= c.itemFlags;
            o.types[kFlip].Flags |= c.typeFlags;
        };
        SheetHostView view;
        bool chosen = true;
        bool otherChosen = false;
        Run(owner,
            [&](HSHEET sheet) {
                view = View(sheet);
                chosen = SheetHostSelect(sheet, kFlip, 1);
                otherChosen = SheetHostSelect(sheet, kSource, 1);
            },
            nullptr);
        EXPECT_FALSE(chosen);
        EXPECT_TRUE(otherChosen);
        EXPECT_EQ(owner.items[kFlip].Sel, 0);
        std::vector<int> numbers;
        for (const SheetHostItem& item : view.items) numbers.push_back(item.item);
        EXPECT_EQ(numbers, c.listed ? (std::vector<int>{0, 1, 2, 3}) : (std::vector<int>{0, 1, 3}));
        if (c.listed) {
            EXPECT_FALSE(view.items[kFlip].changeable);
        }
        EXPECT_EQ(owner.log, (Log{"INIT", "GET_INFO_HEADER", "SEL_CHANGED item2 sel=1 old=0", "SET_RESULT 0", "DESTROY"}));
    }
}

// A push button of the callback style calls its own function with CPSUICB_REASON_PUSHBUTTON
// and its item as the current one; it has no selection to change.
TEST_F(PropertySheet, PushButtonCallsItsFunction) {
    Owner owner;
    std::vector<bool> presses;
    Run(owner,
        [&](HSHEET sheet) {
            presses = {SheetHostPress(sheet, kConfigure), SheetHostPress(sheet, kConfigure), SheetHostPress(sheet, kFlip)};
        },
        nullptr);
    EXPECT_EQ(presses, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(owner.log, (Log{"INIT", "GET_INFO_HEADER", "PUSHBUTTON item4", "PUSHBUTTON item4", "SET_RESULT 0", "DESTROY"}));
}

// About exists only with CPSUIF_ABOUT_CALLBACK; it calls the page callback with the sheet's
// window, owned by the caller's, for the owner's own dialogs to be owned by.
TEST_F(PropertySheet, AboutButtonCallsThePageWithAnOwnerWindow) {
    for (const WORD flags : {static_cast<WORD>(CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK),
                             static_cast<WORD>(CPSUIF_UPDATE_PERMISSION)}) {
        const bool hasAbout = (flags & CPSUIF_ABOUT_CALLBACK) != 0;
        SCOPED_TRACE(hasAbout ? "with About" : "without About");
        Owner owner;
        owner.flags = flags;
        SheetHostView view;
        bool pressed = false;
        Run(owner,
            [&](HSHEET sheet) {
                view = View(sheet);
                pressed = SheetHostAbout(sheet);
            },
            nullptr);
        EXPECT_EQ(view.about, hasAbout);
        EXPECT_EQ(pressed, hasAbout);
        EXPECT_EQ(owner.aboutOwnerIsWindow, hasAbout) << "a live window while the sheet is up";
        EXPECT_EQ(owner.aboutOwnerOwner, hasAbout ? caller_ : nullptr) << "the sheet's window is owned by the caller's";
        EXPECT_FALSE(IsWindow(owner.aboutOwner)) << "gone with the sheet";
        Log expected{"INIT", "GET_INFO_HEADER"};
        if (hasAbout) expected.push_back("ABOUT");
        expected.insert(expected.end(), {"SET_RESULT 0", "DESTROY"});
        EXPECT_EQ(owner.log, expected);
    }
}

// F1 on an item asks for its topic of the page's help file; an item without one asks nothing.
TEST_F(PropertySheet, HelpNamesThePagesFileAndTheItemsTopic) {
    Owner owner;
    SheetHostHelpRequest flip{u"sentinel", kUntouched};
    SheetHostHelpRequest orientation{u"sentinel", kUntouched};
    bool flipShown = false;
    bool orientationShown = true;
    Run(owner,
        [&](HSHEET sheet) {
            flipShown = SheetHostHelp(sheet, kFlip, &flip);
            orientationShown = SheetHostHelp(sheet, kOrientation, &orientation);
        },
        nullptr);
    EXPECT_TRUE(flipShown);
    EXPECT_EQ(Utf8(flip.file), "C:\\drivers\\TEST.HLP");
    EXPECT_EQ(flip.topic, 4000u);
    EXPECT_FALSE(orientationShown);
    EXPECT_EQ(Utf8(orientation.file), "sentinel");
    EXPECT_EQ(orientation.topic, kUntouched);
    // The help viewer was asked once, over the sheet's window; the file does not exist
    // here, which the viewer reports to the host.
    uihost::Request request;
    ASSERT_TRUE(uihost::WaitForRequest(0, &request));
    EXPECT_EQ(request.kind, uihost::RequestKind::Help);
    EXPECT_EQ(Utf8(request.file), "C:\\drivers\\TEST.HLP");
    EXPECT_EQ(request.command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(request.data, 4000u);
    EXPECT_NE(request.owner, nullptr);
    EXPECT_NE(request.owner, caller_);
    EXPECT_FALSE(request.error.empty()) << "a missing help file is reported";
    EXPECT_TRUE(uihost::AnswerRequest(request.id, 0));
    EXPECT_FALSE(uihost::WaitForRequest(0, &request)) << "an item without help asks nothing";
}

// Refused pages: by the test hook, and descriptions the library cannot show. The owner frees
// what it built and the call fails; the caller's result is left alone and no sheet opens.
TEST_F(PropertySheet, RefusedSheetFailsWithoutOpening) {
    struct Case {
        const char* what;
        bool hook;
        BYTE extraType;
        WORD extraCount;
    };
    const Case cases[] = {
        {"refused by the test hook", true, 0xFF, 0},
        {"two-state item with three choices", false, TVOT_2STATES, 3},
        {"a type the library does not offer", false, TVOT_EDITBOX, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qtest::Reset();
        if (c.hook) qtest::RefuseSheetAt(1);
        Owner owner;
        owner.extraType = c.extraType;
        owner.extraCount = c.extraCount;
        DWORD result = kUntouched;
        bool opened = false;
        const LONG answer = Run(owner, [&](HSHEET) { opened = true; }, &result);
        EXPECT_LT(answer, 0);
        EXPECT_EQ(result, kUntouched);
        EXPECT_FALSE(opened);
        EXPECT_EQ(owner.addAnswer, 0);
        EXPECT_EQ(owner.log, (Log{"INIT"}));
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

// An owner whose sheet cannot be shown after a successful INIT is told it is over (DESTROY),
// so that it frees what INIT made; the call fails and the caller's result is left alone.
TEST_F(PropertySheet, SheetThatCannotOpenAfterInitIsDestroyed) {
    struct Case {
        const char* what;
        bool refuseHeader;
        bool addNothing;
        LONG answer;
        Log log;
    };
    const Case cases[] = {
        {"header refused", true, false, ERR_CPSUI_GETLASTERROR, {"INIT", "GET_INFO_HEADER", "DESTROY"}},
        {"no page added", false, true, ERR_CPSUI_NO_PROPSHEETPAGE, {"INIT", "DESTROY"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner;
        owner.refuseHeader = c.refuseHeader;
        owner.addNothing = c.addNothing;
        DWORD result = kUntouched;
        bool opened = false;
        EXPECT_EQ(Run(owner, [&](HSHEET) { opened = true; }, &result), c.answer);
        EXPECT_EQ(result, kUntouched);
        EXPECT_FALSE(opened);
        EXPECT_EQ(owner.log, c.log);
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

// A three-state item is offered too, and listed with its three choices.
TEST_F(PropertySheet, ThreeStateItemIsShown) {
    Owner owner;
    owner.extraType = TVOT_3STATES;
    SheetHostView view;
    bool chosen = false;
    Run(owner,
        [&](HSHEET sheet) {
            chosen = SheetHostSelect(sheet, kExtra, 2);
            view = View(sheet);
        },
        nullptr);
    ASSERT_EQ(view.items.size(), 5u);
    EXPECT_EQ(view.items[kExtra].type, "3states");
    EXPECT_EQ(view.items[kExtra].choices.size(), 3u);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(view.items[kExtra].selection, 2);
}

// Two owners' pages on one sheet, added by one property-sheet function, and the other
// requests it makes of the library at INIT.
struct TwoPages {
    Owner first;
    Owner second;
    LONG_PTR nullAnswer = -1;
    LONG_PTR pageCount = -1;
    LONG_PTR unknownAnswer = -1;
    LONG_PTR textLength = -1;
    std::u16string text;
    LONG_PTR lateAnswer = -1;  // an add attempted after INIT
};

LONG CALLBACK TwoPageFunction(PPROPSHEETUI_INFO info, LPARAM lParam) {
    auto* pages = reinterpret_cast<TwoPages*>(info->Reason == PROPSHEETUI_REASON_INIT ? lParam : info->UserData);
    const auto request = [info](UINT function, LPARAM one, LPARAM two) {
        return info->pfnComPropSheet(info->hComPropSheet, function, one, two);
    };
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: {
            sheettest::BuildPage(pages->first);
            sheettest::BuildPage(pages->second);
            pages->nullAnswer = request(CPSFUNC_ADD_PCOMPROPSHEETUIW, 0, 0);
            if (request(CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&pages->first.ui), 0) == 0) return -1;
            if (request(CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&pages->second.ui), 0) == 0) return -1;
            pages->pageCount = request(CPSFUNC_GET_PAGECOUNT, 0, 0);
            pages->unknownAnswer = request(0x7777, 0, 0);
            WCHAR buffer[6];
            pages->textLength = request(CPSFUNC_LOAD_CPSUI_STRINGW, reinterpret_cast<LPARAM>(buffer),
                                        static_cast<LPARAM>(IDS_CPSUI_LANDSCAPE) << 16 | 6);
            pages->text = buffer;
            info->UserData = reinterpret_cast<ULONG_PTR>(pages);
            return 1;
        }
        case PROPSHEETUI_REASON_GET_INFO_HEADER:
            pages->lateAnswer = request(CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&pages->first.ui), 0);
            reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam)->pTitle = const_cast<LPWSTR>(u"Two");
            return 1;
        default:
            return 1;
    }
}

// Items are numbered across the pages in order; each page's callback gets its own items and
// user data; OK sends APPLYNOW to every page.
TEST_F(PropertySheet, EveryPageOfTheSheetIsShownAndApplied) {
    TwoPages pages;
    pages.second.flags = CPSUIF_UPDATE_PERMISSION;  // no About on the second page
    SheetHostView view;
    Steps steps = [&](HSHEET sheet) {
        view = View(sheet);
        EXPECT_TRUE(SheetHostSelect(sheet, 4 + kSource, 1));
        EXPECT_TRUE(SheetHostAbout(sheet));
        EXPECT_TRUE(SheetHostOk(sheet));
    };
    SheetHostSetOpenHandler(&RunSteps, &steps);
    DWORD result = kUntouched;
    EXPECT_EQ(run_(nullptr, &TwoPageFunction, reinterpret_cast<LPARAM>(&pages), &result), CPSUI_OK);
    EXPECT_EQ(pages.nullAnswer, 0);
    EXPECT_EQ(pages.pageCount, 2);
    EXPECT_EQ(pages.unknownAnswer, 0);
    EXPECT_EQ(pages.textLength, 5);
    EXPECT_EQ(Utf8(pages.text), "Lands") << "cut to the buffer";
    EXPECT_EQ(pages.lateAnswer, 0) << "pages are added during INIT only";
    ASSERT_EQ(view.items.size(), 8u);
    EXPECT_EQ(view.items[4 + kSource].item, 4 + kSource);
    EXPECT_EQ(view.items[4 + kSource].page, 1);
    EXPECT_EQ(view.pages.size(), 2u);
    EXPECT_EQ(Utf8(view.title), "Two");
    EXPECT_EQ(pages.first.log, (Log{"ABOUT", "APPLYNOW"}));
    EXPECT_EQ(pages.second.log, (Log{"SEL_CHANGED item2 sel=1 old=0", "APPLYNOW"}));
    EXPECT_EQ(pages.first.items[kSource].Sel, 0);
    EXPECT_EQ(pages.second.items[kSource].Sel, 1);
}

TEST_F(PropertySheet, NoPropertySheetFunctionIsRefused) {
    DWORD result = kUntouched;
    SetLastError(0);
    EXPECT_EQ(run_(nullptr, nullptr, 0, &result), ERR_CPSUI_INVALID_LPARAM);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(result, kUntouched);
}

// Every allocation the library makes can fail: the call then fails cleanly (the owner is
// never left with a half-open sheet) and nothing stays allocated; past the last one the
// sheet runs.
TEST_F(PropertySheet, AllocationFailureAtEachPositionFailsCleanly) {
    constexpr int kEnough = 16;
    int k = 1;
    for (; k <= kEnough; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        qtest::Reset();
        qtest::FailAllocationAt(k);
        Owner owner;
        DWORD result = kUntouched;
        const LONG answer = Run(owner, [](HSHEET sheet) { EXPECT_TRUE(SheetHostOk(sheet)); }, &result);
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
        if (answer == CPSUI_OK) {
            EXPECT_EQ(owner.log, (Log{"INIT", "GET_INFO_HEADER", "APPLYNOW", "SET_RESULT 1", "DESTROY"}));
            break;
        }
        EXPECT_LT(answer, 0);
        EXPECT_EQ(result, kUntouched);
        // The sheet record comes first: without it the owner is never called.
        EXPECT_EQ(owner.log, k == 1 ? Log{} : Log{"INIT"});
        if (k == 1) {
            EXPECT_EQ(answer, ERR_CPSUI_ALLOCMEM_FAILED);
        }
    }
    EXPECT_GT(k, 2) << "the sheet and its page are allocated";
    EXPECT_LE(k, kEnough);
}

// A host on another thread drives a sheet that runs on its caller's thread: every callback
// still runs there.
TEST_F(PropertySheet, HostOnAnotherThreadDrivesTheSheet) {
    Owner owner;
    DWORD result = kUntouched;
    LONG answer = 0;
    std::thread::id sheetThread;
    std::thread runner([&] {
        sheetThread = std::this_thread::get_id();
        answer = run_(caller_, &sheettest::PropSheetFunction, reinterpret_cast<LPARAM>(&owner), &result);
    });
    HSHEET sheet = SheetHostWaitForSheet(10000);
    ASSERT_NE(sheet, nullptr);
    SheetHostView view;
    EXPECT_TRUE(SheetHostDescribe(sheet, &view));
    EXPECT_EQ(view.items.size(), 4u);
    EXPECT_TRUE(SheetHostSelect(sheet, kFlip, 1));
    EXPECT_TRUE(SheetHostPress(sheet, kConfigure));
    EXPECT_TRUE(SheetHostOk(sheet));
    runner.join();
    EXPECT_FALSE(SheetHostDescribe(sheet, &view)) << "the sheet has ended";
    EXPECT_EQ(SheetHostWaitForSheet(0), nullptr);
    EXPECT_EQ(answer, CPSUI_OK);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(owner.callbackThread, sheetThread);
    EXPECT_EQ(owner.log, (Log{"INIT", "GET_INFO_HEADER", "SEL_CHANGED item3 sel=1 old=0", "PUSHBUTTON item4", "APPLYNOW",
                              "SET_RESULT 1", "DESTROY"}));
}

// From another thread, About returns while the owner's About box is still up, so the host
// can answer the box; the sheet takes the next request once the box is closed.
TEST_F(PropertySheet, HostOnAnotherThreadAnswersTheAboutBox) {
    Owner owner;
    std::promise<void> closeBox;
    std::future<void> closed = closeBox.get_future();
    bool closedByHost = false;
    owner.aboutBox = [&] { closedByHost = closed.wait_for(std::chrono::seconds(10)) == std::future_status::ready; };
    DWORD result = kUntouched;
    std::thread runner([&] {
        run_(caller_, &sheettest::PropSheetFunction, reinterpret_cast<LPARAM>(&owner), &result);
    });
    HSHEET sheet = SheetHostWaitForSheet(10000);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(SheetHostAbout(sheet));
    closeBox.set_value();  // the host closes the About box
    EXPECT_TRUE(SheetHostOk(sheet));
    runner.join();
    EXPECT_TRUE(closedByHost) << "About waited for its own box to close";
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(owner.log, (Log{"INIT", "GET_INFO_HEADER", "ABOUT", "APPLYNOW", "SET_RESULT 1", "DESTROY"}));
}

// A dialog procedure that ends its dialog with the command it gets (OK, Cancel, Esc).
INT_PTR CloseOnCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// The owner's About box as a real dialog over the sheet's window: a host on another thread
// finds it owned by the sheet's window, closes it with Esc, and then ends the sheet.
TEST_F(PropertySheet, HostClosesARealAboutDialogOverTheSheet) {
    HMODULE ui = LoadLibraryA(QUORLUI_PATH);
    ASSERT_NE(ui, nullptr);
    Owner owner;
    std::atomic<HWND> sheetWindow = nullptr;
    INT_PTR boxResult = 0;
    owner.aboutBox = [&] {
        sheetWindow = owner.aboutOwner;
        boxResult = DialogBoxParamW(reinterpret_cast<HINSTANCE>(ui), MAKEINTRESOURCEW(114), owner.aboutOwner,
                                    &CloseOnCommand, 0);
    };
    DWORD result = kUntouched;
    std::thread runner([&] { run_(caller_, &sheettest::PropSheetFunction, reinterpret_cast<LPARAM>(&owner), &result); });
    HSHEET sheet = SheetHostWaitForSheet(10000);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(SheetHostAbout(sheet));
    const HWND box = uihost::WaitForWindow(u"", 10000);
    EXPECT_NE(box, nullptr);
    if (box != nullptr) {
        EXPECT_EQ(GetParent(box), sheetWindow.load());
        EXPECT_TRUE(uihost::PressKey(box, VK_ESCAPE));
        EXPECT_TRUE(uihost::WaitForWindowGone(box, 10000));
    }
    EXPECT_TRUE(SheetHostOk(sheet));
    runner.join();
    EXPECT_EQ(boxResult, IDCANCEL);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
    EXPECT_EQ(owner.log, (Log{"INIT", "GET_INFO_HEADER", "ABOUT", "APPLYNOW", "SET_RESULT 1", "DESTROY"}));
    FreeLibrary(ui);
}

class PropertySheetLibrary : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }
    void TearDown() override { qtest::Reset(); }
};

// The library comes from the platform's own table, in any case of its name, never from the
// current folder; a test can make it absent.
TEST_F(PropertySheetLibrary, LoadsFromThePlatformsFolderOnly) {
    testsupport::TempDir dir("qcps");
    std::ofstream(dir.File("compstui.dll")) << "not a library";
    std::ofstream(dir.File("compstui.so")) << "not a library";
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    for (const char16_t* name : {u"compstui.dll", u"COMPSTUI.DLL"}) {
        HMODULE module = LoadLibraryW(name);
        ASSERT_NE(module, nullptr) << Utf8(name) << " error " << GetLastError();
        WCHAR file[512];
        ASSERT_GT(GetModuleFileNameW(module, file, 512), 0u);
        const std::filesystem::path loaded = Utf8(file);
        EXPECT_EQ(loaded, std::filesystem::canonical(BinFolder() + "/compstui.so"));
        EXPECT_NE(GetProcAddress(module, COMMONPROPERTYSHEETUIW_NAME), nullptr);
        FreeLibrary(module);
    }
    for (const char16_t* name : {u"compstui", u"compstui.so", u"quorlui.dll", u"shell32.dll"}) {
        SetLastError(kUntouched);
        EXPECT_EQ(LoadLibraryW(name), nullptr) << Utf8(name);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << Utf8(name);
    }
    std::filesystem::current_path(saved);
}

TEST_F(PropertySheetLibrary, HiddenLibraryIsAbsentUntilReset) {
    qtest::HideSystemModule(u"compstui.dll");
    SetLastError(kUntouched);
    EXPECT_EQ(LoadLibraryW(u"Compstui.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    qtest::Reset();
    HMODULE module = LoadLibraryW(u"compstui.dll");
    EXPECT_NE(module, nullptr);
    if (module != nullptr) FreeLibrary(module);
}

}  // namespace
