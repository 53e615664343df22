// port.cpp — resolving and checking port names, locking ports and writing to them.
#include "spooler/port.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>

#include "kernel/internal.h"
#include "spooler/errors.h"
#include "spooler/files.h"
#include "spooler/hostsinks.h"
#include "spooler/jobcontrol.h"
#include "spooler/printer.h"
#include "splhost.h"
#include "winbase.h"
#include "winerror.h"

namespace platform::spooler {
namespace {

constexpr std::u16string_view kFilePrefix = u"FILE:";
constexpr mode_t kPortFileMode = 0644;
constexpr unsigned kLockFolderMode = 0700;
constexpr mode_t kLockFileMode = 0600;
// The job's new file beside a file port: ".NAME" + this + six random characters.
constexpr char kTemporaryMark[] = ".quorl-";
constexpr int kTemporaryTries = 100;
// A value that WaitFor's attempts return to be asked again.
constexpr DWORD kTryAgain = 0xFFFFFFFF;

// Whether the port starts with "FILE:" (in any case).
bool HasFilePrefix(std::u16string_view port) {
    if (port.size() < kFilePrefix.size()) return false;
    for (std::size_t i = 0; i < kFilePrefix.size(); ++i) {
        char16_t c = port[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != kFilePrefix[i]) return false;
    }
    return true;
}

// Whether the text is `word` followed by at least one digit and nothing else.
bool IsWordAndNumber(std::u16string_view text, std::u16string_view word) {
    if (text.size() <= word.size() || text.substr(0, word.size()) != word) return false;
    for (char16_t c : text.substr(word.size()))
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Port names of the other platform: LPT1, COM2, USB001, NE01 (with or without the colon),
// PRN, AUX, NUL, IP_ ports and \\server\printer shares.
bool IsWindowsPortName(std::u16string_view port) {
    if (port.starts_with(u"\\\\")) return true;
    std::u16string name(port);
    for (char16_t& c : name)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (name.starts_with(u"IP_")) return true;
    if (!name.empty() && name.back() == u':') name.pop_back();
    return name == u"PRN" || name == u"AUX" || name == u"NUL" || IsWordAndNumber(name, u"LPT") ||
           IsWordAndNumber(name, u"COM") || IsWordAndNumber(name, u"USB") || IsWordAndNumber(name, u"NE");
}

// Whether a path lies in the platform's data folder (the printer store, the locks) outside
// its drive folders, which drive paths lead into.
bool IsInPlatformHome(const std::string& path) {
    const std::string home = CanonicalPath(QuorlHome());
    const std::string real = CanonicalPath(path);
    return IsInside(real, home) && !IsInside(real, home + "/drives");
}

// Whether the path is under /dev, as given or once its links are resolved.
bool IsUnderDev(const std::string& path) { return IsInside(path, "/dev") || IsInside(CanonicalPath(path), "/dev"); }

bool IsDeviceMode(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode); }

// Runs `attempt` until it gives a status other than kTryAgain, telling the watcher once
// that the port waits; a cancel stops the wait.
template <class Attempt>
DWORD WaitFor(const std::string& path, DWORD reason, const PortWait& wait, Attempt attempt) {
    bool told = false;
    for (;;) {
        if (const DWORD status = attempt(); status != kTryAgain) return status;
        if (AllJobsCancelled() || (wait.cancelled && wait.cancelled())) return ERROR_PRINT_CANCELLED;
        if (!told) NotifyWaiting(path, reason);
        told = true;
        Pause(kPortWaitMilliseconds);
    }
}

// An exclusive flock on the descriptor, waited for; ERROR_SUCCESS also when the kind of
// file takes no locks.
DWORD Flock(int fd, const std::string& path, const PortWait& wait) {
    return WaitFor(path, SPLHOST_WAIT_PORT_BUSY, wait, [fd] {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return DWORD{ERROR_SUCCESS};
        if (errno == EWOULDBLOCK || errno == EINTR) return kTryAgain;
        return DWORD{ERROR_SUCCESS};
    });
}

// The lock file of a path: "locks/port-<64-bit FNV-1a of the resolved path>.lock".
std::string LockFileOf(const std::string& path) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : CanonicalPath(path)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    char name[40];
    std::snprintf(name, sizeof name, "port-%016llx.lock", static_cast<unsigned long long>(hash));
    return QuorlHome() + "/locks/" + name;
}

// Removes what jobs killed before their end left beside the file (the caller holds its lock).
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::string_view(entry->d_name).starts_with(prefix)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Six characters for a new file's name.
std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string suffix(6, 'x');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

}  // namespace

