// Where a job may go: output files and file ports are replaced whole or left as they were,
// a picture is never written over, device ports must be there, Windows port names and the
// platform's own folder are refused. Each case: the message, the exit status and what is
// left on disk.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "command_runner.h"
#include "quorl_test_support.h"

namespace {

namespace fs = std::filesystem;
using quorltest::Bytes;
using quorltest::RunQuorl;

// A disk that takes no more than `bytes` of a file from this process (its file size limit;
// SIGXFSZ ignored, so that the write fails with EFBIG instead), put back when it goes. With
// no bytes given it changes nothing.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (bytes == 0) return;
        getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit limit{bytes, saved_.rlim_max};
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        oldAction_ = signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        if (!set_) return;
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    bool set_ = false;
    sighandler_t oldAction_ = SIG_DFL;
};

class OutputCasesTest : public quorltest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        qtest::SetProcessMayAdminister(true);
        quorltest::WriteFile(card_, quorltest::PngOf(quorltest::MarkedPage(true)));
        Bytes cut = quorltest::PngOf(quorltest::MarkedPage(true));
        cut.resize(cut.size() / 2);
        quorltest::WriteFile(cut_, cut);
    }
    std::vector<std::string> Print(std::vector<std::string> args) {
        args.insert(args.begin(), {"print", "--driver", driver_});
        return args;
    }
    // Every entry of the test's folder, hidden ones too, with "->" for a link's target.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            std::string name = entry.path().filename();
            if (entry.is_symlink()) name += " -> " + fs::read_symlink(entry.path()).string();
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Text(const std::string& path) const {
        const Bytes bytes = quorltest::ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    quorltest::TempDir dir_;
    std::string card_ = dir_.File("card.png");
    std::string cut_ = dir_.File("cut.png");
    std::string driver_ = [] {
        const std::u16string path = quorltest::DriverPath();
        return std::string(path.begin(), path.end());
    }();
};

