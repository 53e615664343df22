// web_pages.cpp — the driver's pages of a printer: who may use them, their forms, their
// sessions and their look.
#include "web_pages.h"

#include <algorithm>
#include <random>
#include <thread>

#include "web_page_kit.h"
#include "web_session.h"
#include "web_window.h"
#include "uihost.h"
#include "wide.h"

namespace {

// A page: where it is under the printer's path, its link's label and what serves it.
struct PageEntry {
    const char* subpath;
    const char* label;
    void (*serve)(PageRequest& request);
};

constexpr PageEntry kPages[] = {
    {"about", "About", ServeAboutPage},
    {"adjustments", "Image adjustments", ServeAdjustmentsPage},
    {"card", "Card settings", ServeCardPage},
    {"configuration", "Printer configuration", ServeConfigurationPage},
};

constexpr std::size_t kPathSize = 256;
// Largest form body taken: an uploaded picture for the print preview and the form's fields.
constexpr off_t kMaxFormBytes = (1 << 20) + (64 << 10);
// How much of a refused body is read before the connection is dropped, and in what pieces.
constexpr off_t kMaxDrainBytes = 64 << 20;
constexpr std::size_t kDrainChunk = 16 << 10;
constexpr int kIdBytes = 16;
constexpr char kPageStyle[] =
    "<style>.quorl-dialog{position:relative;border:1px solid #999;background:#eee;margin:1em 0}"
    ".quorl-dialog>*{position:absolute;box-sizing:border-box;margin:0;font-size:12px}"
    ".quorl-dialog>img.quorl-picture{left:0;top:0}"
    ".quorl-text{white-space:pre-line;background:#eee}.quorl-group{border:1px solid #999}"
    ".quorl-box{border:2px solid #555;padding:1em;margin:1em 0;background:#fff}"
    ".quorl-items td{padding:.3em 1em .3em 0}</style>\n";

// What a page's callback is given: the printer's name (the printer is looked up per
// request, so a deleted printer's page finds none) and the page.
struct PageContext {
    std::string printerName;
    const PageEntry* page;
};

std::mutex g_pagesLock;
// The pages added, by path; they stay for the system's life, as PAPPL's resources do.
std::map<std::string, std::unique_ptr<PageContext>> g_pages;

std::mutex g_sessionsLock;

// The running sessions, by id. Never destroyed: their dialogs may still run while the
// program exits, and are not ended then.
std::map<std::string, std::shared_ptr<PageSession>>& Sessions() {
    static auto* sessions = new std::map<std::string, std::shared_ptr<PageSession>>;
    return *sessions;
}

// A new unguessable session id (hex).
std::string NewId() {
    static std::mutex lock;
    static std::random_device device;
    std::lock_guard guard(lock);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < kIdBytes; ++i) {
        const unsigned byte = device() & 0xFFu;
        id += kHex[byte >> 4];
        id += kHex[byte & 0xFu];
    }
    return id;
}

// Forgets the sessions whose dialog or sheet has ended. The caller holds g_sessionsLock.
void ForgetEnded() {
    std::erase_if(Sessions(), [](const auto& entry) { return entry.second->Ended(); });
}

}  // namespace

