// page_adjustments.cpp — Image adjustments: the driver's dialog 109 on the printer's
// intensity and contrast. Its sliders are the dialog's trackbars and its preview is what
// the dialog paints; Close stores the values as the printer's defaults, Esc keeps the old.
#include "driver_defaults.h"
#include "print_preview.h"
#include "web_window.h"
#include "job_options.h"
#include "card_port.h"
#include "ui_library.h"
#include "web_dialog_page.h"
#include "winnt/ui/resource.h"
#include "winuser.h"

#include <filesystem>

namespace {

constexpr char kTitle[] = "Image adjustments";
constexpr char kPage[] = "adjustments";
constexpr INT_PTR kClosed = 1;  // what the dialog ends with on Close (Esc: 0)

// Runs the dialog; on Close its values become the printer's defaults.
INT_PTR RunAdjustments(const UiDriver* driver, pappl_system_t* system, DialogPageSession* session) {
    const INT_PTR result = DialogBoxParamW(driver->instance(), MAKEINTRESOURCEW(IDD_IMAGE_ADJUSTMENTS), nullptr,
                                           driver->colorCorrection, reinterpret_cast<LPARAM>(&session->record));
    if (result != kClosed) {
        session->SetOutcome("Cancelled: the printer's intensity and contrast are as they were.");
        return result;
    }
    pappl_printer_t* printer = FindPrinterByName(system, session->printer);
    std::string error = "the printer is gone";
    if (printer != nullptr) {
        DriverDevmode devmode = CardJobFromDefaults(printer, PlatformPrinterName(printer)).devmode;
        devmode.priv.intensity = session->record.intensity;
        devmode.priv.contrast = session->record.contrast;
        if (SetDefaultsFromDevmode(printer, devmode, &error)) {
            session->SetOutcome("Stored as the printer's defaults: intensity " + std::to_string(devmode.priv.intensity) +
                                ", contrast " + std::to_string(devmode.priv.contrast) + ".");
            return result;
        }
    }
    session->SetOutcome("The values could not be stored: " + error);
    return result;
}

std::shared_ptr<PageSession> StartAdjustments(const PageRequest& request, std::string* error) {
    const UiDriver* driver = AppUiDriver(error);
    if (driver == nullptr) {
        *error = "The driver shows no image adjustments: " + *error;
        return nullptr;
    }
    auto session = std::make_unique<DialogPageSession>();
    DialogPageSession* raw = session.get();
    // The dialog starts from the printer's defaults.
    const DriverDevmode defaults = CardJobFromDefaults(request.printer, PlatformPrinterName(request.printer)).devmode;
    raw->record.instance = driver->instance();
    raw->record.intensity = defaults.priv.intensity;
    raw->record.contrast = defaults.priv.contrast;
    std::shared_ptr<PageSession> kept = KeepSession(std::move(session), papplPrinterGetName(request.printer), kPage, error);
    if (kept == nullptr) return nullptr;
    pappl_system_t* system = papplPrinterGetSystem(request.printer);
    if (!raw->dialog.Start([driver, system, raw] { return RunAdjustments(driver, system, raw); }, kPageWaitMs,
                           kPageIdle)) {
        *error = "The driver's image adjustments dialog did not open.";
        return nullptr;
    }
    return kept;
}

// The printed card of the uploaded picture at the dialog's values, for the page to show.
std::string PrintPreviewHtml(DialogPageSession& session, const std::string& picture) {
    std::vector<std::uint8_t> png;
    std::string error;
    const int intensity = session.record.intensity;
    const int contrast = session.record.contrast;
    if (!RenderPrintPreview(session.printer, picture, intensity, contrast, &png, &error))
        return "<p class=\"quorl-print-error\">The picture was not printed: " + EscapeHtml(error) + "</p>\n";
    return "<figure class=\"quorl-print\"><img class=\"quorl-print-preview\" alt=\"The printed card\" src=\"" +
           PngDataUrl(png) + "\"><figcaption>The card as the printer prints it at intensity " +
           std::to_string(intensity) + ", contrast " + std::to_string(contrast) + "</figcaption></figure>\n";
}

// An uploaded picture is printed for its preview (the upload is removed then); anything
// else acts on the dialog.
std::string ActOnAdjustments(PageSession& page, const Form& form) {
    auto& session = static_cast<DialogPageSession&>(page);
    const auto picture = form.find("picture");
    session.extra.clear();
    if (picture == form.end()) return ActOnDialog(page, form);
    if (!IsUploadedFile(picture->second)) return "No picture was uploaded.";
    session.extra = PrintPreviewHtml(session, picture->second);
    std::error_code ignored;
    std::filesystem::remove(picture->second, ignored);
    return {};
}

// The upload form of the print preview and the last preview, after the dialog.
void ShowPrintPreview(PageSession& page, const PageRequest& request) {
    auto& session = static_cast<DialogPageSession&>(page);
    papplClientHTMLPuts(request.client, "<h2>The printed card</h2>\n");
    papplClientHTMLStartForm(request.client, request.path.c_str(), true);
    papplClientHTMLPrintf(request.client,
                          "<input type=\"hidden\" name=\"dialog\" value=\"%s\">"
                          "<input type=\"file\" name=\"picture\" accept=\"image/*,application/pdf\" required> "
                          "<button type=\"submit\" name=\"print-preview\" value=\"1\">Show it printed</button>"
                          "</form>\n",
                          session.id.c_str());
    papplClientHTMLPuts(request.client, session.extra.c_str());
}

}  // namespace

void ServeAdjustmentsPage(PageRequest& request) {
    ServeSessionPage(request,
                     PageKind{kTitle, kPage, StartAdjustments, ActOnAdjustments, DialogPageHtml, ShowPrintPreview});
}
