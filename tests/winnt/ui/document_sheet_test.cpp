// The document property sheet: the requests without a sheet, and the sheet itself run by the
// real property sheet library and driven as a user would, down to the device mode written
// back and everything given back.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <thread>

#include "tests/winnt/ui/sheet_support.h"
#include "uihost.h"
#include "winerror.h"

namespace {

using uitest::Describe;
using uitest::Devmode;
using uitest::kFill;
using uitest::Narrow;
using uitest::WithSheet;

constexpr LONG kDevmodeBytes = 240;

// The caller's device mode of the tests: landscape, manual feed, flipped, no ticket, and a
// printhead the sheet must not keep.
Devmode CallerDevmode() {
    Devmode in(220, 20);
    const DriverDevmode defaults = uitest::Defaults(u"Card A");
    std::memcpy(in.bytes().data(), &defaults, sizeof defaults);
    in.record()->priv.flip180 = 1;
    in.record()->priv.paperTicket = 0;
    in.record()->priv.printheadId = 7;
    return in;
}

class DocumentSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        qtest::SetProcessMayAdminister(true);
        qtest::AddPrinter({.name = u"Card A"});
        printer_.emplace(u"Card A");
        ASSERT_NE(ui.documentProperties, nullptr);
        ASSERT_NE(ui.documentSheets, nullptr);
    }
    void TearDown() override {
        printer_.reset();
        qtest::Reset();
    }
    HANDLE Printer() const { return printer_->get(); }

    // DrvDocumentProperties on the open printer.
    LONG Properties(DEVMODEW* out, DEVMODEW* in, DWORD mode) {
        return ui.documentProperties(nullptr, Printer(), const_cast<LPWSTR>(u"Card A"), out, in, mode);
    }

    uitest::UiLibrary ui;
    std::optional<uitest::OpenedPrinter> printer_;
};

