// jobs.cpp — documents, pages and writes.
//
// A direct printer (PRINTER_ATTRIBUTE_DIRECT) opens its port when the document starts and
// sends the bytes to it as the job runs, without spooling the job: the port gathers writes
// in its buffer (port.h), and every EndPagePrinter sends what it holds, so each page is on
// the port when its end returns. A failed send fails the call that made it: the
// WritePrinter whose bytes did not fit the buffer, EndPagePrinter or EndDocPrinter. Any
// other printer keeps the document's bytes and sends them at EndDocPrinter, which then
// fails when the port cannot take them. Writes need a document, not a page.
//
// A file port takes the job as a whole (port.h): its target is replaced at EndDocPrinter
// and left as it was by AbortPrinter or a failure. A cancelled job (splhost.h) has its
// next page start refused with ERROR_PRINT_CANCELLED and every write after it, so its
// port ends with its last whole page; EndDocPrinter ends it like any other.
#include <new>

#include "spooler/entry.h"
#include "spooler/handles.h"
#include "winspool.h"

namespace platform::spooler {
namespace {

// A job's port waits until the job is cancelled.
PortWait WaitOf(const Job& job) {
    return PortWait{.cancelled = [control = job.control] { return CancelRequested(control.get()); }};
}

// Starts a document on the handle: its target is the document's output file when it names
// one, else the printer's port.
DWORD StartJob(PrinterHandle& handle, const DOC_INFO_1W& doc, DWORD* jobId) {
    if (handle.job != nullptr) return ERROR_INVALID_PARAMETER;  // one document at a time
    PrinterRecord record;
    bool inMemory = false;
    const DWORD loaded = ReadPrinter(handle.printer, &record, &inMemory);
    if (loaded != ERROR_SUCCESS) return loaded;

    auto job = std::make_unique<Job>();
    const std::u16string outputFile = WideText(doc.pOutputFile);
    const DWORD resolved = outputFile.empty() ? ResolvePort(record.port, inMemory, &job->target)
                                              : ResolvePort(outputFile, false, &job->target);
    if (resolved != ERROR_SUCCESS) return resolved;
    job->direct = (record.attributes & PRINTER_ATTRIBUTE_DIRECT) != 0;
    job->id = NextJobId();
    job->control = RegisterJob(job->id);
    if (CancelRequested(job->control.get())) return ERROR_PRINT_CANCELLED;
    if (job->direct) {
        if (const DWORD opened = job->port.Open(job->target, WaitOf(*job)); opened != ERROR_SUCCESS) return opened;
    }
    *jobId = job->id;
    handle.job = std::move(job);
    return ERROR_SUCCESS;
}

// Takes the bytes as the armed fault says: all of them, all but the last, or none.
DWORD WriteJob(Job& job, const BYTE* data, DWORD size, DWORD* written) {
    *written = 0;
    const WriteFault fault = NextWriteFault();
    if (job.cancelled) return ERROR_PRINT_CANCELLED;
    if (fault == WriteFault::Fail) return ERROR_WRITE_FAULT;
    const DWORD count = fault == WriteFault::Short && size > 0 ? size - 1 : size;
    if (!job.direct) {
        try {
            job.spool.insert(job.spool.end(), data, data + count);
        } catch (const std::bad_alloc&) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        *written = count;
        return ERROR_SUCCESS;
    }
    std::size_t taken = 0;
    const DWORD status = job.port.Write(data, count, &taken);
    *written = static_cast<DWORD>(taken);
    return status;
}

// Starts a page, unless the job was cancelled: then this page and every write are refused.
// A host port's sink may refuse the page too, which cancels the job the same way.
DWORD StartJobPage(Job& job) {
    if (job.cancelled || CancelRequested(job.control.get())) {
        job.cancelled = true;
        return ERROR_PRINT_CANCELLED;
    }
    if (job.direct) {
        if (const DWORD started = job.port.StartPage(); started != ERROR_SUCCESS) {
            job.cancelled = started == ERROR_PRINT_CANCELLED;
            return started;
        }
    }
    job.pageOpen = true;
    return ERROR_SUCCESS;
}

// Ends a page: a direct job's buffered bytes go to the port now (a host port's sink is
// told); a page that started and reached the port is counted and told to the watcher (a
// caller whose page failed drops the job without ending the page).
DWORD EndJobPage(Job& job) {
    const DWORD status = job.direct ? job.port.EndPage() : DWORD{ERROR_SUCCESS};
    if (status == ERROR_SUCCESS && job.pageOpen) NotifyPageDone(job.id, ++job.pagesDone);
    job.pageOpen = false;
    return status;
}

// Ends the document: a queued job goes to its target now.
DWORD EndJob(Job& job) {
    if (job.direct) return job.port.Close();
    if (const DWORD opened = job.port.Open(job.target, WaitOf(job)); opened != ERROR_SUCCESS) return opened;
    std::size_t delivered = 0;
    const DWORD written = job.port.Write(job.spool.data(), job.spool.size(), &delivered);
    const DWORD closed = job.port.Close();
    return written != ERROR_SUCCESS ? written : closed;
}

// The frame of the calls that work on the handle's document: finds the handle, runs
// `work` on its document under the handle's lock (ERROR_SPL_NO_STARTDOC without one),
// records the call and sets the last error.
template <class Work>
BOOL OnJob(HANDLE printer, qtest::EventKind kind, Work work) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    if (handle == nullptr) {
        RecordCall(kind, u"", false);
        return Finish(ERROR_INVALID_HANDLE);
    }
    std::lock_guard guard(handle->lock);
    const DWORD status = handle->job != nullptr ? work(*handle, *handle->job) : DWORD{ERROR_SPL_NO_STARTDOC};
    RecordCall(kind, handle->printer, status == ERROR_SUCCESS);
    return Finish(status);
}

}  // namespace
}  // namespace platform::spooler

