// Tests of `quorl view`: exit status, messages, and the files it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "job_bytes.h"
#include "commands.h"
#include "view_command.h"
#include "vprint.h"

namespace {

using vprint_test::Bytes;
using vprint_test::JobBytes;
namespace fs = std::filesystem;

class ViewCommand : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quorl-view-" + std::to_string(::getpid()) + "-" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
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
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before Run opens the file.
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
        // Directory iteration has no defined order, and the tests compare whole lists.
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
    // Each offset is the sum of the lengths before it: the word takes 4 bytes, ESC c 2, ESC i 3
    // and ESC X 3, which puts FF at 12.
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
    // The first file that cannot be written ends the writing, in one line.
    EXPECT_EQ(err_, "quorl: error: no/such/folder/c1.png: cannot write: No such file or directory\n");
}

// What is not a job file ends in one line and status 1, never an abort or a wait: a folder,
// a device, a FIFO without a writer, a file the kernel cannot read, an empty file, and a
// job without a card.
TEST_F(ViewCommand, WhatIsNotAJobWithCardsFailsInOneLine) {
    fs::create_directory("folder");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    WriteJob("empty.bin", {});
    WriteJob("word.bin", JobBytes().Word().bytes);
    const struct {
        std::string job;
        std::string err;
    } cases[] = {
        {"folder", "quorl: error: folder: cannot read: it is a directory\n"},
        {"/dev/null", "quorl: error: /dev/null: cannot read: it is not a regular file (a device, FIFO or socket)\n"},
        {"fifo", "quorl: error: fifo: cannot read: it is not a regular file (a device, FIFO or socket)\n"},
        {"/proc/self/mem", "quorl: error: /proc/self/mem: cannot read: Input/output error\n"},
        {"empty.bin", "quorl: error: empty.bin: offset 0: expected the job word 00 00 00 00, found the end of the job\n"},
        {"word.bin", "quorl: error: word.bin: the job holds no card\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        EXPECT_EQ(Run({c.job}), 1);
        EXPECT_EQ(err_, c.err);
        EXPECT_EQ(out_, "");
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"empty.bin", "fifo", "folder", "word.bin"}));
    // --dump lists the job word, then says the same.
    EXPECT_EQ(Run({"word.bin", "--dump"}), 1);
    EXPECT_EQ(out_, "       0  00 00 00 00 job word\n");
    EXPECT_EQ(err_, "quorl: error: word.bin: the job holds no card\n");
}

// Every card picture has the frame's size, whatever the card holds; sheets hold 20 cards
// each, so a long job gets several, numbered, each no larger than 4 by 5 cards.
TEST_F(ViewCommand, CardPicturesHaveOneSizeAndSheetsHoldTwentyCards) {
    JobBytes job;
    job.Word();
    for (int k = 0; k < 45; ++k) {
        job.Preamble();
        if (k == 1) job.Feed(200).Mono(30, {0xFF});  // a card that reaches further
        job.End();
    }
    WriteJob("job.bin", job.bytes);
    ASSERT_EQ(Run({"job.bin", "--dump", "--sheet", "sheet.png"}), 0) << err_;
    EXPECT_EQ(Files(), (std::vector<std::string>{"job.bin", "sheet-1.png", "sheet-2.png", "sheet-3.png"}));
    const auto size = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        unsigned char header[24] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        const auto word = [&](int at) {
            return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
        };
        return std::pair(word(16), word(20));  // the PNG header's width and height
    };
    constexpr int kCardWidth = 700;  // 664 dots at 296 per inch, drawn at 312
    constexpr int kCardHeight = 1006;
    const int gap = vprint::kSheetGap;
    EXPECT_EQ(size("sheet-1.png"), std::pair(gap + 4 * (kCardWidth + gap), gap + 5 * (kCardHeight + gap)));
    EXPECT_EQ(size("sheet-3.png"), std::pair(gap + 4 * (kCardWidth + gap), gap + 2 * (kCardHeight + gap)));

    ASSERT_EQ(Run({"job.bin", "-o", "c%d.png"}), 0) << err_;
    EXPECT_EQ(size("c1.png"), std::pair(kCardWidth, kCardHeight));
    EXPECT_EQ(size("c2.png"), std::pair(kCardWidth, kCardHeight));
}

// A job that would write more than 1000 pictures is refused before any is written, with
// the count; --dump alone still lists it.
TEST_F(ViewCommand, JobOfTooManyCardsWritesNothingAndSaysHowMany) {
    JobBytes job;
    job.Word();
    for (int k = 0; k < 1001; ++k) job.Preamble().End();
    WriteJob("job.bin", job.bytes);
    EXPECT_EQ(Run({"job.bin"}), 1);
    EXPECT_EQ(err_, "quorl: error: job.bin: the job holds 1001 cards, which would make 1001 picture files; at most "
                    "1000 are written (use --dump alone, or view a shorter job)\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"job.bin"});
    EXPECT_EQ(Run({"job.bin", "--dump"}), 0) << err_;
    EXPECT_NE(out_.find("end of card 1001\n"), std::string::npos);
}

}  // namespace
