// requests.cpp — what the windows ask of the person in front of them: message boxes and
// help, raised to the user-interface host and answered there.
#include <algorithm>
#include <chrono>

#include "kernel/internal.h"
#include "user/internal.h"
#include "winbase.h"

namespace platform::user {

namespace {

// The buttons of a message box style, in the order the box shows them; empty when unknown.
std::vector<int> AnswersFor(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return {IDOK};
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {};
    }
}

uihost::Request* Record(std::uint64_t id) {
    auto& list = Shared().requests;
    auto it = std::find_if(list.begin(), list.end(), [&](const uihost::Request& r) { return r.id == id; });
    return it == list.end() ? nullptr : &*it;
}

// ANSI texts are read in the platform's ANSI code page, UTF-8.
std::u16string FromAnsi(LPCSTR text) { return text == nullptr ? std::u16string() : Utf8ToUtf16(text); }

int ShowMessageBox(HWND owner, std::u16string text, std::u16string caption, UINT type) {
    uihost::Request request;
    request.kind = uihost::RequestKind::MessageBox;
    request.owner = owner;
    request.text = std::move(text);
    request.caption = caption.empty() ? u"Error" : std::move(caption);
    request.type = type;
    request.answers = AnswersFor(type);
    if (request.answers.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The owner is disabled while the box is up, as for any modal window.
    const bool disable = owner != nullptr && IsWindowEnabled(owner);
    if (disable) EnableWindow(owner, FALSE);
    const int answer = RaiseRequest(std::move(request), true);
    if (disable) EnableWindow(owner, TRUE);
    return answer;
}

}  // namespace

int RaiseRequest(uihost::Request request, bool wait) {
    State& s = Shared();
    Lock lock(s.lock);
    request.id = s.nextRequest++;
    const std::uint64_t id = request.id;
    s.requests.push_back(request);
    s.changed.notify_all();
    if (auto handler = s.handler) {
        lock.unlock();
        const int answer = handler(request);
        lock.lock();
        if (uihost::Request* r = Record(id); r != nullptr && !r->answered) {
            r->answered = true;
            r->answer = answer;
        }
        return answer;
    }
    if (!wait) return 0;
    WaitServing(lock, [&] { uihost::Request* r = Record(id); return r == nullptr || r->answered; });
    const uihost::Request* r = Record(id);
    return r != nullptr ? r->answer : IDCANCEL;
}

}  // namespace platform::user

using namespace platform::user;

PLATFORM_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return ShowMessageBox(owner, FromAnsi(text), FromAnsi(caption), type);
}

PLATFORM_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return ShowMessageBox(owner, FromWide(text), FromWide(caption), type);
}

namespace uihost {

UIHOST_API bool WaitForRequest(int timeoutMs, Request* request) {
    State& s = Shared();
    Lock lock(s.lock);
    auto pending = [&] { return std::find_if(s.requests.begin(), s.requests.end(), [](const Request& r) { return !r.answered; }); };
    if (!s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pending() != s.requests.end(); })) return false;
    if (request != nullptr) *request = *pending();
    return true;
}

UIHOST_API bool AnswerRequest(std::uint64_t id, int answer) {
    State& s = Shared();
    Lock lock(s.lock);
    Request* r = Record(id);
    if (r == nullptr || r->answered) return false;
    if (r->kind == RequestKind::MessageBox && std::find(r->answers.begin(), r->answers.end(), answer) == r->answers.end())
        return false;
    r->answered = true;
    r->answer = r->kind == RequestKind::MessageBox ? answer : 0;
    s.changed.notify_all();
    return true;
}

UIHOST_API void SetRequestHandler(std::function<int(const Request&)> handler) {
    State& s = Shared();
    Lock lock(s.lock);
    s.handler = std::move(handler);
}

}  // namespace uihost
