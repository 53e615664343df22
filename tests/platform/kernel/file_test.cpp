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

// The mask drops the file type and keeps the permission bits. The value for a failed stat is
// larger than any masked mode, so it can't be mistaken for one.
unsigned Mode(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0xdeadbeef;
}

// Drive c: is a temporary folder; the tests create "dibs" in it when they need it.
class Files : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }
    std::string Drive() const { return drive_.path(); }

    // The folders are declared before the variables because members are initialised in order and
    // the variables take their paths. Destruction runs in reverse, so the environment is restored
    // before the folders are destroyed.
    TempDir drive_;
    TempDir home_;
    ScopedEnv driveC_{"QUORL_DRIVE_C", drive_.path()};
    // Unset on purpose, so that drive d: takes the fallback below QUORL_HOME.
    ScopedEnv driveD_{"QUORL_DRIVE_D", std::nullopt};
    ScopedEnv quorlHome_{"QUORL_HOME", home_.path()};
};

// The mapped path shows in szPathName whether or not the file exists.
TEST_F(Files, OpenFile_MapsDrivePathsIntoDriveFolders) {
    struct Case {
        const char* name;
        std::string expected;
    };
    // Both slashes separate, "." and empty parts vanish, and ".." at the top of the drive has no
    // effect: dibs, then three steps up, then etc\passwd ends in the drive folder's own
    // etc/passwd. A name without a drive letter keeps even its backslashes.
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
        // Non-zero filler means the path's terminator and cBytes must really be written; zeroed
        // memory could hide a missing one.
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
    // Seeking returns the new position, so going to the end gives the file's length, 3. From
    // position 1 two bytes remain, which is why the 8-byte read below returns 2.
    EXPECT_EQ(_llseek(file, 0, FILE_END), 3);
    EXPECT_EQ(_llseek(file, 1, FILE_BEGIN), 1);
    // Zeroed because the read adds no terminator, and the buffer is then compared as a string.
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
    // Far longer than the two bytes written later, so any old content left behind would show.
    WriteAll(path, std::string(100, 'x'));
    // Starts with wider permissions to show that OF_CREATE also narrows an existing file to 0600,
    // not only a new one.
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
    // The refusal must come before the target is emptied; an error returned after truncating would
    // still lose the content.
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
    // A missing file in an existing folder and a missing folder give different errors, so "dibs"
    // must exist for the first case to mean anything.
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
    // 1 and 2 are open descriptors of the process itself, and HFILE_ERROR is what a caller holds
    // after a failed open.
    for (HFILE stray : {1, 2, 1000, HFILE_ERROR}) {
        SCOPED_TRACE(stray);
        char byte = 0;
        EXPECT_EQ(_lread(stray, &byte, 1), static_cast<UINT>(HFILE_ERROR));
        // Zero bytes would do no harm even on a real descriptor, yet the handle must still be
        // refused, so an empty write can't skip the handle check.
        EXPECT_EQ(_lwrite(stray, "x", 0), static_cast<UINT>(HFILE_ERROR));
        EXPECT_EQ(_llseek(stray, 0, FILE_BEGIN), HFILE_ERROR);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(_lclose(stray), HFILE_ERROR);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_NE(fcntl(1, F_GETFD), -1) << "stdout is still open";

    fs::create_directory(Drive() + "/dibs");
    // The OFSTRUCT may be null when the caller wants only the handle.
    const HFILE file = OpenFile("c:\\dibs\\x", nullptr, OF_CREATE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(_lclose(file), HFILE_ERROR) << "closed twice";
}

// The OFSTRUCT holds names below OFS_MAXPATHNAME bytes; longer ones are refused before
// anything is looked up.
TEST_F(Files, OpenFile_RefusesNamesTheRecordCannotHold) {
    fs::create_directory(Drive() + "/dibs");
    const std::string prefix = "c:\\dibs\\";
    for (const std::size_t length : {std::size_t{127}, std::size_t{128}, std::size_t{300}}) {
        SCOPED_TRACE(length);
        const std::string name = prefix + std::string(length - prefix.size(), 'a');
        WriteAll(Drive() + "/dibs/" + name.substr(prefix.size()), "x");
        OFSTRUCT info;
        std::memset(&info, 0xCC, sizeof info);
        SetLastError(0xdeadbeef);
        const HFILE file = OpenFile(name.c_str(), &info, OF_READ);
        if (length < OFS_MAXPATHNAME) {
            EXPECT_NE(file, HFILE_ERROR) << info.nErrCode;
            EXPECT_EQ(_lclose(file), 0);
        } else {
            EXPECT_EQ(file, HFILE_ERROR);
            EXPECT_EQ(info.nErrCode, ERROR_FILENAME_EXCED_RANGE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
            EXPECT_EQ(info.szPathName[0], '\0');
        }
    }
    EXPECT_EQ(qtest::OpenFileCount(), 0);
}

class FileFaults : public Files {
protected:
    void SetUp() override {
        Files::SetUp();
        fs::create_directory(Drive() + "/dibs");
        WriteAll(Drive() + "/dibs/rows.bin", "0123456789");
    }
};

// The picked open fails as a refused one; the ones before and after it open.
TEST_F(FileFaults, KthOpenFails) {
    qtest::FailFileOpenAt(2);
    OFSTRUCT info;
    const HFILE first = OpenFile("c:\\dibs\\rows.bin", &info, OF_READ);
    std::memset(&info, 0xCC, sizeof info);
    SetLastError(0xdeadbeef);
    const HFILE second = OpenFile("c:\\dibs\\rows.bin", &info, OF_READ);
    const DWORD error = GetLastError();
    const WORD recorded = info.nErrCode;
    const HFILE third = OpenFile("c:\\dibs\\rows.bin", &info, OF_READ);

    EXPECT_NE(first, HFILE_ERROR);
    EXPECT_EQ(second, HFILE_ERROR);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(recorded, ERROR_ACCESS_DENIED);
    EXPECT_NE(third, HFILE_ERROR);
    EXPECT_EQ(qtest::OpenFileCount(), 2) << "the failed open left nothing open";
    EXPECT_EQ(_lclose(first), 0);
    EXPECT_EQ(_lclose(third), 0);
    EXPECT_EQ(qtest::OpenFileCount(), 0);
}

// Reads of 4 bytes in turn from "0123456789", with the k-th read failing or cut to 1 byte:
// what each read returned and delivered, and where the file stood after it.
TEST_F(FileFaults, KthReadFailsOrComesBackShort) {
    struct Case {
        const char* what;
        void (*arm)();
        std::vector<std::string> reads;  // "!" for HFILE_ERROR
        std::vector<LONG> positions;
    };
    const Case cases[] = {
        {"no fault", [] {}, {"0123", "4567", "89"}, {4, 8, 10}},
        {"second fails", [] { qtest::FailFileReadAt(2); }, {"0123", "!", "4567"}, {4, 4, 8}},
        {"second is short", [] { qtest::ShortFileReadAt(2, 1); }, {"0123", "4", "5678"}, {4, 5, 9}},
        {"first is empty", [] { qtest::ShortFileReadAt(1, 0); }, {"", "0123", "4567"}, {0, 4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qtest::Reset();
        OFSTRUCT info;
        const HFILE file = OpenFile("c:\\dibs\\rows.bin", &info, OF_READ);
        ASSERT_NE(file, HFILE_ERROR);
        c.arm();
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            char buffer[4];
            std::memset(buffer, '#', sizeof buffer);
            SetLastError(0xdeadbeef);
            const UINT got = _lread(file, buffer, sizeof buffer);
            if (c.reads[i] == "!") {
                EXPECT_EQ(got, static_cast<UINT>(HFILE_ERROR)) << "read " << i;
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
                EXPECT_EQ(std::string(buffer, 4), "####") << "nothing was read";
            } else {
                EXPECT_EQ(std::string(buffer, got), c.reads[i]) << "read " << i;
            }
            EXPECT_EQ(_llseek(file, 0, FILE_CURRENT), c.positions[i]) << "read " << i;
        }
        EXPECT_EQ(_lclose(file), 0);
        EXPECT_EQ(qtest::OpenFileCount(), 0);
    }
}

// Reset() disarms the file faults and starts the count of open files again.
TEST_F(FileFaults, ResetDisarmsTheFaults) {
    OFSTRUCT info;
    const HFILE old = OpenFile("c:\\dibs\\rows.bin", &info, OF_READ);
    qtest::FailFileOpenAt(1);
    qtest::FailFileReadAt(1);
    qtest::Reset();
    EXPECT_EQ(qtest::OpenFileCount(), 0);
    const HFILE file = OpenFile("c:\\dibs\\rows.bin", &info, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char buffer[10];
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 10u);
    EXPECT_EQ(qtest::OpenFileCount(), 1);
    EXPECT_EQ(_lclose(old), 0);
    EXPECT_EQ(qtest::OpenFileCount(), 1) << "a file from before Reset() does not count";
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(qtest::OpenFileCount(), 0);
}

// The Windows folder is a drive path; every call reports it the same way.
TEST(WindowsDirectory, NamesTheWindowsFolderOfDriveC) {
    TempDir drive;
    ScopedEnv driveC("QUORL_DRIVE_C", drive.path());
    constexpr WCHAR kSentinel = 0xBEEF;
    WCHAR buffer[12];
    std::fill(std::begin(buffer), std::end(buffer), kSentinel);
    EXPECT_EQ(GetWindowsDirectoryW(buffer, 10), 11u) << "\"C:\\WINDOWS\" and its terminator";
    EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](WCHAR c) { return c == kSentinel; }));
    EXPECT_EQ(GetWindowsDirectoryW(nullptr, 0), 11u);
    EXPECT_EQ(GetWindowsDirectoryW(buffer, 11), 10u);
    EXPECT_EQ(buffer[11], kSentinel);
    EXPECT_EQ(std::u16string(buffer), u"C:\\WINDOWS");
}

// The driver folder the drivers reach from the Windows folder, in drive c's folder.
class DriverFolder : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }

    // The Windows path of a file of the driver folder, as the drivers build it.
    static std::string WindowsPath(const char* name) {
        WCHAR windows[MAX_PATH];
        const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
        std::string path(windows, windows + length);  // ASCII
        return path + "\\system32\\spool\\drivers\\w32x86\\2\\" + name;
    }
    std::string HostFolder() const { return drive_.path() + "/WINDOWS/system32/spool/drivers/w32x86/2"; }
    static fs::path BuildFolder() { return fs::path(QUORLUI_PATH).parent_path(); }

    TempDir drive_;
    ScopedEnv driveC_{"QUORL_DRIVE_C", drive_.path()};
};

