// web_actions.cpp — a dialog form's fields as user actions on the dialog.
#include "web_actions.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "uihost.h"
#include "winuser.h"

namespace {

constexpr std::string_view kTrackPrefix = "track-";

// The whole text as a number, or false.
bool ParseNumber(std::string_view text, long* value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The control of the dialog with the id the text names, or nullptr.
HWND ControlOf(HWND dialog, std::string_view id) {
    long number = 0;
    return ParseNumber(id, &number) ? GetDlgItem(dialog, static_cast<int>(number)) : nullptr;
}

// Moves a trackbar to the position the text names, unless it stands there already.
bool MoveTo(HWND dialog, std::string_view id, std::string_view position) {
    HWND trackbar = ControlOf(dialog, id);
    uihost::Control control;
    long wanted = 0;
    if (trackbar == nullptr || !ParseNumber(position, &wanted) || !uihost::DescribeControl(trackbar, &control) ||
        !control.isTrackbar)
        return false;
    return control.position == wanted || uihost::MoveTrackbar(trackbar, static_cast<LONG>(wanted));
}

}  // namespace

bool ApplyDialogForm(HWND dialog, const std::map<std::string, std::string>& form) {
    for (const auto& [name, value] : form)
        if (name.starts_with(kTrackPrefix) && !MoveTo(dialog, std::string_view(name).substr(kTrackPrefix.size()), value))
            return false;
    if (const auto click = form.find("click"); click != form.end()) {
        HWND button = ControlOf(dialog, click->second);
        if (button == nullptr || !uihost::Click(button)) return false;
    }
    if (const auto key = form.find("key"); key != form.end()) {
        if (key->second == "escape") return uihost::PressKey(dialog, VK_ESCAPE);
        if (key->second == "enter") return uihost::PressKey(dialog, VK_RETURN);
        return false;
    }
    return true;
}
