// testhooks.cpp — the spooler's part of the test hooks: the store the tests print to, its
// printers as the tests see them, and the spooler's share of qtest::Reset().
#include "kernel/internal.h"
#include "qtesthooks.h"
#include "spooler/events.h"
#include "spooler/handles.h"
#include "spooler/identity.h"
#include "spooler/store.h"
#include "winerror.h"

namespace platform::spooler {
namespace {

// A test's printer as a store record.
PrinterRecord FromSpec(const qtest::PrinterSpec& spec) {
    PrinterRecord record;
    record.name = spec.name;
    record.driverName = spec.driverName;
    record.port = spec.port;
    record.attributes = spec.attributes;
    record.devmode = spec.devmode;
    for (const auto& [name, value] : spec.data) record.data[name] = PrinterValue{value.type, value.bytes};
    return record;
}

// A store record as the tests see it.
qtest::PrinterSpec ToSpec(const PrinterRecord& record) {
    qtest::PrinterSpec spec;
    spec.name = record.name;
    spec.driverName = record.driverName;
    spec.port = record.port;
    spec.attributes = record.attributes;
    spec.devmode = record.devmode;
    for (const auto& [name, value] : record.data) spec.data[name] = qtest::DataValue{value.type, value.bytes};
    return spec;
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
QTEST_API void AddPrinter(const PrinterSpec& spec) {
    const PrinterRecord record = FromSpec(spec);
    WithStore([&](PrinterStore& store) { return store.Save(record); });
}

// The printer as the current store has it now.
QTEST_API bool FindPrinter(const std::u16string& name, PrinterSpec* out) {
    PrinterRecord record;
    if (WithStore([&](PrinterStore& store) { return store.Load(name, &record); }) != ERROR_SUCCESS) return false;
    if (out != nullptr) *out = ToSpec(record);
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
