// The quorl program itself, run as a child process: its exit statuses, what it writes where,
// and a job ended by SIGTERM that leaves only whole cards on the port.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "command_runner.h"
#include "quorl_test_support.h"

extern char** environ;

namespace {

using quorltest::Bytes;

// A running quorl whose stdout and stderr go to files.
class Child {
public:
    // `err` is a file name, or with `errFd` >= 0 ignored and that descriptor used.
    Child(const std::vector<std::string>& args, const std::string& out, const std::string& err, int errFd = -1) {
        std::vector<std::string> line{quorltest::QuorlPath()};
        line.insert(line.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : line) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, errFd, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        // As a shell starts it: default signal actions and nothing blocked, whatever this
        // process blocks.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ), 0) << argv[0];
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    // The exit status, or -1 when it did not exit by itself.
    int Wait() {
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    void Signal(int signal) { kill(pid_, signal); }
    // The signal that ended it, or 0 when it exited by itself.
    int WaitForSignal() {
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_ || !WIFSIGNALED(status)) return 0;
        return WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
};

class QuorlProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        qtest::UseFolderStore();
        quorltest::WriteFile(card_, quorltest::PngOf(quorltest::MarkedPage(true)));
    }
    void TearDown() override { qtest::Reset(); }

    // Runs quorl to its end; its status, stdout and stderr.
    quorltest::CommandOutcome Run(const std::vector<std::string>& args) {
        Child child(args, dir_.File("out"), dir_.File("err"));
        const int status = child.Wait();
        const Bytes out = quorltest::ReadFile(dir_.File("out"));
        const Bytes err = quorltest::ReadFile(dir_.File("err"));
        return {status, std::string(out.begin(), out.end()), std::string(err.begin(), err.end())};
    }

    quorltest::TempDir dir_;
    quorltest::ScopedEnv home_{"QUORL_HOME", dir_.File("home")};
    quorltest::NoPrinterVariables noPrinterVariables_;
    std::string card_ = dir_.File("card.png");
};

TEST_F(QuorlProgramTest, ExitStatusesAndMessagesOfFailures) {
    const std::string missing = dir_.File("missing.png");
    const quorltest::CommandOutcome unreadable = Run({"print", missing});
    EXPECT_EQ(unreadable.status, kExitFailure);
    EXPECT_EQ(unreadable.err, "quorl: error: " + missing + ": No such file or directory; nothing was sent\n");
    EXPECT_EQ(unreadable.out, "");

    const quorltest::CommandOutcome wrong = Run({"print", "--copies", "1000", card_});
    EXPECT_EQ(wrong.status, kExitUsage);
    EXPECT_EQ(wrong.err, "quorl: error: --copies: 1000 is out of range (1 to 999) (see quorl print --help)\n");

    const quorltest::CommandOutcome unknown = Run({"frobnicate"});
    EXPECT_EQ(unknown.status, kExitUsage);
    EXPECT_NE(unknown.err.find("quorl: "), std::string::npos);
}

// With -o - the job's bytes, and only they, go to stdout, and the line that says where
// the card went to stderr; the program finds its driver beside itself.
TEST_F(QuorlProgramTest, JobToStandardOutputIsTheOnlyThingOnIt) {
    const quorltest::CommandOutcome printed = Run({"print", "-o", "-", card_});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.err, "quorl: 1 card sent to printer \"QUORL Card\" (to standard output)\n");
    const quorltest::DecodedJob job = quorltest::DecodeJob(Bytes(printed.out.begin(), printed.out.end()));
    ASSERT_EQ(job.Error(), "");
    EXPECT_EQ(job.EndedCards(), 1);
    EXPECT_EQ(job.PageDots(0, true), quorltest::MarkedPage(true).BlackPixels());
}

