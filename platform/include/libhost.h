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
