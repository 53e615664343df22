// settings_command.cpp — `quorl settings PRINTER`: the printer's printing defaults through
// the driver's document sheet, and with --adjust its image adjustments dialog; and `quorl
// printer properties PRINTER`: the driver's printer sheet.
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "commands.h"
#include "messages.h"
#include "options.h"
#include "printers.h"
#include "sheet_calls.h"
#include "sheet_terminal.h"
#include "ui_driver.h"
#include "uihost.h"
#include "wide.h"
#include "winnt/ui/dialog_init.h"
#include "winuser.h"

namespace {

// Runs two commands that work a printer driver's own dialogs from the command line or a terminal.
// Each command parses into a SettingsArguments record, and its callback calls one of three
// workers: EditDefaults, Adjust or Properties. Before a window opens, Prepare settles the
// printer's name and loads the driver. EditDefaults and Properties give WithSheetUser one function
// that acts on the open sheet and another that opens it, while Adjust runs a dialog on a second
// thread and drives its controls from outside. A worker that fails returns false with a message,
// which the callback writes before ending the command with kExitFailure.
constexpr int kWindowWaitMs = 5000;
constexpr int kImageDialog = 109;
constexpr char16_t kImageDialogCaption[] = u"Image";
// Controls of the image adjustments dialog.
constexpr int kIntensitySlider = 1101;
constexpr int kContrastSlider = 1104;
constexpr int kIntensityLabel = 1107;
constexpr int kContrastLabel = 1110;
constexpr int kRestoreButton = 1041;
constexpr int kCloseButton = 1048;
constexpr int kHelpButton = 1059;

// Filled by the option parser of either command: configure and cancel belong to the printer sheet,
// the other fields after printer to `quorl settings`. The tone values stay text so that an empty
// string can mean "not given"; ReadTone turns them into numbers.
struct SettingsArguments {
    std::string printer;
    std::vector<std::string> assignments;
    bool show = false;
    bool adjust = false;
    std::string intensity;
    std::string contrast;
    std::string picture;
    bool configure = false;
    bool cancel = false;
};

// Whether the person at the terminal works the sheet or dialog.
bool Interactive(const CommandContext& ctx) { return ctx.in != nullptr && ctx.inIsTerminal; }

// The printer named, or the first one; loads the interface driver. False with the message.
bool Prepare(const SettingsArguments& args, UiDriver* ui, std::u16string* printer, std::string* error) {
    // Both calls return true on success, so each arm is negated to make the condition mean "no
    // name could be settled"; the message is then already in error.
    if (args.printer.empty() ? !DefaultPrinterName(printer, error)
                             : !ReadWide("printer name", args.printer, printer, error))
        return false;
    return ui->Load(u"", error);
}

// The document sheet on the printer's defaults: shown, set from arguments or worked at the
// terminal; OK stores the result.
bool EditDefaults(const SettingsArguments& args, CommandContext& ctx, std::string* error) {
    UiDriver ui;
    std::u16string printer;
    if (!Prepare(args, &ui, &printer, error)) return false;
    if (args.show && !args.assignments.empty()) {
        *error = "--show lists the settings; give ITEM=VALUE without it";
        return false;
    }
    // With neither --show nor assignments the sheet is worked by hand, which needs a terminal.
    // Redirected input without settings is turned away by the next check instead of being read as
    // commands.
    const bool interactive = !args.show && args.assignments.empty() && Interactive(ctx);
    if (!args.show && args.assignments.empty() && !interactive) {
        *error = "give ITEM=VALUE settings or --show (the input is not a terminal)";
        return false;
    }
    TerminalRequests requests(ctx.out);
    // Kept apart from error, which the call that opens the sheet receives as well. A refused
    // assignment ends the sheet through cancel, so the outcome alone could not tell it from an
    // ordinary cancel.
    std::string choiceError;
    SheetOutcome outcome = SheetOutcome::Failed;
    WithSheetUser(
        [&](HSHEET sheet) {
            // Each branch ends the sheet before it returns: RunSheetOnTerminal does so itself,
            // --show cancels after listing, and assignments finish with ok or cancel. Keep that so
            // in a new branch.
            if (interactive) {
                RunSheetOnTerminal(sheet, *ctx.in, ctx.out);
                return;
            }
            if (args.show) {
                SheetHostView view;
                SheetCalls()->describe(sheet, &view);
                PrintSheet(view, ctx.out);
                SheetCalls()->cancel(sheet);
                return;
            }
            // Some choices may already be made on the sheet when a later one is refused;
            // cancelling drops them together, which is what the "nothing was changed" message
            // relies on.
            if (ApplyAssignments(sheet, args.assignments, &choiceError)) {
                SheetCalls()->ok(sheet);
            } else {
                SheetCalls()->cancel(sheet);
            }
        },
        [&] { outcome = EditPrintingDefaults(ui, printer, error); });
    // Looked at before the outcome, because the reason an assignment was refused is the message
    // the user needs.
    if (!choiceError.empty()) {
        *error = choiceError + "; nothing was changed";
        return false;
    }
    if (outcome == SheetOutcome::Failed) return false;
    if (!args.show) {
        ctx.out << (outcome == SheetOutcome::Ok ? "Stored the printing defaults of " : "Nothing changed for ")
                << PrinterLabel(printer) << "\n";
    }
    return true;
}

// A number option in the tone range, when given.
bool ReadTone(const char* option, const std::string& text, std::optional<LONG>* value, std::string* error) {
    // An option not given succeeds and leaves value empty, so callers test the optional and not
    // the return value to learn whether there is a number.
    if (text.empty()) return true;
    long number = 0;
    if (!ReadWhole(option, text, &number, error)) return false;
    // Both ends are allowed: -100 and 100 pass, 101 is refused with the text as it was typed.
    if (number < -100 || number > 100) {
        *error = std::string(option) + ": " + text + " is out of range (-100 to 100)";
        return false;
    }
    *value = number;
    return true;
}

// The image adjustments dialog as its outside caller runs it: on its own thread, with the
// record holding the defaults' values, its result once it ends.
class AdjustmentsDialog {
public:
    // Starts the dialog's thread, then waits up to kWindowWaitMs for its window. A dialog that did
    // not come up shows as a null window(), which the caller must check before using the controls.
    // Both ui and record are used by the other thread, so they must outlive this object.
    AdjustmentsDialog(const UiDriver& ui, DialogInitRecord* record)
        : thread_([&ui, record, this] {
              // DialogBoxParamW returns when the dialog ends, so the thread lives exactly as long
              // as the dialog and its return value is the dialog's result.
              result_ = DialogBoxParamW(ui.instance(), MAKEINTRESOURCEW(kImageDialog), nullptr, ui.colorCorrection,
                                        reinterpret_cast<LPARAM>(record));
          }) {
        window_ = uihost::WaitForWindow(kImageDialogCaption, kWindowWaitMs);
    }
    ~AdjustmentsDialog() {
        // False once Result() has joined the thread. Otherwise the caller left early, for instance
        // after a picture that could not be written, and an open dialog gets Esc so that the join
        // can finish.
        if (thread_.joinable()) {
            // A wait of 0 asks whether the window is gone at this moment; the key is sent just to
            // a window that is still there.
            if (window_ != nullptr && uihost::WaitForWindowGone(window_, 0) == false)
                uihost::PressKey(window_, VK_ESCAPE);
            thread_.join();
        }
    }
    AdjustmentsDialog(const AdjustmentsDialog&) = delete;
    AdjustmentsDialog& operator=(const AdjustmentsDialog&) = delete;