// A picture piped in with "-" and the job piped out with "-o -" give the same bytes as files
// do, and "quorl view -" reads a piped job as it reads the file. The picture's name there
// says nothing of its type.
TEST_F(QuorlProgramTest, PipesGiveTheSameBytesAsFiles) {
    const std::string quorl = quorltest::QuorlPath();
    const std::string piped = dir_.File("piped.prn");
    const std::string filed = dir_.File("filed.prn");
    const std::string picture = dir_.File("picture.data");
    quorltest::WriteFile(picture, quorltest::ReadFile(card_));
    // The paths are the test's own temporary folder's, without quotes or spaces.
    const auto run = [](const std::string& line) { return std::system(("set -e; " + line).c_str()); };
    ASSERT_EQ(run("cat " + picture + " | " + quorl + " print -o - - 2>/dev/null | cat > " + piped), 0);
    ASSERT_EQ(run(quorl + " print -o " + filed + " " + picture + " 2>/dev/null"), 0);
    const Bytes job = quorltest::ReadFile(filed);
    ASSERT_FALSE(job.empty());
    EXPECT_TRUE(quorltest::ReadFile(piped) == job);

    ASSERT_EQ(run("cat " + filed + " | " + quorl + " view -o " + dir_.File("piped-%d.png") + " -"), 0);
    ASSERT_EQ(run(quorl + " view -o " + dir_.File("filed-%d.png") + " " + filed), 0);
    const Bytes card = quorltest::ReadFile(dir_.File("filed-1.png"));
    ASSERT_FALSE(card.empty());
    EXPECT_TRUE(quorltest::ReadFile(dir_.File("piped-1.png")) == card);
}

// SIGTERM in the middle of a long job: the card being sent is finished, the job is ended,
// and the program exits with 128 + 15. The port is a FIFO read here slowly, so the
// program is always in the middle of a card when the signal comes.
TEST_F(QuorlProgramTest, SigtermFinishesTheCardBeingSentAndEndsTheJob) {
    const std::string fifo = dir_.File("port");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    quorltest::RunQuorl({"printer", "add", "Fifo", "--port", fifo});
    const std::vector<std::string> args = [this] {
        std::vector<std::string> a{"print", "-P", "Fifo", "--colour", "grey"};
        a.insert(a.end(), 100, card_);
        return a;
    }();
    Child child(args, dir_.File("out"), dir_.File("err"));
    const int port = open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(port, 0);
    Bytes job;
    bool signalled = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(port, buffer, sizeof buffer);
        if (got <= 0) break;
        job.insert(job.end(), buffer, buffer + got);
        if (!signalled && job.size() > 200000) {
            child.Signal(SIGTERM);
            signalled = true;
        }
    }
    close(port);
    EXPECT_EQ(child.Wait(), kExitSignalBase + SIGTERM);
    ASSERT_TRUE(signalled);
    const quorltest::DecodedJob decoded = quorltest::DecodeJob(job);
    EXPECT_EQ(decoded.Error(), "") << "a card was cut";
    EXPECT_GT(decoded.EndedCards(), 0);
    EXPECT_LT(decoded.EndedCards(), 100);
    const Bytes err = quorltest::ReadFile(dir_.File("err"));
    EXPECT_EQ(std::string(err.begin(), err.end()), "quorl: error: cancelled after " +
                                                        std::to_string(decoded.EndedCards()) + " of 100 cards\n");
}

// The bytes a FIFO port receives, read until no writer has written for a few seconds.
// `onBytes` sees the bytes so far after each read.
Bytes ReadPort(int port, const std::function<void(const Bytes&)>& onBytes = {}) {
    constexpr int kIdleMs = 3000;
    constexpr int kNapMs = 20;
    Bytes bytes;
    char buffer[16384];
    for (int idle = 0; idle < kIdleMs;) {
        pollfd ready{port, POLLIN, 0};
        const ssize_t got = poll(&ready, 1, kNapMs) > 0 ? read(port, buffer, sizeof buffer) : 0;
        if (got <= 0) {
            // No writer, or one that has not written yet; when none has the port open,
            // read returns at once, so nap before looking again.
            usleep(kNapMs * 1000);
            idle += 2 * kNapMs;
            continue;
        }
        idle = 0;
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (onBytes) onBytes(bytes);
    }
    return bytes;
}

