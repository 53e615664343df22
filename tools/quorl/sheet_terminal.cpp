// sheet_terminal.cpp — the driver's property sheets on a terminal and from arguments.
#include "sheet_terminal.h"

#include <cctype>
#include <istream>
#include <optional>
#include <ostream>
#include <thread>

#include "sheet_calls.h"
#include "started_programs.h"
#include "uihost.h"
#include "winuser.h"
#include "wide.h"

namespace {

// How long the about box may take to come up.
constexpr int kWindowWaitMs = 5000;
// The control UseAboutBox looks for in the about box, to print its text and to double-click it.
constexpr int kAboutTextId = 1156;

// Letters and digits only, lower case: "Flip image 180º" and "flip image 180" compare equal.
std::string Folded(const std::string& text) {
    std::string out;
    // Read as unsigned char because isalnum and tolower are undefined for negative values, which
    // the bytes of a non-ASCII UTF-8 character can be.
    for (unsigned char c : text) {
        if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
    }
    return out;
}

// Whether `given` names `name`: the whole of it, its first words or its last words.
bool Names(const std::string& given, const std::string& name) {
    const std::string g = Folded(given);
    // Text such as "--" folds to nothing and would match a word made of symbols alone, so it names
    // no item.
    if (g.empty()) return false;
    // Tries the whole name, then what is left after each space; the second loop tries what stands
    // before each space. For "Paper Source" these are "Paper Source", "Source" and "Paper". Words
    // from the middle of a longer name do not match.
    for (std::size_t start = 0; start != std::string::npos;) {
        if (Folded(name.substr(start)) == g) return true;
        start = name.find(' ', start);
        if (start != std::string::npos) ++start;
    }
    for (std::size_t end = name.find(' '); end != std::string::npos; end = name.find(' ', end + 1)) {
        if (Folded(name.substr(0, end)) == g) return true;
    }
    return false;
}

// A 1-based number, or none.
std::optional<std::size_t> Number(const std::string& text) {
    // At most four digits, so stoul cannot overflow; longer digit strings are treated as text. "0"
    // comes back as 0 and is dropped by the callers' range checks.
    if (text.empty() || text.size() > 4) return std::nullopt;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return static_cast<std::size_t>(std::stoul(text));
}

// A position within the list wins over a name, and a number outside it is still tried as a name.
// Returns a pointer into view, valid while that view lives, or null with the message in error.
const SheetHostItem* FindItem(const SheetHostView& view, const std::string& given, std::string* error) {
    if (const auto number = Number(given); number && *number >= 1 && *number <= view.items.size()) {
        return &view.items[*number - 1];
    }
    const SheetHostItem* found = nullptr;
    for (const SheetHostItem& item : view.items) {
        if (!Names(given, WideToUtf8(item.name))) continue;
        // The search goes on after a match to catch a second one: "Paper" would be refused if two
        // items began with that word. A full name has no precedence over a partial one.
        if (found != nullptr) {
            *error = "\"" + given + "\" names more than one item";
            return nullptr;
        }
        found = &item;
    }
    if (found == nullptr) *error = "no item \"" + given + "\" (see --show)";
    return found;
}

// Gives the 0-based index the sheet works with. For the choices "150" and "300", "2" is a position
// and gives 1, and "300" is too large for a position, matches as text and also gives 1. Unlike an
// item, a choice needs its whole text.
std::optional<LONG> FindChoice(const SheetHostItem& item, const std::string& given, std::string* error) {
    if (const auto number = Number(given); number && *number >= 1 && *number <= item.choices.size()) {
        return static_cast<LONG>(*number - 1);
    }
    for (std::size_t i = 0; i < item.choices.size(); ++i) {
        if (Folded(given) == Folded(WideToUtf8(item.choices[i]))) return static_cast<LONG>(i);
    }
    *error = WideToUtf8(item.name) + ": no choice \"" + given + "\"";
    return std::nullopt;
}

// A snapshot of the sheet: take a new one after a change to see the new selections.
SheetHostView View(HSHEET sheet) {
    SheetHostView view;
    SheetCalls()->describe(sheet, &view);
    return view;
}

// One ITEM=VALUE (or item and value apart) chosen on the sheet; false with the reason.
bool Choose(HSHEET sheet, const SheetHostView& view, const std::string& itemText, const std::string& valueText,
            std::string* error) {
    const SheetHostItem* item = FindItem(view, itemText, error);
    if (item == nullptr) return false;
    if (item->type == "pushbutton") {
        *error = WideToUtf8(item->name) + " is a button, not a choice";
        return false;
    }
    const std::optional<LONG> choice = FindChoice(*item, valueText, error);
    if (!choice) return false;
    // The sheet has the last word: it can refuse a choice that reads correctly, and that refusal
    // is reported here.
    if (!SheetCalls()->select(sheet, item->item, *choice)) {
        *error = WideToUtf8(item->name) + ": cannot be changed here";
        return false;
    }
    return true;
}

// The about box, as the person at the terminal sees and uses it: its text; "release"
// double-clicks the text, anything else presses Ok.
void UseAboutBox(std::istream& in, std::ostream& out) {
    // Runs on a thread of its own, started by RunSheetOnTerminal while the call that shows the box
    // is under way. If no box comes up in time, it returns without reading any input.
    const HWND about = uihost::WaitForWindow(u"About ", kWindowWaitMs);
    if (about == nullptr) return;
    std::vector<uihost::Control> controls;
    uihost::ListControls(about, &controls);
    const uihost::Control* text = nullptr;
    const uihost::Control* ok = nullptr;
    for (const uihost::Control& c : controls) {
        if (c.id == kAboutTextId) text = &c;
        if (c.id == 1) ok = &c;
    }
    if (text != nullptr) out << WideToUtf8(text->text) << "\n";
    out << "(\"release\" double-clicks the text; Enter closes the box)\n> " << std::flush;
    std::string line;
    while (std::getline(in, line) && line == "release" && text != nullptr) {
        // One unit in from the corner of the text's rectangle, so the click lands on the text and
        // not on its edge.
        uihost::DoubleClick(about, {text->rect.left + 1, text->rect.top + 1});
        out << "> " << std::flush;
    }
    // Any other line, and the end of the input too, closes the box; the thread showing it waits
    // for that.
    if (ok != nullptr) uihost::Click(ok->window);
}

}  // namespace

