// Dialogs made from the test program's compiled templates, run modally on their own thread
// and driven from the test's thread through the host side, as a person would.
#include <cstring>
#include <filesystem>

#include "tests/platform/user/user_test_support.h"
#include "winnt/ui/resource.h"

namespace {

using usertest::ControlWithId;
using usertest::DialogThread;
using usertest::Narrow;
using usertest::Seen;

// What a control is expected to look like, in dialog client pixels. The first test lists a whole
// template in creation order and compares each field; the interface driver's test lists a few
// controls, finds them by id and does not compare `enabled`.
struct Placed {
    int id;
    const char16_t* className;
    const char16_t* text;
    RECT rect;  // pixels in the dialog's client area
    bool enabled;
};

// Prints edges, not width and height, in the order the expected tables write them, so a failure
// message can be held directly against a table row.
std::string Describe(const RECT& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}

// RECT is four LONGs without padding, so comparing the bytes compares the four edges exactly; one
// pixel of rounding difference fails. It is an EXPECT, so the caller goes on to its next check and
// still ends its dialog.
void ExpectRect(const RECT& actual, const RECT& expected, const std::string& what) {
    EXPECT_TRUE(std::memcmp(&actual, &expected, sizeof(RECT)) == 0)
        << what << ": " << Describe(actual) << ", expected " << Describe(expected);
}

// Each test is bracketed by a window count: taken after the reset, compared once the body has
// returned and its DialogThread locals are gone. A test that leaves a dialog or control alive
// therefore fails here, even when its own checks passed.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        // Must follow the reset, so that the count describes the state the test really starts
        // from. The tests of failed creation also compare against it in mid-test.
        windowsBefore_ = qtest::WindowCount();
    }
    void TearDown() override { EXPECT_EQ(qtest::WindowCount(), windowsBefore_) << "windows left behind"; }
    int windowsBefore_ = 0;
};