// Where the first card of a job's bytes ends (one past FF ESC 2), or 0.
std::size_t FirstCardEnd(const Bytes& bytes) {
    static constexpr std::uint8_t kEnd[] = {0x0C, 0x1B, '2'};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(kEnd), std::end(kEnd));
    return at == bytes.end() ? 0 : static_cast<std::size_t>(at - bytes.begin()) + sizeof kEnd;
}

// The jobs of a stream of jobs sent one after another: a new job starts where a card's end
// is followed by the four zero bytes of the next job's start.
std::vector<Bytes> SplitJobs(const Bytes& bytes) {
    static constexpr std::uint8_t kBoundary[] = {0x0C, 0x1B, '2', 0, 0, 0, 0};
    std::vector<Bytes> jobs;
    auto start = bytes.begin();
    for (auto at = bytes.begin();;) {
        at = std::search(at, bytes.end(), std::begin(kBoundary), std::end(kBoundary));
        if (at == bytes.end()) break;
        at += 3;
        jobs.emplace_back(start, at);
        start = at;
    }
    if (start != bytes.end()) jobs.emplace_back(start, bytes.end());
    return jobs;
}

// --copies 50 and SIGINT once the first card is through: the port ends with a whole card,
// the job is ended, and the message counts the cards that got through. A second signal
// while the program finishes its card ends it at once.
TEST_F(QuorlProgramTest, SigintDuringCopiesEndsAfterAWholeCardAndASecondEndsAtOnce) {
    const std::string fifo = dir_.File("port");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    quorltest::RunQuorl({"printer", "add", "Fifo", "--port", fifo});
    // A card with a dot on every other pixel: each line is sent, so a card is far more
    // than the port holds.
    const std::string dense = dir_.File("dense.png");
    quorltest::TestPicture picture = quorltest::MarkedPage(true);
    for (int y = 0; y < picture.height; ++y)
        for (int x = y % 2; x < picture.width; x += 2) picture.Black(x, y);
    quorltest::WriteFile(dense, quorltest::PngOf(picture));
    for (const int signals : {1, 2}) {
        SCOPED_TRACE(signals);
        Child child({"print", "-P", "Fifo", "--colour", "grey", "--copies", "50", dense}, dir_.File("out"),
                    dir_.File("err"));
        const int port = open(fifo.c_str(), O_RDONLY);
        ASSERT_GE(port, 0);
        // A port far smaller than a card: while the test does not read, the program waits
        // in the middle of one. When the program has already filled more than that, the
        // port keeps its usual size, which still holds only part of a card.
        if (fcntl(port, F_SETPIPE_SZ, 4096) < 0) {
            ASSERT_EQ(errno, EBUSY) << std::strerror(errno);
        }
        bool signalled = false;
        const Bytes job = ReadPort(port, [&](const Bytes& bytes) {
            // Well into the second card, so that the program is in the middle of one.
            const std::size_t firstEnd = FirstCardEnd(bytes);
            if (signalled || firstEnd == 0 || bytes.size() < firstEnd + 8192) return;
            signalled = true;
            child.Signal(SIGINT);
            if (signals == 2) {
                usleep(200000);  // the first is taken; the program waits in the next card
                child.Signal(SIGINT);
            }
        });
        close(port);
        ASSERT_TRUE(signalled);
        const std::string err = [this] {
            const Bytes bytes = quorltest::ReadFile(dir_.File("err"));
            return std::string(bytes.begin(), bytes.end());
        }();
        if (signals == 2) {
            EXPECT_EQ(child.WaitForSignal(), SIGINT) << err;
            continue;
        }
        EXPECT_EQ(child.Wait(), kExitSignalBase + SIGINT);
        const quorltest::DecodedJob decoded = quorltest::DecodeJob(job);
        EXPECT_EQ(decoded.Error(), "") << "a card was cut";
        EXPECT_GE(decoded.EndedCards(), 1);
        EXPECT_LT(decoded.EndedCards(), 50);
        const int cards = decoded.EndedCards();
        // The program may first have waited for this test to open the port.
        const std::string last =
            "quorl: error: cancelled after " + std::to_string(cards) + " of 50 cards\n";
        EXPECT_TRUE(err.ends_with(last)) << err;
    }
}

