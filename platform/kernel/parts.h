// parts.h — how the kernel's own files reach each other's state (kernel-only).
#pragma once

#include <string>

#include "windef.h"

namespace platform::kernel {

// Clears the allocation counters and the allocation fault (heap.cpp).
void ResetHeapState();
// Disarms the file faults and starts counting open files again (file.cpp).
void ResetFileState();
// Drops the recorded debug lines (debug.cpp).
void ResetDebugState();
// The platform's error code for an open of `path` that failed with errno `error` (file.cpp).
DWORD OpenError(int error, const std::string& path);

}  // namespace platform::kernel
