// page_card.cpp — Card settings: the document property sheet of the printing defaults.
// OK stores the sheet's device mode as the printer's default one, which new jobs over IPP
// and from `quorl print` start from; Cancel changes nothing.
#include "driver_defaults.h"
#include "printers.h"
#include "ui_library.h"
#include "web_sheet_page.h"
#include "wide.h"

namespace {

constexpr char kTitle[] = "Card settings";
constexpr char kPage[] = "card";

// Runs the sheet on the printer's defaults; on OK its device mode becomes the defaults.
INT_PTR RunCardSheet(const UiDriver* driver, pappl_system_t* system, SheetPageSession* session) {
    std::u16string name;
    Utf8ToWide(session->printer, &name);
    std::string error;
    const SheetOutcome outcome = EditPrintingDefaults(*driver, name, &error);
    if (outcome == SheetOutcome::Cancelled) {
        session->SetOutcome("Cancelled: the printer's defaults are as they were.");
        return CPSUI_CANCEL;
    }
    DriverDevmode stored{};
    pappl_printer_t* printer = FindPrinterByName(system, session->printer);
    if (outcome == SheetOutcome::Ok && printer != nullptr && ReadPrinterDevmode(name, &stored, &error) &&
        SetDefaultsFromDevmode(printer, stored, &error)) {
        session->SetOutcome("Stored as the printer's defaults: new jobs start from them.");
        return CPSUI_OK;
    }
    session->SetOutcome("The settings could not be stored: " + error);
    return CPSUI_CANCEL;
}

// A new sheet for the browser, on the printer's defaults as they stand.
std::shared_ptr<PageSession> StartCardSheet(const PageRequest& request, std::string* error) {
    const UiDriver* driver = AppUiDriver(error);
    if (driver == nullptr) {
        *error = "The driver shows no card settings: " + *error;
        return nullptr;
    }
    if (!StorePrinterDefaults(request.printer, error)) return nullptr;
    auto session = std::make_unique<SheetPageSession>();
    SheetPageSession* raw = session.get();
    std::shared_ptr<PageSession> kept = KeepSession(std::move(session), papplPrinterGetName(request.printer), kPage, error);
    if (kept == nullptr) return nullptr;
    pappl_system_t* system = papplPrinterGetSystem(request.printer);
    if (!raw->sheet.Start([driver, system, raw] { return RunCardSheet(driver, system, raw); }, kPageWaitMs, kPageIdle)) {
        *error = "The driver's document sheet did not open. " + raw->Outcome();
        return nullptr;
    }
    return kept;
}

}  // namespace

void ServeCardPage(PageRequest& request) {
    ServeSessionPage(request, PageKind{kTitle, kPage, StartCardSheet, ActOnSheet, [](PageSession& s) { return SheetHtml(s); }});
}