// Jobs started together on one printer go out one after another, each whole: the virtual
// printer reads every job of the port's stream as valid, with all its cards. A job killed
// with SIGKILL while it holds the port leaves no lock behind.
TEST_F(QuorlProgramTest, ConcurrentJobsOnOnePrinterGoOutOneAfterAnother) {
    const std::string fifo = dir_.File("port");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    quorltest::RunQuorl({"printer", "add", "Fifo", "--port", fifo});
    const std::string other = dir_.File("other.png");
    quorltest::WriteFile(other, quorltest::PngOf(quorltest::MarkedPage(false)));
    for (const int jobs : {2, 10}) {
        SCOPED_TRACE(jobs);
        std::vector<std::unique_ptr<Child>> children;
        for (int k = 0; k < jobs; ++k) {
            const std::string& picture = k % 2 == 0 ? card_ : other;
            children.push_back(std::make_unique<Child>(
                std::vector<std::string>{"print", "-P", "Fifo", "--copies", "3", picture}, dir_.File("out"),
                dir_.File("err" + std::to_string(k))));
        }
        const int port = open(fifo.c_str(), O_RDONLY);
        ASSERT_GE(port, 0);
        const Bytes stream = ReadPort(port);
        close(port);
        for (auto& child : children) EXPECT_EQ(child->Wait(), 0);
        // Each job says what it waited for, if anything, then where its cards went.
        const std::string waitedForReader = "quorl: waiting for " + fifo + ": nothing reads from it yet\n";
        const std::string waitedForJob = "quorl: waiting for " + fifo + ": another job is printing on it\n";
        const std::string sent = "quorl: 3 cards sent to printer \"Fifo\" (port " + fifo + ")\n";
        int waitedForAnother = 0;
        for (int k = 0; k < jobs; ++k) {
            const Bytes bytes = quorltest::ReadFile(dir_.File("err" + std::to_string(k)));
            std::string err(bytes.begin(), bytes.end());
            if (err.starts_with(waitedForReader)) err.erase(0, waitedForReader.size());
            if (err.starts_with(waitedForJob)) {
                err.erase(0, waitedForJob.size());
                ++waitedForAnother;
            }
            EXPECT_EQ(err, sent) << "job " << k;
        }
        // Two jobs may not meet at all; ten started together do.
        if (jobs == 10) {
            EXPECT_GT(waitedForAnother, 0) << "no job found the port held";
        }
        const std::vector<Bytes> parts = SplitJobs(stream);
        ASSERT_EQ(parts.size(), static_cast<std::size_t>(jobs));
        for (const Bytes& part : parts) {
            const quorltest::DecodedJob decoded = quorltest::DecodeJob(part);
            EXPECT_EQ(decoded.Error(), "");
            EXPECT_EQ(decoded.EndedCards(), 3);
        }
    }

    // The holder is killed in the middle of its job; the next job takes the port.
    Child holder({"print", "-P", "Fifo", "--copies", "50", card_}, dir_.File("out"), dir_.File("err"));
    int port = open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(port, 0);
    char some[4096];
    ASSERT_GT(read(port, some, sizeof some), 0);
    holder.Signal(SIGKILL);
    EXPECT_EQ(holder.WaitForSignal(), SIGKILL);
    close(port);
    Child next({"print", "-P", "Fifo", card_}, dir_.File("out"), dir_.File("err"));
    port = open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(port, 0);
    const Bytes job = ReadPort(port);
    close(port);
    EXPECT_EQ(next.Wait(), 0);
    const quorltest::DecodedJob decoded = quorltest::DecodeJob(job);
    EXPECT_EQ(decoded.Error(), "");
    EXPECT_EQ(decoded.EndedCards(), 1);
}

