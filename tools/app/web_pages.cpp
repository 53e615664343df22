// web_pages.cpp — the driver's pages of a printer: who may use them, their forms, their look.
#include "web_pages.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>


namespace {

// A page: where it is under the printer's path, its link's label, and the dialog of the
// driver it shows (none where this build of the driver does not offer it).
struct PageSpec {
    const char* subpath;
    const char* label;
    const char* missing;  // what the page says when the driver offers no dialog for it
};

constexpr PageSpec kPages[] = {
    {"about", "About", "The driver of this printer shows no about box."},
    {"adjustments", "Image adjustments", "The driver of this printer shows no image adjustments dialog."},
    {"card", "Card settings", "The driver of this printer shows no card settings."},
    {"configuration", "Printer configuration", "The driver of this printer shows no printer configuration."},
};

constexpr std::size_t kPathSize = 256;
constexpr char kPageStyle[] =
    "<style>.quorl-dialog{position:relative;border:1px solid #999;background:#eee;margin:1em 0}"
    ".quorl-dialog>*{position:absolute;box-sizing:border-box;margin:0;font-size:12px}"
    ".quorl-text{white-space:pre-line}.quorl-group{border:1px solid #999}</style>\n";

// What a page's callback is given: the printer's name (the printer is looked up per
// request, so a deleted printer's page finds none) and the page.
struct PageContext {
    std::string printerName;
    const PageSpec* page;
};

std::mutex g_pagesLock;
// The pages added, by path; they stay for the system's life, as PAPPL's resources do.
std::map<std::string, std::unique_ptr<PageContext>> g_pages;

// The printer of the given name, or nullptr.
pappl_printer_t* FindPrinter(pappl_system_t* system, const std::string& name) {
    struct Search {
        const std::string* name;
        pappl_printer_t* found;
    } search{&name, nullptr};
    papplSystemIteratePrinters(
        system,
        [](pappl_printer_t* printer, void* data) {
            auto* s = static_cast<Search*>(data);
            if (s->found == nullptr && *s->name == papplPrinterGetName(printer)) s->found = printer;
        },
        &search);
    return search.found;
}

// Checks a posted form as PAPPL's own settings pages do; the refusal shown, or nullptr with
// the form's values in *values.
const char* CheckForm(pappl_client_t* client, std::map<std::string, std::string>* values) {
    cups_option_t* form = nullptr;
    const int count = papplClientGetForm(client, &form);
    const char* refusal = nullptr;
    if (count == 0) {
        refusal = "Invalid form data.";
    } else if (!papplClientIsValidForm(client, count, form)) {
        refusal = "Invalid form submission.";
    } else {
        for (int i = 0; i < count; ++i) (*values)[form[i].name] = form[i].value;
    }
    cupsFreeOptions(count, form);
    return refusal;
}

// The page of a printer: PAPPL's login first, then a posted form checked for its CSRF
// token, then the page.
bool ServePage(pappl_client_t* client, void* data) {
    const auto* context = static_cast<const PageContext*>(data);
    pappl_printer_t* printer = FindPrinter(papplClientGetSystem(client), context->printerName);
    if (printer == nullptr) return papplClientRespond(client, HTTP_STATUS_NOT_FOUND, nullptr, nullptr, 0, 0);
    if (!papplClientHTMLAuthorize(client)) return true;

    const char* status = nullptr;
    std::map<std::string, std::string> values;
    if (papplClientGetMethod(client) == HTTP_STATE_POST) status = CheckForm(client, &values);

    char path[kPathSize];
    papplPrinterGetPath(printer, context->page->subpath, path, sizeof(path));
    papplClientHTMLPrinterHeader(client, printer, context->page->label, 0, nullptr, nullptr);
    papplClientHTMLPuts(client, kPageStyle);
    if (status != nullptr) papplClientHTMLPrintf(client, "<div class=\"banner\">%s</div>\n", status);
    papplClientHTMLPrintf(client, "<p class=\"quorl-printer\">%s &mdash; %s</p>\n", papplPrinterGetName(printer),
                          papplPrinterGetDriverName(printer));
    papplClientHTMLPrintf(client, "<p class=\"quorl-missing\">%s</p>\n", context->page->missing);
    papplClientHTMLStartForm(client, path, false);
    papplClientHTMLPuts(client, "<input type=\"submit\" name=\"click\" value=\"Refresh\"></form>\n");
    papplClientHTMLPrinterFooter(client);
    return true;
}

}  // namespace

void AddDriverPages(pappl_printer_t* printer) {
    pappl_system_t* system = papplPrinterGetSystem(printer);
    std::lock_guard lock(g_pagesLock);
    for (const PageSpec& page : kPages) {
        char path[kPathSize];
        papplPrinterGetPath(printer, page.subpath, path, sizeof(path));
        if (g_pages.count(path) != 0) continue;
        auto context = std::make_unique<PageContext>(PageContext{papplPrinterGetName(printer), &page});
        papplSystemAddResourceCallback(system, path, "text/html", ServePage, context.get());
        papplPrinterAddLink(printer, page.label, path,
                            static_cast<pappl_loptions_t>(PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_STATUS));
        g_pages.emplace(path, std::move(context));
    }
}