TEST_F(OutputCasesTest, EachOutputEndsWithItsMessageStatusAndFiles) {
    const std::string old = dir_.File("old.prn");
    const std::string folder = dir_.File("folder");
    fs::create_directory(folder);
    const std::vector<std::string> base = {"card.png", "cut.png", "folder", "old.prn"};
    // Room on the disk for one card's bytes and a half: the second card does not fit.
    const rlim_t roomForOneCard = [&] {
        const std::string one = dir_.File("one.prn");
        EXPECT_EQ(RunQuorl(Print({"-o", one, card_})).status, 0);
        const auto size = static_cast<rlim_t>(fs::file_size(one));
        fs::remove(one);
        return size + size / 2;
    }();
    const auto with = [&base](std::vector<std::string> more) {
        more.insert(more.end(), base.begin(), base.end());
        std::sort(more.begin(), more.end());
        return more;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
        std::vector<std::string> entries;  // the folder afterwards
        rlim_t disk = 0;                   // the room on the disk; 0: no limit
    };
    const Case cases[] = {
        {"the output is a picture of the job",
         {"-o", card_, card_},
         kExitFailure,
         "quorl: error: " + card_ + ": it is the file the job would be written to; nothing was sent\n",
         with({})},
        {"an existing file and a job that fails",
         {"-o", old, card_, cut_},
         kExitFailure,
         "", /* checked below: names the picture and says the file was left */
         with({})},
        {"a new file and a job that fails",
         {"-o", dir_.File("new.prn"), cut_},
         kExitFailure,
         "", /* checked below; no file is made, not even the job word's four bytes */
         with({})},
        {"a folder",
         {"-o", folder, card_},
         kExitUsage,
         "quorl: error: --output: " + folder + " is a directory; give a file name (see quorl print --help)\n",
         with({})},
        {"a device that is not there",
         {"-o", "/dev/quorl-no-such-printer", card_},
         kExitFailure,
         "quorl: error: /dev/quorl-no-such-printer: cannot open it: printer not connected; nothing was sent\n",
         with({})},
        {"a full disk, an existing file",
         {"-o", old, "--copies", "5", card_},
         kExitFailure,
         "quorl: error: printer \"Card\": sending " + card_ + " failed: no room left on the disk or device; nothing "
             "reached " + old + ", which was left as it was\n",
         with({}),
         roomForOneCard},
        {"a full disk, a new file",
         {"-o", dir_.File("new.prn"), "--copies", "5", card_},
         kExitFailure,
         "quorl: error: printer \"Card\": sending " + card_ + " failed: no room left on the disk or device; nothing "
             "reached " + dir_.File("new.prn") + ", which was not made\n",
         with({}),
         roomForOneCard},
        {"a full device",
         {"-o", "/dev/full", card_},
         kExitFailure,
         "quorl: error: printer \"Card\": sending " + card_ +
             " failed: no room left on the disk or device; 0 of 1 card went out whole\n",
         with({})},
        {"a Windows port name",
         {"-o", "LPT1:", card_},
         kExitFailure,
         "quorl: error: LPT1:: cannot open it: a Windows port name, which this system has no port of; give a device "
         "(/dev/usb/lp0) or a file (FILE:card.prn); nothing was sent\n",
         with({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quorltest::WriteFile(old, Bytes{'o', 'l', 'd'});
        const quorltest::CommandOutcome outcome = [&] {
            const FileSizeLimit disk(c.disk);
            return RunQuorl(Print(c.args));
        }();
        EXPECT_EQ(outcome.status, c.status);
        if (!c.err.empty()) {
            EXPECT_EQ(quorltest::WithoutWaitsFor(outcome.err, "/dev/full"), c.err);
        }
        EXPECT_EQ(Entries(), c.entries);
        EXPECT_EQ(Text(old), "old");
        EXPECT_EQ(quorltest::ReadFile(card_), quorltest::PngOf(quorltest::MarkedPage(true))) << "the picture was touched";
    }
    EXPECT_FALSE(fs::exists("/dev/quorl-no-such-printer"));
    const quorltest::CommandOutcome failing = RunQuorl(Print({"-o", old, card_, cut_}));
    EXPECT_EQ(failing.err.rfind("quorl: error: " + cut_ + ": ", 0), 0u) << failing.err;
    EXPECT_NE(failing.err.find("; nothing reached " + old + ", which was left as it was\n"), std::string::npos)
        << failing.err;
    const std::string fresh = dir_.File("new.prn");
    const quorltest::CommandOutcome unmade = RunQuorl(Print({"-o", fresh, cut_}));
    EXPECT_NE(unmade.err.find("; nothing reached " + fresh + ", which was not made\n"), std::string::npos)
        << unmade.err;
}

// A job that goes well replaces the file whole; through a symbolic link the file it names
// is replaced and the link stays; the old file's mode is kept.
TEST_F(OutputCasesTest, GoodJobReplacesTheFileAndFollowsALink) {
    const std::string real = dir_.File("real.prn");
    const std::string link = dir_.File("link.prn");
    quorltest::WriteFile(real, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(symlink("real.prn", link.c_str()), 0);
    const quorltest::CommandOutcome outcome = RunQuorl(Print({"-o", link, card_}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "quorl: 1 card sent to printer \"Card\" (to " + link + ")\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"card.png", "cut.png", "link.prn -> real.prn", "real.prn"}));
    const quorltest::DecodedJob job = quorltest::DecodeJob(quorltest::ReadFile(real));
    EXPECT_EQ(job.Error(), "");
    EXPECT_EQ(job.EndedCards(), 1);
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Ports that can never be one are refused when the printer is stored: a Windows port name
// says what to use instead, and no port may lie in the platform's data folder.
TEST_F(OutputCasesTest, PortsThatCannotBeOneAreRefusedWhenStored) {
    quorltest::TempDir home;
    quorltest::ScopedEnv env("QUORL_HOME", home.path());
    qtest::UseFolderStore();
    ASSERT_EQ(RunQuorl({"printer", "add", "Desk", "--port", dir_.File("desk.prn")}).status, 0);
    const struct {
        std::string port;
        std::string reason;
    } cases[] = {
        {"LPT1:", "a Windows port name, which this system has no port of; give a device (/dev/usb/lp0) or a file "
                  "(FILE:card.prn)"},
        {"COM3", "a Windows port name, which this system has no port of; give a device (/dev/usb/lp0) or a file "
                 "(FILE:card.prn)"},
        {"\\\\server\\cards", "a Windows port name, which this system has no port of; give a device (/dev/usb/lp0) "
                              "or a file (FILE:card.prn)"},
        {home.path() + "/printers/Desk.json", "it is inside quorl's own folder, which jobs are never written to"},
        {"FILE:" + home.path() + "/x.prn", "it is inside quorl's own folder, which jobs are never written to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        const quorltest::CommandOutcome added = RunQuorl({"printer", "add", "Other", "--port", c.port});
        EXPECT_EQ(added.status, kExitFailure);
        EXPECT_EQ(added.err, "quorl: error: printer \"Other\": cannot add it: " + c.reason + "\n");
        const quorltest::CommandOutcome changed = RunQuorl({"printer", "set", "Desk", "--port", c.port});
        EXPECT_EQ(changed.status, kExitFailure);
        EXPECT_EQ(changed.err, "quorl: error: printer \"Desk\": cannot change it: " + c.reason + "\n");
    }
    // A drive path lies in the data folder's drive folders, which is where it belongs.
    EXPECT_EQ(RunQuorl({"printer", "set", "Desk", "--port", "c:\\out\\card.prn"}).status, 0);
    // A device port may be stored while its printer is unplugged; the job then says so.
    ASSERT_EQ(RunQuorl({"printer", "set", "Desk", "--port", "/dev/quorl-unplugged"}).status, 0);
    const quorltest::CommandOutcome job = RunQuorl(Print({"-P", "Desk", card_}));
    EXPECT_EQ(job.status, kExitFailure);
    EXPECT_EQ(job.err, "quorl: error: printer \"Desk\": cannot open its port \"/dev/quorl-unplugged\": printer not "
                       "connected; nothing was sent\n");
    EXPECT_FALSE(fs::exists("/dev/quorl-unplugged"));
}

}  // namespace
