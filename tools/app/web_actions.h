// web_actions.h — what a posted dialog form asks for, done as the user would do it on the
// dialog: a button's click, a trackbar dragged to a new place, a key.
#pragma once

#include <map>
#include <string>

#include "windef.h"

// The form's fields: "click" = a control id (a button clicked), "track-ID" = a trackbar's new
// position (moved only when it differs from where the trackbar stands, so the dialog
// procedure sees WM_HSCROLL for real moves alone), "key" = "escape" or "enter". Trackbars
// move before the click, as the user moves them before pressing a button. False, with the
// rest left undone, when a field names no control of the dialog or an action fails.
bool ApplyDialogForm(HWND dialog, const std::map<std::string, std::string>& form);
