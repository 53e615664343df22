// entry.h — what the spooler's entry points share: the BOOL-and-last-error result, the
// record of a call, and reading caller records without trusting their alignment.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "qtesthooks.h"
#include "spooler/events.h"
#include "spooler/store.h"
#include "winbase.h"

namespace platform::spooler {

// TRUE for ERROR_SUCCESS; otherwise the status becomes the last error and the result is FALSE.
inline BOOL Finish(DWORD status) {
    if (status == ERROR_SUCCESS) return TRUE;
    SetLastError(status);
    return FALSE;
}

// A caller's record, copied out by bytes.
template <typename T>
T ReadRecord(const void* from) {
    T record;
    std::memcpy(&record, from, sizeof record);
    return record;
}

template <typename T>
std::vector<BYTE> RecordBytes(const void* from) {
    const auto* bytes = static_cast<const BYTE*>(from);
    return std::vector<BYTE>(bytes, bytes + sizeof(T));
}

// Adds the call to the record of events.
inline void RecordCall(qtest::EventKind kind, const std::u16string& printer, bool ok, DWORD level = 0,
                       std::vector<BYTE> bytes = {}, DWORD written = 0, std::u16string valueName = {}) {
    qtest::Event event{.kind = kind,
                       .printer = printer,
                       .bytes = std::move(bytes),
                       .written = written,
                       .ok = ok ? TRUE : FALSE,
                       .level = level,
                       .valueName = std::move(valueName)};
    RecordEvent(std::move(event));
}

// The printer as stored (as read once while printers are open: readcache.cpp).
inline DWORD LoadPrinter(const std::u16string& name, PrinterRecord* out) { return ReadPrinter(name, out); }

}  // namespace platform::spooler
