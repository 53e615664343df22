// run_program.cpp — a child program with pipes for its outputs.
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace {

constexpr std::size_t kChunk = 4096;

// A pipe whose ends are closed when it goes.
struct Pipe {
    int ends[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of the child; the copies dup2 makes as 1 and 2
    // lose the flag and stay open.
    bool Open() { return ::pipe2(ends, O_CLOEXEC) == 0; }
    void Close(int which) {
        if (ends[which] >= 0) ::close(ends[which]);
        // The -1 keeps the destructor from closing a number again that may by then belong to
        // another file.
        ends[which] = -1;
    }
    ~Pipe() {
        Close(0);
        Close(1);
    }
};

// Reads both pipes until the child has closed them.
void ReadBoth(int out, int err, std::string* output, std::string* errors) {
    std::array<pollfd, 2> fds = {pollfd{out, POLLIN, 0}, pollfd{err, POLLIN, 0}};
    std::string* sinks[2] = {output, errors};
    int open = 2;
    // Both pipes are polled together: reading one to its end first could leave the child blocked
    // on the other once that is full.
    while (open > 0 && ::poll(fds.data(), fds.size(), -1) >= 0) {
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[kChunk];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                // End of file or a read error; poll skips negative descriptors, so this pipe no
                // longer wakes the loop.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args) {
    ProgramRun run;
    Pipe out;
    Pipe err;
    if (!out.Open() || !err.Open()) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.ends[1], 2);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    run.started = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // While this process holds a write end, the pipe never reports end of file and ReadBoth would
    // not return.
    out.Close(1);
    err.Close(1);
    if (!run.started) return run;
    ReadBoth(out.ends[0], err.ends[0], &run.output, &run.errors);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit status and leaves exitCode at -1.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}