// Requests that want a device mode or its size only: what they return and whether they
// write the output.
TEST_F(DocumentSheetTest, RequestsWithoutASheet) {
    struct Case {
        const char* what;
        DWORD mode;
        bool output;
        LONG result;
        bool written;
    };
    const Case cases[] = {
        {"size request", 0, true, kDevmodeBytes, false},
        {"copy into the output", DM_COPY, true, 1, true},
        {"update into the output", DM_UPDATE, true, 1, true},
        {"copy without an output", DM_COPY, false, kDevmodeBytes, false},
        {"modify only", DM_MODIFY, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Devmode in = CallerDevmode();
        Devmode out(220, 20, kFill);
        DOCUMENTPROPERTYHEADER header{};
        header.cbSize = sizeof header;
        header.hPrinter = Printer();
        header.pszPrinterName = const_cast<LPWSTR>(u"Card A");
        header.pdmIn = in.dm();
        header.pdmOut = c.output ? out.dm() : nullptr;
        header.cbOut = uitest::kSentinel;
        header.fMode = c.mode;
        EXPECT_EQ(ui.documentSheets(nullptr, reinterpret_cast<LPARAM>(&header)), c.result);
        EXPECT_EQ(header.cbOut, static_cast<DWORD>(kDevmodeBytes));
        if (c.written) {
            EXPECT_EQ(out.record()->priv.flip180, 1);
            EXPECT_EQ(out.record()->priv.printheadId, 101) << "the sheet's printhead, not the caller's";
            EXPECT_EQ(out.dm()->dmOrientation, DMORIENT_LANDSCAPE);
        } else {
            EXPECT_EQ(uitest::ChangedBytes(out), 0u);
        }
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
    EXPECT_EQ(ui.documentSheets(nullptr, 0), -1) << "no header";
}

// The older entries answer size requests without a sheet.
TEST_F(DocumentSheetTest, OlderEntriesAnswerSizeRequests) {
    Devmode out(220, 20, kFill);
    EXPECT_EQ(Properties(out.dm(), nullptr, 0), kDevmodeBytes);
    EXPECT_EQ(Properties(nullptr, nullptr, DM_COPY | DM_PROMPT), kDevmodeBytes);
    EXPECT_EQ(ui.advancedProperties(nullptr, Printer(), const_cast<LPWSTR>(u"Card A"), nullptr, nullptr),
              kDevmodeBytes);
    EXPECT_EQ(uitest::ChangedBytes(out), 0u);
}

// The four items as the user sees them, with their initial selections from the caller's
// device mode over the printer's stored one.
TEST_F(DocumentSheetTest, SheetShowsTheFourItemsWithTheirSelections) {
    Devmode in = CallerDevmode();
    Devmode out(220, 20, kFill);
    SheetHostView view;
    const LONG result = WithSheet([&](HSHEET sheet) { view = Describe(sheet); },
                                  [&] { return Properties(out.dm(), in.dm(), DM_COPY | DM_PROMPT); });
    EXPECT_EQ(result, IDCANCEL) << "left open, the sheet is cancelled";
    EXPECT_EQ(Narrow(view.title), "Card A Properties");
    EXPECT_TRUE(view.about);
    EXPECT_FALSE(view.applyButton);
    ASSERT_EQ(view.callers.size(), 1u);
    EXPECT_EQ(Narrow(view.callers[0]), "QUORL Printer Driver");
    ASSERT_EQ(view.helpFiles.size(), 1u);
    const std::string help = Narrow(view.helpFiles[0]);
    EXPECT_EQ(help.substr(help.size() - 10), "/QUORL.HLP") << help;

    struct Expected {
        std::string name, type;
        std::vector<std::string> choices;
        LONG selection;
        DWORD help;
    };
    const Expected expected[] = {
        {"Orientation", "2states", {"Portrait", "Landscape"}, 1, 0},
        {"Paper Source", "listbox", {"Manual feed", "Card tray"}, 0, 4008},
        {"Flip image 180?", "2states", {"No", "Yes"}, 1, 4000},
        {"Paperticket", "2states", {"No", "Yes"}, 0, 4001},
    };
    ASSERT_EQ(view.items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const SheetHostItem& item = view.items[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(Narrow(item.name), expected[i].name);
        EXPECT_EQ(item.type, expected[i].type);
        std::vector<std::string> choices;
        for (const auto& choice : item.choices) choices.push_back(Narrow(choice));
        EXPECT_EQ(choices, expected[i].choices);
        EXPECT_EQ(item.selection, expected[i].selection);
        EXPECT_EQ(item.helpIndex, expected[i].help);
        EXPECT_TRUE(item.changeable);
    }
    EXPECT_EQ(view.items[2].name.back(), u'\u00ba');
    EXPECT_EQ(uitest::ChangedBytes(out), 0u) << "Cancel writes nothing";
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// Choices and OK: each choice reaches the output, with the portrait geometry and the sheet's
// printhead; Cancel after the same choices leaves the output alone.
TEST_F(DocumentSheetTest, ChoicesReachTheOutputOnOkOnly) {
    const auto choose = [](HSHEET sheet) {
        EXPECT_TRUE(SheetHostSelect(sheet, 0, 0));  // portrait
        EXPECT_TRUE(SheetHostSelect(sheet, 1, 1));  // card tray
        EXPECT_TRUE(SheetHostSelect(sheet, 2, 0));  // no flip
        EXPECT_TRUE(SheetHostSelect(sheet, 3, 1));  // paper ticket
    };
    Devmode in = CallerDevmode();
    Devmode out(220, 20, kFill);
    const LONG ok = WithSheet(
        [&](HSHEET sheet) {
            choose(sheet);
            EXPECT_TRUE(SheetHostOk(sheet));
        },
        [&] { return Properties(out.dm(), in.dm(), DM_COPY | DM_PROMPT); });
    EXPECT_EQ(ok, IDOK);
    const DEVMODEW& dm = *out.dm();
    EXPECT_EQ(dm.dmSize, 220);
    EXPECT_EQ(dm.dmDriverExtra, 20);
    EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(dm.dmDefaultSource, 251);
    EXPECT_EQ(dm.dmPaperLength, 861);
    EXPECT_EQ(dm.dmPaperWidth, 541);
    EXPECT_EQ(dm.dmPelsWidth, 560u);
    EXPECT_EQ(dm.dmPelsHeight, 982u);
    EXPECT_EQ(dm.dmPrintQuality, 296);
    EXPECT_EQ(dm.dmYResolution, 312);
    EXPECT_EQ(out.record()->priv.flip180, 0);
    EXPECT_EQ(out.record()->priv.paperTicket, 1);
    EXPECT_EQ(out.record()->priv.printheadId, 101);
    EXPECT_EQ(std::memcmp(out.record()->priv.signature, "VX10", 4), 0);

    Devmode untouched(220, 20, kFill);
    const LONG cancel = WithSheet(
        [&](HSHEET sheet) {
            choose(sheet);
            EXPECT_TRUE(SheetHostCancel(sheet));
        },
        [&] { return Properties(untouched.dm(), in.dm(), DM_COPY | DM_PROMPT); });
    EXPECT_EQ(cancel, IDCANCEL);
    EXPECT_EQ(uitest::ChangedBytes(untouched), 0u);

    // OK with a mode that asks for no copy still reports the sheet's outcome.
    const LONG noCopy = WithSheet([&](HSHEET sheet) { EXPECT_TRUE(SheetHostOk(sheet)); },
                                  [&] { return Properties(untouched.dm(), in.dm(), DM_PROMPT); });
    EXPECT_EQ(noCopy, IDOK);
    EXPECT_EQ(uitest::ChangedBytes(untouched), 0u);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// The advanced entry runs the same sheet and copies on OK.
TEST_F(DocumentSheetTest, AdvancedPropertiesCopyOnOk) {
    Devmode out(220, 20, kFill);
    const LONG result = WithSheet(
        [&](HSHEET sheet) {
            EXPECT_TRUE(SheetHostSelect(sheet, 1, 1));
            EXPECT_TRUE(SheetHostOk(sheet));
        },
        [&] {
            return ui.advancedProperties(nullptr, Printer(), const_cast<LPWSTR>(u"Card A"), out.dm(), nullptr);
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out.dm()->dmDefaultSource, 251);
    EXPECT_EQ(out.dm()->dmOrientation, DMORIENT_LANDSCAPE) << "the defaults' orientation";
}

// The printer's stored device mode is the sheet's starting point when the caller gives none.
TEST_F(DocumentSheetTest, StoredDefaultsAreTheStartingPoint) {
    DriverDevmode stored = uitest::Defaults(u"Card B");
    stored.dm.dmOrientation = DMORIENT_PORTRAIT;
    stored.dm.dmDefaultSource = 251;
    stored.priv.paperTicket = 1;
    qtest::AddPrinter({.name = u"Card B", .devmode = uitest::Bytes(&stored, sizeof stored)});
    uitest::OpenedPrinter other(u"Card B");
    SheetHostView view;
    WithSheet([&](HSHEET sheet) { view = Describe(sheet); },
              [&] {
                  Devmode out(220, 20);
                  return ui.documentProperties(nullptr, other.get(), const_cast<LPWSTR>(u"Card B"), out.dm(), nullptr,
                                               DM_COPY | DM_PROMPT);
              });
    ASSERT_EQ(view.items.size(), 4u);
    EXPECT_EQ(view.items[0].selection, 0) << "portrait";
    EXPECT_EQ(view.items[1].selection, 1) << "card tray";
    EXPECT_EQ(view.items[2].selection, 0);
    EXPECT_EQ(view.items[3].selection, 1);
}

// Without permission the items cannot be changed, and OK writes the device mode as it came.
TEST_F(DocumentSheetTest, NoPermissionLeavesEveryItemAlone) {
    Devmode in = CallerDevmode();
    Devmode out(220, 20, kFill);
    SheetHostView view;
    WithSheet(
        [&](HSHEET sheet) {
            view = Describe(sheet);
            EXPECT_FALSE(SheetHostSelect(sheet, 0, 0));
            EXPECT_FALSE(SheetHostSelect(sheet, 3, 1));
            EXPECT_TRUE(SheetHostOk(sheet));
        },
        [&] { return Properties(out.dm(), in.dm(), DM_COPY | DM_PROMPT | DM_NOPERMISSION); });
    ASSERT_EQ(view.items.size(), 4u);
    for (const SheetHostItem& item : view.items) EXPECT_FALSE(item.changeable) << Narrow(item.name);
    EXPECT_EQ(out.dm()->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.record()->priv.paperTicket, 0);
}

// Sheets that cannot be shown: the library missing, the library refusing the sheet, the
// printer's record unreadable, no memory at any allocation of the start. Nothing is written
// and everything is given back.
TEST_F(DocumentSheetTest, SheetsThatCannotBeShownWriteNothing) {
    Devmode in = CallerDevmode();
    const auto run = [&](Devmode& out, HANDLE handle) {
        return WithSheet(
            [&](HSHEET sheet) {
                ADD_FAILURE() << "a sheet came up";
                SheetHostCancel(sheet);
            },
            [&] {
                return ui.documentProperties(nullptr, handle, const_cast<LPWSTR>(u"Card A"), out.dm(), in.dm(),
                                             DM_COPY | DM_PROMPT);
            });
    };
    {
        SCOPED_TRACE("the library refuses the sheet");
        qtest::RefuseSheetAt(1);
        Devmode out(220, 20, kFill);
        // The library leaves the caller's result variable alone, so the mode value comes back.
        EXPECT_EQ(run(out, Printer()), IDOK);
        EXPECT_EQ(uitest::ChangedBytes(out), 0u);
    }
    {
        SCOPED_TRACE("no printer record");
        Devmode out(220, 20, kFill);
        EXPECT_EQ(run(out, nullptr), IDOK);
        EXPECT_EQ(uitest::ChangedBytes(out), 0u);
    }
    {
        SCOPED_TRACE("no property sheet library");
        qtest::HideSystemModule(u"compstui.dll");
        Devmode out(220, 20, kFill);
        EXPECT_EQ(run(out, Printer()), IDOK) << "the mode value comes back";
        EXPECT_EQ(uitest::ChangedBytes(out), 0u);
    }
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST_F(DocumentSheetTest, NoMemoryAtAnyPointOfTheStartGivesEverythingBack) {
    Devmode in = CallerDevmode();
    bool shown = false;
    for (int k = 1; k < 100 && !shown; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k);
        Devmode out(220, 20, kFill);
        qtest::FailAllocationAt(k);
        WithSheet(
            [&](HSHEET sheet) {
                shown = true;
                EXPECT_TRUE(SheetHostOk(sheet));
            },
            [&] { return Properties(out.dm(), in.dm(), DM_COPY | DM_PROMPT); });
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
        if (!shown) {
            EXPECT_EQ(uitest::ChangedBytes(out), 0u);
        }
    }
    EXPECT_TRUE(shown) << "the sheet never came up";
}

// A sheet whose record gets no device mode (the printer's record cannot be read) has
// nothing to show or write: the start of either sheet fails with -1, adds no page, leaves
// the sheet's fields alone and gives every block back.
TEST_F(DocumentSheetTest, StartWithoutADeviceModeFailsWithMinusOne) {
    DOCUMENTPROPERTYHEADER document{};
    document.cbSize = sizeof document;
    document.pszPrinterName = const_cast<LPWSTR>(u"Card A");
    document.fMode = DM_COPY | DM_PROMPT;
    DEVICEPROPERTYHEADER device{};
    device.cbSize = sizeof device;
    device.pszPrinterName = const_cast<LPWSTR>(u"Card A");
    struct Case {
        const char* sheet;
        LONG (*start)(PPROPSHEETUI_INFO, LPARAM);
        LPARAM header;
    };
    const Case cases[] = {
        {"document", ui.documentSheets, reinterpret_cast<LPARAM>(&document)},
        {"printer", ui.deviceSheets, reinterpret_cast<LPARAM>(&device)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        ASSERT_NE(c.start, nullptr);
        PROPSHEETUI_INFO info{};
        info.cbSize = sizeof info;
        info.Reason = PROPSHEETUI_REASON_INIT;
        info.lParamInit = c.header;
        info.UserData = uitest::kSentinel;
        info.Result = uitest::kSentinel;
        EXPECT_EQ(c.start(&info, 0), -1);
        EXPECT_EQ(info.UserData, uitest::kSentinel);
        EXPECT_EQ(info.Result, uitest::kSentinel);
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

// The sheet function's own protocol: the header request fills the title and icon, reasons
// it does not know and a missing context fail.
TEST_F(DocumentSheetTest, SheetFunctionReasons) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = Printer();
    header.pszPrinterName = const_cast<LPWSTR>(u"Card A");
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    for (WORD reason : {WORD{PROPSHEETUI_REASON_GET_ICON}, WORD{PROPSHEETUI_REASON_BEFORE_INIT}, WORD{77}}) {
        info.Reason = reason;
        info.UserData = 0;
        EXPECT_EQ(ui.documentSheets(&info, 0), -1) << "reason " << reason << " without a context";
    }
}

}  // namespace

namespace {

// The sheets' About button opens the about box over the page; its OK returns to the sheet.
TEST_F(DocumentSheetTest, AboutOpensTheAboutBox) {
    std::u16string text;
    std::thread user([&] {
        const HWND about = uihost::WaitForWindow(u"About ", 5000);
        ASSERT_NE(about, nullptr);
        std::vector<uihost::Control> controls;
        ASSERT_TRUE(uihost::ListControls(about, &controls));
        for (const uihost::Control& c : controls) {
            if (c.id == 1156) text = c.text;
        }
        for (const uihost::Control& c : controls) {
            if (c.id == IDOK) {
                EXPECT_TRUE(uihost::Click(c.window));
            }
        }
    });
    Devmode out(220, 20, kFill);
    bool back = false;
    WithSheet(
        [&](HSHEET sheet) {
            EXPECT_TRUE(SheetHostAbout(sheet));
            back = Describe(sheet).items.size() == 4;
        },
        [&] { return Properties(out.dm(), nullptr, DM_COPY | DM_PROMPT); });
    user.join();
    EXPECT_EQ(Narrow(text), "QUORL Printer Driver\nVersion 3.0");
    EXPECT_TRUE(back) << "the sheet is still open after the about box";
    EXPECT_EQ(qtest::WindowCount(), 0);
}

}  // namespace
