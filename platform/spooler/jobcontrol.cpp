// jobcontrol.cpp — cancels and the job watcher.
#include "spooler/jobcontrol.h"

#include <map>
#include <mutex>

#include "kernel/internal.h"
#include "splhost.h"
#include "winbase.h"

namespace platform::spooler {
namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> g_cancelAll{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct Registry {
    std::mutex lock;
    std::map<DWORD, std::weak_ptr<JobControl>> jobs;
    SPLHOST_WATCH watch{};
};

// Built on first use and kept to the end of the process.
Registry& Jobs() {
    static auto* registry = new Registry;
    return *registry;
}

// The watcher as it is now.
SPLHOST_WATCH Watcher() {
    Registry& r = Jobs();
    std::lock_guard guard(r.lock);
    return r.watch;
}

}  // namespace

// Registers the job; its entry goes when the record does.
std::shared_ptr<JobControl> RegisterJob(DWORD id) {
    Registry& r = Jobs();
    auto control = std::shared_ptr<JobControl>(new JobControl, [](JobControl* gone) {
        Registry& jobs = Jobs();
        {
            std::lock_guard guard(jobs.lock);
            const auto it = jobs.jobs.find(gone->id);
            if (it != jobs.jobs.end() && it->second.expired()) jobs.jobs.erase(it);
        }
        delete gone;
    });
    control->id = id;
    std::lock_guard guard(r.lock);
    r.jobs[id] = control;
    return control;
}

bool CancelRequested(const JobControl* control) {
    return g_cancelAll.load() || (control != nullptr && control->cancelRequested.load());
}

bool AllJobsCancelled() { return g_cancelAll.load(); }

// Tells the watcher, outside the registry's lock.
void NotifyWaiting(const std::string& port, DWORD reason) {
    const SPLHOST_WATCH watch = Watcher();
    if (watch.waiting == nullptr) return;
    const std::u16string text = Utf8ToUtf16(port);
    watch.waiting(watch.context, reinterpret_cast<LPCWSTR>(text.c_str()), reason);
}

void NotifyPageDone(DWORD jobId, DWORD pages) {
    const SPLHOST_WATCH watch = Watcher();
    if (watch.pageDone != nullptr) watch.pageDone(watch.context, jobId, pages);
}

// Clears the cancel of every job and the watcher.
void ResetJobControl() {
    g_cancelAll.store(false);
    Registry& r = Jobs();
    std::lock_guard guard(r.lock);
    r.watch = SPLHOST_WATCH{};
}

}  // namespace platform::spooler

using namespace platform::spooler;

// Replaces the watcher.
PLATFORM_API void SplHostWatchJobs(const SPLHOST_WATCH* watch) {
    Registry& r = Jobs();
    std::lock_guard guard(r.lock);
    r.watch = watch != nullptr ? *watch : SPLHOST_WATCH{};
}

// Only an atomic store: safe in a signal handler.
PLATFORM_API void SplHostCancelAllJobs(void) { g_cancelAll.store(true); }

// Marks the running job; it acts on the mark at its next page start or while it waits.
PLATFORM_API BOOL SplHostCancelJob(DWORD jobId) {
    Registry& r = Jobs();
    std::shared_ptr<JobControl> control;
    {
        std::lock_guard guard(r.lock);
        const auto it = r.jobs.find(jobId);
        if (it != r.jobs.end()) control = it->second.lock();
    }
    if (control == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    control->cancelRequested.store(true);
    return TRUE;
}