using namespace platform::spooler;

// Starts a document (level 1 only); its id, or 0 with the reason in the last error.
PLATFORM_API DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    if (handle == nullptr) {
        RecordCall(qtest::EventKind::StartDoc, u"", false, level);
        Finish(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard guard(handle->lock);
    DWORD jobId = 0;
    DWORD status = ERROR_SUCCESS;
    if (level != 1) {
        status = ERROR_INVALID_LEVEL;
    } else if (docInfo == nullptr) {
        status = ERROR_INVALID_PARAMETER;
    } else {
        status = StartJob(*handle, ReadRecord<DOC_INFO_1W>(docInfo), &jobId);
    }
    RecordCall(qtest::EventKind::StartDoc, handle->printer, status == ERROR_SUCCESS, level);
    Finish(status);
    return jobId;
}

// Marks a page start; needs a document.
PLATFORM_API BOOL StartPagePrinter(HANDLE printer) {
    return OnJob(printer, qtest::EventKind::StartPage, [](PrinterHandle&, Job& job) { return StartJobPage(job); });
}

// Writes to the document; every call is recorded, failed ones too.
PLATFORM_API BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    const auto* data = static_cast<const BYTE*>(buffer);
    DWORD count = 0;
    DWORD status = ERROR_SUCCESS;
    if (handle == nullptr) {
        NextWriteFault();  // every call counts towards an armed fault
        status = ERROR_INVALID_HANDLE;
    } else {
        std::lock_guard guard(handle->lock);
        if (handle->job == nullptr) {
            NextWriteFault();
            status = ERROR_SPL_NO_STARTDOC;
        } else if (data == nullptr && size != 0) {
            NextWriteFault();
            status = ERROR_INVALID_PARAMETER;
        } else {
            status = WriteJob(*handle->job, data, size, &count);
        }
    }
    if (written != nullptr) *written = count;
    // The record copies the bytes; a program that keeps no record pays nothing for it.
    if (Recording()) {
        std::vector<BYTE> asked;
        if (data != nullptr) asked.assign(data, data + size);
        RecordCall(qtest::EventKind::Write, handle != nullptr ? handle->printer : std::u16string(),
                   status == ERROR_SUCCESS, 0, std::move(asked), count);
    }
    return Finish(status);
}

// Ends a page: a direct printer's page is on its port when this returns; needs a document.
PLATFORM_API BOOL EndPagePrinter(HANDLE printer) {
    return OnJob(printer, qtest::EventKind::EndPage, [](PrinterHandle&, Job& job) { return EndJobPage(job); });
}

// The job ends whatever happens to its bytes; a failure only tells that they did not all arrive.
PLATFORM_API BOOL EndDocPrinter(HANDLE printer) {
    return OnJob(printer, qtest::EventKind::EndDoc, [](PrinterHandle& handle, Job& job) {
        const DWORD status = EndJob(job);
        handle.job.reset();
        return status;
    });
}

// Drops the document: a queued job's bytes never reach the port; a direct job's bytes
// sent to a device so far stay there, a file port keeps its old file.
PLATFORM_API BOOL AbortPrinter(HANDLE printer) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    if (handle == nullptr) return Finish(ERROR_INVALID_HANDLE);
    std::lock_guard guard(handle->lock);
    if (handle->job == nullptr) return Finish(ERROR_SPL_NO_STARTDOC);
    handle->job->port.Discard();
    handle->job.reset();
    return TRUE;
}
