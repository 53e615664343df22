// printers.cpp — opening, reading, changing, adding and removing printers.
#include "spooler/defaultprinter.h"
#include "spooler/entry.h"
#include "spooler/handles.h"
#include "spooler/identity.h"
#include "spooler/infopack.h"
#include "winspool.h"

namespace platform::spooler {
namespace {

// Whether the caller may change the printer (an empty name: add printers): the thread runs
// as the spooler, or the process may change the printer's stored form.
bool MayAdminister(PrinterStore& store, const std::u16string& name) {
    return ThreadIsSpooler() || store.MayAdminister(name);
}

// A port that may be stored: none (the in-memory sink of the tests' store), or one that
// can be a port here (a printer whose device is unplugged may still be stored).
DWORD CheckStoredPort(const std::u16string& port) {
    return port.empty() ? DWORD{ERROR_SUCCESS} : CheckPortName(port);
}

// Opens a handle to the printer with the access asked for (none: using the printer).
DWORD OpenByName(const std::u16string& name, ACCESS_MASK access, HANDLE* opened) {
    auto handle = std::make_shared<PrinterHandle>();
    handle->printer = name;
    handle->administer = (access & kAdministerRights) != 0;
    PrinterRecord record;
    const DWORD status = !handle->administer ? ReadPrinter(name, &record) : WithStore([&](PrinterStore& store) {
        if (const DWORD loaded = store.Load(name, &record); loaded != ERROR_SUCCESS) return loaded;
        if (!MayAdminister(store, name)) return DWORD{ERROR_ACCESS_DENIED};
        return DWORD{ERROR_SUCCESS};
    });
    if (status == ERROR_SUCCESS) *opened = AddHandle(std::move(handle));
    return status;
}

// A new printer from a level-2 record; the caller gets a handle with full access.
DWORD AddFromInfo2(const PRINTER_INFO_2W& info, HANDLE* opened) {
    PrinterRecord record;
    record.name = WideText(info.pPrinterName);
    record.driverName = WideText(info.pDriverName);
    record.port = WideText(info.pPortName);
    record.attributes = info.Attributes;
    if (!IsValidPrinterName(record.name)) return ERROR_INVALID_PRINTER_NAME;
    if (record.driverName.empty() || !IsWellFormed(record.driverName)) return ERROR_UNKNOWN_PRINTER_DRIVER;
    if (!IsWellFormed(record.port)) return ERROR_INVALID_PARAMETER;
    if (const DWORD port = CheckStoredPort(record.port); port != ERROR_SUCCESS) return port;
    if (info.pDevMode != nullptr) {
        const std::size_t size = DevmodeTotalSize(info.pDevMode);
        if (size == 0) return ERROR_INVALID_PARAMETER;
        const auto* bytes = reinterpret_cast<const BYTE*>(info.pDevMode);
        record.devmode.assign(bytes, bytes + size);
    }
    const DWORD status = WithStore([&](PrinterStore& store) {
        if (!store.CanStoreName(record.name)) return DWORD{ERROR_INVALID_PRINTER_NAME};
        if (!MayAdminister(store, u"")) return DWORD{ERROR_ACCESS_DENIED};
        // A printer whose file cannot be read exists all the same: it is not replaced.
        PrinterRecord existing;
        if (store.Load(record.name, &existing) != ERROR_INVALID_PRINTER_NAME)
            return DWORD{ERROR_PRINTER_ALREADY_EXISTS};
        // The default stays where it is; a failure to keep it does not stop the printer.
        PinDefaultLocked(store);
        return store.Save(record);
    });
    if (status != ERROR_SUCCESS) return status;
    auto handle = std::make_shared<PrinterHandle>();
    handle->printer = record.name;
    handle->administer = true;
    *opened = AddHandle(std::move(handle));
    return ERROR_SUCCESS;
}

// Applies a level-2 or level-5 record to the stored printer. Level 5 sets the attributes and
// (when given) the port; level 2 also the driver and the device mode (when given). The name
// stays: a record naming another printer is refused.
DWORD ApplyPrinterInfo(const std::u16string& name, DWORD level, const BYTE* info) {
    const WCHAR* printerName = nullptr;
    const WCHAR* port = nullptr;
    const WCHAR* driver = nullptr;
    const DEVMODEW* devmode = nullptr;
    DWORD attributes = 0;
    if (level == 5) {
        const auto record = ReadRecord<PRINTER_INFO_5W>(info);
        printerName = record.pPrinterName;
        port = record.pPortName;
        attributes = record.Attributes;
    } else {
        const auto record = ReadRecord<PRINTER_INFO_2W>(info);
        printerName = record.pPrinterName;
        port = record.pPortName;
        driver = record.pDriverName;
        devmode = record.pDevMode;
        attributes = record.Attributes;
    }
    if (printerName != nullptr && WideText(printerName) != name) return ERROR_NOT_SUPPORTED;
    const std::u16string newPort = WideText(port);
    const std::u16string newDriver = WideText(driver);
    if (!IsWellFormed(newPort) || !IsWellFormed(newDriver)) return ERROR_INVALID_PARAMETER;
    if (driver != nullptr && newDriver.empty()) return ERROR_UNKNOWN_PRINTER_DRIVER;
    if (port != nullptr) {
        if (const DWORD checked = CheckStoredPort(newPort); checked != ERROR_SUCCESS) return checked;
    }
    std::size_t devmodeSize = 0;
    if (devmode != nullptr && (devmodeSize = DevmodeTotalSize(devmode)) == 0) return ERROR_INVALID_PARAMETER;

    return WithStore([&](PrinterStore& store) {
        PrinterRecord record;
        if (const DWORD loaded = store.Load(name, &record); loaded != ERROR_SUCCESS) return loaded;
        record.attributes = attributes;
        if (port != nullptr) record.port = newPort;
        if (driver != nullptr) record.driverName = newDriver;
        if (devmode != nullptr) {
            const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
            record.devmode.assign(bytes, bytes + devmodeSize);
        }
        return store.Save(record);
    });
}

}  // namespace
}  // namespace platform::spooler

