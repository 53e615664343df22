// state.cpp — the component's shared state, the per-thread queues and the test hooks'
// share of the user interface.
#include "kernel/internal.h"
#include "qtesthooks.h"
#include "user/internal.h"

namespace platform::user {

namespace {

// Clears faults, records and the host's request handler; windows stay (they belong to
// their threads).
void ResetUserState() {
    State& s = Shared();
    Lock lock(s.lock);
    s.failCreationAt = 0;
    s.requests.clear();
    s.handler = nullptr;
}

const bool registered = (RegisterResetHook(&ResetUserState), true);

}  // namespace

State& Shared() {
    static State* state = new State;  // never destroyed: windows may outlive static destruction
    return *state;
}

Window* Find(HWND handle) {
    State& s = Shared();
    auto it = s.windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == s.windows.end() ? nullptr : it->second.get();
}

namespace {

// A thread's end takes its windows with it, as on the platform: their records go without
// any message (no procedure can run any more), and work handed to the thread is given up
// so that no sender waits for it.
void EndQueue(const std::shared_ptr<Queue>& queue) {
    State& s = Shared();
    Lock lock(s.lock);
    queue->ended = true;
    std::vector<HWND> owned;
    for (const auto& [id, w] : s.windows)
        if (w->queue == queue) owned.push_back(w->handle);
    for (HWND handle : owned) {
        Window* w = Find(handle);
        if (Window* parent = Find(w->parent)) std::erase(parent->children, handle);
        std::erase_if(s.dcs, [&](const auto& dc) { return dc.second.window == handle; });
        s.windows.erase(reinterpret_cast<std::uintptr_t>(handle));
    }
    for (const std::shared_ptr<Task>& task : queue->tasks) task->done = true;
    queue->tasks.clear();
    s.changed.notify_all();
}

// The calling thread's queue, ended with the thread.
struct QueueHolder {
    std::shared_ptr<Queue> queue;
    ~QueueHolder() {
        if (queue) EndQueue(queue);
    }
};

}  // namespace

std::shared_ptr<Queue> ThisQueue() {
    thread_local QueueHolder holder;
    if (!holder.queue) {
        holder.queue = std::make_shared<Queue>();
        holder.queue->thread = std::this_thread::get_id();
    }
    return holder.queue;
}

bool IsOwnerThread(const Window& window) { return window.queue && window.queue->thread == std::this_thread::get_id(); }

std::u16string ToLower(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return lower;
}

std::u16string FromWide(LPCWSTR text) { return text == nullptr ? std::u16string() : std::u16string(text); }

bool CreationFaultFires() {
    State& s = Shared();
    Lock lock(s.lock);
    if (s.failCreationAt <= 0) return false;
    return --s.failCreationAt == 0;
}

}  // namespace platform::user

namespace qtest {

QTEST_API void FailWindowCreationAt(int k) {
    auto& s = platform::user::Shared();
    platform::user::Lock lock(s.lock);
    s.failCreationAt = k;
}

QTEST_API std::vector<uihost::Request> UserRequests() {
    auto& s = platform::user::Shared();
    platform::user::Lock lock(s.lock);
    return s.requests;
}

QTEST_API int WindowCount() {
    auto& s = platform::user::Shared();
    platform::user::Lock lock(s.lock);
    return static_cast<int>(s.windows.size());
}

}  // namespace qtest
