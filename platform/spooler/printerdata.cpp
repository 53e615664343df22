// printerdata.cpp — the printer's named data values.
//
// Reading needs only a handle; writing and deleting change the stored printer and so need
// a handle with administer access, like SetPrinterW.
#include "spooler/entry.h"
#include "spooler/handles.h"
#include "winspool.h"

namespace platform::spooler {
namespace {

// Largest value stored; printer data holds small settings records.
constexpr DWORD kMaxValueSize = 1024 * 1024;

// Copies the value into the caller's buffer when it fits; tells type and size either way.
DWORD ReadValue(const std::u16string& printer, const std::u16string& valueName, DWORD* type, BYTE* data, DWORD size,
                DWORD* needed) {
    PrinterRecord record;
    if (const DWORD status = LoadPrinter(printer, &record); status != ERROR_SUCCESS) return status;
    const auto it = record.data.find(valueName);
    if (it == record.data.end()) return ERROR_FILE_NOT_FOUND;
    const std::vector<BYTE>& bytes = it->second.bytes;
    if (type != nullptr) *type = it->second.type;
    if (needed != nullptr) *needed = static_cast<DWORD>(bytes.size());
    if (bytes.size() > size) return ERROR_MORE_DATA;
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

// Loads the printer, lets `change` alter its values (it returns a status) and stores it.
template <typename Change>
DWORD ChangeValues(const std::u16string& printer, Change change) {
    return WithStore([&](PrinterStore& store) {
        PrinterRecord record;
        if (const DWORD status = store.Load(printer, &record); status != ERROR_SUCCESS) return status;
        if (const DWORD status = change(record.data); status != ERROR_SUCCESS) return status;
        return store.Save(record);
    });
}

}  // namespace
}  // namespace platform::spooler

using namespace platform::spooler;

// Reads a value (see ReadValue).
PLATFORM_API DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                                   LPDWORD needed) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    if (handle == nullptr) return ERROR_INVALID_HANDLE;
    if (valueName == nullptr || (data == nullptr && size != 0)) return ERROR_INVALID_PARAMETER;
    return ReadValue(handle->printer, WideText(valueName), type, data, size, needed);
}

// Creates or replaces a value; the call is recorded.
PLATFORM_API DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    const std::u16string name = WideText(valueName);
    std::vector<BYTE> bytes;
    if (data != nullptr && size <= kMaxValueSize) bytes.assign(data, data + size);

    DWORD status = ERROR_SUCCESS;
    if (handle == nullptr) {
        status = ERROR_INVALID_HANDLE;
    } else if (valueName == nullptr || !IsWellFormed(name) || (data == nullptr && size != 0) || size > kMaxValueSize) {
        status = ERROR_INVALID_PARAMETER;
    } else if (!handle->administer) {
        status = ERROR_ACCESS_DENIED;
    } else {
        status = ChangeValues(handle->printer, [&](std::map<std::u16string, PrinterValue>& values) {
            values[name] = PrinterValue{type, bytes};
            return DWORD{ERROR_SUCCESS};
        });
    }
    RecordCall(qtest::EventKind::SetPrinterData, handle != nullptr ? handle->printer : u"", status == ERROR_SUCCESS,
               type, std::move(bytes), 0, name);
    return status;
}

// Removes a value.
PLATFORM_API DWORD DeletePrinterDataW(HANDLE printer, LPWSTR valueName) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    if (handle == nullptr) return ERROR_INVALID_HANDLE;
    if (valueName == nullptr) return ERROR_INVALID_PARAMETER;
    if (!handle->administer) return ERROR_ACCESS_DENIED;
    const std::u16string name = WideText(valueName);
    return ChangeValues(handle->printer, [&](std::map<std::u16string, PrinterValue>& values) {
        return values.erase(name) != 0 ? DWORD{ERROR_SUCCESS} : DWORD{ERROR_FILE_NOT_FOUND};
    });
}
