// The quorl program itself, run as a child process: its exit statuses, what it writes where,
// and a job ended by SIGTERM that leaves only whole cards on the port.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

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
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0) << argv[0];
        posix_spawn_file_actions_destroy(&actions);
    }
    // The exit status, or -1 when it did not exit by itself.
    int Wait() {
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
    void Signal(int signal) { kill(pid_, signal); }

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
    EXPECT_EQ(std::string(err.begin(), err.end()), "quorl: error: interrupted; the job was ended after " +
                                                        std::to_string(decoded.EndedCards()) + " of 100 cards\n");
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
