// check.h — consistency checks and the heap both driver libraries allocate from.
//
// The same source is built into both libraries: the graphics driver (QUORL_KM) reports a
// failed check on the debug output and breaks into an attached debugger; the interface
// driver (QUORL_UI) makes the same decisions silently. Either way the caller goes on.
#pragma once

#include <memory>

#include "winbase.h"
#include "windef.h"

#if !defined(QUORL_KM) && !defined(QUORL_UI)
#error "build with QUORL_KM (graphics driver) or QUORL_UI (interface driver)"
#endif

// Reports a failed consistency check by the fixed source name and number of the message.
inline void ReportAssertion([[maybe_unused]] const char* source, [[maybe_unused]] int line) {
#if defined(QUORL_KM)
    DbgPrint("Assertion failed: %s (%d)\n", source, line);
    if (IsDebuggerPresent()) DebugBreak();
#endif
}

// Zero-filled block from the library's heap: the global heap in the graphics driver,
// the local heap in the interface driver. None when there is no memory.
inline void* AllocZeroed(SIZE_T bytes) {
#if defined(QUORL_KM)
    return GlobalAlloc(GPTR, bytes);
#else
    return LocalAlloc(LPTR, bytes);
#endif
}

// Gives a block of AllocZeroed back.
inline void FreeBlock(void* block) {
    if (block == nullptr) return;
#if defined(QUORL_KM)
    GlobalFree(block);
#else
    LocalFree(block);
#endif
}

struct BlockDeleter {
    void operator()(void* block) const { FreeBlock(block); }
};
// Owner of an AllocZeroed block.
template <class T>
using HeapPtr = std::unique_ptr<T, BlockDeleter>;

// Typed AllocZeroed for `count` elements; checks the size arithmetic.
template <class T>
HeapPtr<T> AllocArray(SIZE_T count) {
    if (count > static_cast<SIZE_T>(-1) / sizeof(T)) return HeapPtr<T>();
    return HeapPtr<T>(static_cast<T*>(AllocZeroed(count * sizeof(T))));
}
