#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "qtesthooks.h"
#include "winbase.h"

namespace {

namespace fs = std::filesystem;
using kerneltest::ScopedEnv;
using kerneltest::TempDir;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

unsigned Mode(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0xdeadbeef;
}

// Drive c: is a temporary folder; the tests create "dibs" in it when they need it.
class Files : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }
    std::string Drive() const { return drive_.path(); }

    TempDir drive_;
    TempDir home_;
    ScopedEnv driveC_{"QUORL_DRIVE_C", drive_.path()};
    ScopedEnv driveD_{"QUORL_DRIVE_D", std::nullopt};
    ScopedEnv quorlHome_{"QUORL_HOME", home_.path()};
};

// The mapped path shows in szPathName whether or not the file exists.
TEST_F(Files, OpenFile_MapsDrivePathsIntoDriveFolders) {
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"c:\\dibs\\pg_bw_1.bmp", Drive() + "/dibs/pg_bw_1.bmp"},
        {"C:/dibs/pg_bw_1.bmp", Drive() + "/dibs/pg_bw_1.bmp"},
        {"c:\\.\\dibs\\\\pg_bw_1.bmp", Drive() + "/dibs/pg_bw_1.bmp"},
        {"c:\\dibs\\..\\..\\..\\etc\\passwd", Drive() + "/etc/passwd"},  // never above the drive
        {"c:dibs\\x", Drive() + "/dibs/x"},
        {"d:\\x.bmp", home_.path() + "/drives/d/x.bmp"},  // no QUORL_DRIVE_D: under QUORL_HOME
        {"/tmp/none\\here.bmp", "/tmp/none\\here.bmp"},   // no drive: used as it is
        {"relative.bmp", "relative.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OFSTRUCT info;
        std::memset(&info, 0xCC, sizeof info);
        EXPECT_EQ(OpenFile(c.name, &info, OF_READ), HFILE_ERROR);
        EXPECT_EQ(std::string(info.szPathName), c.expected);
        EXPECT_EQ(info.cBytes, sizeof info);
    }
}

TEST_F(Files, OpenFile_CreateWritesOwnerOnlyFileAndReadsBack) {
    fs::create_directory(Drive() + "/dibs");
    OFSTRUCT info;
    const HFILE file = OpenFile("c:\\dibs\\pg_bw_1.bmp", &info, OF_CREATE);
    ASSERT_NE(file, HFILE_ERROR) << info.nErrCode;
    EXPECT_EQ(_lwrite(file, "BM\x3e", 3), 3u);
    EXPECT_EQ(_lwrite(file, "", 0), 0u) << "an empty piece writes nothing";
    EXPECT_EQ(_llseek(file, 0, FILE_END), 3);
    EXPECT_EQ(_llseek(file, 1, FILE_BEGIN), 1);
    char back[8] = {};
    EXPECT_EQ(_lread(file, back, sizeof back), 2u) << "a read stops at the end of the file";
    EXPECT_EQ(std::string(back), "M\x3e");
    EXPECT_EQ(_lclose(file), 0);

    const std::string path = Drive() + "/dibs/pg_bw_1.bmp";
    EXPECT_EQ(ReadAll(path), "BM\x3e");
    EXPECT_EQ(Mode(path), 0600u);
}