pappl_printer_t* FindPrinterByName(pappl_system_t* system, const std::string& name) {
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

namespace {

// Reads and drops (up to a limit) the body of a refused request, so that the browser,
// which sends it all before it reads, gets the answer.
void DrainBody(http_t* http) {
    char buffer[kDrainChunk];
    for (off_t left = kMaxDrainBytes; left > 0;) {
        const ssize_t got = httpRead2(http, buffer, sizeof buffer);
        if (got <= 0) return;
        left -= got;
    }
}

// Checks a posted form as PAPPL's own settings pages do; the refusal shown, or nullptr with
// the form's values in *values.
const char* CheckForm(pappl_client_t* client, Form* values) {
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
// token, then the page itself.
bool ServePage(pappl_client_t* client, void* data) {
    const auto* context = static_cast<const PageContext*>(data);
    pappl_printer_t* printer = FindPrinterByName(papplClientGetSystem(client), context->printerName);
    if (printer == nullptr) return papplClientRespond(client, HTTP_STATUS_NOT_FOUND, nullptr, nullptr, 0, 0);
    if (!papplClientHTMLAuthorize(client)) return true;

    char path[kPathSize];
    papplPrinterGetPath(printer, context->page->subpath, path, sizeof(path));
    PageRequest request{client, printer, path, {}};
    if (papplClientGetMethod(client) == HTTP_STATE_POST) {
        // A form above what PAPPL reads whole would come cut; it is refused as it is.
        if (httpGetLength2(papplClientGetHTTP(client)) > kMaxFormBytes) {
            DrainBody(papplClientGetHTTP(client));
            ServeMessagePage(request, context->page->label, "The form is larger than the printer's pages take.");
            return true;
        }
        if (const char* refusal = CheckForm(client, &request.form)) {
            // A refused form acts on nothing: the page says so and offers a fresh start.
            ServeMessagePage(request, context->page->label, refusal);
            return true;
        }
    }
    context->page->serve(request);
    return true;
}

}  // namespace

std::shared_ptr<PageSession> KeepSession(std::unique_ptr<PageSession> session, const std::string& printer,
                                         const std::string& page, std::string* error) {
    std::shared_ptr<PageSession> kept(std::move(session));
    kept->id = NewId();
    kept->printer = printer;
    kept->page = page;
    std::lock_guard lock(g_sessionsLock);
    ForgetEnded();
    if (Sessions().size() >= kMaxSessions) {
        *error = "Too many of the driver's dialogs are open; close one, or try again in a few minutes.";
        return nullptr;
    }
    Sessions().emplace(kept->id, kept);
    return kept;
}

std::shared_ptr<PageSession> FindSession(const PageRequest& request, const std::string& page) {
    const auto field = request.form.find("dialog");
    if (field == request.form.end()) return nullptr;
    std::lock_guard lock(g_sessionsLock);
    const auto found = Sessions().find(field->second);
    std::shared_ptr<PageSession> session = found != Sessions().end() ? found->second : nullptr;
    ForgetEnded();
    if (session == nullptr || session->printer != papplPrinterGetName(request.printer) || session->page != page)
        return nullptr;
    return session;
}

void StartPage(const PageRequest& request, const char* title, const std::string& banner, const PageSession* session) {
    pappl_client_t* client = request.client;
    papplClientHTMLPrinterHeader(client, request.printer, title, 0, nullptr, nullptr);
    papplClientHTMLPuts(client, kPageStyle);
    // papplClientHTMLPrintf escapes the texts it puts in for %s.
    if (!banner.empty()) papplClientHTMLPrintf(client, "<div class=\"banner\">%s</div>\n", banner.c_str());
    papplClientHTMLPrintf(client, "<p class=\"quorl-printer\">%s &mdash; %s</p>\n", papplPrinterGetName(request.printer),
                          papplPrinterGetDriverName(request.printer));
    if (session == nullptr) return;
    papplClientHTMLStartForm(client, request.path.c_str(), false);
    papplClientHTMLPrintf(client, "<input type=\"hidden\" name=\"dialog\" value=\"%s\">\n", session->id.c_str());
}

void PageSession::SetOutcome(const std::string& text) {
    std::lock_guard guard(outcomeLock_);
    outcome_ = text;
}

std::string PageSession::Outcome() {
    std::lock_guard guard(outcomeLock_);
    return outcome_;
}

void ServeMessagePage(const PageRequest& request, const char* title, const std::string& text) {
    StartPage(request, title, text, nullptr);
    papplClientHTMLPrintf(request.client, "<p><a class=\"btn\" href=\"%s\">Open again</a></p>\n",
                          request.path.c_str());
    papplClientHTMLPrinterFooter(request.client);
}

bool WaitForEnd(PageSession& session) {
    constexpr int kPollMs = 10;
    for (int waited = 0; waited < kPageWaitMs; waited += kPollMs) {
        if (session.Ended()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return session.Ended();
}

void ServeSessionPage(PageRequest& request, const PageKind& kind) {
    std::shared_ptr<PageSession> session = FindSession(request, kind.page);
    std::string banner;
    if (session == nullptr) {
        std::string error;
        if (request.form.count("dialog") != 0) banner = "That one has ended; this is a new one.";
        if ((session = kind.start(request, &error)) == nullptr) return ServeMessagePage(request, kind.title, error);
    } else {
        std::lock_guard lock(session->lock);
        session->Touch();
        banner = kind.act(*session, request.form);
    }
    std::lock_guard lock(session->lock);
    if (session->Ended()) return ServeMessagePage(request, kind.title, session->Outcome());
    StartPage(request, kind.title, banner, session.get());
    papplClientHTMLPuts(request.client, kind.html(*session).c_str());
    papplClientHTMLPuts(request.client, "</form>\n");
    if (kind.after != nullptr) kind.after(*session, request);
    papplClientHTMLPrinterFooter(request.client);
}

std::string DialogHtml(HWND window) {
    std::vector<BYTE> png;
    uihost::Picture picture;
    if (!uihost::TakeClientPicture(window, &picture) || !uihost::EncodePng(picture, &png)) return {};
    return "<div class=\"quorl-dialog\" style=\"width:" + std::to_string(picture.width) +
           "px;height:" + std::to_string(picture.height) + "px\"><img class=\"quorl-picture\" alt=\"\" src=\"" +
           PngDataUrl(png) + "\">\n" + ControlsHtml(window) + "</div>\n";
}

std::string RequestHtml(HWND owner, int waitMs) {
    uihost::Request request;
    if (!uihost::WaitForRequest(waitMs, &request)) return {};
    if (owner != nullptr ? request.owner != owner : request.kind != uihost::RequestKind::Help) return {};
    std::string html = "<div class=\"quorl-box\" data-request=\"" + std::to_string(request.id) + "\">";
    html += "<input type=\"hidden\" name=\"request\" value=\"" + std::to_string(request.id) + "\">";
    if (request.kind == uihost::RequestKind::MessageBox) {
        html += "<h3 class=\"quorl-box-caption\">" + EscapeHtml(WideToUtf8(request.caption)) + "</h3>";
        html += "<p class=\"quorl-box-text\">" + EscapeHtml(WideToUtf8(request.text)) + "</p>";
        for (const int answer : request.answers)
            html += "<button type=\"submit\" name=\"answer\" value=\"" + std::to_string(answer) + "\">" +
                    (answer == IDOK ? "OK" : answer == IDCANCEL ? "Cancel" : answer == IDYES ? "Yes" : answer == IDNO ? "No" : std::to_string(answer)) +
                    "</button> ";
    } else {
        html += "<h3 class=\"quorl-box-caption\">" + EscapeHtml(WideToUtf8(request.title)) + "</h3>";
        html += "<p class=\"quorl-box-text\">" +
                EscapeHtml(WideToUtf8(request.error.empty() ? request.topicText : request.error)) + "</p>";
        html += "<button type=\"submit\" name=\"answer\" value=\"0\">Close help</button>";
    }
    return html + "</div>\n";
}

bool AnswerFormRequest(const Form& form) {
    const auto request = form.find("request");
    const auto answer = form.find("answer");
    if (request == form.end() || answer == form.end()) return false;
    return uihost::AnswerRequest(std::stoull(request->second), std::atoi(answer->second.c_str()));
}

void AddDriverPages(pappl_printer_t* printer) {
    pappl_system_t* system = papplPrinterGetSystem(printer);
    std::lock_guard lock(g_pagesLock);
    for (const PageEntry& page : kPages) {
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