using namespace platform::spooler;

// Opens a handle to a stored printer; the call is recorded with the access asked for.
PLATFORM_API BOOL OpenPrinterW(LPWSTR printerName, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
    const ACCESS_MASK asked = defaults != nullptr ? defaults->DesiredAccess : 0;
    const std::u16string name = WideText(printerName);
    HANDLE opened = nullptr;
    DWORD status = ERROR_SUCCESS;
    if (printer == nullptr) {
        status = ERROR_INVALID_PARAMETER;
    } else if (printerName == nullptr || !IsValidPrinterName(name)) {
        status = ERROR_INVALID_PRINTER_NAME;
    } else {
        status = OpenByName(name, asked, &opened);
    }
    if (printer != nullptr) *printer = opened;
    RecordCall(qtest::EventKind::OpenPrinter, name, status == ERROR_SUCCESS, asked);
    return Finish(status);
}

// An unfinished job goes with its handle: its queued bytes are dropped, never printed.
PLATFORM_API BOOL ClosePrinter(HANDLE printer) {
    const std::shared_ptr<PrinterHandle> handle = TakeHandle(printer);
    if (handle == nullptr) {
        RecordCall(qtest::EventKind::ClosePrinter, u"", false);
        return Finish(ERROR_INVALID_HANDLE);
    }
    std::lock_guard guard(handle->lock);
    handle->job.reset();
    RecordCall(qtest::EventKind::ClosePrinter, handle->printer, true);
    return TRUE;
}

// The printer's record of level 1, 2 or 5 (size query first).
PLATFORM_API BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    if (handle == nullptr) return Finish(ERROR_INVALID_HANDLE);
    if (!IsPrinterInfoLevel(level)) return Finish(ERROR_INVALID_LEVEL);
    PrinterRecord record;
    if (const DWORD status = LoadPrinter(handle->printer, &record); status != ERROR_SUCCESS) return Finish(status);
    return Finish(PackPrinterInfo(level, {record}, buffer, size, needed));
}

