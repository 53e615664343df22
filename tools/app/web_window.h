// web_window.h — a window of the platform as a web page shows it: its controls as HTML, each
// where the window puts it, and its client area as a PNG picture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

// Text made safe for HTML element content and quoted attribute values.
std::string EscapeHtml(std::string_view text);
// The controls of `window` as HTML elements placed at the controls' pixel rectangles: push
// buttons as submit buttons named "click" with the control's id, trackbars as range inputs
// named "track-ID" with the trackbar's range and position, group boxes as frames, other
// controls as their text; hidden controls are left out. Empty when the window is gone.
std::string ControlsHtml(HWND window);
// PNG bytes as a data: URL for an <img> (base64).
std::string PngDataUrl(const std::vector<BYTE>& png);
// The window's client area as PNG bytes.
bool WindowPng(HWND window, std::vector<BYTE>* png);
