// files.cpp — descriptors, whole writes, folders and resolved paths.
#include "spooler/files.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "kernel/internal.h"

namespace platform::spooler {

// Ignores the result of the close; a caller that must know it calls Close() first, which leaves -1
// here.
Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor held so far before taking the other, which is left at -1 so that
        // only one object closes it.
        Close();
        fd_ = other.release();
    }
    return *this;
}

int Fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool Fd::Close() {
    // Gives up the number before closing, so a failed close is not tried again on a number the
    // system may have reused.
    const int fd = release();
    return fd < 0 || ::close(fd) == 0;
}

// Resumes after partial writes and interruptions.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // If 4 of 10 bytes went out, the next round writes 6 from data + 4.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes each missing folder from the top down.
bool MakeFolders(const std::string& folder, unsigned mode) {
    // Starting at 1 skips a leading slash: "/a/b" makes "/a", then, with npos, the whole path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST also comes for a plain file, so the result is checked to be a folder.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    // The stat succeeded and set no errno, so it is set here for the caller.
    if (!S_ISDIR(st.st_mode)) return errno = ENOTDIR, false;
    return true;
}

// The resolved path, else its folder resolved with the name put back.
std::string CanonicalPath(const std::string& path) {
    if (std::string real = ResolvedPath(path); !real.empty()) return real;
    const std::string folder = ResolvedPath(FolderOf(path));
    if (folder.empty()) return path;
    // Avoids "//name" for a file directly under the root.
    return (folder == "/" ? "" : folder) + "/" + NameOf(path);
}

bool IsInside(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    if (path == folder) return true;
    // The closing slash keeps "/a/bc" from counting as inside "/a/b".
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Pause(int milliseconds) {
    // 1500 becomes 1 s and 500000000 ns, as the nanoseconds must stay below one second.
    const timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

}  // namespace platform::spooler