void PrintSheet(const SheetHostView& view, std::ostream& out) {
    out << WideToUtf8(view.title) << "\n";
    for (const SheetHostItem& item : view.items) {
        // Items are numbered from 0 inside the sheet and from 1 on the terminal.
        out << "  " << item.item + 1 << ". " << WideToUtf8(item.name);
        if (item.type == "pushbutton") {
            out << "  [button]";
        } else {
            // Prints a line such as "2. Paper Source: Tray  (1 Auto, 2 Tray)". at() throws for a
            // selection outside the choices instead of reading past them.
            out << ": " << WideToUtf8(item.choices.at(static_cast<std::size_t>(item.selection))) << "  (";
            for (std::size_t i = 0; i < item.choices.size(); ++i)
                out << (i == 0 ? "" : ", ") << i + 1 << " " << WideToUtf8(item.choices[i]);
            out << ")";
        }
        if (!item.changeable) out << "  [cannot be changed]";
        out << "\n";
    }
}

bool ApplyAssignments(HSHEET sheet, const std::vector<std::string>& assignments, std::string* error) {
    const SheetHostView view = View(sheet);
    // Every assignment is read before the first choice is made.
    for (const std::string& a : assignments) {
        // The first '=' splits, so a value may itself contain one.
        const std::size_t equals = a.find('=');
        if (equals == std::string::npos) {
            *error = "\"" + a + "\": give ITEM=VALUE";
            return false;
        }
        const SheetHostItem* item = FindItem(view, a.substr(0, equals), error);
        if (item == nullptr || !FindChoice(*item, a.substr(equals + 1), error)) return false;
    }
    // Choices are made in the order given, so of two for the same item the later one stands. One
    // can still be refused by the sheet here, after others were made; the caller then has to
    // cancel the sheet.
    for (const std::string& a : assignments) {
        const std::size_t equals = a.find('=');
        if (!Choose(sheet, view, a.substr(0, equals), a.substr(equals + 1), error)) return false;
    }
    return true;
}

