// testhooks.cpp — the library's test hooks: refusing a page request; cleared by
// qtest::Reset() like the platform's own.
#include <mutex>

#include "compstui/sheet.h"
#include "qtesthooks.h"

namespace compstui {
namespace {

struct RefusalHook {
    std::mutex lock;
    int requests = 0;  // page requests since RefuseSheetAt armed
    int refuseAt = 0;  // 0: none armed
};

// The one refusal hook.
RefusalHook& Hook() {
    static RefusalHook* hook = new RefusalHook;
    return *hook;
}

// Disarms the hook (run by qtest::Reset()).
void ResetRefusal() {
    RefusalHook& h = Hook();
    std::lock_guard guard(h.lock);
    h.requests = 0;
    h.refuseAt = 0;
}

const bool g_resetRegistered = (qtest::AddResetHook(&ResetRefusal), true);

}  // namespace

// Counts a page request; true when it is the one to refuse.
bool TakeRefusal() {
    RefusalHook& h = Hook();
    std::lock_guard guard(h.lock);
    if (h.refuseAt > 0 && ++h.requests == h.refuseAt) {
        h.refuseAt = 0;
        return true;
    }
    return false;
}

}  // namespace compstui

namespace qtest {

// Arms the refusal of the k-th page request from now.
QTEST_API void RefuseSheetAt(int k) {
    auto& h = compstui::Hook();
    std::lock_guard guard(h.lock);
    h.requests = 0;
    h.refuseAt = k;
}

}  // namespace qtest