// Changes the stored printer through a level-2 or level-5 record; the call is recorded.
PLATFORM_API BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    if (handle == nullptr) {
        RecordCall(qtest::EventKind::SetPrinter, u"", false, level);
        return Finish(ERROR_INVALID_HANDLE);
    }
    std::vector<BYTE> bytes;
    if (info != nullptr && level == 2) bytes = RecordBytes<PRINTER_INFO_2W>(info);
    if (info != nullptr && level == 5) bytes = RecordBytes<PRINTER_INFO_5W>(info);

    DWORD status = ERROR_SUCCESS;
    if (level != 2 && level != 5) {
        status = ERROR_INVALID_LEVEL;
    } else if (info == nullptr) {
        status = ERROR_INVALID_PARAMETER;
    } else if (command != 0) {
        status = ERROR_NOT_SUPPORTED;  // no pausing, resuming or purging here
    } else if (!handle->administer) {
        status = ERROR_ACCESS_DENIED;
    } else {
        status = ApplyPrinterInfo(handle->printer, level, info);
    }
    RecordCall(qtest::EventKind::SetPrinter, handle->printer, status == ERROR_SUCCESS, level, std::move(bytes));
    return Finish(status);
}

// Every printer here has its driver for every environment, so `environment` is not looked at.
PLATFORM_API BOOL GetPrinterDriverW(HANDLE printer, LPWSTR /*environment*/, DWORD level, LPBYTE buffer, DWORD size,
                                    LPDWORD needed) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    if (handle == nullptr) return Finish(ERROR_INVALID_HANDLE);
    if (level != 1) return Finish(ERROR_INVALID_LEVEL);
    PrinterRecord record;
    if (const DWORD status = LoadPrinter(handle->printer, &record); status != ERROR_SUCCESS) return Finish(status);
    return Finish(PackDriverInfo1(record, buffer, size, needed));
}

// Stores a new printer from a level-2 record; a handle with full access to it.
PLATFORM_API HANDLE AddPrinterW(LPWSTR serverName, DWORD level, LPBYTE info) {
    DWORD status = ERROR_SUCCESS;
    HANDLE opened = nullptr;
    if (serverName != nullptr && serverName[0] != u'\0') {
        status = ERROR_INVALID_NAME;  // only this machine's printers
    } else if (level != 2) {
        status = ERROR_INVALID_LEVEL;
    } else if (info == nullptr) {
        status = ERROR_INVALID_PARAMETER;
    } else {
        status = AddFromInfo2(ReadRecord<PRINTER_INFO_2W>(info), &opened);
    }
    Finish(status);
    return opened;
}

// Removes the stored printer; the handle stays open until it is closed.
PLATFORM_API BOOL DeletePrinter(HANDLE printer) {
    const std::shared_ptr<PrinterHandle> handle = FindHandle(printer);
    if (handle == nullptr) return Finish(ERROR_INVALID_HANDLE);
    if (!handle->administer) return Finish(ERROR_ACCESS_DENIED);
    return Finish(WithStore([&](PrinterStore& store) {
        const DWORD status = store.Remove(handle->printer);
        // The default moves to the first printer left, and stays there.
        if (status == ERROR_SUCCESS) PinDefaultLocked(store);
        return status;
    }));
}

// Every printer here is local, whatever the flags ask for.
PLATFORM_API BOOL EnumPrintersW(DWORD /*flags*/, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                                LPDWORD returned) {
    if (returned != nullptr) *returned = 0;
    if (name != nullptr && name[0] != u'\0') return Finish(ERROR_INVALID_NAME);
    if (!IsPrinterInfoLevel(level)) return Finish(ERROR_INVALID_LEVEL);
    const std::vector<PrinterRecord> printers = WithStore([](PrinterStore& store) { return store.List(); });
    const DWORD status = PackPrinterInfo(level, printers, buffer, size, needed);
    if (status == ERROR_SUCCESS && returned != nullptr) *returned = static_cast<DWORD>(printers.size());
    return Finish(status);
}
