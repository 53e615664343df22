// memorystore.cpp — the tests' printer store: a map of records, gone at the next reset.
#include "spooler/store.h"
#include "winerror.h"

namespace platform::spooler {

// A copy of the printer.
DWORD MemoryStore::Load(const std::u16string& name, PrinterRecord* out) {
    const auto it = printers_.find(name);
    if (it == printers_.end()) return ERROR_INVALID_PRINTER_NAME;
    *out = it->second;
    return ERROR_SUCCESS;
}

// Every printer, by name.
std::vector<PrinterRecord> MemoryStore::List() {
    std::vector<PrinterRecord> records;
    records.reserve(printers_.size());
    for (const auto& [name, record] : printers_) records.push_back(record);
    return records;
}

// Creates or replaces the printer.
DWORD MemoryStore::Save(const PrinterRecord& record) {
    printers_[record.name] = record;
    return ERROR_SUCCESS;
}

// Forgets the printer.
DWORD MemoryStore::Remove(const std::u16string& name) {
    return printers_.erase(name) != 0 ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

}  // namespace platform::spooler

namespace platform::spooler {

// Keeps the name for the rest of the test.
DWORD MemoryStore::StoreDefault(const std::u16string& name) {
    default_ = name;
    return ERROR_SUCCESS;
}

}  // namespace platform::spooler
