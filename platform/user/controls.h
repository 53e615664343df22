// controls.h — what the built-in controls share: their state read under the lock, and
// the notification to their parent.
#pragma once

#include "user/internal.h"

namespace platform::user {

// A control's look at paint time.
struct ControlLook {
    DWORD style = 0;
    int id = 0;
    std::u16string text;
    bool enabled = true;
    bool focused = false;
    int em = 10;
    HWND parent = nullptr;
};

// Reads the control's look; false when it is gone.
bool ReadLook(HWND window, ControlLook* look);
// WM_COMMAND with the control's id and `code` to its parent.
void NotifyParent(HWND window, WORD code);
// Paints the control with `draw` between BeginPaint and EndPaint, into its picture.
void PaintControl(HWND window, const std::function<void(Surface, const RECT& clip, const RECT& client, const ControlLook&)>& draw);

}  // namespace platform::user
