// channel.cpp — the one way bytes reach the printer.
#include "common/vxprint/vxprint.h"

#include "winspool.h"

// Hands the bytes to the spooler in one write; true only when the spooler took every byte.
// Nothing is retried and a short write is not continued. A negative count writes nothing.
BOOL SendToPrinter(HANDLE printer, const void* bytes, LONG count) {
    if (count < 0) return FALSE;
    DWORD written = 0;
    const BOOL ok = WritePrinter(printer, const_cast<void*>(bytes), static_cast<DWORD>(count), &written);
    return ok && written == static_cast<DWORD>(count);
}
