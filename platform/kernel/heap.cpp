// heap.cpp — the one allocator behind every heap the drivers see (global, local, process
// heap, engine memory), with its counters and the allocation-failure hook.
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "kernel/internal.h"
#include "kernel/parts.h"
#include "qtesthooks.h"
#include "winbase.h"
#include "winddi.h"

namespace {

struct BlockInfo {
    std::size_t bytes;
    unsigned generation;  // the Reset() epoch the block was made in
    unsigned locks;       // GlobalLock count
    bool mapped;          // taken from the system with MapBlock
};

// Blocks of this size and more (page surfaces are about 1.6 MB) come straight from the
// system, already zero and with their pages populated in one go: first-touch page faults
// would otherwise cost more than the drawing into a fresh surface. The sanitizer builds
// keep them on the ordinary heap, where out-of-bounds accesses are caught.
constexpr std::size_t kMappedBlockBytes = std::size_t{1} << 20;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif

// A zero-filled block of whole pages from the system, or none.
void* MapBlock(std::size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

struct HeapState {
    std::mutex lock;
    std::unordered_map<const void*, BlockInfo> blocks;
    unsigned generation = 0;
    int allocations = 0;   // successful allocations since Reset()
    int outstanding = 0;   // of those, blocks not yet freed
    int attempts = 0;      // allocation calls since FailAllocationAt armed
    int failAt = 0;        // 0: no fault armed
};

HeapState& State() {
    static HeapState* state = new HeapState;  // never destroyed: drivers may free during exit
    return *state;
}

// The address that stands for the process heap; only its identity matters.
char g_processHeap;

}  // namespace

namespace platform {

void* HookedAlloc(std::size_t bytes, bool zero) {
    HeapState& s = State();
    {
        std::lock_guard guard(s.lock);
        if (s.failAt > 0 && ++s.attempts == s.failAt) {
            s.failAt = 0;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    // A zero-byte request still gets a distinct block, as the platform's heaps do.
    const std::size_t real = bytes == 0 ? 1 : bytes;
    const bool mapped = kMapLargeBlocks && real >= kMappedBlockBytes;
    void* block = mapped ? MapBlock(real) : zero ? std::calloc(1, real) : std::malloc(real);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard guard(s.lock);
    s.blocks[block] = BlockInfo{bytes, s.generation, 0, mapped};
    ++s.allocations;
    ++s.outstanding;
    return block;
}

void HookedFree(void* block) {
    if (block == nullptr) return;
    HeapState& s = State();
    bool mapped = false;
    std::size_t bytes = 0;
    {
        std::lock_guard guard(s.lock);
        auto it = s.blocks.find(block);
        if (it == s.blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return;
        }
        if (it->second.generation == s.generation) --s.outstanding;
        mapped = it->second.mapped;
        bytes = it->second.bytes;
        s.blocks.erase(it);
    }
    if (mapped) {
        munmap(block, bytes);
    } else {
        std::free(block);
    }
}

bool HookedBlockSize(const void* block, std::size_t* bytes) {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.blocks.find(block);
    if (it == s.blocks.end()) return false;
    if (bytes != nullptr) *bytes = it->second.bytes;
    return true;
}

}  // namespace platform

namespace platform::kernel {

void ResetHeapState() {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    ++s.generation;
    s.allocations = 0;
    s.outstanding = 0;
    s.attempts = 0;
    s.failAt = 0;
}

}  // namespace platform::kernel

namespace {

// Frees a tracked block for the Free functions: none on success, the block itself (and
// ERROR_INVALID_HANDLE) when it is not a live block.
HANDLE FreeTracked(HANDLE block) {
    if (block == nullptr) return nullptr;
    if (!platform::HookedBlockSize(block, nullptr)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    platform::HookedFree(block);
    return nullptr;
}

}  // namespace

// ---- Global heap: fixed and movable blocks alike are plain blocks; a movable block's
// handle is its address, and locking it returns that address. ----

PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    return platform::HookedAlloc(bytes, (flags & GMEM_ZEROINIT) != 0);
}

PLATFORM_API HGLOBAL GlobalFree(HGLOBAL block) { return FreeTracked(block); }

PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
    std::size_t old = 0;
    if (!platform::HookedBlockSize(block, &old)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A new block and a copy, so that the fault hook and the counters see the growth.
    void* grown = platform::HookedAlloc(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (grown == nullptr) return nullptr;  // the old block stays valid
    std::memcpy(grown, block, old < bytes ? old : bytes);
    platform::HookedFree(block);
    return grown;
}

PLATFORM_API LPVOID GlobalLock(HGLOBAL block) {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.blocks.find(block);
    if (it == s.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++it->second.locks;
    return block;
}

// TRUE while the block stays locked; FALSE with ERROR_SUCCESS once the last lock is gone.
PLATFORM_API BOOL GlobalUnlock(HGLOBAL block) {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.blocks.find(block);
    if (it == s.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (it->second.locks > 0) --it->second.locks;
    if (it->second.locks > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

PLATFORM_API SIZE_T GlobalSize(HGLOBAL block) {
    std::size_t bytes = 0;
    if (!platform::HookedBlockSize(block, &bytes)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return bytes;
}

// ---- Local heap ----

PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return platform::HookedAlloc(bytes, (flags & LMEM_ZEROINIT) != 0);
}

PLATFORM_API HLOCAL LocalFree(HLOCAL block) { return FreeTracked(block); }

// ---- Process heap ----

PLATFORM_API HANDLE GetProcessHeap(void) { return &g_processHeap; }

PLATFORM_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (heap != &g_processHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return platform::HookedAlloc(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}

PLATFORM_API BOOL HeapFree(HANDLE heap, DWORD /*flags*/, LPVOID block) {
    if (heap != &g_processHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return FreeTracked(block) == nullptr ? TRUE : FALSE;
}

// ---- Engine memory ----

PLATFORM_API PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG /*tag*/) {
    return platform::HookedAlloc(bytes, (flags & FL_ZERO_MEMORY) != 0);
}

PLATFORM_API void EngFreeMem(PVOID block) { platform::HookedFree(block); }

// ---- Test hooks ----

namespace qtest {

QTEST_API void FailAllocationAt(int k) {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    s.attempts = 0;
    s.failAt = k > 0 ? k : 0;
}

QTEST_API int AllocationCount() {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    return s.allocations;
}

QTEST_API int OutstandingAllocations() {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    return s.outstanding;
}

}  // namespace qtest
