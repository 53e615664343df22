// process_test.cpp — CreateProcessW for real with the probe program: what the child
// receives, where programs are looked for, handles, waits, exit codes and the test hooks.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process_test_support.h"
#include "qtesthooks.h"
#include "shellapi.h"
#include "tests/support/scoped.h"
#include "winbase.h"

namespace {

using processtest::ReadReport;
using processtest::ScopedCwd;
using processtest::Started;
using processtest::StartAndWait;
using processtest::Utf8;

// Starts a probe program through CreateProcessW and compares what it reports, what the handles
// answer and what the start hooks recorded with what the caller asked for. StartAndWait hands the
// child a report path in an environment variable, waits for its end and leaves the handles to
// Started, whose destructor closes them; ReadReport then parses the file. Tests about handles call
// Start instead and close them themselves. The current folder, environment and hooks belong to the
// whole test process, so scoped objects and the fixture put them back.
std::string ProbePath() { return PROBE_PROGRAM; }

std::vector<std::u16string> Split(const std::u16string& line) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(line.c_str(), &count);
    // A null result gives an empty range whatever count holds. Each pointer is turned into its own
    // string here, before the block is freed.
    std::vector<std::u16string> out(arguments, arguments + (arguments != nullptr ? count : 0));
    LocalFree(arguments);
    return out;
}

class Processes : public ::testing::Test {
protected:
    // Reset runs on both sides, so a start fault or recorded start from one test does not reach
    // the next. dir_ outlives the ScopedCwd objects in the test bodies, so the old current folder
    // is restored before dir_ is destroyed.
    void SetUp() override { qtest::Reset(); }
    void TearDown() override { qtest::Reset(); }
    testsupport::TempDir dir_{"qproc"};
};

// Every line is started for real: the child's arguments are exactly CommandLineToArgvW's
// answer (argv[0] aside, which is the program's word), and no shell ever sees the line.
TEST_F(Processes, ChildReceivesTheArgumentsOfTheCommandLineRules) {
    const std::vector<std::u16string> tails = {
        u"a b\tc  ",
        u"\"two words\" one",
        u"a\\\"b \"c\\\\\" d\\\\e tail\\",
        u"\"in\"\"side\" \"\"",
        u"; touch shell-ran ;",
        u"$(touch shell-ran) \"$(touch shell-ran)\"",
        u"`touch shell-ran` | touch shell-ran && touch shell-ran > shell-ran",
        u"'single quoted' \"line\nbreak\" bare\nnewline",
        u"\"Card Ä\" \u00ba \u65e5\u672c \U0001F600",
    };
    // The touch commands name a relative file, so a shell would create it in this folder, where
    // the loop looks for it.
    ScopedCwd cwd(dir_.path());
    for (const auto& tail : tails) {
        const std::u16string line = u"qprobe " + tail;
        const std::string out = dir_.File("report");
        // Without this, a child that wrote nothing could pass with the report of the previous
        // line.
        std::filesystem::remove(out);
        Started started;
        StartAndWait(line, out, &started);
        ASSERT_TRUE(started.ok) << Utf8(line) << " error " << started.error;
        const auto report = ReadReport(out);
        ASSERT_TRUE(report.ran) << Utf8(line);
        std::vector<std::u16string> expected = Split(line);
        expected[0] = u"qprobe";
        EXPECT_EQ(report.arguments, Utf8(expected)) << Utf8(line);
        EXPECT_FALSE(std::filesystem::exists(dir_.File("shell-ran"))) << "a shell ran " << Utf8(line);
    }
}

TEST_F(Processes, ChildGetsOnlyTheStandardDescriptorsAndTheCallersFolderAndEnvironment) {
    const int leaked = open(dir_.File("open-file").c_str(), O_CREAT | O_WRONLY, 0600);  // no close-on-exec
    // A number below 3 would be one of the standard descriptors, which the child is expected to
    // have, and would prove nothing.
    ASSERT_GE(leaked, 3);
    ScopedCwd cwd(dir_.path());
    testsupport::ScopedEnv marker("QUORL_PROBE_EXIT", "3");
    Started started;
    StartAndWait(u"qprobe x", dir_.File("report"), &started);
    // Closed only after the child has ended, so the descriptor was open at the moment of the
    // start.
    close(leaked);
    ASSERT_TRUE(started.ok) << started.error;
    const auto report = ReadReport(dir_.File("report"));
    EXPECT_EQ(report.descriptors, "0,1,2");
    // getcwd gives a path without symbolic links, so both sides are resolved before they are
    // compared.
    EXPECT_EQ(std::filesystem::canonical(report.cwd), std::filesystem::canonical(dir_.path()));
    DWORD code = 0xdeadbeef;
    EXPECT_TRUE(GetExitCodeProcess(started.info.hProcess, &code));
    EXPECT_EQ(code, 3u) << "the child saw the caller's environment";
}

// A bare name is looked for in the program folder only: a program of that name in the
// current folder, or one on the search path, is never started.
TEST_F(Processes, ProgramIsFoundOnlyInTheProgramFolderOrByFullPath) {
    const std::string local = dir_.File("qlocal");
    std::filesystem::copy_file(ProbePath(), local);
    ScopedCwd cwd(dir_.path());
    // Lists the folder of qlocal and the usual place of sh, so a search along PATH would find both
    // and the refusals mean something.
    testsupport::ScopedEnv path("PATH", dir_.path() + ":/usr/bin:/bin");
    struct Case {
        std::u16string line;
        bool starts;
        DWORD error;
    };
    const std::string probe = ProbePath();
    const std::u16string full(probe.begin(), probe.end());
    const std::vector<Case> cases = {
        {u"qlocal a", false, ERROR_FILE_NOT_FOUND},
        {u"./qlocal a", false, ERROR_FILE_NOT_FOUND},
        {u"qlocal/../qlocal a", false, ERROR_FILE_NOT_FOUND},
        {u"sh -c \"touch shell-ran\"", false, ERROR_FILE_NOT_FOUND},
        {u"\"" + std::u16string(local.begin(), local.end()) + u"\" a", true, 0},
        {u"qprobe.exe a", true, 0},
        {u"\"" + full + u"\" a", true, 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir_.File("report"));
        Started started;
        StartAndWait(c.line, dir_.File("report"), &started);
        EXPECT_EQ(started.ok, c.starts ? TRUE : FALSE) << Utf8(c.line);
        EXPECT_EQ(started.error, c.error) << Utf8(c.line);
        EXPECT_EQ(ReadReport(dir_.File("report")).ran, c.starts) << Utf8(c.line);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.File("shell-ran")));
}