// The base units are 6 × 13 pixels for 8 points, scaled by the point size (9 × 20 at 12
// points, 19.5 rounded up); a horizontal dialog unit is a quarter, a vertical one an eighth
// of its base unit, each field rounded on its own. The rectangles below are worked out by
// hand from the templates in fixture/dialogs.rc.
TEST_F(DialogTest, ControlsStandWhereTheirDialogUnitsAndBaseUnitsPutThem) {
    struct Case {
        WORD templateId;
        const char16_t* caption;
        LONG clientWidth, clientHeight;
        std::vector<Placed> controls;
    };
    // Size is rounded apart from position, and the edges come from adding them. In IDD_SAMPLE_EX
    // the Close button starts at 70 units, 157.5 → 158, and is 46 units wide, 103.5 → 104, so its
    // right edge is 262; converting the edge itself, 116 units, would give 261.
    const Case cases[] = {
        {IDD_SAMPLE, u"Sample", 240, 156,
         {{IDC_LEFT_LABEL, u"static", u"Left text", {12, 13, 108, 26}, true},
          {IDC_RIGHT_LABEL, u"static", u"Right text", {132, 13, 228, 26}, true},
          {IDC_SLIDER, u"msctls_trackbar32", u"", {12, 36, 228, 62}, true},
          {IDC_PLAIN_TEXT, u"static", u"Plain text to double-click", {12, 72, 162, 88}, true},
          {IDC_NOTIFY_TEXT, u"static", u"Notifying", {168, 72, 228, 88}, true},
          {IDC_APPLY, u"button", u"Apply", {12, 120, 72, 143}, false},
          {IDOK, u"button", u"OK", {84, 120, 150, 143}, true},
          {IDCANCEL, u"button", u"Cancel", {162, 120, 228, 143}, true}}},
        {IDD_SAMPLE_EX, u"Extended", 270, 100,
         {{IDC_EX_LABEL, u"static", u"Twelve points", {9, 10, 189, 35}, true},
          {IDOK, u"button", u"Close", {158, 55, 262, 90}, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.caption));
        DialogThread run(c.templateId);
        // The dialog lives on another thread, so the test has to wait until it is shown before it
        // uses run.window.
        ASSERT_TRUE(run.WaitShown(c.caption));
        std::vector<uihost::Control> controls;
        ASSERT_TRUE(uihost::ListControls(run.window, &controls));
        // An ASSERT because the loop below indexes the expected table by the position in the
        // listing; a longer listing would read past the table's end.
        ASSERT_EQ(controls.size(), c.controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // Listing and table are paired by index, not by id, so this also pins the creation
            // order: the rows must stand in the order in which the template makes its controls.
            const Placed& want = c.controls[i];
            const uihost::Control& got = controls[i];
            EXPECT_EQ(got.id, want.id) << "control " << i << " in creation order";
            EXPECT_EQ(Narrow(got.className), Narrow(want.className)) << want.id;
            EXPECT_EQ(Narrow(got.text), Narrow(want.text)) << want.id;
            EXPECT_EQ(got.enabled, want.enabled) << want.id;
            ExpectRect(got.rect, want.rect, "control " + std::to_string(want.id));
            // The window functions agree with the listing.
            HWND item = GetDlgItem(run.window, want.id);
            // Looking the control up by id must give the same handle as the listing, so that
            // programs and the host side talk about one window.
            EXPECT_EQ(item, got.window);
            WINDOWPLACEMENT placement{};
            // GetWindowPlacement refuses a structure whose length is not exactly its size, so this
            // must be set before the call.
            placement.length = sizeof placement;
            ASSERT_TRUE(GetWindowPlacement(item, &placement));
            ExpectRect(placement.rcNormalPosition, want.rect, "placement of " + std::to_string(want.id));
        }
        // Started at −1 so that a call that reports success without writing cannot pass: left and
        // top are expected to be 0.
        RECT client{-1, -1, -1, -1};
        ASSERT_TRUE(GetClientRect(run.window, &client));
        // The template's size is that of the client area; a caption or frame comes on top and must
        // not be taken out of these numbers.
        ExpectRect(client, RECT{0, 0, c.clientWidth, c.clientHeight}, "client area");
        uihost::PressKey(run.window, VK_ESCAPE);
        EXPECT_EQ(run.Result(), usertest::kCancelResult);
    }
}

// The interface driver's two templates, as compiled into quorlui.so, make their dialogs
// with the controls where their dialog units put them.
TEST_F(DialogTest, TheInterfaceDriversTemplatesMakeTheirDialogs) {
    // The templates are read from this module, so it has to stay loaded until the last dialog made
    // from it has ended; it is freed after the loop.
    HMODULE ui = LoadLibraryA(QUORLUI_PATH);
    ASSERT_NE(ui, nullptr) << QUORLUI_PATH;
    struct Case {
        WORD templateId;
        const char16_t* caption;
        LONG clientWidth, clientHeight;
        std::vector<Placed> some;  // a few of the controls
        WORD endKey;
    };
    // The end keys differ so that both ways out are tried on the driver's templates: Enter must
    // give kOkResult in the first dialog, Esc kCancelResult in the second.
    const Case cases[] = {
        {IDD_ABOUT, u"About ", 213, 80,
         {{IDC_ABOUT_TEXT, u"static", u"QUORL Printer Driver\nVersion 3.0", {11, 11, 203, 45}, true},
          {IDOK, u"button", u"Ok", {137, 46, 203, 69}, true}},
         VK_RETURN},
        {IDD_IMAGE_ADJUSTMENTS, u"Image", 348, 302,
         {{IDC_INTENSITY_SLIDER, u"msctls_trackbar32", u"Slider1", {21, 159, 327, 185}, true},
          {IDC_INTENSITY_VALUE, u"static", u"3", {294, 133, 320, 146}, true},
          {IDC_CLOSE, u"button", u"Close", {131, 268, 221, 291}, true}},
         VK_ESCAPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.caption));
        // Only the template comes from the driver's module. The procedure is the tests' own
        // RecordingProc, so these checks do not depend on how the driver's dialog procedures
        // behave.
        DialogThread run(c.templateId, &usertest::RecordingProc, ui);
        ASSERT_TRUE(run.WaitShown(c.caption));
        std::vector<uihost::Control> controls;
        ASSERT_TRUE(uihost::ListControls(run.window, &controls));
        for (const Placed& want : c.some) {
            const uihost::Control got = ControlWithId(controls, want.id);
            EXPECT_EQ(Narrow(got.className), Narrow(want.className));
            EXPECT_EQ(Narrow(got.text), Narrow(want.text));
            ExpectRect(got.rect, want.rect, "control " + std::to_string(want.id));
        }
        RECT client{};
        ASSERT_TRUE(GetClientRect(run.window, &client));
        ExpectRect(client, RECT{0, 0, c.clientWidth, c.clientHeight}, "client area");
        // The picture has to be taken while the dialog is still up, before the end key. It is
        // saved under the template's number for a person to look at; the test checks that taking
        // and saving work, not what the picture shows.
        uihost::Picture shot;
        ASSERT_TRUE(uihost::TakePicture(run.window, &shot));
        std::filesystem::create_directories(PICTURE_DIR);
        EXPECT_TRUE(uihost::SavePng(shot, std::string(PICTURE_DIR) + "/template_" + std::to_string(c.templateId) + ".png"));
        ASSERT_TRUE(uihost::PressKey(run.window, c.endKey));
        EXPECT_EQ(run.Result(), c.endKey == VK_RETURN ? usertest::kOkResult : usertest::kCancelResult);
    }
    EXPECT_TRUE(FreeLibrary(ui));
}

