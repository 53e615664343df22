// testhooks.cpp — the spooler's part of the test hooks: the store the tests print to, its
// printers as the tests see them, and the spooler's share of qtest::Reset().
#include "kernel/internal.h"
#include "qtesthooks.h"
#include "spooler/events.h"
#include "spooler/handles.h"
#include "spooler/identity.h"
#include "spooler/jobcontrol.h"
#include "spooler/store.h"
#include "winerror.h"

namespace platform::spooler {
namespace {

// A test's printer as a store record.
PrinterRecord FromEntry(const qtest::PrinterEntry& wanted) {
    PrinterRecord record;
    record.name = wanted.name;
    record.driverName = wanted.driverName;
    record.port = wanted.port;
    record.attributes = wanted.attributes;
    record.devmode = wanted.devmode;
    for (const auto& [name, value] : wanted.data) record.data[name] = PrinterValue{value.type, value.bytes};
    return record;
}

// A store record as the tests see it.
qtest::PrinterEntry ToEntry(const PrinterRecord& record) {
    qtest::PrinterEntry wanted;
    wanted.name = record.name;
    wanted.driverName = record.driverName;
    wanted.port = record.port;
    wanted.attributes = record.attributes;
    wanted.devmode = record.devmode;
    for (const auto& [name, value] : record.data) wanted.data[name] = qtest::DataValue{value.type, value.bytes};
    return wanted;
}

// Open handles and their jobs go first, then the store is replaced by an empty one in memory.
void ResetSpooler() {
    DropAllHandles();
    {
        std::lock_guard guard(StoreLock());
        ReplaceStoreLocked(std::make_unique<MemoryStore>());
    }
    ResetEvents();
    ResetIdentity();
    ResetJobControl();
}

const bool g_resetRegistered = (RegisterResetHook(&ResetSpooler), true);

}  // namespace
}  // namespace platform::spooler

namespace qtest {

using namespace platform::spooler;

// A fresh view of the folder store becomes current.
QTEST_API void UseFolderStore() {
    std::lock_guard guard(StoreLock());
    ReplaceStoreLocked(MakeFolderStore());
}

// Adds the printer to the current store, or replaces the one of the same name. The record
// is stored as given, device mode included, so tests can hand the drivers odd records.
QTEST_API void AddPrinter(const PrinterEntry& wanted) {
    const PrinterRecord record = FromEntry(wanted);
    WithStore([&](PrinterStore& store) { return store.Save(record); });
}

// The printer as the current store has it now.
QTEST_API bool FindPrinter(const std::u16string& name, PrinterEntry* out) {
    PrinterRecord record;
    if (WithStore([&](PrinterStore& store) { return store.Load(name, &record); }) != ERROR_SUCCESS) return false;
    if (out != nullptr) *out = ToEntry(record);
    return true;
}

// Only the in-memory store has this switch; the folder store asks the file system.
QTEST_API void SetProcessMayAdminister(bool allowed) {
    WithStore([&](PrinterStore& store) {
        if (auto* memory = dynamic_cast<MemoryStore*>(&store)) memory->SetMayAdminister(allowed);
        return 0;
    });
}

}  // namespace qtest