TEST_F(Processes, WaitsTimeOutWhileTheChildRunsAndExitCodesFollowItsEnd) {
    // Leaves 300 ms in which the child is alive for the first queries; the checks that expect a
    // running child must stay before the INFINITE wait.
    testsupport::ScopedEnv sleep("QUORL_PROBE_SLEEP_MS", "300");
    testsupport::ScopedEnv status("QUORL_PROBE_EXIT", "7");
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(processtest::Start(u"qprobe", &info));
    EXPECT_NE(info.hProcess, info.hThread);
    EXPECT_GT(info.dwProcessId, 0u);
    DWORD code = 0xdeadbeef;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(info.hThread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // The thread handle was waited on, yet the process handle is signalled too, with no further
    // wait: both follow the end of the same child.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 7u);
    // Signal 0 sends nothing and only tests whether the pid exists. A zombie would still make kill
    // return 0, so -1 with ESRCH shows the child was collected while both handles were open.
    EXPECT_EQ(kill(static_cast<pid_t>(info.dwProcessId), 0), -1) << "an ended child is collected, not a zombie";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(info.hProcess));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), static_cast<DWORD>(WAIT_FAILED));
    EXPECT_FALSE(GetExitCodeProcess(info.hProcess, &code));
}

TEST_F(Processes, ChildWhoseHandlesAreClosedEarlyIsStillCollected) {
    testsupport::ScopedEnv sleep("QUORL_PROBE_SLEEP_MS", "50");
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(processtest::Start(u"qprobe", &info));
    const auto pid = static_cast<pid_t>(info.dwProcessId);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    bool gone = false;
    // Polls up to 500 times at 10 ms, about 5 seconds, and stops as soon as the pid is gone.
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = kill(pid, 0) == -1 && errno == ESRCH;
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "pid " << pid << " left behind";
}

TEST_F(Processes, RefusedCallsChangeNothing) {
    struct Case {
        const char* label;
        DWORD flags;
        bool environment;
        bool folder;
        bool startup;
        DWORD error;
    };
    const std::vector<Case> cases = {
        {"no startup info", 0, false, false, false, ERROR_INVALID_PARAMETER},
        {"creation flags", 0x4 /* suspended */, false, false, true, ERROR_NOT_SUPPORTED},
        {"own environment", 0, true, false, true, ERROR_NOT_SUPPORTED},
        {"own folder", 0, false, true, true, ERROR_NOT_SUPPORTED},
    };
    for (const auto& c : cases) {
        std::u16string line = u"qprobe";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info;
        // The fill makes any write visible, even one that clears the struct: dwProcessId must
        // still read 0xABABABAB afterwards.
        std::memset(&info, 0xAB, sizeof info);
        // The written zero and the literal's own one make the double zero that ends an environment
        // block.
        char16_t environment[] = u"A=1\0";
        SetLastError(0);
        EXPECT_FALSE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, c.flags,
                                    c.environment ? environment : nullptr, c.folder ? u"/tmp" : nullptr,
                                    c.startup ? &startup : nullptr, &info))
            << c.label;
        EXPECT_EQ(GetLastError(), c.error) << c.label;
        EXPECT_EQ(info.dwProcessId, 0xABABABABu) << c.label;
    }
    // Refused calls leave no record, unlike the failed starts in the next test, which do.
    EXPECT_TRUE(qtest::ProcessStarts().empty());
}

TEST_F(Processes, StartFaultFailsTheChosenStartAndEveryStartIsRecorded) {
    // Counted from 1: the first start runs, the second fails by the hook, and the third fails by
    // itself because its program is not found.
    qtest::FailProcessStartAt(2);
    Started first;
    StartAndWait(u"qprobe \"a b\" c", dir_.File("first"), &first);
    EXPECT_TRUE(first.ok);
    Started second;
    StartAndWait(u"qprobe second", dir_.File("second"), &second);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(second.info.hProcess, nullptr);
    EXPECT_FALSE(ReadReport(dir_.File("second")).ran) << "nothing was started";
    Started missing;
    StartAndWait(u"no-such-program x", dir_.File("third"), &missing);

    const auto starts = qtest::ProcessStarts();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(Utf8(starts[0].commandLine), "qprobe \"a b\" c");
    EXPECT_EQ(std::filesystem::canonical(starts[0].program), std::filesystem::canonical(ProbePath()));
    EXPECT_EQ(Utf8(starts[0].arguments), (std::vector<std::string>{"qprobe", "a b", "c"}));
    EXPECT_EQ(ReadReport(dir_.File("first")).arguments, Utf8(starts[0].arguments)) << "what the child received";
    EXPECT_TRUE(starts[0].started);
    EXPECT_FALSE(starts[1].started);
    EXPECT_EQ(starts[1].error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_FALSE(starts[2].started);
    // Empty, as no program was found for the name.
    EXPECT_EQ(starts[2].program, "");
    EXPECT_EQ(starts[2].error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
