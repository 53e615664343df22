// memhost.h — large zero-filled blocks straight from the system, for the platform's heaps
// and the programs' picture buffers: a block of a page surface's or a card picture's size
// is touched whole right after it is made, so its pages are made present in one go, in
// huge pages where the system has them (one fault and one zeroing pass per 2 MB instead of
// one per 4 KB page).
#pragma once

#include "windef.h"

// A zero-filled block of at least `bytes` bytes with its pages present, or null when the
// system has no memory for it.
PLATFORM_API void* MemHostMapBlock(SIZE_T bytes);
// Gives back a block of MemHostMapBlock; `bytes` is the size it was asked for.
PLATFORM_API void MemHostUnmapBlock(void* block, SIZE_T bytes);
