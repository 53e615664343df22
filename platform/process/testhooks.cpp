// testhooks.cpp — the process component's test hooks: the start fault and the record of
// every start.
#include <mutex>

#include "kernel/internal.h"
#include "process/process.h"
#include "qtesthooks.h"

namespace platform::process {
namespace {

struct StartHooks {
    std::mutex lock;
    int attempts = 0;  // starts since FailProcessStartAt armed
    int failAt = 0;    // 0: no fault armed
    std::vector<qtest::ProcessStart> starts;
};

// The one set of start hooks.
StartHooks& Hooks() {
    static StartHooks* hooks = new StartHooks;
    return *hooks;
}

// Disarms the fault and drops the records (run by qtest::Reset()).
void ResetStartHooks() {
    StartHooks& h = Hooks();
    std::lock_guard guard(h.lock);
    h.attempts = 0;
    h.failAt = 0;
    h.starts.clear();
}

const bool g_resetRegistered = (RegisterResetHook(&ResetStartHooks), true);

}  // namespace

// Counts a start; true when it is the one to fail.
bool TakeStartFault() {
    StartHooks& h = Hooks();
    std::lock_guard guard(h.lock);
    if (h.failAt > 0 && ++h.attempts == h.failAt) {
        h.failAt = 0;
        return true;
    }
    return false;
}

void RecordStart(std::u16string commandLine, std::string program, std::vector<std::u16string> arguments, bool started,
                 DWORD error) {
    StartHooks& h = Hooks();
    std::lock_guard guard(h.lock);
    h.starts.push_back(qtest::ProcessStart{std::move(commandLine), std::move(program), std::move(arguments), started, error});
}

}  // namespace platform::process

namespace qtest {

// Arms the failure of the k-th start from now.
QTEST_API void FailProcessStartAt(int k) {
    auto& h = platform::process::Hooks();
    std::lock_guard guard(h.lock);
    h.attempts = 0;
    h.failAt = k;
}

// A copy of the records of every start.
QTEST_API std::vector<ProcessStart> ProcessStarts() {
    auto& h = platform::process::Hooks();
    std::lock_guard guard(h.lock);
    return h.starts;
}

}  // namespace qtest