// Two dialogs with different fonts are given the same units, {0, 0, 4, 8}, which read the base
// units out directly: 6 × 13 in one, 9 × 20 in the other. A conversion with one fixed pair of base
// units would fail one of them.
TEST_F(DialogTest, MapDialogRectUsesTheDialogsOwnBaseUnits) {
    struct Case {
        WORD templateId;
        const char16_t* caption;
        RECT units;
        RECT pixels;
    };
    // Here the four edges are converted each on its own, with halves going up. The negative row
    // divides evenly (−4 × 6 / 4 = −6, −8 × 13 / 8 = −13), so it pins the sign but says nothing
    // about how negative halves round.
    const Case cases[] = {
        {IDD_SAMPLE, u"Sample", {0, 0, 4, 8}, {0, 0, 6, 13}},
        {IDD_SAMPLE, u"Sample", {1, 1, 3, 3}, {2, 2, 5, 5}},  // 1.5 → 2, 1.625 → 2, 4.5 → 5, 4.875 → 5
        {IDD_SAMPLE, u"Sample", {-4, -8, 0, 0}, {-6, -13, 0, 0}},
        {IDD_SAMPLE_EX, u"Extended", {0, 0, 4, 8}, {0, 0, 9, 20}},
        {IDD_SAMPLE_EX, u"Extended", {10, 10, 100, 50}, {23, 25, 225, 125}},  // 22.5 → 23
    };
    for (const Case& c : cases) {
        DialogThread run(c.templateId);
        ASSERT_TRUE(run.WaitShown(c.caption));
        // A copy, because MapDialogRect converts in place and the original units are still needed
        // for the failure message.
        RECT r = c.units;
        ASSERT_TRUE(MapDialogRect(run.window, &r));
        ExpectRect(r, c.pixels, Narrow(c.caption) + " " + Describe(c.units));
        uihost::PressKey(run.window, VK_ESCAPE);
        EXPECT_EQ(run.Result(), usertest::kCancelResult);
    }
    // Not a dialog: the rectangle stays as it was.
    RECT untouched{1, 2, 3, 4};
    // A marker value, so that an error code left by an earlier call cannot pass for the one this
    // call must set.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(MapDialogRect(nullptr, &untouched));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    ExpectRect(untouched, RECT{1, 2, 3, 4}, "after a failed MapDialogRect");
}