// Every file of the driver that the build has is read through its Windows path and holds
// the build's bytes; one the build lacks is not there.
TEST_F(DriverFolder, HoldsTheBuildsDriverFiles) {
    for (const char* name : {"quorlui.so", "quorldrv.so", "QLGREY.BMP", "QUORL.HLP", "VANTORIX.HLP"}) {
        SCOPED_TRACE(name);
        const std::string path = WindowsPath(name);
        EXPECT_LT(path.size(), 128u) << "fits the preview loader's buffer";
        OFSTRUCT info;
        const HFILE file = OpenFile(path.c_str(), &info, OF_READ);
        const fs::path built = BuildFolder() / name;
        if (!fs::exists(built)) {
            EXPECT_EQ(file, HFILE_ERROR);
            EXPECT_EQ(info.nErrCode, ERROR_FILE_NOT_FOUND);
            continue;
        }
        ASSERT_NE(file, HFILE_ERROR) << path << " -> " << info.szPathName << ": " << info.nErrCode;
        std::string head(64, '\0');
        head.resize(_lread(file, head.data(), 64));
        EXPECT_EQ(_lclose(file), 0);
        EXPECT_EQ(head, ReadAll(built.string()).substr(0, 64));
        EXPECT_EQ(fs::read_symlink(HostFolder() + "/" + name), built);
    }
    EXPECT_EQ(qtest::OpenFileCount(), 0);
}

