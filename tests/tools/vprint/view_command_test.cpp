// Tests of `quorl view`: exit status, messages, and the files it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job_bytes.h"
#include "commands.h"
#include "view_command.h"

namespace {

using vprint_test::Bytes;
using vprint_test::JobBytes;
namespace fs = std::filesystem;

class ViewCommand : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quorl-view-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    static void WriteJob(const std::string& name, const Bytes& bytes) {
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }

    // Runs `quorl view ARGS`; the exit status, with stdout and stderr kept.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"quorl", "view"});
        std::ostringstream out;
        std::ostringstream err;
        CommandContext ctx{out, err};
        CLI::App app{"quorl", "quorl"};
        AddQuorlCommands(app, ctx);
        const int status = RunCommandLine(app, args, ctx);
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    static std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
    fs::path previous_;
    std::string out_;
    std::string err_;
};

Bytes TwoCards() { return JobBytes().Word().Preamble().Mono(0, {0x80}).End().Preamble().Mono(0, {0x01}).End().bytes; }

TEST_F(ViewCommand, WritesOnePictureForEachCard) {
    WriteJob("job.bin", TwoCards());
    EXPECT_EQ(Run({"job.bin"}), 0) << err_;
    EXPECT_EQ(err_, "");
    EXPECT_EQ(Files(), (std::vector<std::string>{"card-1.png", "card-2.png", "job.bin"}));
}

TEST_F(ViewCommand, FailedCheckExitsNonZeroNamingFileAndOffsetAndStillRenders) {
    Bytes bytes = TwoCards();
    bytes.resize(bytes.size() - 2);  // the second card loses the end of FF ESC 2
    WriteJob("broken.bin", bytes);
    EXPECT_EQ(Run({"broken.bin", "-o", "out-%d.png", "--sheet", "sheet.png"}), 1);
    EXPECT_EQ(err_, "quorl: error: broken.bin: offset 32: expected ESC 2 after FF, found the end of the job\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"broken.bin", "out-1.png", "out-2.png", "sheet.png"}));
}

TEST_F(ViewCommand, DumpListsTheCommandsAndWritesNoCards) {
    WriteJob("job.bin", JobBytes().Word().Preamble().End().bytes);
    EXPECT_EQ(Run({"job.bin", "--dump"}), 0) << err_;
    EXPECT_EQ(out_,
              "       0  00 00 00 00 job word\n"
              "# card 1\n"
              "       4  ESC c     card tray\n"
              "       6  ESC i     printhead 2\n"
              "       9  ESC X8    fixed command\n"
              "      12  FF ESC 2  end of card 1\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"job.bin"});
}

TEST_F(ViewCommand, PageViewInLandscapeWarnsOfInkOutsideThePage) {
    WriteJob("job.bin", JobBytes().Word().Preamble().Mono(0, {0x80}).End().bytes);
    EXPECT_EQ(Run({"job.bin", "--page", "--orientation", "landscape", "-o", "page.png"}), 0);
    EXPECT_EQ(err_, "quorl: warning: job.bin: card 1: ink outside the picture was left out\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"job.bin", "page.png"}));
}

TEST_F(ViewCommand, UnreadableFilesAndUnwritablePicturesFail) {
    EXPECT_EQ(Run({"missing.bin"}), 1);
    EXPECT_EQ(err_, "quorl: error: missing.bin: cannot read: No such file or directory\n");

    WriteJob("job.bin", TwoCards());
    EXPECT_EQ(Run({"job.bin", "-o", "no/such/folder/c%d.png"}), 1);
    EXPECT_EQ(err_,
              "quorl: error: no/such/folder/c1.png: cannot write: No such file or directory\n"
              "quorl: error: no/such/folder/c2.png: cannot write: No such file or directory\n");
}

}  // namespace
