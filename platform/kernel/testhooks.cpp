// testhooks.cpp — the kernel's part of the test hooks: Reset and its registry of the other
// components' clean-ups, and the hex text of byte strings.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "kernel/internal.h"
#include "kernel/parts.h"
#include "qtesthooks.h"

namespace {

struct ResetHooks {
    std::mutex lock;
    std::vector<void (*)()> hooks;
};

// Built on first use, so that hooks registered from static initialisers find it.
ResetHooks& Hooks() {
    static ResetHooks* hooks = new ResetHooks;
    return *hooks;
}

}  // namespace

namespace platform {

void RegisterResetHook(void (*hook)()) {
    if (hook == nullptr) return;
    ResetHooks& h = Hooks();
    std::lock_guard guard(h.lock);
    if (std::find(h.hooks.begin(), h.hooks.end(), hook) == h.hooks.end()) h.hooks.push_back(hook);
}

}  // namespace platform

namespace qtest {

// The kernel's state first, then the other components in the order they registered.
QTEST_API void Reset() {
    platform::kernel::ResetHeapState();
    platform::kernel::ResetFileState();
    platform::kernel::ResetDebugState();
    std::vector<void (*)()> hooks;
    {
        ResetHooks& h = Hooks();
        std::lock_guard guard(h.lock);
        hooks = h.hooks;
    }
    for (auto hook : hooks) hook();
}

QTEST_API void AddResetHook(void (*hook)()) { platform::RegisterResetHook(hook); }

QTEST_API std::string Hex(const std::vector<BYTE>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (BYTE b : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text;
}

}  // namespace qtest