// Refuses the names that can never be a port here; a host port has no path to check.
DWORD CheckPortName(const std::u16string& port) {
    if (IsHostPortName(port)) return ERROR_SUCCESS;
    const std::u16string path = HasFilePrefix(port) ? port.substr(kFilePrefix.size()) : port;
    if (path.empty() || !IsWellFormed(path)) return ERROR_INVALID_NAME;
    if (IsWindowsPortName(path)) return ERROR_UNKNOWN_PORT;
    if (IsInPlatformHome(MapDrivePath(Utf16ToUtf8(path)))) return ERROR_BAD_PATHNAME;
    return ERROR_SUCCESS;
}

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
    if (const DWORD status = CheckPortName(port); status != ERROR_SUCCESS) return status;
    const std::u16string path = HasFilePrefix(port) ? port.substr(kFilePrefix.size()) : port;
    *out = PortTarget{.memorySink = false, .path = MapDrivePath(Utf16ToUtf8(path))};
    return ERROR_SUCCESS;
}

PortLock::~PortLock() { Release(); }

// Locks the port's own descriptor.
DWORD PortLock::LockDescriptor(int fd, const std::string& path, const PortWait& wait) {
    return Flock(fd, path, wait);
}

// Locks the path's lock file; without a place for lock files the port goes unlocked.
DWORD PortLock::LockPath(const std::string& path, const PortWait& wait) {
    Release();
    const std::string file = LockFileOf(path);
    if (!MakeFolders(FolderOf(file), kLockFolderMode)) return ERROR_SUCCESS;
    Fd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kLockFileMode));
    if (fd.get() < 0) return ERROR_SUCCESS;
    if (const DWORD status = Flock(fd.get(), path, wait); status != ERROR_SUCCESS) return status;
    lockFd_ = fd.release();
    return ERROR_SUCCESS;
}

// Closing the lock file's descriptor drops its lock; a lock on a port goes with the port.
void PortLock::Release() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

// Drops a job that did not end.
Port::~Port() { Discard(); }

// Opens the target by its kind (see the header).
DWORD Port::Open(const PortTarget& target, const PortWait& wait) {
    Discard();
    if (target.memorySink) return ERROR_SUCCESS;
    if (!target.hostPort.empty()) {
        cancelled_ = false;
        host_ = FindHostPortSink(target.hostPort, &sink_);
        return host_ ? DWORD{ERROR_SUCCESS} : DWORD{ERROR_OPEN_FAILED};
    }
    const std::string& path = target.path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && IsDeviceMode(st.st_mode)) return OpenDevice(path, S_ISFIFO(st.st_mode), S_ISSOCK(st.st_mode), wait);
    if (IsUnderDev(path)) {
        // A file that stands for a descriptor (/dev/stdout into a file) is written as it is.
        if (exists && S_ISREG(st.st_mode)) return OpenDevice(path, false, false, wait);
        return ERROR_NOT_READY;
    }
    if (exists && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    return OpenFile(path, wait);
}

// A device, FIFO or socket, opened as it is and locked.
DWORD Port::OpenDevice(const std::string& path, bool fifo, bool socket, const PortWait& wait) {
    if (socket) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return ERROR_INVALID_NAME;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        Fd connected(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (connected.get() < 0) return ErrorFromErrno(errno, ERROR_OPEN_FAILED);
        if (::connect(connected.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return errno == ECONNREFUSED ? DWORD{ERROR_NOT_READY} : ErrorFromErrno(errno, ERROR_NOT_READY);
        if (const DWORD locked = lock_.LockPath(path, wait); locked != ERROR_SUCCESS) return locked;
        fd_ = connected.release();
        return ERROR_SUCCESS;
    }
    // A FIFO is opened without waiting and tried again until a reader is there, so that
    // a cancel ends the wait.
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0);
    int got = -1;
    const DWORD opened = WaitFor(path, SPLHOST_WAIT_NO_READER, wait, [&] {
        got = ::open(path.c_str(), flags);
        if (got >= 0) return DWORD{ERROR_SUCCESS};
        if (errno == EINTR || (fifo && errno == ENXIO)) return kTryAgain;
        return ErrorFromErrno(errno, ERROR_OPEN_FAILED);
    });
    if (opened != ERROR_SUCCESS) return opened;
    Fd fd(got);
    if (fifo) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (const DWORD locked = lock_.LockDescriptor(fd.get(), path, wait); locked != ERROR_SUCCESS) return locked;
    fd_ = fd.release();
    return ERROR_SUCCESS;
}

// A file port: locked, then a new file beside the target.
DWORD Port::OpenFile(const std::string& path, const PortWait& wait) {
    std::string target = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        target = CanonicalPath(path);
        struct stat named {};
        if (::stat(target.c_str(), &named) != 0) return ERROR_PATH_NOT_FOUND;  // a link to nothing
    }
    if (const DWORD locked = lock_.LockPath(target, wait); locked != ERROR_SUCCESS) return locked;
    const std::string folder = FolderOf(target);
    std::string prefix = ".";  // built by appending: GCC 12 misreports "." + string under -Wrestrict at -O3
    prefix += NameOf(target);
    prefix += kTemporaryMark;
    RemoveLeftovers(folder, prefix);
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    for (int attempt = 0; attempt < kTemporaryTries && fd_ < 0; ++attempt) {
        const std::string temporary = folder + "/" + prefix + RandomSuffix();
        fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, kPortFileMode);
        if (fd_ >= 0) temporary_ = temporary;
        else if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        lock_.Release();
        return ErrorFromErrno(error, ERROR_OPEN_FAILED);
    }
    if (replacing) ::fchmod(fd_, old.st_mode & 07777);
    target_ = target;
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

