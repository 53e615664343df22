// file.cpp — the small file functions (OpenFile and the _l family) over descriptors,
// with drive paths mapped to the drive folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kernel/internal.h"
#include "kernel/parts.h"
#include "qtesthooks.h"
#include "winbase.h"

namespace {

// A fault of the test hooks: the k-th call from the arming one (0: none armed).
struct Fault {
    int calls = 0;
    int at = 0;

    // Whether this call is the one picked (disarming the fault).
    bool Picks() {
        if (at <= 0 || ++calls != at) return false;
        at = 0;
        return true;
    }
    void Arm(int k) {
        calls = 0;
        at = k > 0 ? k : 0;
    }
};

// Descriptors handed out by OpenFile, with the Reset() epoch each was opened in; the _l
// functions touch no others (not stdout...).
struct OpenFiles {
    std::mutex lock;
    std::map<int, unsigned> files;
    unsigned generation = 0;
    int open = 0;  // of this epoch, not yet closed
    Fault failOpen;
    Fault failRead;
    Fault shortRead;
    unsigned shortBytes = 0;
};

OpenFiles& Files() {
    static OpenFiles* files = new OpenFiles;  // never destroyed: files may be closed during exit
    return *files;
}

bool IsOpen(HFILE file) {
    OpenFiles& f = Files();
    std::lock_guard guard(f.lock);
    return f.files.count(file) != 0;
}

// What the read hooks make of a read of `bytes`: false for a failed read, else the count
// to ask the file for.
bool ReadAllowed(UINT* bytes) {
    OpenFiles& f = Files();
    std::lock_guard guard(f.lock);
    const bool fail = f.failRead.Picks();  // both faults count every read
    const bool cut = f.shortRead.Picks();
    if (fail) return false;
    if (cut) *bytes = std::min<UINT>(*bytes, f.shortBytes);
    return true;
}

int OpenFlags(UINT style) {
    if (style & OF_CREATE) return O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    switch (style & 0x3) {
        case OF_WRITE: return O_WRONLY | O_CLOEXEC;
        case OF_READWRITE: return O_RDWR | O_CLOEXEC;
        default: return O_RDONLY | O_CLOEXEC;
    }
}

HFILE Fail(OFSTRUCT* info, DWORD error) {
    if (info != nullptr) info->nErrCode = static_cast<WORD>(error);
    SetLastError(error);
    return HFILE_ERROR;
}

// Whether the folder that would hold `path` exists.
bool FolderExists(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

namespace platform::kernel {

DWORD OpenError(int error, const std::string& path) {
    switch (error) {
        case ENOENT: return FolderExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ELOOP:  // a symbolic link at the name of a file to be created
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENAMETOOLONG: return ERROR_INVALID_NAME;
        default: return ERROR_OPEN_FAILED;
    }
}

}  // namespace platform::kernel

// Created files are owner-only (0600) and a symbolic link at the file's own name makes
// the creation fail; folders on the way are never created.
PLATFORM_API HFILE OpenFile(LPCSTR fileName, OFSTRUCT* info, UINT style) {
    if (info != nullptr) {
        std::memset(info, 0, sizeof *info);
        info->cBytes = sizeof *info;
        info->fFixedDisk = 1;
    }
    if (fileName == nullptr || fileName[0] == '\0') return Fail(info, ERROR_INVALID_PARAMETER);
    if (std::strlen(fileName) >= OFS_MAXPATHNAME) return Fail(info, ERROR_FILENAME_EXCED_RANGE);
    const std::string path = platform::MapDrivePath(fileName);
    if (info != nullptr) {
        const std::size_t copied = std::min(path.size(), sizeof info->szPathName - 1);
        std::memcpy(info->szPathName, path.data(), copied);
        info->szPathName[copied] = '\0';
    }
    {
        OpenFiles& f = Files();
        std::lock_guard guard(f.lock);
        if (f.failOpen.Picks()) return Fail(info, ERROR_ACCESS_DENIED);
    }
    // Opened without waiting (a FIFO without its other end would hold the caller), and only
    // a regular file is kept: a folder, FIFO, device or socket is refused.
    int fd;
    do {
        fd = open(path.c_str(), OpenFlags(style) | O_NONBLOCK, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENXIO) return Fail(info, ERROR_ACCESS_DENIED);  // a FIFO nobody reads
    if (fd < 0) return Fail(info, platform::kernel::OpenError(errno, path));
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return Fail(info, ERROR_ACCESS_DENIED);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // An emptied file that was there before becomes owner-only as well.
    if ((style & OF_CREATE) && (status.st_mode & 07777) != 0600) fchmod(fd, 0600);
    OpenFiles& f = Files();
    std::lock_guard guard(f.lock);
    f.files[fd] = f.generation;
    ++f.open;
    return fd;
}

PLATFORM_API UINT _lread(HFILE file, LPVOID buffer, UINT bytes) {
    if (!IsOpen(file) || (buffer == nullptr && bytes != 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<UINT>(HFILE_ERROR);
    }
    if (!ReadAllowed(&bytes)) {
        SetLastError(ERROR_READ_FAULT);
        return static_cast<UINT>(HFILE_ERROR);
    }
    auto* at = static_cast<char*>(buffer);
    UINT done = 0;
    while (done < bytes) {
        const ssize_t got = read(file, at + done, bytes - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            SetLastError(ERROR_READ_FAULT);
            return static_cast<UINT>(HFILE_ERROR);
        }
        if (got == 0) break;
        done += static_cast<UINT>(got);
    }
    return done;
}

PLATFORM_API UINT _lwrite(HFILE file, LPCSTR buffer, UINT bytes) {
    if (!IsOpen(file) || (buffer == nullptr && bytes != 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<UINT>(HFILE_ERROR);
    }
    UINT done = 0;
    while (done < bytes) {
        const ssize_t put = write(file, buffer + done, bytes - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return static_cast<UINT>(HFILE_ERROR);
        }
        done += static_cast<UINT>(put);
    }
    return done;
}

// Positions beyond a LONG are refused as well.
PLATFORM_API LONG _llseek(HFILE file, LONG offset, int origin) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!IsOpen(file)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return HFILE_ERROR;
    }
    if (origin < FILE_BEGIN || origin > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    const off_t at = lseek(file, offset, kWhence[origin]);
    if (at < 0 || at > LONG_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    return static_cast<LONG>(at);
}

PLATFORM_API HFILE _lclose(HFILE file) {
    {
        OpenFiles& f = Files();
        std::lock_guard guard(f.lock);
        auto it = f.files.find(file);
        if (it == f.files.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return HFILE_ERROR;
        }
        if (it->second == f.generation) --f.open;
        f.files.erase(it);
    }
    close(file);
    return 0;
}

namespace platform::kernel {

void ResetFileState() {
    OpenFiles& f = Files();
    std::lock_guard guard(f.lock);
    ++f.generation;
    f.open = 0;
    f.failOpen.Arm(0);
    f.failRead.Arm(0);
    f.shortRead.Arm(0);
}

}  // namespace platform::kernel

// ---- Test hooks ----

namespace qtest {

QTEST_API void FailFileOpenAt(int k) {
    OpenFiles& f = Files();
    std::lock_guard guard(f.lock);
    f.failOpen.Arm(k);
}

QTEST_API void FailFileReadAt(int k) {
    OpenFiles& f = Files();
    std::lock_guard guard(f.lock);
    f.failRead.Arm(k);
}

QTEST_API void ShortFileReadAt(int k, unsigned bytes) {
    OpenFiles& f = Files();
    std::lock_guard guard(f.lock);
    f.shortRead.Arm(k);
    f.shortBytes = bytes;
}

QTEST_API int OpenFileCount() {
    OpenFiles& f = Files();
    std::lock_guard guard(f.lock);
    return f.open;
}

}  // namespace qtest