    HWND window() const { return window_; }
    // Lists the dialog's controls anew at each call and returns the first with this id, or null
    // when none has it.
    HWND Control(int id) const {
        std::vector<uihost::Control> controls;
        uihost::ListControls(window_, &controls);
        for (const uihost::Control& c : controls) {
            if (c.id == id) return c.window;
        }
        return nullptr;
    }
    std::string Text(int id) const {
        uihost::Control control;
        return uihost::DescribeControl(Control(id), &control) ? WideToUtf8(control.text) : "";
    }
    // Waits for the end; 1 for Close, 0 for Esc.
    INT_PTR Result() {
        // The join also makes result_ and the caller's record readable here, since the dialog's
        // thread has finished writing them. Call this once: joining a thread a second time throws.
        thread_.join();
        return result_;
    }

private:
    // Declared before thread_ because members are initialized in this order: the thread may write
    // the result as soon as it starts, and a later initialization to -1 could overwrite it.
    INT_PTR result_ = -1;
    std::thread thread_;
    HWND window_ = nullptr;
};

// Writes the dialog as it stands as a PNG picture.
bool SavePicture(HWND window, const std::string& path, std::string* error) {
    uihost::Picture picture;
    if (!uihost::TakePicture(window, &picture) || !uihost::SavePng(picture, path)) {
        *error = "--picture: cannot write " + path;
        return false;
    }
    return true;
}

// The dialog at the terminal: commands until close or esc.
void AdjustOnTerminal(AdjustmentsDialog& dialog, CommandContext& ctx) {
    std::ostream& out = ctx.out;
    const auto state = [&] {
        out << "intensity " << dialog.Text(kIntensityLabel) << ", contrast " << dialog.Text(kContrastLabel) << "\n";
    };
    out << "Commands: intensity N, contrast N, restore, picture FILE, help, close, esc\n";
    state();
    std::string line;
    // The comma expression prints the prompt before each read, and the result of getline decides
    // whether the loop goes on.
    while (out << "> " << std::flush, std::getline(*ctx.in, line)) {
        // Splits at the first space and keeps the others, so "picture my dialog.png" gives the
        // file name "my dialog.png". Without a space the whole line is the word and rest is empty.
        const std::size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        std::string error;
        if (word == "close") {
            uihost::Click(dialog.Control(kCloseButton));
            return;
        }
        if (word == "esc") {
            uihost::PressKey(dialog.window(), VK_ESCAPE);
            return;
        }
        if (word == "intensity" || word == "contrast") {
            std::optional<LONG> value;
            // A bare "intensity" passes ReadTone with no value: the slider stays put and the state
            // is printed again.
            if (ReadTone(word.c_str(), rest, &value, &error) && value) {
                uihost::MoveTrackbar(dialog.Control(word == "intensity" ? kIntensitySlider : kContrastSlider), *value);
            }
        } else if (word == "restore") {
            uihost::Click(dialog.Control(kRestoreButton));
        } else if (word == "help") {
            uihost::Click(dialog.Control(kHelpButton));
        } else if (word == "picture") {
            if (SavePicture(dialog.window(), rest, &error)) out << "wrote " << rest << "\n";
        } else {
            error = "unknown command \"" + word + "\"";
        }
        if (!error.empty()) out << error << "\n";
        state();
    }
    // Reached when the input ends without close or esc; it counts as Esc, so the defaults are
    // kept.
    uihost::PressKey(dialog.window(), VK_ESCAPE);
}

// The image adjustments dialog on the defaults' intensity and contrast; Close stores the
// values chosen, Esc keeps the defaults as they were.
bool Adjust(const SettingsArguments& args, CommandContext& ctx, std::string* error) {
    std::optional<LONG> intensity, contrast;
    // The numbers are checked before the driver is loaded, so a mistyped value fails without
    // touching the printer.
    if (!ReadTone("--intensity", args.intensity, &intensity, error) ||
        !ReadTone("--contrast", args.contrast, &contrast, error))
        return false;
    UiDriver ui;
    std::u16string printer;
    if (!Prepare(args, &ui, &printer, error)) return false;
    // One of the three options is enough to make the run scripted. With --picture alone the
    // sliders stay where the defaults put them, and the dialog is still ended with Close.
    const bool scripted = intensity || contrast || !args.picture.empty();
    if (!scripted && !Interactive(ctx)) {
        *error = "--adjust: give --intensity, --contrast or --picture (the input is not a terminal)";
        return false;
    }
    DriverDevmode devmode;
    if (ApplicationDevmode(ui, printer, false, &devmode, error) != SheetOutcome::Ok) return false;
    // The record carries values both ways: the defaults go in here, and the chosen values are read
    // back after Close. It is declared before the dialog object, so it is destroyed after the
    // thread that uses it has been joined.
    DialogInitRecord record{};
    record.instance = ui.instance();
    record.intensity = devmode.priv.intensity;
    record.contrast = devmode.priv.contrast;

    // Set up before the dialog and taken down after it, so that requests raised while the dialog
    // closes still reach the terminal.
    TerminalRequests requests(ctx.out);
    AdjustmentsDialog dialog(ui, &record);
    if (dialog.window() == nullptr) {
        *error = "the image adjustments dialog did not come up";
        return false;
    }
    if (scripted) {
        // The sliders move first, so a picture shows the new values, and Close comes last because
        // it ends the window. If the picture fails, the return leaves the dialog to its
        // destructor, which sends Esc, and nothing is stored.
        if (intensity) uihost::MoveTrackbar(dialog.Control(kIntensitySlider), *intensity);
        if (contrast) uihost::MoveTrackbar(dialog.Control(kContrastSlider), *contrast);
        if (!args.picture.empty() && !SavePicture(dialog.window(), args.picture, error)) return false;
        uihost::Click(dialog.Control(kCloseButton));
    } else {
        AdjustOnTerminal(dialog, ctx);
    }
    // Leaving the dialog by Esc is a normal end, so the command succeeds. Result() must come
    // before record is read below, as it waits for the dialog's thread.
    if (dialog.Result() != 1) {
        ctx.out << "Nothing changed for " << PrinterLabel(printer) << "\n";
        return true;
    }
    // Two fields are replaced in the structure read earlier; the rest goes back as it was, because
    // the whole structure is stored as bytes.
    devmode.priv.intensity = record.intensity;
    devmode.priv.contrast = record.contrast;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&devmode);
    if (!StoreDefaultDevmode(printer, std::vector<std::uint8_t>(bytes, bytes + sizeof devmode), error)) return false;
    ctx.out << "Stored intensity " << record.intensity << " and contrast " << record.contrast << " for "
            << PrinterLabel(printer) << "\n";
    return true;
}