void RunSheetOnTerminal(HSHEET sheet, std::istream& in, std::ostream& out) {
    out << "Choose with \"ITEM CHOICE\" or ITEM=CHOICE; also about, help ITEM, ok, cancel, ?\n";
    PrintSheet(View(sheet), out);
    std::string line;
    while (out << "> " << std::flush, std::getline(in, line)) {
        // Either separator works: "3 2" and "3=2" both give the word "3" and the rest "2".
        const std::size_t space = line.find_first_of(" =");
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        std::string error;
        const SheetHostView view = View(sheet);
        if (word == "ok") {
            // When OK is refused the sheet is still open, and the loop goes on reading commands.
            if (SheetCalls()->ok(sheet)) return;
            out << "the sheet did not take OK\n";
        } else if (word == "cancel") {
            SheetCalls()->cancel(sheet);
            return;
        } else if (word == "?" || word.empty()) {
            PrintSheet(view, out);
        } else if (word == "about") {
            // about() keeps this thread busy while the box is up, so a second thread reads the
            // terminal. This one reads nothing more until the join, which keeps the two from
            // sharing the input.
            std::thread user(UseAboutBox, std::ref(in), std::ref(out));
            SheetCalls()->about(sheet);
            user.join();
        } else if (word == "help") {
            const SheetHostItem* item = FindItem(view, rest, &error);
            // The help viewer opens the topic the sheet asks for.
            SheetHostHelpRequest shown;
            if (item != nullptr && !SheetCalls()->help(sheet, item->item, &shown)) {
                error = "no help for " + WideToUtf8(item->name);
            } else if (item != nullptr) {
                WinHelpW(nullptr, shown.file.c_str(), HELP_CONTEXT, shown.topic);
            }
        } else if (const SheetHostItem* item = FindItem(view, word, &error); item != nullptr) {
            if (item->type == "pushbutton") {
                // A program the button starts shares this terminal: the sheet waits for it.
                if (!SheetCalls()->press(sheet, item->item)) error = WideToUtf8(item->name) + " cannot be pressed here";
                WaitForStartedPrograms();
            } else if (rest.empty()) {
                error = "give a choice for " + WideToUtf8(item->name);
            } else if (Choose(sheet, view, word, rest, &error)) {
                // Takes a new snapshot, because view was read before the choice.
                PrintSheet(View(sheet), out);
            }
        }
        if (!error.empty()) out << error << "\n";
    }
    // The end of the input cancels, so the sheet is ended on this way out as well.
    SheetCalls()->cancel(sheet);
}

// The handler keeps a reference to out, which must outlive this object.
TerminalRequests::TerminalRequests(std::ostream& out) {
    uihost::SetRequestHandler([&out](const uihost::Request& request) {
        if (request.kind == uihost::RequestKind::Help) {
            out << (request.error.empty() ? WideToUtf8(request.title) + "\n" + WideToUtf8(request.topicText)
                                          : WideToUtf8(request.error))
                << "\n";
            return 0;
        }
        out << "[" << WideToUtf8(request.caption) << "] " << WideToUtf8(request.text) << "\n";
        // Answers with the first of the offered answers, or 1 when the request lists none.
        return request.answers.empty() ? 1 : request.answers.front();
    });
}

// Clears the handler and does not bring back an earlier one, so two of these objects should not
// overlap.
TerminalRequests::~TerminalRequests() { uihost::SetRequestHandler(nullptr); }

void WithSheetUser(std::function<void(HSHEET)> user, const std::function<void()>& show) {
    const SheetHostCalls* calls = SheetCalls();
    // Without the library no sheet comes up, and showing one says why.
    if (calls == nullptr) {
        show();
        return;
    }
    // The handler is a plain function with a context pointer, so the std::function travels by
    // address. user is a parameter of this function and stays alive through show(); the handler is
    // cleared before it goes away.
    calls->setOpenHandler(
        [](HSHEET sheet, void* context) { (*static_cast<std::function<void(HSHEET)>*>(context))(sheet); }, &user);
    show();
    calls->setOpenHandler(nullptr, nullptr);
}