// The whole life of a dialog: WM_INITDIALOG first with the init parameter, the user's
// trackbar moves, F1, double clicks on both kinds of static and a click on a disabled
// button, then Enter; the call returns the value given to EndDialog and WM_DESTROY comes
// last.
TEST_F(DialogTest, UserInputReachesTheProcedureAsOnThePlatform) {
    DialogThread run(IDD_SAMPLE);
    ASSERT_TRUE(run.WaitShown(u"Sample"));
    std::vector<uihost::Control> controls;
    ASSERT_TRUE(uihost::ListControls(run.window, &controls));
    const uihost::Control slider = ControlWithId(controls, IDC_SLIDER);
    EXPECT_TRUE(slider.isTrackbar);
    EXPECT_EQ(slider.rangeMin, usertest::kSliderMin);
    EXPECT_EQ(slider.rangeMax, usertest::kSliderMax);

    // The three moves run in this order against the expected scroll table further down: inside the
    // range, beyond its upper end, below its lower end.
    ASSERT_TRUE(uihost::MoveTrackbar(slider.window, 25));
    ASSERT_TRUE(uihost::MoveTrackbar(slider.window, 99));  // beyond the range: stops at its end
    ASSERT_TRUE(uihost::MoveTrackbar(slider.window, -5));
    // Sent to the trackbar rather than the dialog, because the WM_HELP that follows must name the
    // control that F1 was pressed in.
    ASSERT_TRUE(uihost::PressKey(slider.window, VK_F1));
    const RECT plain = ControlWithId(controls, IDC_PLAIN_TEXT).rect;
    // The control's rectangle is already in the dialog's client coordinates, so the point (12 + 5,
    // 72 + 3) = (17, 75) is used as it is, both for the double click and later for the position
    // the procedure should have seen.
    const POINT onPlain{plain.left + 5, plain.top + 3};
    ASSERT_TRUE(uihost::DoubleClick(run.window, onPlain));
    const RECT notify = ControlWithId(controls, IDC_NOTIFY_TEXT).rect;
    // Also given to the dialog with a point, not to the static: which control is hit, and whether
    // it keeps the double click, is left to the platform.
    ASSERT_TRUE(uihost::DoubleClick(run.window, POINT{notify.left + 2, notify.top + 2}));
    EXPECT_FALSE(uihost::Click(ControlWithId(controls, IDC_APPLY).window));  // disabled: not for the user
    ASSERT_TRUE(uihost::PressKey(run.window, VK_RETURN));
    // The result is taken before the recorder is read: once the dialog has ended, WM_DESTROY has
    // been recorded too and the list no longer grows.
    EXPECT_EQ(run.Result(), usertest::kOkResult);

    const std::vector<Seen> all = run.recorder.All();
    // front() and back() below need at least one entry, so an empty recording must stop the test
    // here.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().message, static_cast<UINT>(WM_INITDIALOG));
    // The init parameter has to arrive unchanged; here it is the address of the run's own
    // recorder.
    EXPECT_EQ(all.front().lParam, reinterpret_cast<LPARAM>(&run.recorder));
    EXPECT_EQ(all.back().message, static_cast<UINT>(WM_DESTROY));
    int destroys = 0;
    // The comparison counts as 0 or 1. Looking at the last message alone would miss a second
    // WM_DESTROY earlier in the list.
    for (const Seen& s : all) destroys += s.message == WM_DESTROY;
    EXPECT_EQ(destroys, 1);

    // Each drag reports thumb track, thumb position (both with the clamped position in the
    // high word) and end of tracking; the position is already set when they come.
    struct Scroll {
        WORD code;
        WORD high;
        LONG pos;
    };
    // 25 stays, 99 becomes 40 and −5 becomes 0, three messages each. TB_ENDTRACK carries 0 in its
    // high word even at position 25 or 40, so a procedure must ask the trackbar for the position
    // then. The literal 40 and 0 are the range's ends: changing kSliderMin or kSliderMax means
    // changing these rows.
    const Scroll scrolls[] = {{TB_THUMBTRACK, 25, 25}, {TB_THUMBPOSITION, 25, 25}, {TB_ENDTRACK, 0, 25},
                              {TB_THUMBTRACK, 40, 40}, {TB_THUMBPOSITION, 40, 40}, {TB_ENDTRACK, 0, 40},
                              {TB_THUMBTRACK, 0, 0},   {TB_THUMBPOSITION, 0, 0},   {TB_ENDTRACK, 0, 0}};
    const std::vector<Seen> seenScrolls = run.recorder.Only({WM_HSCROLL});
    // Stops on a wrong count, since the loop indexes both lists with the same i.
    ASSERT_EQ(seenScrolls.size(), std::size(scrolls));
    for (std::size_t i = 0; i < seenScrolls.size(); ++i) {
        EXPECT_EQ(LOWORD(seenScrolls[i].wParam), scrolls[i].code) << i;
        EXPECT_EQ(HIWORD(seenScrolls[i].wParam), scrolls[i].high) << i;
        EXPECT_EQ(seenScrolls[i].sliderPos, scrolls[i].pos) << i;
        // lParam holds the trackbar's handle, which is how a procedure with several trackbars
        // tells them apart.
        EXPECT_EQ(seenScrolls[i].lParam, reinterpret_cast<LPARAM>(slider.window)) << i;
    }

    const std::vector<Seen> helps = run.recorder.Only({WM_HELP});
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0].helpControl, IDC_SLIDER);

    // The static without SS_NOTIFY lets the double click through to the dialog, at the
    // point in the dialog's client area; the one with SS_NOTIFY tells its parent instead.
    const std::vector<Seen> doubles = run.recorder.Only({WM_LBUTTONDBLCLK});
    // Exactly one, although two double clicks were made: the one on the SS_NOTIFY static must not
    // reach the dialog as a mouse message as well.
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(LOWORD(doubles[0].lParam), onPlain.x);
    EXPECT_EQ(HIWORD(doubles[0].lParam), onPlain.y);

    const std::vector<Seen> commands = run.recorder.Only({WM_COMMAND});
    // Two from the double click on the notifying static, its first click being reported before the
    // double click, and one from Enter. The count also proves that the click on the disabled Apply
    // button sent no command.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(IDC_NOTIFY_TEXT, STN_CLICKED));
    EXPECT_EQ(commands[1].wParam, MAKEWPARAM(IDC_NOTIFY_TEXT, STN_DBLCLK));
    EXPECT_EQ(commands[2].wParam, MAKEWPARAM(IDOK, BN_CLICKED));  // Enter: the default push button
}

