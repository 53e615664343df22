// printer_event.cpp — DrvPrinterEvent: a newly installed printer is set to print directly.
#include <memory>

#include "common/check.h"
#include "winbase.h"
#include "winddiui.h"
#include "winspool.h"

namespace {

constexpr DWORD kLevel5 = 5;

struct PrinterCloser {
    void operator()(HANDLE printer) const { ClosePrinter(printer); }
};
using PrinterHandle = std::unique_ptr<void, PrinterCloser>;

// Reads the printer's level-5 record and, when it is queued or not direct, writes it back
// direct and not queued. Failures change nothing.
void MakeDirect(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, kLevel5, nullptr, 0, &needed);
    if (needed == 0) return;
    HeapPtr<BYTE> buffer = AllocArray<BYTE>(needed);
    if (!buffer || !GetPrinterW(printer, kLevel5, buffer.get(), needed, &needed)) return;
    auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buffer.get());
    if ((info->Attributes & PRINTER_ATTRIBUTE_DIRECT) != 0 && (info->Attributes & PRINTER_ATTRIBUTE_QUEUED) == 0) {
        return;
    }
    info->Attributes = (info->Attributes & ~DWORD{PRINTER_ATTRIBUTE_QUEUED}) | PRINTER_ATTRIBUTE_DIRECT;
    SetPrinterW(printer, kLevel5, buffer.get(), 0);
}

}  // namespace

// At PRINTER_EVENT_INITIALIZE makes the printer direct; every other event only agrees.
// FALSE only when the printer cannot be opened.
DRIVER_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD /*flags*/, LPARAM /*parameter*/) {
    if (event != PRINTER_EVENT_INITIALIZE) return TRUE;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE opened = nullptr;
    if (!OpenPrinterW(printerName, &opened, &defaults)) return FALSE;
    PrinterHandle printer(opened);
    MakeDirect(printer.get());
    return TRUE;
}