// Closes the descriptor and forgets the file port's names; the lock goes last.
void Port::CloseDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffered_ = 0;
    target_.clear();
    temporary_.clear();
    lock_.Release();
}

// Sends the buffer and closes the port; a file's new file takes the target's place only
// when every byte reached the disk.
DWORD Port::Close() {
    host_ = false;
    if (fd_ < 0) return ERROR_SUCCESS;
    DWORD status = Flush();
    const bool file = !temporary_.empty();
    if (status == ERROR_SUCCESS && file && ::fsync(fd_) != 0) status = ErrorFromErrno(errno, ERROR_WRITE_FAULT);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && status == ERROR_SUCCESS) status = ErrorFromErrno(errno, ERROR_WRITE_FAULT);
    if (file) {
        if (status == ERROR_SUCCESS && ::rename(temporary_.c_str(), target_.c_str()) != 0)
            status = ErrorFromErrno(errno, ERROR_WRITE_FAULT);
        if (status != ERROR_SUCCESS) ::unlink(temporary_.c_str());
    }
    CloseDescriptor();
    return status;
}

// Drops the buffer and a file port's new file.
void Port::Discard() {
    host_ = false;
    if (fd_ < 0) return;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    CloseDescriptor();
}

}  // namespace platform::spooler

using namespace platform::spooler;

// The name's own checks, then, for a device path, whether the device is there.
PLATFORM_API DWORD SplHostCheckPort(LPCWSTR port) {
    const std::u16string name = WideText(port);
    if (const DWORD status = CheckPortName(name); status != ERROR_SUCCESS) return status;
    PortTarget target;
    if (const DWORD status = ResolvePort(name, false, &target); status != ERROR_SUCCESS) return status;
    struct stat st {};
    const bool device = ::stat(target.path.c_str(), &st) == 0 && IsDeviceMode(st.st_mode);
    if (!device && IsUnderDev(target.path) && !(::stat(target.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)))
        return ERROR_NOT_READY;
    return ERROR_SUCCESS;
}

// Copies the resolved path with its terminator.
PLATFORM_API DWORD SplHostPortPath(LPCWSTR port, LPWSTR path, DWORD size) {
    PortTarget target;
    if (const DWORD status = ResolvePort(WideText(port), false, &target); status != ERROR_SUCCESS) {
        SetLastError(status);
        return 0;
    }
    const std::u16string text = platform::Utf8ToUtf16(target.path);
    if (path == nullptr || text.size() >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    text.copy(reinterpret_cast<char16_t*>(path), text.size());
    path[text.size()] = u'\0';
    return static_cast<DWORD>(text.size());
}

// A lock that lives on the heap until SplHostUnlockPort; a device's lock holds the device
// open for that time.
PLATFORM_API HANDLE SplHostLockPort(LPCWSTR port) {
    PortTarget target;
    if (const DWORD status = ResolvePort(WideText(port), false, &target); status != ERROR_SUCCESS) {
        SetLastError(status);
        return nullptr;
    }
    auto* held = new (std::nothrow) Port;
    if (held == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (const DWORD status = held->Open(target); status != ERROR_SUCCESS) {
        delete held;
        SetLastError(status);
        return nullptr;
    }
    return held;
}

// Drops the lock (and a file port's empty new file, which never replaces the target).
PLATFORM_API BOOL SplHostUnlockPort(HANDLE lock) {
    if (lock == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<Port*>(lock);
    return TRUE;
}
