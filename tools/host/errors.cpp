// errors.cpp — words for the error codes that reach the user.
#include "errors.h"

#include "winerror.h"

// Maps a platform error code to a phrase through one switch, keeping no state, so the same code
// gives the same words wherever it arose. The phrases are lower-case fragments without a full
// stop, and several say "it", so the caller's message has to name the thing concerned.
std::string ErrorText(DWORD code) {
    switch (code) {
        case ERROR_SUCCESS: return "no error was reported";
        case ERROR_FILE_NOT_FOUND: return "no such file";
        case ERROR_PATH_NOT_FOUND: return "no such folder";
        case ERROR_ACCESS_DENIED: return "access denied";
        case ERROR_INVALID_HANDLE: return "invalid handle";
        // Stacked labels give different codes one text; two constants of equal value could not
        // both be labels in this switch.
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return "not enough memory";
        case ERROR_INVALID_DATA: return "its stored form cannot be read";
        case ERROR_WRITE_FAULT: return "write error";
        case ERROR_DISK_FULL: return "no room left on the disk or device";
        case ERROR_READ_FAULT: return "read error";
        case ERROR_NOT_SUPPORTED: return "not supported";
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return "it already exists";
        case ERROR_INVALID_PARAMETER: return "invalid parameter";
        case ERROR_OPEN_FAILED: return "it cannot be opened";
        case ERROR_BAD_DRIVER_LEVEL: return "the driver does not support this engine";
        case ERROR_INVALID_NAME: return "invalid name";
        case ERROR_MOD_NOT_FOUND: return "no such library";
        case ERROR_PROC_NOT_FOUND: return "the library lacks an entry point";
        case ERROR_MORE_DATA: return "the value is larger than expected";
        case ERROR_INVALID_PRINTER_NAME: return "no such printer";
        case ERROR_PRINTER_ALREADY_EXISTS: return "a printer of that name already exists";
        case ERROR_UNKNOWN_PRINTER_DRIVER: return "unknown printer driver";
        case ERROR_DLL_INIT_FAILED: return "the library refused to load";
        case ERROR_CANCELLED:
        case ERROR_PRINT_CANCELLED: return "cancelled";
        case ERROR_NOT_READY: return "printer not connected";
        // The adjacent literals join into one string, so the space before the closing quote keeps
        // "file" and "(FILE:card.prn)" apart.
        case ERROR_UNKNOWN_PORT:
            return "a Windows port name, which this system has no port of; give a device (/dev/usb/lp0) or a file "
                   "(FILE:card.prn)";
        // The wording is narrower than the code's general meaning, so returning this code for
        // another bad path would mislead the user.
        case ERROR_BAD_PATHNAME: return "it is inside quorl's own folder, which jobs are never written to";
        // Keeps the number in decimal, so a code without a case, such as 1, reads "error 1".
        default: return "error " + std::to_string(code);
    }
}
