// qtesthooks.h — test hooks of the platform layer (not a platform interface): an in-memory
// printer store, fault injection for writes and allocations, and records of what the
// drivers did (every write, page start and end, settings change and debug line).
//
// Counters are 1-based and count from the last Reset() or from the call that arms them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "uihost.h"
#include "windef.h"

#define QTEST_API __attribute__((visibility("default")))

namespace qtest {

struct DataValue {
    DWORD type = 3;  // REG_BINARY
    std::vector<BYTE> bytes;
};

struct PrinterEntry {
    std::u16string name;
    std::u16string driverName = u"MV7";
    std::u16string port;  // empty: an in-memory port (the writes are only recorded, if at all)
    DWORD attributes = 0x2;  // PRINTER_ATTRIBUTE_DIRECT
    std::map<std::u16string, DataValue> data;
    std::vector<BYTE> devmode;  // the printer's stored device mode; empty for none
};

enum class EventKind {
    OpenPrinter,
    ClosePrinter,
    StartDoc,
    StartPage,
    Write,
    EndPage,
    EndDoc,
    SetPrinter,
    SetPrinterData,
};

struct Event {
    EventKind kind;
    std::u16string printer;
    std::vector<BYTE> bytes;  // Write: the bytes asked to be written; SetPrinter(Data): the record or value
    DWORD written = 0;        // Write: the count reported back
    BOOL ok = TRUE;           // the call's result
    DWORD level = 0;          // SetPrinter: level; SetPrinterData: value type; OpenPrinter: access asked for (0: no defaults)
    std::u16string valueName; // SetPrinterData
};

// Back to a clean state: an empty in-memory store (no built-in default printer), all
// faults off, all records and counters cleared, the thread running as the client.
QTEST_API void Reset();
// Uses the folder store of QUORL_HOME again (as the programs do), instead of memory.
QTEST_API void UseFolderStore();

QTEST_API void AddPrinter(const PrinterEntry& wanted);
// The printer as it is stored now (attributes after SetPrinterW, data values...).
QTEST_API bool FindPrinter(const std::u16string& name, PrinterEntry* out);
// Whether this process may change the stored printers (grants full access without
// RevertToPrinterSelf). Off after Reset().
QTEST_API void SetProcessMayAdminister(bool allowed);

// The k-th WritePrinter from now fails (FALSE, nothing written).
QTEST_API void FailWriteAt(int k);
// The k-th WritePrinter from now reports success but one byte fewer than asked.
QTEST_API void ShortWriteAt(int k);
// The k-th allocation from now (EngAllocMem, GlobalAlloc, LocalAlloc, HeapAlloc,
// EngCreateBitmap's bits) fails.
QTEST_API void FailAllocationAt(int k);
// Allocations made since Reset(), and blocks not yet freed.
QTEST_API int AllocationCount();
QTEST_API int OutstandingAllocations();

// The heaps blocks come from: the engine's (EngAllocMem and the engine's own records),
// the global heap (GlobalAlloc, GlobalReAlloc), the local heap (LocalAlloc) and the
// process heap (HeapAlloc).
enum class Heap { Engine, Global, Local, Process };
inline constexpr std::size_t kHeapCount = 4;
// The k-th allocation from now on `heap` alone fails (nullptr, ERROR_NOT_ENOUGH_MEMORY);
// the other heaps are not counted. Independent of FailAllocationAt.
QTEST_API void FailHeapAllocationAt(Heap heap, int k);
// Blocks of `heap` allocated since Reset() and not yet freed.
QTEST_API int OutstandingAllocations(Heap heap);

// The k-th OpenFile from now fails as the system would refuse it (HFILE_ERROR,
// ERROR_ACCESS_DENIED in the last error and in the OFSTRUCT), nothing opened.
QTEST_API void FailFileOpenAt(int k);
// The k-th _lread from now fails (HFILE_ERROR, ERROR_READ_FAULT), nothing read and the
// file's position unchanged.
QTEST_API void FailFileReadAt(int k);
// The k-th _lread from now delivers at most `bytes` bytes, as at the end of the file, and
// moves the file's position by that many only.
QTEST_API void ShortFileReadAt(int k, unsigned bytes);
// Files OpenFile opened since Reset() that are not yet closed.
QTEST_API int OpenFileCount();

// Whether calls are recorded (on after Reset()). Off, the spooler keeps no events and a
// write copies nothing for the record, so a benchmark can send to an in-memory printer
// and time the sending alone; the events kept before stay.
QTEST_API void KeepEvents(bool keep);

QTEST_API const std::vector<Event>& Events();
// The byte payloads of every Write event, in order (failed ones included).
QTEST_API std::vector<std::vector<BYTE>> Writes();
// The bytes every successful write delivered, run together.
QTEST_API std::vector<BYTE> WrittenBytes();
QTEST_API void ClearEvents();

// Every DbgPrint call since Reset(), one entry per call, as formatted.
QTEST_API const std::vector<std::string>& DebugLines();
QTEST_API void ClearDebugLines();

// The calling thread's identity: true while it runs as the spooler.
QTEST_API bool ThreadRunsAsSpooler();
// Tokens handed out by RevertToPrinterSelf and not yet given back.
QTEST_API int OutstandingTokens();

// Hex text of bytes ("1B 63"), for assertions that print what came back.
QTEST_API std::string Hex(const std::vector<BYTE>& bytes);

// ---- User interface ----
// The k-th window creation from now (CreateWindowExW, a dialog or one of its controls) fails.
QTEST_API void FailWindowCreationAt(int k);
// Every message box and help request since Reset(), answered or not, in order.
QTEST_API std::vector<uihost::Request> UserRequests();
// Windows that exist now (leaks show here).
QTEST_API int WindowCount();

}  // namespace qtest

// ---- Processes ----
namespace qtest {

// One CreateProcessW call that got as far as choosing its program.
struct ProcessStart {
    std::u16string commandLine;            // as given (the program's name when there was none)
    std::string program;                   // the file started; empty when none was found
    std::vector<std::u16string> arguments; // the argument vector handed to the program
    bool started = false;
    DWORD error = 0;                       // the last error of a failed start
};

// The k-th CreateProcessW from now fails as a start the system refuses: FALSE,
// ERROR_NOT_ENOUGH_MEMORY, nothing started, the process information left alone.
QTEST_API void FailProcessStartAt(int k);
// Every start since Reset(), failed ones included, in order.
QTEST_API std::vector<ProcessStart> ProcessStarts();

}  // namespace qtest

// ---- The engine ----
namespace qtest {

// The order EngStretchBlt scales a picture in: its own choice (source rows combined first
// where the picture shrinks from top to bottom, each source row filtered first elsewhere),
// or always one of the two. Both give the same pixels; Reset() goes back to the choice.
enum class StretchOrder { Chosen, RowsFirst, ColumnsFirst };
QTEST_API void SetStretchOrder(StretchOrder order);

}  // namespace qtest

// ---- Modules and the property sheet library ----
namespace qtest {

// Makes one of the platform's own modules ("compstui.dll") absent until Reset(): loading it
// by name fails with ERROR_MOD_NOT_FOUND.
QTEST_API void HideSystemModule(const char16_t* name);
// Adds a clean-up that Reset() runs; for the layer's parts outside the platform library
// (the property sheet library registers its own when it is loaded).
QTEST_API void AddResetHook(void (*hook)());

// Defined by the property sheet library (link the compstui target): the k-th
// CPSFUNC_ADD_PCOMPROPSHEETUIW request from now is refused (pfnComPropSheet answers 0).
QTEST_API void RefuseSheetAt(int k);

}  // namespace qtest