// The ways a person ends a dialog, and what DialogBoxParamW then returns.
TEST_F(DialogTest, EndKeysAndButtonsReturnTheEndDialogValue) {
    // EnterOnCancel is kept apart from Enter because the same key must lead to another button when
    // the focus is on Cancel.
    enum class Act { Enter, Escape, ClickOk, ClickCancel, EnterOnCancel };
    struct Case {
        const char* name;
        Act act;
        WPARAM command;
        INT_PTR result;
    };
    const Case cases[] = {
        {"Enter", Act::Enter, MAKEWPARAM(IDOK, BN_CLICKED), usertest::kOkResult},
        {"Esc", Act::Escape, MAKEWPARAM(IDCANCEL, BN_CLICKED), usertest::kCancelResult},
        {"click OK", Act::ClickOk, MAKEWPARAM(IDOK, BN_CLICKED), usertest::kOkResult},
        {"click Cancel", Act::ClickCancel, MAKEWPARAM(IDCANCEL, BN_CLICKED), usertest::kCancelResult},
        // Enter presses the focused push button rather than the default one.
        {"Enter on Cancel", Act::EnterOnCancel, MAKEWPARAM(IDCANCEL, BN_CLICKED), usertest::kCancelResult},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogThread run(IDD_SAMPLE);
        ASSERT_TRUE(run.WaitShown(u"Sample"));
        // The handles are looked up while the dialog is still there; the act below ends it.
        HWND ok = GetDlgItem(run.window, IDOK);
        HWND cancel = GetDlgItem(run.window, IDCANCEL);
        switch (c.act) {
            case Act::Enter: EXPECT_TRUE(uihost::PressKey(run.window, VK_RETURN)); break;
            case Act::Escape: EXPECT_TRUE(uihost::PressKey(run.window, VK_ESCAPE)); break;
            case Act::ClickOk: EXPECT_TRUE(uihost::Click(ok)); break;
            case Act::ClickCancel: EXPECT_TRUE(uihost::Click(cancel)); break;
            // The key goes to the Cancel button's window, where the plain Enter case sends it to
            // the dialog itself.
            case Act::EnterOnCancel: EXPECT_TRUE(uihost::PressKey(cancel, VK_RETURN)); break;
        }
        EXPECT_EQ(run.Result(), c.result);
        const std::vector<Seen> commands = run.recorder.Only({WM_COMMAND});
        // One command for each ending: a key or click that reported its button twice would fail
        // here even with the right result.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].wParam, c.command);
        // By the time the modal call has returned, the dialog's window must be destroyed, not
        // merely hidden.
        EXPECT_FALSE(IsWindow(run.window));
    }
}

