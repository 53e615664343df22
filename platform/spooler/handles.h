// handles.h — printer handles: what OpenPrinterW hands out, and the job that runs on one.
//
// A handle value is a number of its own (never an address, never reused), so a closed or
// made-up handle is recognised and refused with ERROR_INVALID_HANDLE. Calls on one handle
// take its lock; calls on different handles run side by side.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "spooler/jobcontrol.h"
#include "spooler/port.h"
#include "windef.h"

namespace platform::spooler {

// Access rights beyond using the printer: they let the handle change the stored printer.
inline constexpr ACCESS_MASK kAdministerRights = 0x00000004 /* PRINTER_ACCESS_ADMINISTER */ |
                                                 0x00010000 /* DELETE */ | 0x00040000 /* WRITE_DAC */ |
                                                 0x00080000 /* WRITE_OWNER */;

struct Job {
    DWORD id = 0;
    bool direct = false;       // the bytes go to the port as the job runs, page by page
    PortTarget target;         // the printer's port, or the document's output file
    Port port;                 // direct: open from StartDoc to EndDoc (discarded when the job goes)
    std::vector<BYTE> spool;   // queued: the job's bytes until EndDoc
    std::shared_ptr<JobControl> control;  // the job's cancel mark, reachable by its id
    bool cancelled = false;    // a page start was refused for a cancel: every write is refused
    bool pageOpen = false;     // between StartPagePrinter and EndPagePrinter
    DWORD pagesDone = 0;       // pages ended whole
};

struct PrinterHandle {
    std::mutex lock;
    std::u16string printer;
    bool administer = false;
    std::unique_ptr<Job> job;  // none outside StartDoc ... EndDoc
};

HANDLE AddHandle(std::shared_ptr<PrinterHandle> handle);
// The handle's record; none for a value that is not an open handle.
std::shared_ptr<PrinterHandle> FindHandle(HANDLE handle);
// Removes the handle; its record lives on while a call still uses it.
std::shared_ptr<PrinterHandle> TakeHandle(HANDLE handle);
// Forgets every handle (part of qtest::Reset()); their jobs end as AbortPrinter ends one.
void DropAllHandles();

// A new job id, from 1 up (back to 1 at a reset).
DWORD NextJobId();

}  // namespace platform::spooler
