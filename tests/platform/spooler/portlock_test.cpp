// The port's lock: a job that finds its port held waits, is told once why, and goes on when
// the holder lets go; a holder that dies leaves no lock; a cancel ends the wait.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "spooler_test_support.h"
#include "splhost.h"

namespace {

using spoolertest::FileHex;
using spoolertest::Printer;
using spoolertest::SpoolerTest;
using spoolertest::StartDoc;
using spoolertest::TempDir;
using spoolertest::U16;
using spoolertest::Write;
using spoolertest::WriteText;

// How long a test waits for something that should come at once.
constexpr auto kPatience = std::chrono::seconds(10);

// What the spooler told about waits: the port and the reason, in order.
struct Waits {
    std::mutex lock;
    std::vector<std::pair<std::u16string, DWORD>> told;

    static void Waiting(void* context, LPCWSTR port, DWORD reason) {
        auto* self = static_cast<Waits*>(context);
        std::lock_guard guard(self->lock);
        self->told.emplace_back(port != nullptr ? std::u16string(port) : u"(none)", reason);
    }
    std::size_t Count() {
        std::lock_guard guard(lock);
        return told.size();
    }
    // Waits until `count` waits were told; false after kPatience.
    bool AwaitCount(std::size_t count) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (Count() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

// A port lock of this process, dropped when it goes unless Unlock took it.
class HeldPort {
public:
    explicit HeldPort(const std::string& port) : name_(U16(port)), lock_(SplHostLockPort(name_.c_str())) {}
    ~HeldPort() {
        if (lock_ != nullptr) SplHostUnlockPort(lock_);
    }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    bool held() const { return lock_ != nullptr; }
    BOOL Unlock() { return SplHostUnlockPort(std::exchange(lock_, nullptr)); }

private:
    std::u16string name_;
    HANDLE lock_;
};

class PortLockTest : public SpoolerTest {
protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        const SPLHOST_WATCH watch{&Waits::Waiting, nullptr, &waits_};
        SplHostWatchJobs(&watch);
        qtest::PrinterEntry printer;
        printer.name = u"Card";
        printer.port = U16(port_);
        printer.attributes = PRINTER_ATTRIBUTE_DIRECT;
        qtest::AddPrinter(printer);
        WriteText(port_, "old");
    }
    void TearDown() override {
        SplHostWatchJobs(nullptr);
        SpoolerTest::TearDown();
    }

    // One job of one page "AB" on the printer, on a thread of its own; the status of each
    // step (0 for a call that succeeded), so that the test sees where it stopped.
    struct JobSteps {
        std::atomic<DWORD> startDoc{0xdeadbeef};
        std::atomic<DWORD> endDoc{0xdeadbeef};
        std::atomic<bool> done{false};
    };
    std::jthread StartJob(JobSteps* steps) {
        return std::jthread([steps] {
            Printer printer(u"Card", PRINTER_ACCESS_USE);
            if (StartDoc(printer.get()) == 0) {
                steps->startDoc = GetLastError();
            } else {
                steps->startDoc = ERROR_SUCCESS;
                StartPagePrinter(printer.get());
                Write(printer.get(), "AB");
                EndPagePrinter(printer.get());
                steps->endDoc = EndDocPrinter(printer.get()) ? DWORD{ERROR_SUCCESS} : GetLastError();
            }
            steps->done = true;
        });
    }

    TempDir dir_;
    std::string port_ = dir_.path() + "/card.prn";
    Waits waits_;
};

// While a holder has the port, the job waits in StartDocPrinterW and the watcher hears once
// that the port is busy, with the port's path; the unlock lets the job run to its end.
TEST_F(PortLockTest, JobWaitsForTheHolderAndIsToldOnce) {
    JobSteps steps;
    std::jthread job;  // joined after the holder lets go, also when an assertion ends the test
    HeldPort holder(port_);
    ASSERT_TRUE(holder.held()) << GetLastError();
    job = StartJob(&steps);
    ASSERT_TRUE(waits_.AwaitCount(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // long enough to see a wait end early
    EXPECT_FALSE(steps.done);
    EXPECT_EQ(steps.startDoc, 0xdeadbeefu) << "StartDocPrinterW returned while the port was held";
    EXPECT_EQ(FileHex(port_), "6F 6C 64") << "the job wrote while the port was held";

    EXPECT_TRUE(holder.Unlock());
    job.join();
    EXPECT_EQ(steps.startDoc, DWORD{ERROR_SUCCESS});
    EXPECT_EQ(steps.endDoc, DWORD{ERROR_SUCCESS});
    EXPECT_EQ(FileHex(port_), "41 42");
    ASSERT_EQ(waits_.Count(), 1u) << "told once per wait";
    EXPECT_EQ(waits_.told[0].first, U16(port_));
    EXPECT_EQ(waits_.told[0].second, DWORD{SPLHOST_WAIT_PORT_BUSY});
}

// A cancel while the job waits for its port ends the wait: StartDocPrinterW fails with
// ERROR_PRINT_CANCELLED and the port's file stays as it was. A lock asked for after the
// cancel is refused the same way.
TEST_F(PortLockTest, CancelEndsTheWaitAndTheFileStays) {
    JobSteps steps;
    std::jthread job;
    HeldPort holder(port_);
    ASSERT_TRUE(holder.held()) << GetLastError();
    job = StartJob(&steps);
    ASSERT_TRUE(waits_.AwaitCount(1));
    SplHostCancelAllJobs();
    job.join();
    EXPECT_EQ(steps.startDoc, DWORD{ERROR_PRINT_CANCELLED});
    EXPECT_EQ(steps.endDoc, 0xdeadbeefu);

    SetLastError(0xdeadbeef);
    EXPECT_FALSE(HeldPort(port_).held());
    EXPECT_EQ(GetLastError(), DWORD{ERROR_PRINT_CANCELLED});
    EXPECT_TRUE(holder.Unlock());
    EXPECT_EQ(FileHex(port_), "6F 6C 64");
    EXPECT_EQ(SplHostUnlockPort(nullptr), FALSE);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
}

// A process that holds the port and is killed with SIGKILL takes its lock with it: a job
// that waited for it goes on, and a later lock is had without a wait.
TEST_F(PortLockTest, KilledHolderLeavesNoLock) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::u16string port = U16(port_);
        const char locked = SplHostLockPort(port.c_str()) != nullptr ? 'L' : 'F';
        if (write(ready[1], &locked, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    close(ready[0]);
    ASSERT_EQ(locked, 'L');

    JobSteps steps;
    std::jthread job = StartJob(&steps);
    const bool waited = waits_.AwaitCount(1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    job.join();
    EXPECT_TRUE(waited) << "the job did not wait for the other process";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(steps.startDoc, DWORD{ERROR_SUCCESS});
    EXPECT_EQ(steps.endDoc, DWORD{ERROR_SUCCESS});
    EXPECT_EQ(FileHex(port_), "41 42");
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) entries.push_back(entry.path().filename());
    EXPECT_EQ(entries, std::vector<std::string>{"card.prn"}) << "the killed holder's new file was not cleaned up";

    EXPECT_TRUE(HeldPort(port_).held()) << GetLastError();
    EXPECT_EQ(waits_.Count(), 1u) << "a lock nobody holds is had without a wait";
}

}  // namespace
