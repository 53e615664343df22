// libhost.h — system libraries loaded by their file names (sonames) the first time one of
// their functions is asked for, for the code that only some runs need (a picture format's
// library, the fonts of the user interface): a run that never asks never loads them, and
// one that does keeps the library to the end of the process.
#pragma once

#include "windef.h"

// The function of the library, loading the library first; none when either is not there.
PLATFORM_API void* LibHostFunction(const char* library, const char* function);

// The same as the function's own type.
template <class F>
F LibHostCall(const char* library, const char* function) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(LibHostFunction(library, function)));
}

// One call to look up: where its address goes and the function's name.
template <class F>
struct LibHostSlot {
    LibHostSlot(F* where, const char* function) : slot(where), name(function) {}
    F* slot;
    const char* name;
};

// Looks up one call into its slot; true when it is there.
template <class F>
bool LibHostLookUp(const char* library, const LibHostSlot<F>& call) {
    *call.slot = LibHostCall<F>(library, call.name);
    return *call.slot != nullptr;
}

// Looks up each call of the library into its slot; true when the library and every call are
// there (the slots after the first missing one stay as they were).
template <class... F>
bool LibHostCalls(const char* library, LibHostSlot<F>... calls) {
    return (LibHostLookUp(library, calls) && ...);
}
