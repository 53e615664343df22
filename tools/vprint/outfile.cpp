// outfile.cpp — the virtual printer's output files: never under /dev, never over what is
// not a regular file, and written whole beside the target, then renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vprint.h"

namespace vprint {
namespace {

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder's real path, or empty when it cannot be resolved.
std::string RealFolder(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(FolderOf(path).c_str(), nullptr), &std::free);
    return real != nullptr ? std::string(real.get()) : std::string();
}

bool IsUnderDev(const std::string& path) { return path == "/dev" || path.rfind("/dev/", 0) == 0; }

// Writes every byte; false with errno set.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool CheckOutputFile(const std::string& path, std::string* error) {
    const std::string folder = RealFolder(path);
    if (folder.empty()) {
        *error = std::strerror(errno);
        return false;
    }
    if (IsUnderDev(folder) || IsUnderDev(path)) {
        *error = "files are never made under /dev";
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    return true;
}

bool WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
    if (!CheckOutputFile(path, error)) return false;
    std::string temporary = FolderOf(path) + "/.vprint-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // The new file gets the mode a plain create would give it (0644 less the umask).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool ok = ::fchmod(fd, 0644 & ~mask) == 0 && WriteAll(fd, bytes.data(), bytes.size());
    int failure = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        *error = std::strerror(failure);
    }
    return ok;
}

}  // namespace vprint