// Positions set by the program clamp to the range and send nothing to the parent.
TEST_F(DialogTest, TrackbarMessagesClampToTheRangeAndStayQuiet) {
    DialogThread run(IDD_SAMPLE);
    ASSERT_TRUE(run.WaitShown(u"Sample"));
    struct Step {
        UINT message;
        LPARAM lParam;
        LONG position;  // TBM_GETPOS afterwards
        LONG rangeMin, rangeMax;
    };
    // The steps build on each other, so their order matters: 100 left by the fifth... row is
    // pulled to 10 by the range −10 to 10, and that 10 is then lifted to 20 by the range 20 to 30.
    const Step steps[] = {
        {TBM_SETRANGE, MAKELPARAM(-100, 100), 0, -100, 100},  // signed 16-bit halves
        {TBM_SETPOS, -150, -100, -100, 100},
        {TBM_SETPOS, 37, 37, -100, 100},
        {TBM_SETPOS, 500, 100, -100, 100},
        {TBM_SETRANGE, MAKELPARAM(-10, 10), 10, -10, 10},  // narrowing moves the position inside
        {TBM_SETRANGE, MAKELPARAM(20, 30), 20, 20, 30},
    };
    for (const Step& s : steps) {
        // For both messages wParam is the redraw flag, and lParam carries the position or the
        // packed range, minimum in the low half and maximum in the high half.
        SendDlgItemMessageW(run.window, IDC_SLIDER, s.message, TRUE, s.lParam);
        const LONG position = static_cast<LONG>(SendDlgItemMessageW(run.window, IDC_SLIDER, TBM_GETPOS, 0, 0));
        EXPECT_EQ(position, s.position) << "after message " << s.message << " with " << s.lParam;
        uihost::Control c;
        // The position is read a second time through the host side, so that what a person would
        // see and what the program reads cannot drift apart.
        ASSERT_TRUE(uihost::DescribeControl(GetDlgItem(run.window, IDC_SLIDER), &c));
        EXPECT_EQ(c.position, s.position);
        EXPECT_EQ(c.rangeMin, s.rangeMin);
        EXPECT_EQ(c.rangeMax, s.rangeMax);
    }
    // Unlike a person's drag or key, a position set by message must not come back as WM_HSCROLL; a
    // procedure that sets the position while handling a scroll would otherwise be called again by
    // its own change.
    EXPECT_TRUE(run.recorder.Only({WM_HSCROLL}).empty());
    uihost::PressKey(run.window, VK_ESCAPE);
    EXPECT_EQ(run.Result(), usertest::kCancelResult);
}