// The printer sheet: its button pressed when asked, then OK (which publishes the private
// settings) or Cancel; or worked at the terminal.
bool Properties(const SettingsArguments& args, CommandContext& ctx, std::string* error) {
    UiDriver ui;
    std::u16string printer;
    if (!Prepare(args, &ui, &printer, error)) return false;
    // Either flag makes the run scripted, and so does input that is not a terminal; with no flag
    // such a run prints the sheet and presses OK.
    const bool interactive = !args.configure && !args.cancel && Interactive(ctx);
    TerminalRequests requests(ctx.out);
    SheetOutcome outcome = SheetOutcome::Failed;
    WithSheetUser(
        [&](HSHEET sheet) {
            if (interactive) {
                RunSheetOnTerminal(sheet, *ctx.in, ctx.out);
                return;
            }
            SheetHostView view;
            SheetCalls()->describe(sheet, &view);
            PrintSheet(view, ctx.out);
            // The button is taken to be the sheet's first item, and an empty sheet skips the
            // press. With --cancel as well, the button is still pressed before the sheet is
            // cancelled.
            if (args.configure && !view.items.empty()) SheetCalls()->press(sheet, view.items.front().item);
            if (args.cancel) {
                SheetCalls()->cancel(sheet);
            } else {
                SheetCalls()->ok(sheet);
            }
        },
        [&] { outcome = EditPrinterProperties(ui, printer, error); });
    if (outcome == SheetOutcome::Failed) return false;
    ctx.out << (outcome == SheetOutcome::Ok ? "Applied the printer properties of " : "Nothing changed for ")
            << PrinterLabel(printer) << "\n";
    return true;
}