// Programs that change one printer's values at the same time keep every change: in each
// round four writers, one for each area value, set it to the round's number together, and
// afterwards every value holds that number (a change made on a stale copy of the printer's
// file would put an earlier round's number back). A writer killed in the middle of its
// change leaves no temporary file once the next change is made.
TEST_F(QuorlProgramTest, ConcurrentValueChangesOnOnePrinterAreAllKept) {
    ASSERT_EQ(Run({"printer", "add", "Desk", "--port", dir_.File("desk.prn")}).status, 0);
    const char* const names[] = {"cfgPrintingArea1", "cfgPrintingArea2", "cfgErasingArea1", "cfgErasingArea2"};
    constexpr int kRounds = 5;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<Child>> writers;
        for (const char* name : names) {
            writers.push_back(std::make_unique<Child>(
                std::vector<std::string>{"printer", "set-data", "Desk", name, std::to_string(round)}, "/dev/null",
                dir_.File(std::string("err-") + name)));
        }
        for (auto& writer : writers) EXPECT_EQ(writer->Wait(), 0);
        const quorltest::CommandOutcome shown = Run({"printer", "show", "Desk"});
        for (const char* name : names)
            EXPECT_NE(shown.out.find(std::string(name) + ": " + std::to_string(round) + "\n"), std::string::npos)
                << shown.out;
    }

    const std::string store = dir_.File("home") + "/printers";
    for (int k = 0; k < 20; ++k) {
        Child writer({"printer", "set-data", "Desk", "cfgPrintingArea1", std::to_string(k)}, "/dev/null", "/dev/null");
        usleep(static_cast<useconds_t>(k * 500));
        writer.Signal(SIGKILL);
        writer.WaitForSignal();
    }
    quorltest::WriteFile(store + "/.tmp-Xy12ab", Bytes{'{'});  // as a writer killed before its rename leaves it
    ASSERT_EQ(Run({"printer", "set-data", "Desk", "cfgPrintingArea2", "7"}).status, 0);
    std::vector<std::string> temporary;
    for (const auto& entry : std::filesystem::directory_iterator(store))
        if (entry.path().filename().string().starts_with(".tmp-")) temporary.push_back(entry.path().filename());
    EXPECT_EQ(temporary, std::vector<std::string>{});
    EXPECT_NE(Run({"printer", "show", "Desk"}).out.find("cfgPrintingArea2: 7\n"), std::string::npos);
}

// A FIFO as the output with nothing reading it: the job says what it waits for, and
// SIGTERM ends the wait; nothing was sent and the FIFO stays.
TEST_F(QuorlProgramTest, SignalEndsTheWaitForAReaderOfAFifo) {
    const std::string fifo = dir_.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Child child({"print", "-o", fifo, card_}, dir_.File("out"), dir_.File("err"));
    const std::string waiting = "quorl: waiting for " + fifo + ": nothing reads from it yet\n";
    std::string err;
    for (int k = 0; k < 500 && err != waiting; ++k) {
        usleep(10000);
        const Bytes bytes = quorltest::ReadFile(dir_.File("err"));
        err.assign(bytes.begin(), bytes.end());
    }
    ASSERT_EQ(err, waiting);
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(), kExitSignalBase + SIGTERM);
    const Bytes bytes = quorltest::ReadFile(dir_.File("err"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), waiting + "quorl: error: cancelled; nothing was sent\n");
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The progress line appears when stderr is a terminal (here a pseudo-terminal) and not when
// it is a file (the test above).
TEST_F(QuorlProgramTest, ProgressLineOnATerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    std::vector<std::string> args{"print", "-o", dir_.File("job.prn")};
    args.insert(args.end(), kProgressFromCards, card_);
    Child child(args, dir_.File("out"), "", terminal);
    close(terminal);
    EXPECT_EQ(child.Wait(), 0);
    std::string shown;
    char buffer[256];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(got));
    close(master);
    const std::string last = "quorl: " + std::to_string(kProgressFromCards) + " of " +
                             std::to_string(kProgressFromCards) + " cards sent";
    EXPECT_NE(shown.find("\rquorl: 1 of "), std::string::npos) << shown;
    EXPECT_NE(shown.find(last), std::string::npos) << shown;
}

}  // namespace
