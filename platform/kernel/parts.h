// parts.h — how the kernel's own files reach each other's state (kernel-only).
#pragma once

namespace platform::kernel {

// Clears the allocation counters and the allocation fault (heap.cpp).
void ResetHeapState();
// Drops the recorded debug lines (debug.cpp).
void ResetDebugState();

}  // namespace platform::kernel
