// page_about.cpp — About: the driver's about box (dialog 114) and, on a double click on its
// text, its release box.
#include "ui_library.h"
#include "web_dialog_page.h"
#include "winnt/ui/resource.h"
#include "winuser.h"

namespace {

// Shows the driver's about box in the browser by running the real dialog inside a page session.
// ServeAboutPage hands ServeSessionPage a PageKind: StartAboutBox opens the session, ActOnDialog
// takes what is posted and DialogPageHtml draws the page. The session must be kept before its
// dialog starts, because the running dialog works on the record inside it.
constexpr char kTitle[] = "About";
constexpr char kPage[] = "about";

std::shared_ptr<PageSession> StartAboutBox(const PageRequest& request, std::string* error) {
    const UiDriver* driver = AppUiDriver(error);
    if (driver == nullptr) {
        *error = "The driver shows no about box: " + *error;
        return nullptr;
    }
    auto session = std::make_unique<DialogPageSession>();
    DialogPageSession* raw = session.get();
    raw->record.instance = driver->instance();
    std::shared_ptr<PageSession> kept = KeepSession(std::move(session), papplPrinterGetName(request.printer), kPage, error);
    if (kept == nullptr) return nullptr;
    // Captures the plain pointer, so the closure does not own the session; raw stays valid only
    // while the session lives.
    const auto show = [driver, raw] {
        const INT_PTR result = DialogBoxParamW(driver->instance(), MAKEINTRESOURCEW(IDD_ABOUT), nullptr, driver->aboutBox,
                                               reinterpret_cast<LPARAM>(&raw->record));
        raw->SetOutcome("The about box is closed.");
        return result;
    };
    if (!raw->dialog.Start(show, kPageWaitMs, kPageIdle)) {
        *error = "The driver's about box did not open.";
        return nullptr;
    }
    return kept;
}

}  // namespace

void ServeAboutPage(PageRequest& request) {
    ServeSessionPage(request, PageKind{kTitle, kPage, StartAboutBox, ActOnDialog, [](PageSession& s) { return DialogPageHtml(s); }});
}
