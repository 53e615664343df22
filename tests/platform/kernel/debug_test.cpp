/*
 * Checks the debug print and break functions from both sides: what DbgPrint records and echoes,
 * and what DebugBreak does with and without a tracer. The print tests read the recorded lines back
 * through the qtest hooks, a state shared by the whole process, so the fixture resets it before
 * each test. The tracer test forks a child that reports through its exit code and its stops.
 */
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "qtesthooks.h"
#include "winbase.h"

namespace {

class DebugOutput : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }
};

// Runs `body` with fd 2 going into a pipe and returns what arrived there.
template <typename Body>
std::string CaptureStderr(Body body) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::fflush(stderr);
    // Keeps the real stderr so it can be put back after the body has run.
    const int saved = dup(2);
    dup2(fds[1], 2);
    // The extra write end must go. Once descriptor 2 is restored, no writer is left and the read
    // loop sees the end of the pipe instead of blocking.
    close(fds[1]);
    // Nothing reads the pipe until the body returns, so its output has to fit in the pipe's
    // buffer.
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    char chunk[256];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(got));
    close(fds[0]);
    return text;
}

TEST_F(DebugOutput, DbgPrint_RecordsOneEntryPerCallAsFormatted) {
    // With its brackets this makes a 1002-character entry, which would expose a short fixed
    // formatting buffer.
    const std::string longText(1000, 'x');
    EXPECT_EQ(DbgPrint("%s entered...\n", "DrvEnablePDEV"), 0u);
    DbgPrint("\tinvalid PDEV");
    DbgPrint("Assertion failed: %s (%d)\n", "common\\dib", 212);
    DbgPrint("%lu/%lx", 4000000000ul, 0xfffffffful);
    DbgPrint("[%s]", longText.c_str());
    // An empty result still counts as a call and adds an empty entry.
    DbgPrint("%s", "");

    const std::vector<std::string> expected = {
        "DrvEnablePDEV entered...\n", "\tinvalid PDEV", "Assertion failed: common\\dib (212)\n",
        "4000000000/ffffffff",       "[" + longText + "]", "",
    };
    EXPECT_EQ(qtest::DebugLines(), expected);

    qtest::ClearDebugLines();
    EXPECT_TRUE(qtest::DebugLines().empty());
}

TEST_F(DebugOutput, DbgPrint_CallsFromManyThreadsStayWhole) {
    constexpr int kThreads = 4;
    constexpr int kCalls = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kCalls; ++i) DbgPrint("thread %d call %d\n", t, i);
        });
    }
    for (auto& thread : threads) thread.join();

    const auto& lines = qtest::DebugLines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kCalls));
    // Holds the call number expected next from each thread. Lines of different threads may
    // interleave freely, but within one thread the numbers must run 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines) {
        int t = -1;
        int i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d call %d\n", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(i, next[t]++) << "calls of one thread keep their order";
        EXPECT_EQ(line, "thread " + std::to_string(t) + " call " + std::to_string(i) + "\n");
    }
}

// Only QUORL_DEBUG=1 sends the text to stderr; the record gets it either way.
TEST_F(DebugOutput, DbgPrint_EchoesToStderrOnlyWhenAsked) {
    struct Case {
        std::optional<std::string> setting;
        bool echoed;
    };
    // Only the exact text "1" turns the echo on; "10" shows that a matching first character is not
    // enough.
    const Case cases[] = {{std::nullopt, false}, {"", false}, {"0", false}, {"yes", false}, {"10", false}, {"1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? "QUORL_DEBUG=" + *c.setting : "QUORL_DEBUG unset");
        qtest::ClearDebugLines();
        kerneltest::ScopedEnv env("QUORL_DEBUG", c.setting);
        const std::string err = CaptureStderr([] { DbgPrint("page %u sent\n", 3u); });
        EXPECT_EQ(err, c.echoed ? "page 3 sent\n" : "");
        EXPECT_EQ(qtest::DebugLines(), std::vector<std::string>{"page 3 sent\n"});
    }
}

TEST(Debugger, DebugBreakWithoutDebuggerDoesNothing) {
    if (IsDebuggerPresent()) GTEST_SKIP() << "running under a debugger";
    // A SIGTRAP here would end the test program.
    DebugBreak();
    SUCCEED();
}

// A child sees no debugger until it is traced, and then stops with SIGTRAP at DebugBreak.
TEST(Debugger, DebugBreakUnderTracerRaisesTrap) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child uses _exit so that it leaves without running the test program's exit handlers. Its
    // codes are 2 for tracing refused, 3 for a tracer not noticed, 4 for one seen too early, and 0
    // for a full run.
    if (child == 0) {
        if (IsDebuggerPresent()) _exit(4);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
        // Stops the child once tracing is on, so the parent can collect this stop before letting
        // it go on to DebugBreak.
        raise(SIGSTOP);
        if (!IsDebuggerPresent()) _exit(3);
        DebugBreak();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "ptrace is not allowed here";
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << "a debugger was seen before any tracer";
    ASSERT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGSTOP) << "status " << status;
    // A null last argument resumes the child without delivering the SIGSTOP that stopped it.
    ASSERT_EQ(ptrace(PTRACE_CONT, child, nullptr, nullptr), 0);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool trapped = WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP;
    if (WIFSTOPPED(status)) ptrace(PTRACE_CONT, child, nullptr, nullptr);  // the trap is swallowed
    // After a trap the child runs on to its end, and this wait fetches the exit status checked
    // below.
    if (trapped) waitpid(child, &status, 0);
    EXPECT_TRUE(trapped) << "status " << status;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