// The keys move a focused trackbar as on the platform, each move reported with its own
// code and the end of the key's tracking after it; moves stop at the range's ends.
TEST_F(DialogTest, KeysMoveAFocusedTrackbarWithinItsRange) {
    DialogThread run(IDD_SAMPLE);
    ASSERT_TRUE(run.WaitShown(u"Sample"));
    HWND slider = GetDlgItem(run.window, IDC_SLIDER);
    struct Step {
        UINT key;
        WORD code;
        LONG position;
    };
    // With the range 0 to 40 a page is 8.
    constexpr LONG kPage = (usertest::kSliderMax - usertest::kSliderMin) / 5;  // a fifth of the range
    // Each step starts where the one before ended: 0 → 1 → 9 → 8 → 40 → 40 → 32 → 0 → 0. The
    // second VK_RIGHT and the final VK_UP push against an end: the position stays, but the key is
    // still reported.
    const Step steps[] = {
        {VK_RIGHT, TB_LINEDOWN, 1},
        {VK_NEXT, TB_PAGEDOWN, 1 + kPage},
        {VK_LEFT, TB_LINEUP, kPage},
        {VK_END, TB_BOTTOM, usertest::kSliderMax},
        {VK_RIGHT, TB_LINEDOWN, usertest::kSliderMax},
        {VK_PRIOR, TB_PAGEUP, usertest::kSliderMax - kPage},
        {VK_HOME, TB_TOP, usertest::kSliderMin},
        {VK_UP, TB_LINEUP, usertest::kSliderMin},
    };
    for (const Step& s : steps) ASSERT_TRUE(uihost::PressKey(slider, s.key));
    const std::vector<Seen> scrolls = run.recorder.Only({WM_HSCROLL});
    // Two messages for each key, including those that move nothing; the loop relies on it, with
    // the move at 2 × i and its end of tracking at 2 × i + 1.
    ASSERT_EQ(scrolls.size(), 2 * std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(LOWORD(scrolls[2 * i].wParam), steps[i].code) << "key " << steps[i].key;
        EXPECT_EQ(scrolls[2 * i].sliderPos, steps[i].position) << "key " << steps[i].key;
        EXPECT_EQ(LOWORD(scrolls[2 * i + 1].wParam), TB_ENDTRACK) << "key " << steps[i].key;
    }
    uihost::PressKey(run.window, VK_ESCAPE);
    EXPECT_EQ(run.Result(), usertest::kCancelResult);
}

