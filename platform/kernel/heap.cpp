// heap.cpp — the one allocator behind every heap the drivers see (global, local, process
// heap, engine memory), with its counters and the allocation-failure hooks.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "kernel/internal.h"
#include "kernel/parts.h"
#include "memhost.h"
#include "qtesthooks.h"
#include "winbase.h"

namespace {

struct BlockInfo {
    std::size_t bytes;
    qtest::Heap heap;
    unsigned generation;  // the Reset() epoch the block was made in
    std::size_t mapped;   // bytes taken from the system with MemHostMapBlock; 0 for a heap block
};

// Blocks of this size and more (page surfaces are about 1.6 MB) come straight from the
// system (memhost.h), already zero and with their pages present in one go: first-touch page
// faults would otherwise cost more than the drawing into a fresh surface. The sanitizer builds
// keep them on the ordinary heap, where out-of-bounds accesses are caught.
constexpr std::size_t kMappedBlockBytes = std::size_t{1} << 20;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif

struct HeapState {
    std::mutex lock;
    std::unordered_map<const void*, BlockInfo> blocks;
    unsigned generation = 0;
    int allocations = 0;   // successful allocations since Reset()
    int outstanding = 0;   // of those, blocks not yet freed
    int attempts = 0;      // allocation calls since FailAllocationAt armed
    int failAt = 0;        // 0: no fault armed
    // The same per heap, for FailHeapAllocationAt and OutstandingAllocations(heap).
    int heapOutstanding[qtest::kHeapCount] = {};
    int heapAttempts[qtest::kHeapCount] = {};
    int heapFailAt[qtest::kHeapCount] = {};
};

std::size_t Index(qtest::Heap heap) { return static_cast<std::size_t>(heap); }

// Whether this allocation attempt is the one an armed fault picks (disarming it).
bool FaultPicks(HeapState& s, qtest::Heap heap) {
    bool picked = false;
    if (s.failAt > 0 && ++s.attempts == s.failAt) {
        s.failAt = 0;
        picked = true;
    }
    const std::size_t h = Index(heap);
    if (s.heapFailAt[h] > 0 && ++s.heapAttempts[h] == s.heapFailAt[h]) {
        s.heapFailAt[h] = 0;
        picked = true;
    }
    return picked;
}

HeapState& State() {
    static HeapState* state = new HeapState;  // never destroyed: drivers may free during exit
    return *state;
}

}  // namespace

namespace platform {

void* HookedAlloc(std::size_t bytes, bool zero, qtest::Heap heap) {
    HeapState& s = State();
    {
        std::lock_guard guard(s.lock);
        if (FaultPicks(s, heap)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    // A zero-byte request still gets a distinct block, as the platform's heaps do.
    const std::size_t real = bytes == 0 ? 1 : bytes;
    const bool mapped = kMapLargeBlocks && real >= kMappedBlockBytes;
    void* block = mapped ? MemHostMapBlock(real) : zero ? std::calloc(1, real) : std::malloc(real);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard guard(s.lock);
    s.blocks[block] = BlockInfo{bytes, heap, s.generation, mapped ? real : 0};
    ++s.allocations;
    ++s.outstanding;
    ++s.heapOutstanding[Index(heap)];
    return block;
}

void HookedFree(void* block) {
    if (block == nullptr) return;
    HeapState& s = State();
    std::size_t mapped = 0;
    {
        std::lock_guard guard(s.lock);
        auto it = s.blocks.find(block);
        if (it == s.blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return;
        }
        if (it->second.generation == s.generation) {
            --s.outstanding;
            --s.heapOutstanding[Index(it->second.heap)];
        }
        mapped = it->second.mapped;
        s.blocks.erase(it);
    }
    if (mapped != 0) {
        MemHostUnmapBlock(block, mapped);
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

bool HookedShrink(void* block, std::size_t bytes) {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.blocks.find(block);
    if (it == s.blocks.end() || bytes > it->second.bytes) return false;
    it->second.bytes = bytes;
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
    for (std::size_t h = 0; h < qtest::kHeapCount; ++h) {
        s.heapOutstanding[h] = 0;
        s.heapAttempts[h] = 0;
        s.heapFailAt[h] = 0;
    }
}

}  // namespace platform::kernel

// ---- Test hooks ----

namespace qtest {

QTEST_API void FailAllocationAt(int k) {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    s.attempts = 0;
    s.failAt = k > 0 ? k : 0;
}

QTEST_API void FailHeapAllocationAt(Heap heap, int k) {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    s.heapAttempts[Index(heap)] = 0;
    s.heapFailAt[Index(heap)] = k > 0 ? k : 0;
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

QTEST_API int OutstandingAllocations(Heap heap) {
    HeapState& s = State();
    std::lock_guard guard(s.lock);
    return s.heapOutstanding[Index(heap)];
}

}  // namespace qtest