// A link that points elsewhere (an older build) is pointed at this build; one whose file
// the build lacks goes; a file that is not a link is the user's and stays.
TEST_F(DriverFolder, RepairsLinksAndLeavesFilesAlone) {
    fs::create_directories(HostFolder());
    const std::string stale = drive_.path() + "/old-quorlui.so";
    WriteAll(stale, "old");
    fs::create_symlink(stale, HostFolder() + "/quorlui.so");
    WriteAll(HostFolder() + "/QLGREY.BMP", "mine");
    const bool pluginBuilt = fs::exists(BuildFolder() / "QUORLDITH.DLL");
    if (!pluginBuilt) fs::create_symlink(stale, HostFolder() + "/QUORLDITH.DLL");

    WindowsPath("quorlui.so");

    EXPECT_EQ(fs::read_symlink(HostFolder() + "/quorlui.so"), BuildFolder() / "quorlui.so");
    EXPECT_FALSE(fs::is_symlink(HostFolder() + "/QLGREY.BMP"));
    EXPECT_EQ(ReadAll(HostFolder() + "/QLGREY.BMP"), "mine");
    if (!pluginBuilt) {
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(HostFolder() + "/QUORLDITH.DLL")));
    }
    EXPECT_EQ(ReadAll(stale), "old");
    for (const auto& entry : fs::directory_iterator(HostFolder())) {
        EXPECT_EQ(entry.path().filename().string().find(".new."), std::string::npos) << entry.path();
    }
}

// A driver library loads by its Windows path; its module name is the build's file.
TEST_F(DriverFolder, LibraryLoadsByItsWindowsPath) {
    const std::string path = WindowsPath("quorlui.so");
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    WCHAR name[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, name, MAX_PATH);
    EXPECT_EQ(fs::path(std::string(name, name + length)), fs::canonical(QUORLUI_PATH));
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
