// port.cpp — resolving port names and writing to ports.
#include "spooler/port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "kernel/internal.h"
#include "spooler/errors.h"
#include "spooler/hostsinks.h"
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
    if (IsHostPortName(port)) {
        *out = PortTarget{.memorySink = false, .path = {}, .hostPort = port};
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
    if (!target.hostPort.empty()) {
        cancelled_ = false;
        host_ = FindHostPortSink(target.hostPort, &sink_);
        return host_ ? DWORD{ERROR_SUCCESS} : DWORD{ERROR_OPEN_FAILED};
    }
    // A device keeps what it is; only files start the job empty.
    struct stat st {};
    const bool device = ::stat(target.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (device && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    const int flags = device ? O_WRONLY | O_NOCTTY | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC;
    fd_ = ::open(target.path.c_str(), flags, kPortFileMode);
    if (fd_ < 0) return ErrorFromErrno(errno, ERROR_OPEN_FAILED);
    return ERROR_SUCCESS;
}

// Sends the bytes, resuming after partial writes and interruptions.
DWORD Port::Send(const BYTE* data, std::size_t size, std::size_t* sent) {
    *sent = 0;
    while (*sent < size) {
        const ssize_t n = ::write(fd_, data + *sent, size - *sent);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ErrorFromErrno(errno, ERROR_WRITE_FAULT);
        if (n == 0) return ERROR_WRITE_FAULT;
        *sent += static_cast<std::size_t>(n);
    }
    return ERROR_SUCCESS;
}

// Buffers the bytes, sending the buffer first when they do not fit.
DWORD Port::Write(const BYTE* data, std::size_t size, std::size_t* taken) {
    *taken = 0;
    if (host_) {
        if (cancelled_) return ERROR_PRINT_CANCELLED;
        if (size > 0 && sink_.pfnWrite(sink_.context, data, static_cast<DWORD>(size)) == FALSE)
            return ERROR_WRITE_FAULT;
        *taken = size;
        return ERROR_SUCCESS;
    }
    if (fd_ < 0) {  // the in-memory sink takes everything
        *taken = size;
        return ERROR_SUCCESS;
    }
    if (buffered_ + size > kPortBufferSize) {
        if (const DWORD flushed = Flush(); flushed != ERROR_SUCCESS) return flushed;
    }
    if (buffer_ == nullptr && size < kPortBufferSize) {
        // Without the memory for a buffer the bytes go straight out.
        buffer_.reset(new (std::nothrow) BYTE[kPortBufferSize]);
    }
    if (buffer_ == nullptr || size >= kPortBufferSize) return Send(data, size, taken);
    std::memcpy(buffer_.get() + buffered_, data, size);
    buffered_ += size;
    *taken = size;
    return ERROR_SUCCESS;
}

// Sends the buffer; what a failed send left stays at the front of the buffer.
DWORD Port::Flush() {
    if (fd_ < 0 || buffered_ == 0) return ERROR_SUCCESS;
    std::size_t sent = 0;
    const DWORD status = Send(buffer_.get(), buffered_, &sent);
    buffered_ -= sent;
    if (buffered_ != 0) std::memmove(buffer_.get(), buffer_.get() + sent, buffered_);
    return status;
}

// Tells a host port's sink that a page starts; a refusal cancels the rest of the job.
DWORD Port::StartPage() {
    if (!host_) return ERROR_SUCCESS;
    if (!cancelled_ && sink_.pfnStartPage != nullptr && sink_.pfnStartPage(sink_.context) == FALSE) cancelled_ = true;
    return cancelled_ ? DWORD{ERROR_PRINT_CANCELLED} : DWORD{ERROR_SUCCESS};
}

// Sends the buffer at a page's end, or tells a host port's sink that the page ended.
DWORD Port::EndPage() {
    if (!host_) return Flush();
    if (cancelled_) return ERROR_PRINT_CANCELLED;
    if (sink_.pfnEndPage != nullptr && sink_.pfnEndPage(sink_.context) == FALSE) return ERROR_WRITE_FAULT;
    return ERROR_SUCCESS;
}

// Sends the buffer and closes the port; a failed send or close (data not written) is reported.
DWORD Port::Close() {
    host_ = false;
    if (fd_ < 0) return ERROR_SUCCESS;
    const DWORD flushed = Flush();
    const int fd = fd_;
    fd_ = -1;
    buffered_ = 0;
    const DWORD closed = ::close(fd) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno, ERROR_WRITE_FAULT);
    return flushed != ERROR_SUCCESS ? flushed : closed;
}

}  // namespace platform::spooler
