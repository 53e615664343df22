// web_page_kit.h — what the driver's pages share: the request as a page sees it, the
// sessions that hold one browser's dialog or sheet, and the pieces of PAPPL's page look.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pappl/pappl.h>

#include "windef.h"

// How long a page waits for its dialog or sheet to come up or to end, and how long an
// abandoned one stays open.
inline constexpr int kPageWaitMs = 10000;
inline constexpr std::chrono::minutes kPageIdle{10};

// One browser's dialog or sheet on one page of one printer.
class PageSession {
public:
    virtual ~PageSession() = default;
    // True once the dialog or sheet has ended (the session is then forgotten).
    virtual bool Ended() = 0;
    // Marks the session as used now, putting off its idle end.
    virtual void Touch() = 0;
    // What the page says once the dialog or sheet has ended (set on its thread).
    void SetOutcome(const std::string& text);
    std::string Outcome();

    std::mutex lock;        // one request at a time acts on the session
    std::string id;         // the form's "dialog" field: unguessable, one per session
    std::string printer;    // the printer's name
    std::string page;       // the page's subpath

private:
    std::mutex outcomeLock_;
    std::string outcome_;
};

// The form's fields: those of a checked posted form, none for a GET.
using Form = std::map<std::string, std::string>;

struct PageRequest {
    pappl_client_t* client;
    pappl_printer_t* printer;
    std::string path;  // the page's own path, where its forms go
    Form form;
};

// Most dialogs and sheets open at once, for all browsers together.
inline constexpr std::size_t kMaxSessions = 32;
// Keeps a session under a new id for its printer and page; the session's shared pointer,
// or none (with the reason) when kMaxSessions are open.
std::shared_ptr<PageSession> KeepSession(std::unique_ptr<PageSession> session, const std::string& printer,
                                         const std::string& page, std::string* error);
// The session the form names, when it is of this printer and page; forgets ended ones.
std::shared_ptr<PageSession> FindSession(const PageRequest& request, const std::string& page);

// The printer of the given name, or none (it may have been deleted since).
pappl_printer_t* FindPrinterByName(pappl_system_t* system, const std::string& name);
// The page's opening: PAPPL's printer header, the pages' style, a status banner (empty:
// none), the printer's name and driver, and the start of a form that posts to the page
// with the session's id (none: no form).
void StartPage(const PageRequest& request, const char* title, const std::string& banner,
               const PageSession* session);
// A page that only says something (why its dialog or sheet cannot be shown, how it ended),
// with a link that opens it again.
void ServeMessagePage(const PageRequest& request, const char* title, const std::string& text);
// Waits until the dialog or sheet of the session has ended, up to the page's wait.
bool WaitForEnd(PageSession& session);
// A dialog's window as HTML: its picture with its controls placed over it.
std::string DialogHtml(HWND window);
// The waiting message box (or help request) that `owner` raised, as a box with its
// answers as buttons named "answer", waiting up to `waitMs` for one; with no owner, the
// waiting help request of any window. Empty when there is none.
std::string RequestHtml(HWND owner, int waitMs);
// Answers the request the form names ("answer" with the button, "request" with its id).
bool AnswerFormRequest(const Form& form);

// How a page starts its dialog or sheet for a browser, acts on it as a posted form asks
// (what went wrong, or empty) and shows it.
struct PageKind {
    const char* title;
    const char* page;
    std::shared_ptr<PageSession> (*start)(const PageRequest& request, std::string* error);
    std::string (*act)(PageSession& session, const Form& form);
    std::string (*html)(PageSession& session);
    // What the page shows after the session's form (none: nothing).
    void (*after)(PageSession& session, const PageRequest& request) = nullptr;
};
// A page of a dialog or sheet: the session the form names acts on the form, a request
// without one starts a new session; then the page shows it, or how it ended.
void ServeSessionPage(PageRequest& request, const PageKind& kind);

// The pages, each serving an authorised request whose posted form has been checked.
void ServeAboutPage(PageRequest& request);
void ServeAdjustmentsPage(PageRequest& request);
void ServeCardPage(PageRequest& request);
void ServeConfigurationPage(PageRequest& request);
