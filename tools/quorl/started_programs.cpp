// started_programs.cpp — waiting for this process's child programs without collecting them.
#include "started_programs.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// How often an ended program is looked at again until the platform has collected it, and
// how long it is given for that.
constexpr auto kCollectPoll = std::chrono::milliseconds(10);
constexpr auto kCollectLimit = std::chrono::seconds(2);

}  // namespace

void WaitForStartedPrograms() {
    auto ended = std::chrono::steady_clock::time_point{};
    for (;;) {
        siginfo_t info{};
        // Blocks until a child has ended; WNOWAIT leaves it for the platform's collector.
        if (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            return;  // ECHILD: no program of ours is left
        }
        const auto now = std::chrono::steady_clock::now();
        if (ended == std::chrono::steady_clock::time_point{}) ended = now;
        if (now - ended > kCollectLimit) return;
        std::this_thread::sleep_for(kCollectPoll);
    }
}
