// currentstore.cpp — the store the spooler works on now and its lock.
#include <memory>
#include <mutex>

#include "spooler/store.h"

namespace platform::spooler {
namespace {

// Built on first use and kept to the end of the process, so that no exit-time destructor
// pulls the store from under a thread that still prints.
std::unique_ptr<PrinterStore>& Current() {
    static auto* current = new std::unique_ptr<PrinterStore>;
    return *current;
}

}  // namespace

// The one lock of every store access in this process.
std::mutex& StoreLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// The current store; the folder store of QuorlHome() until a test replaces it.
PrinterStore& CurrentStoreLocked() {
    std::unique_ptr<PrinterStore>& current = Current();
    if (!current) current = MakeFolderStore();
    return *current;
}

// Drops the current store for `store`.
void ReplaceStoreLocked(std::unique_ptr<PrinterStore> store) {
    ForgetReadsLocked();
    Current() = std::move(store);
}

}  // namespace platform::spooler
