// port.h — where a job's bytes go: a file, a device node, a FIFO, a socket, or (in the
// tests' store) nowhere but the record of writes.
//
// A port is "FILE:path" or a plain path; drive paths ("c:\out\card.prn") map to the
// platform's drive folders. What the path names decides how it is written:
// - a character or block device or a FIFO is opened for writing as it is, and locked
//   itself (a FIFO without a reader is waited for);
// - a socket is connected to (a stream socket of this machine);
// - anything else is a file: the job goes to a new file beside it (".NAME.XXXXXX"), which
//   replaces the target when the job ends well and is removed when it does not, so the
//   target always holds the old job or the whole new one. A symbolic link to a file is
//   followed (the file it names is replaced); the new file keeps an old file's mode and
//   is 0644 less the umask otherwise.
// A path under /dev must be there and be a device, FIFO or socket: nothing is ever created
// there (ERROR_NOT_READY: the printer is not connected). Windows port names and paths in
// the platform's data folder are refused (splhost.h, SplHostCheckPort).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "hostport.h"
#include "windef.h"

namespace platform::spooler {

struct PortTarget {
    bool memorySink = false;  // the in-memory sink: nothing leaves the process
    std::string path;
    std::u16string hostPort;  // a host port ("HOST:name"): the bytes go to its sink
};

// The target of a port name. A printer of the in-memory store without a port has the
// in-memory sink; anywhere else an empty port (or "FILE:" alone) is ERROR_INVALID_NAME,
// and the name must pass CheckPortName.
DWORD ResolvePort(const std::u16string& port, bool inMemoryStore, PortTarget* out);
// SplHostCheckPort without the check of the device (a port may be stored while its
// printer is off): ERROR_SUCCESS, ERROR_UNKNOWN_PORT, ERROR_BAD_PATHNAME.
DWORD CheckPortName(const std::u16string& port);

// Bytes a port holds before it sends them: a job's many small writes leave the process
// in few system calls.
inline constexpr std::size_t kPortBufferSize = 64 * 1024;
// How often a job that waits for its port looks again.
inline constexpr int kPortWaitMilliseconds = 20;

// What a port does while it waits to be opened or locked.
struct PortWait {
    std::function<bool()> cancelled;  // true: stop waiting (ERROR_PRINT_CANCELLED)
};

// The exclusive lock of one port (see splhost.h); released when it goes.
class PortLock {
public:
    PortLock() = default;
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Locks the open port itself (a device or FIFO), or a lock file for the path.
    DWORD LockDescriptor(int fd, const std::string& path, const PortWait& wait);
    DWORD LockPath(const std::string& path, const PortWait& wait);
    void Release();

private:
    int lockFd_ = -1;  // the lock file's descriptor, when the lock is not on the port
};

// An open port; discarded when it goes. Writes are gathered in a buffer of
// kPortBufferSize bytes and sent when the next write would not fit, at Flush and at Close;
// a write larger than the buffer is sent at once. A send that fails keeps the bytes it
// could not send, in order, for the next send.
class Port {
public:
    Port() = default;
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Opens and locks the target, waiting as `wait` allows.
    DWORD Open(const PortTarget& target, const PortWait& wait = {});
    // Takes the bytes; *taken tells how many the port took, also on failure. A failure is
    // a send that failed: of the buffer (nothing of these bytes was taken) or of a write
    // too large for the buffer (the bytes sent before the failure were taken).
    DWORD Write(const BYTE* data, std::size_t size, std::size_t* taken);
    // Sends what the buffer holds.
    DWORD Flush();
    // A page starts and ends: a host port tells its sink (whose refusal of a page cancels
    // the job); any other port sends its buffer at the end.
    DWORD StartPage();
    DWORD EndPage();
    // The job ended: sends what the buffer holds, closes the port and, for a file, puts the
    // new file in the target's place. ERROR_SUCCESS when it was not open. The first failure
    // is reported (a file's target then stays as it was); the port is closed either way.
    DWORD Close();
    // The job was dropped: the buffer is dropped, a file's new file removed (the target
    // stays as it was); what a device was sent stays sent.
    void Discard();

private:
    // Sends the bytes, resuming after partial writes and interruptions.
    DWORD Send(const BYTE* data, std::size_t size, std::size_t* sent);
    DWORD OpenDevice(const std::string& path, bool fifo, bool socket, const PortWait& wait);
    DWORD OpenFile(const std::string& path, const PortWait& wait);
    void CloseDescriptor();

    int fd_ = -1;
    std::string target_;     // a file port: the file the job replaces
    std::string temporary_;  // a file port: the job's new file
    PortLock lock_;
    std::unique_ptr<BYTE[]> buffer_;  // made by the first write that is buffered
    std::size_t buffered_ = 0;
    bool host_ = false;       // a host port: every write goes straight to the sink
    bool cancelled_ = false;  // the sink refused a page: every write fails from then on
    HOST_PORT_SINK sink_{};
};

}  // namespace platform::spooler
