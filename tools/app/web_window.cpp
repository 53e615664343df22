// web_window.cpp — a platform window's controls and picture for a web page.
#include "web_window.h"

#include <string>

#include "uihost.h"
#include "wide.h"
#include "winresrc.h"

namespace {

// Shows a platform window in HTML in two ways: as elements placed over the controls' pixel
// rectangles, and as a picture of its client area. ControlsHtml lists the controls and turns each
// visible one into an element whose field name carries the control's id, so that a submitted form
// can be traced back to the control. WindowPng and PngDataUrl together give the picture as a URL
// that needs no further request.
constexpr DWORD kButtonTypeMask = 0x0F;
constexpr char16_t kTrackbarClass[] = u"msctls_trackbar32";
constexpr char16_t kButtonClass[] = u"button";

// The style attribute that puts an element at the control's rectangle.
std::string Placement(const RECT& rect) {
    return "left:" + std::to_string(rect.left) + "px;top:" + std::to_string(rect.top) +
           "px;width:" + std::to_string(rect.right - rect.left) + "px;height:" +
           std::to_string(rect.bottom - rect.top) + "px";
}

// The class name compared as the platform does, without regard to case.
bool SameClass(const std::u16string& name, std::u16string_view wanted) {
    // Equal lengths are needed before the loop, which indexes both names with one counter.
    if (name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Only A to Z are folded; other characters must match exactly.
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
        if (lower(name[i]) != lower(wanted[i])) return false;
    }
    return true;
}

// One control as an HTML element.
std::string ControlHtml(const uihost::Control& control) {
    const std::string id = std::to_string(control.id);
    const std::string text = EscapeHtml(WideToUtf8(control.text));
    const std::string common = " data-id=\"" + id + "\" style=\"" + Placement(control.rect) + "\"" +
                               (control.enabled ? "" : " disabled");
    // Tested before the button class, and either the control's own flag or its class name is
    // enough.
    if (control.isTrackbar || SameClass(control.className, kTrackbarClass)) {
        return "<input type=\"range\" class=\"quorl-track\" name=\"track-" + id + "\" min=\"" +
               std::to_string(control.rangeMin) + "\" max=\"" + std::to_string(control.rangeMax) + "\" value=\"" +
               std::to_string(control.position) + "\"" + common + ">";
    }
    if (SameClass(control.className, kButtonClass)) {
        // The low four bits of the style hold one button kind as a number, not as separate flags,
        // so they are compared whole. Kinds not handled below fall through to plain text.
        const DWORD type = control.style & kButtonTypeMask;
        if (type == BS_GROUPBOX) return "<fieldset class=\"quorl-group\"" + common + "><legend>" + text + "</legend></fieldset>";
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
            return "<button type=\"submit\" class=\"quorl-button\" name=\"click\" value=\"" + id + "\"" + common + ">" +
                   text + "</button>";
    }
    return "<span class=\"quorl-text\"" + common + ">" + text + "</span>";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Each input character is looked at once, so the & of an entity just written is not
        // escaped again. Bytes of multi-byte UTF-8 characters pass through unchanged.
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string ControlsHtml(HWND window) {
    std::vector<uihost::Control> controls;
    if (!uihost::ListControls(window, &controls)) return {};
    std::string html;
    for (const uihost::Control& control : controls)
        if (control.visible) html += ControlHtml(control) + "\n";
    return html;
}

std::string PngDataUrl(const std::vector<BYTE>& png) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string url = "data:image/png;base64,";
    // Each started group of three bytes becomes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    url.reserve(url.size() + (png.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < png.size(); i += 3) {
        const std::size_t left = png.size() - i;
        // Bytes missing from the last group count as zero, and = marks their places below. A lone
        // 0x4D becomes "TQ==".
        const unsigned bits = (png[i] << 16) | (left > 1 ? png[i + 1] << 8 : 0) | (left > 2 ? png[i + 2] : 0);
        url += kDigits[(bits >> 18) & 63];
        url += kDigits[(bits >> 12) & 63];
        url += left > 1 ? kDigits[(bits >> 6) & 63] : '=';
        url += left > 2 ? kDigits[bits & 63] : '=';
    }
    return url;
}

bool WindowPng(HWND window, std::vector<BYTE>* png) {
    uihost::Picture picture;
    // Nothing is encoded when the picture could not be taken.
    return uihost::TakeClientPicture(window, &picture) && uihost::EncodePng(picture, png);
}
