// adjustments.cpp — the image adjustments dialog (template 109): intensity and
// contrast sliders over the caller's record, with a live preview of
// "QLGREY.BMP" beside the module.
#include <algorithm>
#include <cstring>
#include <memory>

#include "commctrl.h"
#include "common/dib/dib.h"
#include "winbase.h"
#include "winddiui.h"
#include "winnt/ui/dialog_init.h"
#include "winnt/ui/dialogs.h"
#include "winnt/ui/dib_loader.h"
#include "winnt/ui/resource.h"
#include "winnt/ui/sheet_context.h"
#include "winuser.h"

namespace {

// Edits the two tone values of the caller's record in place and shows their effect on a sample
// picture. WM_INITDIALOG allocates the state and stores its address in the window's DWLP_USER
// slot, where the handlers find it until WM_DESTROY frees it. A slider move or a reset changes the
// record first; RefreshPreview then rebuilds the working picture from it and invalidates its
// rectangle, and the next WM_PAINT draws it. The record is only pointed to, so it must outlive the
// dialog.
constexpr WCHAR kPreviewFileName[] = u"QLGREY.BMP";
constexpr WCHAR kHelpFileTail[] = u"\\system32\\spool\\drivers\\w32x86\\2\\VANTORIX.HLP";
// Units of the module's file name the preview's path is made from.
constexpr DWORD kPreviewPathChars = 272;
constexpr UINT kWindowsPathChars = 260;
constexpr SHORT kToneMin = -100;
constexpr SHORT kToneMax = 100;
// Room for the longest SHORT, "-32768", and its terminator.
constexpr int kNumberChars = 16;

// What one open image adjustments dialog keeps, with its dialog window.
struct AdjustmentState {
    // The caller's; not freed here.
    DialogInitRecord* record = nullptr;
    HGLOBAL base = nullptr;     // the picture as loaded
    HGLOBAL working = nullptr;  // the picture with the current values, painted
    // Both sizes stay 0 when the picture does not load, which makes the invalidated rectangle
    // empty.
    LONG width = 0;
    LONG height = 0;
    ~AdjustmentState() {
        if (base != nullptr) GlobalFree(base);
        if (working != nullptr) GlobalFree(working);
    }
};

// Null until StartAdjustments has stored the state and again after WM_DESTROY, so callers check
// it.
AdjustmentState* StateOf(HWND dialog) {
    return reinterpret_cast<AdjustmentState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The first byte after a packed DIB's colour table.
BYTE* PixelsOf(BYTE* dib) { return dib + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * DibColorCount(dib); }

// A signed number in a label.
void ShowNumber(HWND dialog, int id, SHORT value) {
    WCHAR text[kNumberChars] = {};
    // Digits are written backwards from the last element, which stays 0 as terminator: -45 puts
    // down 5, 4, then the minus sign, and `start` ends on the sign.
    WCHAR* end = text + kNumberChars - 1;
    WCHAR* start = end;
    // Widened before negating, because 32768 does not fit a SHORT.
    int rest = value < 0 ? -int{value} : int{value};
    // Runs at least once, so that 0 shows as "0".
    do {
        *--start = static_cast<WCHAR>(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) *--start = u'-';
    SetDlgItemTextW(dialog, id, start);
}

// Loads both pictures and sets the sliders' range and the controls.
void StartAdjustments(HWND dialog, DialogInitRecord* record) {
    auto state = std::make_unique<AdjustmentState>();
    state->record = record;
    WCHAR path[kPreviewPathChars];
    if (PathBesideModule(record->instance, kPreviewFileName, path, kPreviewPathChars)) {
        state->base = LoadDib(path);
        // A second load gives the working copy a block of its own, to be overwritten while the
        // base stays untouched.
        state->working = LoadDib(path);
    }
    if (state->base != nullptr) {
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(state->base));
        state->width = header->biWidth;
        // Positive even for a top-down file, since LoadDib turns the rows over.
        state->height = header->biHeight;
        GlobalUnlock(state->base);
    }
    // Must come before the two calls at the end, which find the state through the window.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state.release()));
    // Minimum in the low half, maximum in the high half: -100 becomes 0xFF9C and 100 becomes
    // 0x0064, together 0x0064FF9C.
    const LPARAM range = MAKELPARAM(static_cast<WORD>(kToneMin), static_cast<WORD>(kToneMax));
    SendDlgItemMessageW(dialog, IDC_INTENSITY_SLIDER, TBM_SETRANGE, TRUE, range);
    SendDlgItemMessageW(dialog, IDC_CONTRAST_SLIDER, TBM_SETRANGE, TRUE, range);
    // Only after the ranges are set, because a slider clamps its position to its range and a
    // negative value would be lost.
    SyncAdjustmentControls(dialog);
    RefreshPreview(dialog, false);
}

// A slider moved: its value into its label and the record, then the preview.
void OnSlider(HWND dialog, HWND control) {
    AdjustmentState* state = StateOf(dialog);
    if (state == nullptr) return;
    const int id = GetDlgCtrlID(control);
    if (id == IDC_INTENSITY_SLIDER || id == IDC_CONTRAST_SLIDER) {
        // Asked from the control, because WM_HSCROLL carries a position only while the thumb is
        // dragged or released.
        const auto value = static_cast<SHORT>(SendMessageW(control, TBM_GETPOS, 0, 0));
        const bool intensity = id == IDC_INTENSITY_SLIDER;
        ShowNumber(dialog, intensity ? IDC_INTENSITY_VALUE : IDC_CONTRAST_VALUE, value);
        (intensity ? state->record->intensity : state->record->contrast) = value;
    }
    RefreshPreview(dialog, true);
}

// The dialog's help: the contents of the driver's help file in the platform's
// folder.
void ShowHelp(HWND dialog) {
    WCHAR path[kWindowsPathChars + std::size(kHelpFileTail)] = {};
    const UINT length = GetWindowsDirectoryW(path, kWindowsPathChars);
    // 0 means failure; a result at or above the buffer size is the size needed, with no usable
    // path written.
    if (length == 0 || length >= kWindowsPathChars) return;
    // Overwrites the directory's terminator and brings its own, as sizeof counts the final null.
    std::memcpy(path + length, kHelpFileTail, sizeof kHelpFileTail);
    WinHelpW(GetParent(dialog), path, HELP_CONTENTS, 0);
}

// Buttons: Esc, Restore defaults, Close and Help.
void OnCommand(HWND dialog, WPARAM wParam) {
    // Button clicks carry notification code 0; other notifications are ignored.
    if (HIWORD(wParam) != 0) return;
    switch (LOWORD(wParam)) {
        case IDCANCEL: EndDialog(dialog, 0); break;
        case IDC_RESTORE_DEFAULTS:
            if (AdjustmentState* state = StateOf(dialog)) {
                state->record->intensity = 0;
                state->record->contrast = 0;
                // Setting a slider's position from code sends no WM_HSCROLL, so labels and preview
                // are updated explicitly.
                SyncAdjustmentControls(dialog);
                RefreshPreview(dialog, true);
            }
            break;
        case IDC_CLOSE: EndDialog(dialog, 1); break;
        case IDC_HELP_BUTTON: ShowHelp(dialog); break;
        default: break;
    }
}

void OnPaint(HWND dialog) {
    PAINTSTRUCT paint{};
    // Begun and ended even without a picture; otherwise the region would stay invalid and WM_PAINT
    // would keep coming.
    const HDC context = BeginPaint(dialog, &paint);
    const AdjustmentState* state = StateOf(dialog);
    if (state != nullptr && state->working != nullptr) PaintPreview(dialog, context);
    EndPaint(dialog, &paint);
}

}  // namespace

void SyncAdjustmentControls(HWND dialog) {
    const AdjustmentState* state = StateOf(dialog);
    if (state == nullptr) return;
    ShowNumber(dialog, IDC_INTENSITY_VALUE, state->record->intensity);
    SendDlgItemMessageW(dialog, IDC_INTENSITY_SLIDER, TBM_SETPOS, TRUE, state->record->intensity);
    ShowNumber(dialog, IDC_CONTRAST_VALUE, state->record->contrast);
    SendDlgItemMessageW(dialog, IDC_CONTRAST_SLIDER, TBM_SETPOS, TRUE, state->record->contrast);
}

void RefreshPreview(HWND dialog, bool invalidate) {
    AdjustmentState* state = StateOf(dialog);
    if (state == nullptr) return;
    if (state->base != nullptr && state->working != nullptr) {
        // Always from the picture as loaded, so that the values never accumulate.
        const SIZE_T bytes = std::min(GlobalSize(state->base), GlobalSize(state->working));
        std::memcpy(GlobalLock(state->working), GlobalLock(state->base), bytes);
        GlobalUnlock(state->base);
        GlobalUnlock(state->working);
        ToneTable table;
        BuildIntensityTable(table, state->record->intensity);
        auto* dib = static_cast<BYTE*>(GlobalLock(state->working));
        // One view serves as source and destination, so the pixels are mapped in place, with the
        // same table for all three channels.
        BitmapView view{};
        MakeBitmapView(reinterpret_cast<BITMAPINFOHEADER*>(dib), PixelsOf(dib), &view);
        MapChannels(table, table, table, &view, &view);
        GlobalUnlock(state->working);
    }
    // Works on the pixels the intensity step has just left, so the order of the two steps matters.
    if (state->working != nullptr) {
        auto* dib = static_cast<BYTE*>(GlobalLock(state->working));
        const LONG contrast = state->record->contrast;
        AdjustContrastPreview(contrast, contrast, contrast, reinterpret_cast<BITMAPINFOHEADER*>(dib), PixelsOf(dib));
        GlobalUnlock(state->working);
    }
    if (invalidate) {
        // Right and bottom are exclusive: a 200 by 150 picture gives 10, 10, 210, 160. The
        // background is not erased, as the picture covers the whole area.
        const RECT area{kPreviewLeft, kPreviewTop, kPreviewLeft + state->width, kPreviewTop + state->height};
        InvalidateRect(dialog, &area, FALSE);
    }
}

void PaintPreview(HWND dialog, HDC context) {
    const AdjustmentState* state = StateOf(dialog);
    if (state == nullptr || state->working == nullptr) return;
    auto* dib = static_cast<BYTE*>(GlobalLock(state->working));
    // Source and target sizes are equal, so nothing is scaled. The packed DIB's header and colour
    // table serve directly as the BITMAPINFO.
    StretchDIBits(context, kPreviewLeft, kPreviewTop, state->width, state->height, 0, 0, state->width, state->height,
                  PixelsOf(dib), reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(state->working);
}

// The image adjustments dialog's messages: TRUE for WM_INITDIALOG, FALSE
// otherwise.
DRIVER_EXPORT INT_PTR ColorCorrectionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: StartAdjustments(dialog, reinterpret_cast<DialogInitRecord*>(lParam)); return TRUE;
        case WM_HSCROLL: OnSlider(dialog, reinterpret_cast<HWND>(lParam)); return FALSE;
        case WM_COMMAND: OnCommand(dialog, wParam); return FALSE;
        case WM_HELP: ShowHelp(dialog); return FALSE;
        case WM_PAINT: OnPaint(dialog); return FALSE;
        case WM_DESTROY:
            // Freed here rather than at EndDialog, after which messages may still arrive; the
            // cleared slot makes StateOf give null to later ones.
            delete StateOf(dialog);
            SetWindowLongPtrW(dialog, DWLP_USER, 0);
            return FALSE;
        default: return FALSE;
    }
}
