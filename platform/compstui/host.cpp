// host.cpp — the host side: the running sheets, the requests hosts on other threads queue
// for a sheet's thread, and the sheethost.h entry points.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "compstui/sheet.h"
#include "winbase.h"

namespace compstui {
namespace {

struct Registry {
    std::mutex lock;
    std::condition_variable changed;  // a sheet opened or ended, a request queued or done
    std::vector<Sheet*> running;      // in the order they opened
    SheetHostOpenHandler handler = nullptr;
    void* context = nullptr;
};

// The one registry of running sheets.
Registry& TheRegistry() {
    static Registry* registry = new Registry;  // never destroyed: sheets may run during exit
    return *registry;
}

// Whether the sheet is one of the running ones. The caller holds the lock.
bool IsRunning(const Registry& registry, const Sheet* sheet) {
    return std::find(registry.running.begin(), registry.running.end(), sheet) != registry.running.end();
}

// Carries out `action` on the sheet's thread: at once when the caller is that thread, else
// queued for it; false when the sheet is not running (or ends before the action's turn).
// `then`, when given, runs on the sheet's thread after a true answer; a host on another
// thread has its answer before, so that it can go on to act on what `then` opens.
bool OnSheet(HSHEET handle, const std::function<bool(Sheet&)>& action,
             const std::function<void(Sheet&)>& then = nullptr) {
    auto* sheet = reinterpret_cast<Sheet*>(handle);
    Registry& registry = TheRegistry();
    std::unique_lock guard(registry.lock);
    if (!IsRunning(registry, sheet)) return false;
    if (sheet->thread == std::this_thread::get_id()) {
        guard.unlock();
        const bool result = action(*sheet);
        if (result && then) then(*sheet);
        return result;
    }
    Request request;
    request.action = [&] { return action(*sheet); };
    if (then) request.then = [sheet, then] { then(*sheet); };
    sheet->requests.push_back(&request);
    registry.changed.notify_all();
    registry.changed.wait(guard, [&] { return request.done; });
    return request.result;
}

// Carries out a request on the sheet's thread and wakes its host; what follows the answer
// runs once the host has been woken (the request itself belongs to the host from then on).
void Answer(Registry& registry, Request* request) {
    const bool result = request->action();
    std::function<void()> then = result ? std::move(request->then) : nullptr;
    {
        std::lock_guard guard(registry.lock);
        request->result = result;
        request->done = true;
        registry.changed.notify_all();
    }
    if (then) then();
}

// A call to the owner's code as a request: refused when there is nothing to call, else
// answered at once and made afterwards.
bool OnSheetCall(HSHEET handle, const std::function<Call(Sheet&)>& find) {
    auto call = std::make_shared<Call>();
    return OnSheet(
        handle,
        [&](Sheet& s) {
            *call = find(s);
            return call->function != nullptr;
        },
        [call](Sheet&) { Perform(*call); });
}

}  // namespace

// Registers the sheet, hands it to the open handler or serves hosts' requests until it ends.
void RunSheet(Sheet& sheet) {
    Registry& registry = TheRegistry();
    SheetHostOpenHandler handler;
    void* context;
    {
        std::lock_guard guard(registry.lock);
        sheet.thread = std::this_thread::get_id();
        registry.running.push_back(&sheet);
        handler = registry.handler;
        context = registry.context;
        registry.changed.notify_all();
    }
    if (handler != nullptr) {
        handler(reinterpret_cast<HSHEET>(&sheet), context);
        if (!sheet.ended) Cancel(sheet);
    }
    while (!sheet.ended) {
        Request* request;
        {
            std::unique_lock guard(registry.lock);
            registry.changed.wait(guard, [&] { return !sheet.requests.empty(); });
            request = sheet.requests.front();
            sheet.requests.pop_front();
        }
        Answer(registry, request);
    }
    std::lock_guard guard(registry.lock);
    std::erase(registry.running, &sheet);
    for (Request* request : sheet.requests) {
        request->result = false;
        request->done = true;
    }
    sheet.requests.clear();
    registry.changed.notify_all();
}

}  // namespace compstui

using compstui::OnSheet;
using compstui::Sheet;

// Sets (none: clears) the handler that gets every sheet as it opens.
SHEETHOST_API void SheetHostSetOpenHandler(SheetHostOpenHandler handler, void* context) {
    auto& registry = compstui::TheRegistry();
    std::lock_guard guard(registry.lock);
    registry.handler = handler;
    registry.context = context;
}

// The newest running sheet, waiting for one up to the time given.
SHEETHOST_API HSHEET SheetHostWaitForSheet(DWORD milliseconds) {
    auto& registry = compstui::TheRegistry();
    std::unique_lock guard(registry.lock);
    const auto open = [&] { return !registry.running.empty(); };
    if (milliseconds == INFINITE) {
        registry.changed.wait(guard, open);
    } else if (!registry.changed.wait_for(guard, std::chrono::milliseconds(milliseconds), open)) {
        return nullptr;
    }
    return reinterpret_cast<HSHEET>(registry.running.back());
}

// The sheet as the user sees it.
SHEETHOST_API bool SheetHostDescribe(HSHEET sheet, SheetHostView* view) {
    if (view == nullptr) return false;
    return OnSheet(sheet, [view](Sheet& s) {
        *view = compstui::Describe(s);
        return true;
    });
}

// The user chooses a choice of an item.
SHEETHOST_API bool SheetHostSelect(HSHEET sheet, int item, LONG choice) {
    return OnSheet(sheet, [=](Sheet& s) { return compstui::Select(s, item, choice); });
}

// The user presses a push button item.
SHEETHOST_API bool SheetHostPress(HSHEET sheet, int item) {
    return compstui::OnSheetCall(sheet, [=](Sheet& s) { return compstui::PressCall(s, item); });
}

// The user presses About.
SHEETHOST_API bool SheetHostAbout(HSHEET sheet) {
    return compstui::OnSheetCall(sheet, [](Sheet& s) { return compstui::AboutCall(s); });
}

// The user asks for an item's help.
SHEETHOST_API bool SheetHostHelp(HSHEET sheet, int item, SheetHostHelpRequest* shown) {
    if (shown == nullptr) return false;
    auto topic = std::make_shared<SheetHostHelpRequest>();
    const bool found = OnSheet(
        sheet,
        [&](Sheet& s) {
            if (!compstui::HelpTopic(s, item, topic.get())) return false;
            *shown = *topic;
            return true;
        },
        [topic](Sheet& s) { compstui::ShowHelp(s, *topic); });
    return found;
}

// The user presses OK.
SHEETHOST_API bool SheetHostOk(HSHEET sheet) {
    return OnSheet(sheet, [](Sheet& s) { return compstui::Ok(s); });
}

// The user presses Cancel.
SHEETHOST_API bool SheetHostCancel(HSHEET sheet) {
    return OnSheet(sheet, [](Sheet& s) { return compstui::Cancel(s); });
}

// Every call above, for a program that looks the library up when it first needs it.
extern "C" SHEETHOST_API const SheetHostCalls* SheetHostGetCalls() {
    static constexpr SheetHostCalls kCalls{&SheetHostSetOpenHandler, &SheetHostWaitForSheet, &SheetHostDescribe,
                                           &SheetHostSelect,         &SheetHostPress,        &SheetHostAbout,
                                           &SheetHostHelp,           &SheetHostOk,           &SheetHostCancel};
    return &kCalls;
}
