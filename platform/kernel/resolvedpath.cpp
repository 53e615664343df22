// resolvedpath.cpp — a path with its links and dots resolved, in a few system calls: the
// file is opened as a path only and the system names what it opened, rather than looking at
// every folder on the way (a call per folder).
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "kernel/internal.h"

namespace platform {
namespace {

// Closes a descriptor when it goes.
struct PathDescriptor {
    int fd;
    ~PathDescriptor() {
        if (fd >= 0) close(fd);
    }
};

// The path as the C library resolves it, folder by folder; empty when it does not exist.
std::string ResolvedFolderByFolder(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::string ResolvedPath(const std::string& path) {
    if (path.empty()) return {};
    const PathDescriptor file{open(path.c_str(), O_PATH | O_CLOEXEC)};
    if (file.fd < 0) return {};
    // What the descriptor names, by its entry in /proc; without /proc (or for a path too
    // long for the buffer) folder by folder.
    char named[PATH_MAX];
    const std::string entry = "/proc/self/fd/" + std::to_string(file.fd);
    const ssize_t length = readlink(entry.c_str(), named, sizeof named);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof named || named[0] != '/') {
        return ResolvedFolderByFolder(path);
    }
    return std::string(named, static_cast<std::size_t>(length));
}

}  // namespace platform
