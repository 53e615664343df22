// printer_handle.h — a spooler printer handle opened by name, closed when it goes.
#pragma once

#include <string>

#include "errors.h"
#include "printers.h"
#include "winbase.h"
#include "winerror.h"
#include "winspool.h"

// A spooler printer handle, closed when it goes.
class Printer {
public:
    Printer() = default;
    ~Printer() {
        if (handle_ != nullptr) ClosePrinter(handle_);
    }
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Opens the printer for printing (PRINTER_ACCESS_USE) or for changing it
    // (PRINTER_ALL_ACCESS); false with the reason.
    bool Open(const std::u16string& name, ACCESS_MASK access, std::string* error) {
        std::u16string copy = name;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        if (OpenPrinterW(copy.data(), &handle_, &defaults) == FALSE) {
            handle_ = nullptr;
            const DWORD code = GetLastError();
            *error = PrinterLabel(name) + ": " +
                     (code == ERROR_ACCESS_DENIED && access != PRINTER_ACCESS_USE
                          ? "access denied (the printer store cannot be changed by this user)"
                          : ErrorText(code));
            return false;
        }
        return true;
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};
