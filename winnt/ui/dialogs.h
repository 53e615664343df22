// dialogs.h — the two exported dialogs: image adjustments (template 109) with its live
// preview, and the about box (template 114). Each keeps its state with its dialog window,
// so several of either kind may be open at once.
#pragma once

#include "windef.h"
#include "winuser.h"

// Shows the about box modally over `owner` (the sheets' About button).
void ShowAboutBox(HINSTANCE instance, HWND owner);
// The release number in a message box over `owner`.
void ShowReleaseBox(HINSTANCE instance, HWND owner);

// Where the preview is drawn in the dialog's client area, in pixels.
inline constexpr int kPreviewLeft = 10;
inline constexpr int kPreviewTop = 10;

// Rebuilds the working picture from the base picture with the record's intensity and then
// its contrast; invalidates the preview's rectangle when asked.
void RefreshPreview(HWND dialog, bool invalidate);
// Labels and sliders to the record's intensity and contrast.
void SyncAdjustmentControls(HWND dialog);
// Draws the working picture at its own size at the preview's place.
void PaintPreview(HWND dialog, HDC context);
