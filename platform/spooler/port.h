// port.h — where a job's bytes go: a file, a device node, or (in the tests' store) nowhere
// but the record of writes.
//
// A port is "FILE:path" or a plain path; drive paths ("c:\out\card.prn") map to the
// platform's drive folders. A file is created (0644, less the umask) or emptied when the port
// is opened; an existing device node, FIFO or socket is opened for writing as it is.
#pragma once

#include <cstddef>
#include <string>

#include "windef.h"

namespace platform::spooler {

struct PortTarget {
    bool memorySink = false;  // the in-memory sink: nothing leaves the process
    std::string path;
};

// The target of a port name. A printer of the in-memory store without a port has the
// in-memory sink; anywhere else an empty port (or "FILE:" alone) is ERROR_INVALID_NAME.
DWORD ResolvePort(const std::u16string& port, bool inMemoryStore, PortTarget* out);

// An open port; closed by Close or when it goes.
class Port {
public:
    Port() = default;
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    DWORD Open(const PortTarget& target);
    // Sends the bytes; *delivered tells how many reached the port, also on failure.
    DWORD Write(const BYTE* data, std::size_t size, std::size_t* delivered);
    // Closes the port; ERROR_SUCCESS when it was not open.
    DWORD Close();

private:
    int fd_ = -1;
};

}  // namespace platform::spooler
