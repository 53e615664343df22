// file.cpp — the small file functions (OpenFile and the _l family) over descriptors,
// with drive paths mapped to the drive folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "kernel/internal.h"
#include "kernel/parts.h"
#include "winbase.h"

namespace {

// Descriptors handed out by OpenFile; the _l functions touch no others (not stdout...).
struct OpenFiles {
    std::mutex lock;
    std::set<int> files;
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
    const std::string path = platform::MapDrivePath(fileName);
    if (info != nullptr) {
        const std::size_t copied = std::min(path.size(), sizeof info->szPathName - 1);
        std::memcpy(info->szPathName, path.data(), copied);
        info->szPathName[copied] = '\0';
    }
    int fd;
    do {
        fd = open(path.c_str(), OpenFlags(style), 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Fail(info, platform::kernel::OpenError(errno, path));
    struct stat status;
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        return Fail(info, ERROR_ACCESS_DENIED);
    }
    // An emptied file that was there before becomes owner-only as well.
    if ((style & OF_CREATE) && (status.st_mode & 07777) != 0600) fchmod(fd, 0600);
    OpenFiles& f = Files();
    std::lock_guard guard(f.lock);
    f.files.insert(fd);
    return fd;
}

// Reads until `bytes` arrived or the file ended; HFILE_ERROR on failure.
PLATFORM_API UINT _lread(HFILE file, LPVOID buffer, UINT bytes) {
    if (!IsOpen(file) || (buffer == nullptr && bytes != 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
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

// Writes all `bytes`; HFILE_ERROR when the file takes fewer.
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

// Returns the new position, or HFILE_ERROR (also for positions beyond a LONG).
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

// Returns 0, or HFILE_ERROR for a handle OpenFile did not give.
PLATFORM_API HFILE _lclose(HFILE file) {
    {
        OpenFiles& f = Files();
        std::lock_guard guard(f.lock);
        if (f.files.erase(file) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return HFILE_ERROR;
        }
    }
    close(file);
    return 0;
}