// Runs `work` as the command's callback; a failure ends with its message.
void OnRun(CLI::App* command, std::shared_ptr<SettingsArguments> args, CommandContext& ctx,
           bool (*work)(const SettingsArguments&, CommandContext&, std::string*)) {
    // The shared pointer is copied into the callback, which runs during parsing, after the
    // function that made the arguments has returned. ctx is held by reference and must outlive the
    // app's parsing.
    command->callback([args, &ctx, work] {
        std::string error;
        if (!work(*args, ctx, &error)) {
            WriteError(ctx.err, error);
            throw CLI::RuntimeError(kExitFailure);
        }
    });
}

}  // namespace

// The options write straight into the fields of args, and the callback shares ownership of it, so
// the fields are still there when parsing happens later.
void AddSettingsCommand(CLI::App& app, CommandContext& ctx) {
    auto args = std::make_shared<SettingsArguments>();
    CLI::App* settings =
        app.add_subcommand("settings",
                           "A printer's printing defaults through the driver's document sheet (or --adjust: its image "
                           "adjustments); on a terminal without settings, interactive");
    settings->add_option("PRINTER", args->printer, "The printer (default: `quorl printer default`)");
    settings->add_option("SETTING", args->assignments,
                         "ITEM=VALUE: an item's number or name (Orientation, Source, Flip, Paperticket) and a "
                         "choice's number or text, e.g. Orientation=Portrait Source=\"Card tray\"");
    settings->add_flag("--show", args->show, "List the items, their choices and the current selections");
    settings->add_flag("--adjust", args->adjust, "The image adjustments dialog: intensity and contrast");
    settings->add_option("--intensity", args->intensity, "With --adjust: move the intensity slider, -100 to 100");
    settings->add_option("--contrast", args->contrast, "With --adjust: move the contrast slider, -100 to 100");
    settings->add_option("--picture", args->picture, "With --adjust: write the dialog as a PNG picture");
    // Checks the combinations of options before choosing a worker, so a wrong mix fails before a
    // driver is loaded. In both refused cases done stays false and the message goes out the same
    // way as a worker's own.
    settings->callback([args, &ctx] {
        std::string error;
        const bool adjustOnly = !args->intensity.empty() || !args->contrast.empty() || !args->picture.empty();
        bool done = false;
        if (adjustOnly && !args->adjust) {
            error = "--intensity, --contrast and --picture go with --adjust";
        } else if (args->adjust && (args->show || !args->assignments.empty())) {
            error = "--adjust takes no ITEM=VALUE settings and no --show";
        } else {
            done = args->adjust ? Adjust(*args, ctx, &error) : EditDefaults(*args, ctx, &error);
        }
        if (!done) {
            WriteError(ctx.err, error);
            throw CLI::RuntimeError(kExitFailure);
        }
    });
}

void AddPrinterPropertiesCommand(CLI::App& printer, CommandContext& ctx) {
    auto args = std::make_shared<SettingsArguments>();
    CLI::App* properties = printer.add_subcommand(
        "properties", "The driver's printer sheet: its button starts quorlcfg, OK publishes the private settings");
    properties->add_option("NAME", args->printer, "The printer (default: `quorl printer default`)");
    properties->add_flag("--configure", args->configure, "Press \"Printer configuration\" (starts quorlcfg)");
    properties->add_flag("--cancel", args->cancel, "Cancel the sheet instead of OK");
    OnRun(properties, args, ctx, Properties);
}
