// port.cpp — resolving port names and writing to ports.
#include "spooler/port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/internal.h"
#include "spooler/errors.h"
#include "spooler/printer.h"
#include "winerror.h"

namespace platform::spooler {
namespace {

constexpr std::u16string_view kFilePrefix = u"FILE:";
constexpr mode_t kPortFileMode = 0644;

// Whether the port starts with "FILE:" (in any case).
bool HasFilePrefix(const std::u16string& port) {
    if (port.size() < kFilePrefix.size()) return false;
    for (std::size_t i = 0; i < kFilePrefix.size(); ++i) {
        char16_t c = port[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != kFilePrefix[i]) return false;
    }
    return true;
}

}  // namespace

// The file or device a port names, or the in-memory sink.
DWORD ResolvePort(const std::u16string& port, bool inMemoryStore, PortTarget* out) {
    if (port.empty() && inMemoryStore) {
        *out = PortTarget{.memorySink = true, .path = {}};
        return ERROR_SUCCESS;
    }
    const std::u16string path = HasFilePrefix(port) ? port.substr(kFilePrefix.size()) : port;
    if (path.empty() || !IsWellFormed(path)) return ERROR_INVALID_NAME;
    *out = PortTarget{.memorySink = false, .path = MapDrivePath(Utf16ToUtf8(path))};
    return ERROR_SUCCESS;
}

// Closes the port when it is still open.
Port::~Port() { Close(); }

// Opens the target: a device as it is, a file created or emptied.
DWORD Port::Open(const PortTarget& target) {
    Close();
    if (target.memorySink) return ERROR_SUCCESS;
    // A device keeps what it is; only files start the job empty.
    struct stat st {};
    const bool device = ::stat(target.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (device && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    const int flags = device ? O_WRONLY | O_NOCTTY | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC;
    fd_ = ::open(target.path.c_str(), flags, kPortFileMode);
    if (fd_ < 0) return ErrorFromErrno(errno, ERROR_OPEN_FAILED);
    return ERROR_SUCCESS;
}

// Writes everything, resuming after partial writes and interruptions.
DWORD Port::Write(const BYTE* data, std::size_t size, std::size_t* delivered) {
    if (fd_ < 0) {  // the in-memory sink takes everything
        *delivered = size;
        return ERROR_SUCCESS;
    }
    *delivered = 0;
    while (*delivered < size) {
        const ssize_t n = ::write(fd_, data + *delivered, size - *delivered);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ErrorFromErrno(errno, ERROR_WRITE_FAULT);
        if (n == 0) return ERROR_WRITE_FAULT;
        *delivered += static_cast<std::size_t>(n);
    }
    return ERROR_SUCCESS;
}

// Closes the port; a failed close (data not written) is reported.
DWORD Port::Close() {
    if (fd_ < 0) return ERROR_SUCCESS;
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno, ERROR_WRITE_FAULT);
}

}  // namespace platform::spooler