// A text set by the program must show up in the host's description of the control, and an id that
// no control has must fail with its own error rather than be ignored.
TEST_F(DialogTest, SetDlgItemTextChangesWhatTheHostSees) {
    DialogThread run(IDD_SAMPLE);
    ASSERT_TRUE(run.WaitShown(u"Sample"));
    ASSERT_TRUE(SetDlgItemTextW(run.window, IDC_RIGHT_LABEL, u"-42"));
    uihost::Control label;
    ASSERT_TRUE(uihost::DescribeControl(GetDlgItem(run.window, IDC_RIGHT_LABEL), &label));
    EXPECT_EQ(Narrow(label.text), "-42");
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(SetDlgItemTextW(run.window, 4242, u"nowhere"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    EXPECT_EQ(GetDlgItem(run.window, 4242), nullptr);
    uihost::PressKey(run.window, VK_ESCAPE);
    EXPECT_EQ(run.Result(), usertest::kCancelResult);
}

// Every window a dialog makes (the dialog, then each control) may fail: the call returns
// −1, the procedure never sees WM_INITDIALOG, and no window is left.
TEST_F(DialogTest, AFailedWindowCreationFailsTheWholeDialog) {
    // Tied to the IDD_SAMPLE template: a control added there needs a higher number here, or the
    // creation of the last one is never made to fail.
    constexpr int kWindows = 9;  // the dialog and its eight controls
    // Counted from 1: k = 1 fails the dialog itself, k = 9 its last control, when the dialog and
    // eight... controls before it must be taken down again.
    for (int k = 1; k <= kWindows; ++k) {
        SCOPED_TRACE("creation " + std::to_string(k));
        usertest::Recorder recorder;
        qtest::FailWindowCreationAt(k);
        // Called on the test's own thread, because a dialog that cannot be made returns at once.
        // Should one be made after all, its modal loop would run here with nobody to end it.
        const INT_PTR result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_SAMPLE), nullptr, &usertest::RecordingProc,
                                               reinterpret_cast<LPARAM>(&recorder));
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(recorder.Only({WM_INITDIALOG}).empty());
        EXPECT_EQ(qtest::WindowCount(), windowsBefore_);
    }
}

// Stricter than the failed creations above: the procedure must not have been called at all, and
// the last error has to tell a missing template from a control whose class is unknown.
TEST_F(DialogTest, TemplatesThatCannotBeMadeReturnMinusOne) {
    struct Case {
        const char* name;
        WORD templateId;
        DWORD error;
    };
    const Case cases[] = {
        {"no such template", 999, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"a control of an unknown class", IDD_BROKEN_CLASS, ERROR_CANNOT_FIND_WND_CLASS},
    };
    for (const Case& c : cases) {
        usertest::Recorder recorder;
        SetLastError(0xdeadbeef);
        const INT_PTR result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(c.templateId), nullptr, &usertest::RecordingProc,
                                               reinterpret_cast<LPARAM>(&recorder));
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
        EXPECT_TRUE(recorder.All().empty()) << c.name;
        EXPECT_EQ(qtest::WindowCount(), windowsBefore_) << c.name;
    }
}

TEST_F(DialogTest, WindowPlacementWantsItsLengthField) {
    DialogThread run(IDD_SAMPLE);
    ASSERT_TRUE(run.WaitShown(u"Sample"));
    // The structure is 44 bytes, so 43 and 45 are the nearest wrong sizes on either side and 0 is
    // a field that was never filled in.
    for (UINT length : {0u, 43u, 45u}) {
        WINDOWPLACEMENT placement;
        // Fills the structure with a pattern that shows whether a refused call wrote to it. The
        // length is set afterwards, as the fill would overwrite it.
        std::memset(&placement, 0xAB, sizeof placement);
        placement.length = length;
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(GetWindowPlacement(run.window, &placement)) << length;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(placement.rcNormalPosition.left, static_cast<LONG>(0xABABABAB)) << "left alone";
    }
    uihost::PressKey(run.window, VK_ESCAPE);
    EXPECT_EQ(run.Result(), usertest::kCancelResult);
}

// Left and top edges belong to the rectangle, right and bottom do not: for 10 to 30 and 20 to 40
// the last point inside is (29, 39). A null rectangle contains nothing. No window is involved, so
// the test does without the dialog fixture.
TEST(PtInRectTest, TheRightAndBottomEdgesAreOutside) {
    const RECT r{10, 20, 30, 40};
    struct Case {
        POINT p;
        BOOL inside;
    };
    const Case cases[] = {{{10, 20}, TRUE}, {{29, 39}, TRUE},  {{30, 25}, FALSE}, {{15, 40}, FALSE},
                          {{9, 25}, FALSE}, {{15, 19}, FALSE}, {{20, 30}, TRUE}};
    for (const Case& c : cases) EXPECT_EQ(PtInRect(&r, c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

}  // namespace
