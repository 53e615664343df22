// children.cpp — process and thread handles: each started child has one record, shared by
// its handles and by a watcher thread that collects the child's end as soon as it comes (so
// no ended child stays a zombie, even when its handles are never closed).
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "process/children.h"
#include "winbase.h"

namespace platform::process {
namespace {

// Exit status of a child that a signal ended: 128 + the signal, as shells report it.
constexpr DWORD kSignalStatusBase = 128;

struct Child {
    pid_t pid = 0;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
};

// What one handle refers to; the address of the entry is the handle.
struct HandleEntry {
    std::shared_ptr<Child> child;
};

struct HandleTable {
    std::mutex lock;
    std::unordered_map<HANDLE, std::unique_ptr<HandleEntry>> entries;
};

// The one table of process and thread handles.
HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // never destroyed: watchers may outlive exit
    return *table;
}

// The child behind a handle, or none.
std::shared_ptr<Child> FindChild(HANDLE handle) {
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    const auto found = table.entries.find(handle);
    return found == table.entries.end() ? nullptr : found->second->child;
}

// A new handle for the child.
HANDLE AddHandle(const std::shared_ptr<Child>& child) {
    auto entry = std::make_unique<HandleEntry>(HandleEntry{child});
    const HANDLE handle = entry.get();
    HandleTable& table = Table();
    std::lock_guard guard(table.lock);
    table.entries.emplace(handle, std::move(entry));
    return handle;
}

// Waits for the child's end, then records its exit status.
void Watch(std::shared_ptr<Child> child) {
    int status = 0;
    pid_t got;
    do {
        got = waitpid(child->pid, &status, 0);
    } while (got == -1 && errno == EINTR);
    std::lock_guard guard(child->lock);
    if (got == child->pid && WIFEXITED(status)) {
        child->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
    } else if (got == child->pid && WIFSIGNALED(status)) {
        child->exitCode = kSignalStatusBase + static_cast<DWORD>(WTERMSIG(status));
    } else {
        child->exitCode = 0;  // already collected elsewhere: nothing more is known
    }
    child->done = true;
    child->ended.notify_all();
}

}  // namespace

// Gives a started child its record, its watcher and its two handles.
void AdoptChild(pid_t pid, HANDLE* process, HANDLE* thread) {
    auto child = std::make_shared<Child>();
    child->pid = pid;
    std::thread(Watch, child).detach();
    *process = AddHandle(child);
    *thread = AddHandle(child);
}

}  // namespace platform::process

using platform::process::FindChild;

// Waits for a child's end through either of its handles.
PLATFORM_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    const auto child = FindChild(object);
    if (child == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock guard(child->lock);
    if (milliseconds == INFINITE) {
        child->ended.wait(guard, [&] { return child->done; });
        return WAIT_OBJECT_0;
    }
    const bool done = child->ended.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return child->done; });
    return done ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// The child's exit status, STILL_ACTIVE while it runs.
PLATFORM_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
    const auto child = FindChild(process);
    if (child == nullptr || exitCode == nullptr) {
        SetLastError(child == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(child->lock);
    *exitCode = child->exitCode;
    return TRUE;
}

// Gives a handle back; the child itself is not affected.
PLATFORM_API BOOL CloseHandle(HANDLE object) {
    auto& table = platform::process::Table();
    std::lock_guard guard(table.lock);
    if (table.entries.erase(object) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
