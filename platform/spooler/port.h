// port.h — where a job's bytes go: a file, a device node, or (in the tests' store) nowhere
// but the record of writes.
//
// A port is "FILE:path" or a plain path; drive paths ("c:\out\card.prn") map to the
// platform's drive folders. A file is created (0644, less the umask) or emptied when the port
// is opened; an existing device node, FIFO or socket is opened for writing as it is.
#pragma once

#include <cstddef>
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
// in-memory sink; anywhere else an empty port (or "FILE:" alone) is ERROR_INVALID_NAME.
DWORD ResolvePort(const std::u16string& port, bool inMemoryStore, PortTarget* out);

// Bytes a port holds before it sends them: a job's many small writes leave the process
// in few system calls.
inline constexpr std::size_t kPortBufferSize = 64 * 1024;

// An open port; closed by Close or when it goes. Writes are gathered in a buffer of
// kPortBufferSize bytes and sent when the next write would not fit, at Flush and at Close
// (so also when the port goes); a write larger than the buffer is sent at once. A send
// that fails keeps the bytes it could not send, in order, for the next send.
class Port {
public:
    Port() = default;
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    DWORD Open(const PortTarget& target);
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
    // Sends what the buffer holds and closes the port; ERROR_SUCCESS when it was not open.
    // The first failure is reported; the port is closed either way.
    DWORD Close();

private:
    // Sends the bytes, resuming after partial writes and interruptions.
    DWORD Send(const BYTE* data, std::size_t size, std::size_t* sent);

    int fd_ = -1;
    std::unique_ptr<BYTE[]> buffer_;  // made by the first write that is buffered
    std::size_t buffered_ = 0;
    bool host_ = false;       // a host port: every write goes straight to the sink
    bool cancelled_ = false;  // the sink refused a page: every write fails from then on
    HOST_PORT_SINK sink_{};
};

}  // namespace platform::spooler
