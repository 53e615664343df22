// web_sheet_page.cpp — a property sheet's items as a form.
#include "web_sheet_page.h"

#include <charconv>

#include "uihost.h"
#include "web_actions.h"
#include "web_window.h"
#include "wide.h"

namespace {

// Turns a running property sheet into form controls and applies the submitted form back to it.
// ActOnSheet handles one form in a fixed order and returns an error text or nothing; SheetHtml
// then describes the sheet afresh, so the page shows what the sheet made of the changes. While the
// owner's dialog is open, both work on that dialog instead of the sheet. The two share the field
// names written here and the session's helpAsked flag.
constexpr char kItemPrefix[] = "item-";
constexpr int kDialogGoneMs = 2000;
// How long a page waits for the message box or help topic that an action raises.
constexpr int kRequestWaitMs = 2000;

// A whole number, or false.
bool ParseWhole(const std::string& text, long* value) {
    // The whole text must be used up: "12" gives 12, while "12a", an empty field or a number too
    // large for a long is refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The form's number in a field, or false when it has none.
bool FormNumber(const Form& form, const char* name, long* value) {
    const auto field = form.find(name);
    return field != form.end() && ParseWhole(field->second, value);
}

// One item's choices as radio buttons, a list, or its push button.
std::string ItemControl(const SheetHostItem& item) {
    const std::string name = kItemPrefix + std::to_string(item.item);
    const std::string disabled = item.changeable ? "" : " disabled";
    std::string html;
    if (item.type == "pushbutton") {
        // The face is the first choice's text; without one, or when it is empty, the item's name
        // stands in.
        const std::string face = item.choices.empty() || item.choices[0].empty() ? WideToUtf8(item.name)
                                                                                   : WideToUtf8(item.choices[0]);
        // Browsers send a submit button's name and value only when it was the one clicked, so
        // `press` carries just that item's number.
        return "<button type=\"submit\" class=\"quorl-press\" name=\"press\" value=\"" + std::to_string(item.item) +
               "\"" + disabled + ">" + EscapeHtml(face) + "</button>";
    }
    const bool list = item.type == "listbox" || item.type == "combobox";
    if (list) html += "<select name=\"" + name + "\"" + disabled + ">";
    for (std::size_t k = 0; k < item.choices.size(); ++k) {
        const std::string value = std::to_string(k);
        // Choices are sent as their zero-based index, the same number that the sheet keeps as its
        // selection.
        const bool chosen = static_cast<LONG>(k) == item.selection;
        const std::string text = EscapeHtml(WideToUtf8(item.choices[k]));
        if (list) {
            html += "<option value=\"" + value + "\"" + (chosen ? " selected" : "") + ">" + text + "</option>";
        } else {
            html += "<label><input type=\"radio\" name=\"" + name + "\" value=\"" + value + "\"" +
                    (chosen ? " checked" : "") + disabled + "> " + text + "</label> ";
        }
    }
    if (list) html += "</select>";
    return html;
}

}  // namespace

std::string ActOnSheet(PageSession& page, const Form& form) {
    // The cast is unchecked: the caller must pass a SheetPageSession, here and in SheetHtml.
    auto& session = static_cast<SheetPageSession&>(page);
    // Answers go first, because a message box or help topic can be waiting while the dialog or
    // sheet below it is still open.
    if (form.count("answer") != 0) return AnswerFormRequest(form) ? "" : "That box is no longer open.";
    if (HWND dialog = session.sheet.Dialog(); dialog != nullptr) {
        if (!ApplyDialogForm(dialog, form)) return "The dialog did not take that.";
        // Gives a dialog that is closing up to two seconds to go, so that the next page shows the
        // sheet again. One that stays open is no error; it is simply shown again.
        uihost::WaitForWindowGone(dialog, kDialogGoneMs);
        return {};
    }
    HSHEET sheet = session.sheet.Sheet();
    SheetHostView view;
    if (sheet == nullptr || !SheetHostDescribe(sheet, &view)) return "The sheet has ended.";
    for (const SheetHostItem& item : view.items) {
        const auto field = form.find(kItemPrefix + std::to_string(item.item));
        long choice = 0;
        // Browsers leave out disabled controls, so a missing field means no change. With selection
        // 1, "item-3" sent as 1 is skipped, while 2 selects choice 2 of item 3.
        if (field == form.end() || !ParseWhole(field->second, &choice) || choice == item.selection) continue;
        if (!SheetHostSelect(sheet, item.item, choice)) return "The sheet did not take that choice.";
    }
    long number = 0;
    // With a wait of 0 the search for a new window looks just once, so a button that opens no
    // dialog does not delay the page.
    if (FormNumber(form, "press", &number) && !session.sheet.Press(static_cast<int>(number), 0))
        return "The sheet did not take the button.";
    if (FormNumber(form, "help", &number)) {
        SheetHostHelpRequest shown;
        if (!SheetHostHelp(sheet, static_cast<int>(number), &shown)) return "This item has no help.";
        // The topic may come up a little later; the flag makes the next SheetHtml wait for it.
        session.helpAsked = true;
    }
    // Comes after the choices, so that OK acts on a sheet that already has the selections sent
    // along with it.
    const auto action = form.find("action");
    if (action == form.end()) return {};
    if (action->second == "about") return session.sheet.About(kPageWaitMs) ? "" : "The sheet has no About.";
    if (action->second == "ok") {
        if (!SheetHostOk(sheet)) return "The sheet refused OK.";
    } else if (action->second == "cancel") {
        SheetHostCancel(sheet);
    } else {
        return "Unknown action.";
    }
    // Reached only for OK and Cancel, the two actions that end the sheet.
    WaitForEnd(session);
    return {};
}

std::string SheetHtml(PageSession& page, const std::string& extra) {
    auto& session = static_cast<SheetPageSession&>(page);
    if (HWND dialog = session.sheet.Dialog(); dialog != nullptr) {
        return DialogHtml(dialog) + RequestHtml(dialog, kRequestWaitMs);
    }
    HSHEET sheet = session.sheet.Sheet();
    SheetHostView view;
    if (sheet == nullptr || !SheetHostDescribe(sheet, &view)) return {};
    std::string html = "<h2 class=\"quorl-sheet-title\">" + EscapeHtml(WideToUtf8(view.title)) + "</h2>\n";
    for (std::size_t page = 0; page < view.pages.size(); ++page) {
        html += "<h3 class=\"quorl-sheet-page\">" + EscapeHtml(WideToUtf8(view.pages[page])) + "</h3>\n";
        html += "<table class=\"quorl-items\">\n";
        for (const SheetHostItem& item : view.items) {
            // Items are matched to their page by its zero-based index, which keeps the order of
            // the view within each table.
            if (item.page != static_cast<int>(page)) continue;
            html += "<tr data-item=\"" + std::to_string(item.item) + "\"><th>" + EscapeHtml(WideToUtf8(item.name)) +
                    "</th><td>" + ItemControl(item) + "</td><td>";
            if (item.helpIndex != 0)
                html += "<button type=\"submit\" class=\"quorl-help\" name=\"help\" value=\"" +
                        std::to_string(item.item) + "\" title=\"Help\">?</button>";
            html += "</td></tr>\n";
        }
        html += "</table>\n";
    }
    html += RequestHtml(nullptr, session.helpAsked ? kRequestWaitMs : 0);
    // Cleared once used, so later drawings of the page do not wait for a topic nobody asked for.
    session.helpAsked = false;
    html += extra;
    html += "<p><button type=\"submit\" name=\"action\" value=\"ok\">OK</button> "
            "<button type=\"submit\" name=\"action\" value=\"cancel\">Cancel</button>";
    if (view.about) html += " <button type=\"submit\" name=\"action\" value=\"about\">About</button>";
    return html + "</p>\n";
}
