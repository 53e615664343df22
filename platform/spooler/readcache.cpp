// readcache.cpp — the printers as read once while printers are open in this process.
//
// A job asks the store for its printer many times over (the host for its port and values,
// each driver for its record, driver name and data). While at least one printer handle is
// open, a printer is read from the store once and later reads get that record, for at most
// kReadsKeptFor. Every use of the store that may change it (WithStore) drops what was read,
// so a change made in this process is seen at once; a change made by another process is seen
// once every handle of this one has been closed, or when the record read has grown old (a
// program that always has a printer open, a printer application, sees it all the same). A
// change is always read, made and saved fresh under the store's lock, so no other process's
// change is lost by it.
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "spooler/store.h"
#include "winerror.h"

namespace platform::spooler {
namespace {

using Clock = std::chrono::steady_clock;

// How long a printer read is served again: far longer than a job's reads of it take, short
// enough that a change made elsewhere reaches a program that keeps printers open.
constexpr Clock::duration kReadsKeptFor = std::chrono::seconds(1);

struct ReadPrinterOutcome {
    DWORD status = ERROR_SUCCESS;
    PrinterRecord record;
    Clock::time_point readAt;
};

struct ReadCache {
    int openHandles = 0;
    std::map<std::u16string, ReadPrinterOutcome> printers;  // Load's outcome, by name
    bool inMemory = false;  // the store the records came from is the tests' in-memory one
};

// Built on first use and kept to the end of the process; guarded by StoreLock().
ReadCache& Cache() {
    static auto* cache = new ReadCache;
    return *cache;
}

}  // namespace

void ForgetReadsLocked() { Cache().printers.clear(); }

// The printer from the store, or as it was read while printers stayed open.
DWORD ReadPrinter(const std::u16string& name, PrinterRecord* out, bool* inMemory) {
    std::lock_guard guard(StoreLock());
    ReadCache& cache = Cache();
    const Clock::time_point now = Clock::now();
    if (const auto it = cache.printers.find(name); it != cache.printers.end()) {
        if (now - it->second.readAt < kReadsKeptFor) {
            if (it->second.status == ERROR_SUCCESS) *out = it->second.record;
            if (inMemory != nullptr) *inMemory = cache.inMemory;
            return it->second.status;
        }
        cache.printers.erase(it);
    }
    PrinterStore& store = CurrentStoreLocked();
    const Fd held = store.Hold();
    PrinterRecord record;
    const DWORD status = store.Load(name, &record);
    if (inMemory != nullptr) *inMemory = store.InMemory();
    if (cache.openHandles > 0) {
        cache.inMemory = store.InMemory();
        cache.printers.emplace(name, ReadPrinterOutcome{status, record, now});
    }
    if (status == ERROR_SUCCESS) *out = std::move(record);
    return status;
}

// A handle was opened: reads are kept from now on.
void NoteHandleOpened() {
    std::lock_guard guard(StoreLock());
    ++Cache().openHandles;
}

// A handle was closed; with the last one, what was read is dropped.
void NoteHandleClosed() {
    std::lock_guard guard(StoreLock());
    ReadCache& cache = Cache();
    if (cache.openHandles > 0 && --cache.openHandles == 0) cache.printers.clear();
}

// Every handle is gone (a reset): nothing read is kept.
void NoteHandlesDropped() {
    std::lock_guard guard(StoreLock());
    Cache().openHandles = 0;
    Cache().printers.clear();
}

}  // namespace platform::spooler