// What is not a regular file is refused at once, whether read, written or created: a
// FIFO without its other end (which would otherwise hold the caller), a device, a folder.
TEST_F(Files, OpenFile_RefusesWhatIsNotARegularFileWithoutWaiting) {
    fs::create_directory(Drive() + "/dibs");
    ASSERT_EQ(mkfifo((Drive() + "/dibs/pg_bw_1.bmp").c_str(), 0600), 0);
    const std::string folder = Drive() + "/dibs";
    const struct {
        std::string name;
        UINT style;
    } cases[] = {
        {"c:\\dibs\\pg_bw_1.bmp", OF_CREATE}, {"c:\\dibs\\pg_bw_1.bmp", OF_READ},
        {"c:\\dibs\\pg_bw_1.bmp", OF_WRITE},  {"c:\\dibs\\pg_bw_1.bmp", OF_READWRITE},
        {"/dev/null", OF_READ},                 {"/dev/null", OF_CREATE},
        {folder, OF_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.style));
        OFSTRUCT info;
        std::memset(&info, 0xCC, sizeof info);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(OpenFile(c.name.c_str(), &info, c.style), HFILE_ERROR);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(info.nErrCode, ERROR_ACCESS_DENIED);
    }
    struct stat st {};
    ASSERT_EQ(stat((Drive() + "/dibs/pg_bw_1.bmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was left as it was";
}

TEST_F(Files, OpenFile_CreateEmptiesAnExistingFile) {
    fs::create_directory(Drive() + "/dibs");
    const std::string path = Drive() + "/dibs/pg_bw_1.bmp";
    WriteAll(path, std::string(100, 'x'));
    chmod(path.c_str(), 0644);
    OFSTRUCT info;
    const HFILE file = OpenFile("c:\\dibs\\pg_bw_1.bmp", &info, OF_CREATE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "ab", 2), 2u);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(ReadAll(path), "ab");
    EXPECT_EQ(Mode(path), 0600u);
}

// A link planted at the dump's name would make the driver overwrite the link's target.
TEST_F(Files, OpenFile_CreateRefusesASymbolicLinkAtItsName) {
    fs::create_directory(Drive() + "/dibs");
    const std::string target = Drive() + "/precious";
    WriteAll(target, "keep me");
    fs::create_symlink(target, Drive() + "/dibs/pg_bw_1.bmp");
    OFSTRUCT info;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(OpenFile("c:\\dibs\\pg_bw_1.bmp", &info, OF_CREATE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadAll(target), "keep me");
}

TEST_F(Files, OpenFile_CreateFailsWhereTheFolderIsMissing) {
    OFSTRUCT info;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(OpenFile("c:\\dibs\\pg_bw_1.bmp", &info, OF_CREATE), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(fs::exists(Drive() + "/dibs")) << "no folder is made on the way";
}

TEST_F(Files, OpenFile_ReadFailures) {
    fs::create_directory(Drive() + "/dibs");
    struct Case {
        const char* name;
        WORD error;
    };
    const Case cases[] = {
        {"c:\\dibs\\missing.bmp", ERROR_FILE_NOT_FOUND},
        {"c:\\nofolder\\missing.bmp", ERROR_PATH_NOT_FOUND},
        {"c:\\dibs", ERROR_ACCESS_DENIED},  // a folder is not a file
        {"", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OFSTRUCT info;
        EXPECT_EQ(OpenFile(c.name, &info, OF_READ), HFILE_ERROR);
        EXPECT_EQ(info.nErrCode, c.error);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
    }
}

// The _l functions work only on what OpenFile gave out, so a stray handle cannot close
// or write the program's own descriptors.
TEST_F(Files, FileFunctionsRefuseHandlesOpenFileDidNotGive) {
    for (HFILE stray : {1, 2, 1000, HFILE_ERROR}) {
        SCOPED_TRACE(stray);
        char byte = 0;
        EXPECT_EQ(_lread(stray, &byte, 1), static_cast<UINT>(HFILE_ERROR));
        EXPECT_EQ(_lwrite(stray, "x", 0), static_cast<UINT>(HFILE_ERROR));
        EXPECT_EQ(_llseek(stray, 0, FILE_BEGIN), HFILE_ERROR);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(_lclose(stray), HFILE_ERROR);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_NE(fcntl(1, F_GETFD), -1) << "stdout is still open";

    fs::create_directory(Drive() + "/dibs");
    const HFILE file = OpenFile("c:\\dibs\\x", nullptr, OF_CREATE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(_lclose(file), HFILE_ERROR) << "closed twice";
}

// The data folder: QUORL_HOME, else XDG_DATA_HOME/quorl, else HOME/.local/share/quorl.
TEST(WindowsDirectory, FollowsTheDataFolder) {
    struct Case {
        std::optional<std::string> quorlHome, dataHome, home;
        std::u16string expected;
    };
    const Case cases[] = {
        {"/q", "/x", "/h", u"/q/windows"},
        {std::nullopt, "/x", "/h", u"/x/quorl/windows"},
        {"", "/x", "/h", u"/x/quorl/windows"},
        {std::nullopt, std::nullopt, "/h", u"/h/.local/share/quorl/windows"},
    };
    for (const Case& c : cases) {
        ScopedEnv quorlHome("QUORL_HOME", c.quorlHome);
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedEnv home("HOME", c.home);
        WCHAR buffer[MAX_PATH];
        const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
        EXPECT_EQ(std::u16string(buffer, length), c.expected);
    }
}

TEST(WindowsDirectory, SmallBufferGetsTheNeededSizeAndIsLeftAlone) {
    ScopedEnv quorlHome("QUORL_HOME", "/q");
    constexpr WCHAR kSentinel = 0xBEEF;
    WCHAR buffer[12];
    std::fill(std::begin(buffer), std::end(buffer), kSentinel);
    EXPECT_EQ(GetWindowsDirectoryW(buffer, 10), 11u) << "\"/q/windows\" and its terminator";
    EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](WCHAR c) { return c == kSentinel; }));
    EXPECT_EQ(GetWindowsDirectoryW(buffer, 11), 10u);
    EXPECT_EQ(buffer[11], kSentinel);
    EXPECT_EQ(std::u16string(buffer), u"/q/windows");
}

}  // namespace
