// handles.cpp — the table of open printer handles and the job ids.
#include "spooler/handles.h"

#include <cstdint>
#include <map>

#include "spooler/store.h"

namespace platform::spooler {
namespace {

// Handle values start here, apart from identity tokens.
constexpr std::uintptr_t kHandleBase = 0x50000000;

struct HandleTable {
    std::mutex lock;
    std::uintptr_t next = 1;
    DWORD nextJob = 1;
    std::map<std::uintptr_t, std::shared_ptr<PrinterHandle>> handles;
};

// The open handles, built on first use and kept to the end of the process.
HandleTable& Table() {
    static auto* table = new HandleTable;
    return *table;
}

}  // namespace

// Registers the handle record under a new value.
HANDLE AddHandle(std::shared_ptr<PrinterHandle> handle) {
    HandleTable& t = Table();
    std::uintptr_t value = 0;
    {
        std::lock_guard guard(t.lock);
        value = kHandleBase + t.next++;
        t.handles.emplace(value, std::move(handle));
    }
    NoteHandleOpened();
    return reinterpret_cast<HANDLE>(value);
}

// The record of an open handle.
std::shared_ptr<PrinterHandle> FindHandle(HANDLE handle) {
    HandleTable& t = Table();
    std::lock_guard guard(t.lock);
    const auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    return it != t.handles.end() ? it->second : nullptr;
}

// Unregisters the handle and hands its record over.
std::shared_ptr<PrinterHandle> TakeHandle(HANDLE handle) {
    HandleTable& t = Table();
    std::shared_ptr<PrinterHandle> record;
    {
        std::lock_guard guard(t.lock);
        const auto it = t.handles.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == t.handles.end()) return nullptr;
        record = std::move(it->second);
        t.handles.erase(it);
    }
    NoteHandleClosed();
    return record;
}

// Forgets every handle and restarts the job ids.
void DropAllHandles() {
    std::map<std::uintptr_t, std::shared_ptr<PrinterHandle>> dropped;
    HandleTable& t = Table();
    {
        std::lock_guard guard(t.lock);
        dropped.swap(t.handles);
        t.nextJob = 1;
    }
    NoteHandlesDropped();
    // Outside the table's lock: closing a job's port may take a while.
}

// The id of the next job.
DWORD NextJobId() {
    HandleTable& t = Table();
    std::lock_guard guard(t.lock);
    return t.nextJob++;
}

}  // namespace platform::spooler
