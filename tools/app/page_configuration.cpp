// page_configuration.cpp — Printer configuration: the printer property sheet, whose push
// button starts quorlcfg through the driver, and the printer's configuration values in a
// form that goes through quorlcfg's own scripted interface, so that their meaning and
// ranges have one implementation. OK publishes the private settings ("Private devmode").
#include <sstream>

#include "card_port.h"
#include "run_program.h"
#include "ui_library.h"
#include "web_sheet_page.h"
#include "web_window.h"
#include "wide.h"

namespace {

constexpr char kTitle[] = "Printer configuration";
constexpr char kPage[] = "configuration";
constexpr char kFieldPrefix[] = "cfg-";
// The values of the form, in quorlcfg's names; the halftone setup is a file's record and
// is not offered here.
constexpr const char* kValueNames[] = {"cfgPrintingArea1", "cfgPrintingArea2", "cfgErasingArea1", "cfgErasingArea2"};

// quorlcfg for the printer, with its port and name as the driver passes them, and `args`.
ProgramRun RunQuorlcfg(const std::string& printer, const std::vector<std::string>& args) {
    std::u16string name;
    Utf8ToWide(printer, &name);
    const std::string program = WideToUtf8(PathBesideProgram(u"quorlcfg"));
    std::vector<std::string> all = {"quorlcfg", WideToUtf8(HostPortName(name)), printer};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(program, all);
}

// The values as quorlcfg lists them (NAME=VALUE, empty when not set); false with its words.
bool ReadValues(const std::string& printer, Form* values, std::string* error) {
    const ProgramRun run = RunQuorlcfg(printer, {"--show"});
    if (run.exitCode != 0) {
        *error = run.started ? run.errors : "quorlcfg could not be started";
        return false;
    }
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) (*values)[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return true;
}

// The form's values given to quorlcfg: changed ones set, emptied ones removed. What
// quorlcfg said when it refused them, or empty.
std::string StoreValues(const std::string& printer, const Form& form) {
    Form current;
    std::string error;
    if (!ReadValues(printer, &current, &error)) return error;
    std::vector<std::string> args;
    for (const char* name : kValueNames) {
        const auto field = form.find(std::string(kFieldPrefix) + name);
        if (field == form.end() || field->second == current[name]) continue;
        if (field->second.empty()) {
            args.insert(args.end(), {"--unset", name});
        } else {
            args.insert(args.end(), {"--set", std::string(name) + "=" + field->second});
        }
    }
    if (args.empty()) return {};
    const ProgramRun run = RunQuorlcfg(printer, args);
    return run.exitCode == 0 ? "" : run.started ? run.errors : "quorlcfg could not be started";
}

// The form of the configuration values, as quorlcfg reads them now.
std::string ValuesHtml(const std::string& printer) {
    Form values;
    std::string error;
    if (!ReadValues(printer, &values, &error))
        return "<p class=\"quorl-config-error\">" + EscapeHtml(error) + "</p>\n";
    std::string html = "<fieldset class=\"quorl-config\"><legend>Configuration values (tenths of a millimetre "
                       "along the card)</legend><table class=\"quorl-items\">\n";
    for (const char* name : kValueNames) {
        html += "<tr><th><label for=\"cfg-" + std::string(name) + "\">" + name + "</label></th><td><input id=\"cfg-" +
                name + "\" name=\"" + kFieldPrefix + name + "\" value=\"" + EscapeHtml(values[name]) +
                "\" inputmode=\"numeric\" size=\"8\"></td></tr>\n";
    }
    return html + "</table><button type=\"submit\" name=\"config\" value=\"store\">Store the values</button></fieldset>\n";
}

// Runs the printer sheet; OK has made the driver publish the private settings.
INT_PTR RunPrinterSheet(const UiDriver* driver, SheetPageSession* session) {
    std::u16string name;
    Utf8ToWide(session->printer, &name);
    std::string error;
    switch (EditPrinterProperties(*driver, name, &error)) {
        case SheetOutcome::Ok:
            session->SetOutcome("OK: the driver published the printer's private settings.");
            return CPSUI_OK;
        case SheetOutcome::Cancelled: session->SetOutcome("Cancelled: nothing was published."); return CPSUI_CANCEL;
        case SheetOutcome::Failed: break;
    }
    session->SetOutcome("The printer sheet failed: " + error);
    return CPSUI_CANCEL;
}

std::shared_ptr<PageSession> StartPrinterSheet(const PageRequest& request, std::string* error) {
    const UiDriver* driver = AppUiDriver(error);
    if (driver == nullptr) {
        *error = "The driver shows no printer configuration: " + *error;
        return nullptr;
    }
    if (!EnsurePlatformPrinter(PlatformPrinterName(request.printer), error)) return nullptr;
    auto session = std::make_unique<SheetPageSession>();
    SheetPageSession* raw = session.get();
    std::shared_ptr<PageSession> kept = KeepSession(std::move(session), papplPrinterGetName(request.printer), kPage, error);
    if (kept == nullptr) return nullptr;
    if (!raw->sheet.Start([driver, raw] { return RunPrinterSheet(driver, raw); }, kPageWaitMs, kPageIdle)) {
        *error = "The driver's printer sheet did not open. " + raw->Outcome();
        return nullptr;
    }
    return kept;
}

// The values reach the printer data before OK publishes the private settings; Cancel
// stores none.
std::string ActOnConfiguration(PageSession& session, const Form& form) {
    const auto action = form.find("action");
    if (form.count("config") != 0 || (action != form.end() && action->second == "ok")) {
        if (std::string refused = StoreValues(session.printer, form); !refused.empty()) return refused;
    }
    return ActOnSheet(session, form);
}

// The sheet with the values' form, or the driver's dialog while one is open.
std::string ConfigurationHtml(PageSession& session) {
    const bool dialog = static_cast<SheetPageSession&>(session).sheet.Dialog() != nullptr;
    return SheetHtml(session, dialog ? "" : ValuesHtml(session.printer));
}

}  // namespace

void ServeConfigurationPage(PageRequest& request) {
    ServeSessionPage(request, PageKind{kTitle, kPage, StartPrinterSheet, ActOnConfiguration, ConfigurationHtml});
}
