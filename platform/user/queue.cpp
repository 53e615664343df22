// queue.cpp — one message queue per thread: sending, posting, waiting for messages, and
// work that other threads hand to a window's thread.
#include <chrono>

#include "user/internal.h"
#include "winbase.h"

namespace platform::user {

namespace {

// Whether a visible window of the queue's thread needs painting; its handle when one does.
bool PaintPending(const Queue& queue, HWND* which) {
    for (auto& [handle, window] : Shared().windows) {
        if (window->queue.get() != &queue || !window->needsPaint || window->destroying) continue;
        bool shown = true;
        for (Window* w = window.get(); w != nullptr && shown; w = Find(w->parent)) shown = w->visible;
        if (!shown) continue;
        *which = window->handle;
        return true;
    }
    return false;
}

// Runs the calling thread's first task; false when there is none. The lock is held once.
bool RunOneTask(Lock& lock, Queue& queue) {
    if (queue.tasks.empty()) return false;
    std::shared_ptr<Task> task = queue.tasks.front();
    queue.tasks.pop_front();
    queue.idle = false;
    task->started = true;
    lock.unlock();
    task->work();
    lock.lock();
    task->done = true;
    Shared().changed.notify_all();
    return true;
}

// WaitServing with a time limit (negative: none); false when it ran out.
bool WaitServingUntil(Lock& lock, const std::function<bool()>& ready, int timeoutMs) {
    std::shared_ptr<Queue> queue = ThisQueue();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (!ready()) {
        if (RunOneTask(lock, *queue)) continue;
        queue->idle = true;
        Shared().changed.notify_all();
        if (timeoutMs < 0) {
            Shared().changed.wait(lock);
        } else if (Shared().changed.wait_until(lock, deadline) == std::cv_status::timeout && !ready()) {
            queue->idle = false;
            return false;
        }
        queue->idle = false;
    }
    return true;
}

void PostTo(Queue& queue, const MSG& message) {
    queue.posted.push_back(message);
    Shared().changed.notify_all();
}

}  // namespace

void WaitServing(Lock& lock, const std::function<bool()>& ready) { WaitServingUntil(lock, ready, -1); }

void Wake(const std::shared_ptr<Queue>& queue) {
    State& s = Shared();
    Lock lock(s.lock);
    if (queue) PostTo(*queue, MSG{});
    s.changed.notify_all();
}

bool RunOnOwner(HWND handle, std::function<void()> work, bool untilIdle, int timeoutMs) {
    State& s = Shared();
    ThisQueue();
    Lock lock(s.lock);
    Window* window = Find(handle);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (IsOwnerThread(*window)) {
        lock.unlock();
        work();
        return true;
    }
    std::shared_ptr<Queue> queue = window->queue;
    if (queue->ended) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    auto task = std::make_shared<Task>();
    task->work = std::move(work);
    queue->tasks.push_back(task);
    s.changed.notify_all();
    const bool finished = WaitServingUntil(
        lock, [&] { return task->done || (untilIdle && task->started && queue->idle); }, timeoutMs);
    if (!finished) {
        SetLastError(ERROR_TIMEOUT);
        // A task that never started is taken back, so it cannot run after its caller left.
        for (auto it = queue->tasks.begin(); it != queue->tasks.end(); ++it)
            if (*it == task) {
                queue->tasks.erase(it);
                break;
            }
    }
    return finished;
}

LRESULT CallProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        Lock lock(Shared().lock);
        Window* window = Find(handle);
        if (window == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        proc = window->proc;
    }
    return proc != nullptr ? proc(handle, message, wParam, lParam) : DefWindowProcW(handle, message, wParam, lParam);
}

}  // namespace platform::user

using namespace platform::user;

// A message for a window of another thread is a task there; the sender serves its own
// tasks while it waits, so two threads sending to each other do not lock up.
PLATFORM_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool own = false;
    {
        Lock lock(Shared().lock);
        Window* w = Find(window);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        own = IsOwnerThread(*w);
    }
    if (own) return CallProcedure(window, message, wParam, lParam);
    auto result = std::make_shared<LRESULT>(0);
    RunOnOwner(window, [=] { *result = CallProcedure(window, message, wParam, lParam); }, false, -1);
    return *result;
}

PLATFORM_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Queue> own = window == nullptr ? ThisQueue() : nullptr;
    Lock lock(Shared().lock);
    std::shared_ptr<Queue> queue = own;
    if (window != nullptr) {
        Window* w = Find(window);
        if (w == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        queue = w->queue;
    }
    PostTo(*queue, MSG{window, message, wParam, lParam, 0, POINT{}, 0});
    return TRUE;
}

PLATFORM_API BOOL GetMessageW(LPMSG message, HWND, UINT, UINT) {
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    std::shared_ptr<Queue> queue = ThisQueue();
    Lock lock(Shared().lock);
    HWND paint = nullptr;
    WaitServing(lock, [&] { return !queue->posted.empty() || queue->quit || PaintPending(*queue, &paint); });
    if (!queue->posted.empty()) {
        *message = queue->posted.front();
        queue->posted.pop_front();
        return message->message == WM_QUIT ? FALSE : TRUE;
    }
    if (queue->quit) {
        queue->quit = false;
        *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, 0, POINT{}, 0};
        return FALSE;
    }
    *message = MSG{paint, WM_PAINT, 0, 0, 0, POINT{}, 0};
    return TRUE;
}

PLATFORM_API BOOL PeekMessageW(LPMSG message, HWND, UINT, UINT, UINT remove) {
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Queue> queue = ThisQueue();
    Lock lock(Shared().lock);
    while (RunOneTask(lock, *queue)) {
    }
    HWND paint = nullptr;
    if (!queue->posted.empty()) {
        *message = queue->posted.front();
        if (remove & PM_REMOVE) queue->posted.pop_front();
        return TRUE;
    }
    if (queue->quit) {
        if (remove & PM_REMOVE) queue->quit = false;
        *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, 0, POINT{}, 0};
        return TRUE;
    }
    if (PaintPending(*queue, &paint)) {
        *message = MSG{paint, WM_PAINT, 0, 0, 0, POINT{}, 0};
        return TRUE;
    }
    return FALSE;
}

// Keys reach the windows as WM_KEYDOWN themselves; no character messages are made.
PLATFORM_API BOOL TranslateMessage(const MSG* message) { return message != nullptr && message->message == WM_KEYDOWN; }

PLATFORM_API LRESULT DispatchMessageW(const MSG* message) {
    if (message == nullptr || message->hwnd == nullptr) return 0;
    return CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

PLATFORM_API void PostQuitMessage(int exitCode) {
    std::shared_ptr<Queue> queue = ThisQueue();
    Lock lock(Shared().lock);
    queue->quit = true;
    queue->quitCode = exitCode;
    Shared().changed.notify_all();
}
