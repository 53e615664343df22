// memory.cpp — the global, local and process heaps and engine memory over the one
// allocator, with movable blocks behind handles of their own.
#include <sys/mman.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "kernel/internal.h"
#include "qtesthooks.h"
#include "winbase.h"
#include "winddi.h"

namespace {

// Live movable blocks at most; each has a slot of the handle reservation.
constexpr std::size_t kHandleSlots = std::size_t{1} << 16;
constexpr std::size_t kSlotBytes = 16;
// A handle lies in the middle of its slot, so it is never aligned as a block address is.
constexpr std::size_t kHandleOffset = 8;

// A movable block: its handle stays the same while its data may move.
struct Movable {
    void* data;
    unsigned locks;
    qtest::Heap heap;
};

// Handles are addresses inside a reservation that can be neither read nor written, so a
// driver that takes a movable block's handle for its address faults at once.
struct HandleTable {
    std::mutex lock;
    char* base = nullptr;
    std::unordered_map<const void*, Movable> live;
    std::unordered_set<const void*> data;  // the live movable blocks' addresses
    std::size_t nextSlot = 0;            // slots never used yet start here
    std::deque<std::size_t> freedSlots;  // reused oldest first, once every slot was used
};

HandleTable& Handles() {
    static HandleTable* table = [] {
        auto* t = new HandleTable;  // never destroyed: drivers may free during exit
        void* region = mmap(nullptr, kHandleSlots * kSlotBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                            -1, 0);
        t->base = region == MAP_FAILED ? nullptr : static_cast<char*>(region);
        return t;
    }();
    return *table;
}

// A new handle for `data` (table locked), or none when every slot is taken.
HANDLE NewHandle(HandleTable& t, void* data, qtest::Heap heap) {
    if (t.base == nullptr) return nullptr;
    std::size_t slot;
    if (t.nextSlot < kHandleSlots) {
        slot = t.nextSlot++;
    } else if (!t.freedSlots.empty()) {
        slot = t.freedSlots.front();
        t.freedSlots.pop_front();
    } else {
        return nullptr;
    }
    HANDLE handle = t.base + slot * kSlotBytes + kHandleOffset;
    t.live[handle] = Movable{data, 0, heap};
    t.data.insert(data);
    return handle;
}

// The movable block behind a handle (table locked), or none.
Movable* FindMovable(HandleTable& t, HANDLE handle) {
    auto it = t.live.find(handle);
    return it == t.live.end() ? nullptr : &it->second;
}

// Whether `block` is a live fixed block (table locked): a movable block's address is not
// a handle, so it can be neither freed, sized nor resized as one.
bool IsFixed(HandleTable& t, const void* block) {
    return t.data.count(block) == 0 && platform::HookedBlockSize(block, nullptr);
}

// Gives a handle's slot back (table locked).
void DropHandle(HandleTable& t, HANDLE handle) {
    t.data.erase(t.live[handle].data);
    t.live.erase(handle);
    t.freedSlots.push_back((static_cast<char*>(handle) - t.base) / kSlotBytes);
}

HANDLE InvalidHandle() {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// A fixed block is its own address; a movable one gets a handle.
HANDLE Allocate(qtest::Heap heap, bool movable, bool zero, SIZE_T bytes) {
    void* data = platform::HookedAlloc(bytes, zero, heap);
    if (data == nullptr || !movable) return data;
    HandleTable& t = Handles();
    std::lock_guard guard(t.lock);
    HANDLE handle = NewHandle(t, data, heap);
    if (handle == nullptr) {
        platform::HookedFree(data);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return handle;
}

// None on success; the handle itself, with ERROR_INVALID_HANDLE, for one that is not a
// live block. A movable block is freed whether or not it is locked.
HANDLE Free(HANDLE block) {
    if (block == nullptr) return nullptr;
    HandleTable& t = Handles();
    std::lock_guard guard(t.lock);
    if (Movable* m = FindMovable(t, block)) {
        platform::HookedFree(m->data);
        DropHandle(t, block);
        return nullptr;
    }
    if (!IsFixed(t, block)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    platform::HookedFree(block);
    return nullptr;
}

// A movable block's data (one more lock), or a fixed block's own address.
LPVOID Lock(HANDLE block) {
    HandleTable& t = Handles();
    std::lock_guard guard(t.lock);
    if (Movable* m = FindMovable(t, block)) {
        ++m->locks;
        return m->data;
    }
    if (!IsFixed(t, block)) return InvalidHandle();
    return block;
}

// TRUE while a movable block stays locked; FALSE with ERROR_SUCCESS once its last lock is
// gone, and for a fixed block, which has no locks; FALSE with ERROR_NOT_LOCKED for a
// movable block that was not locked.
BOOL Unlock(HANDLE block) {
    HandleTable& t = Handles();
    std::lock_guard guard(t.lock);
    Movable* m = FindMovable(t, block);
    if (m == nullptr && !IsFixed(t, block)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (m != nullptr && m->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (m != nullptr && --m->locks > 0) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

SIZE_T Size(HANDLE block) {
    HandleTable& t = Handles();
    std::lock_guard guard(t.lock);
    Movable* m = FindMovable(t, block);
    std::size_t bytes = 0;
    if ((m == nullptr && !IsFixed(t, block)) || !platform::HookedBlockSize(m != nullptr ? m->data : block, &bytes)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return bytes;
}

// The block's data at its new size: a copy in a new block when the block may move, else
// the same block (which can only shrink). Returns none, leaving the block as it was, when
// it must stay and cannot, or there is no memory.
void* Resize(void* data, SIZE_T bytes, bool mayMove, bool zero, qtest::Heap heap) {
    std::size_t old = 0;
    platform::HookedBlockSize(data, &old);
    if (!mayMove) {
        if (platform::HookedShrink(data, bytes)) return data;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Always a new block, so that the fault hooks and the counters see it and a stale
    // address of the old one is caught by the sanitizer.
    void* moved = platform::HookedAlloc(bytes, zero, heap);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, data, old < bytes ? old : bytes);
    platform::HookedFree(data);
    return moved;
}

// A movable block moves when it is unlocked or `moveFlag` allows it, and keeps its handle;
// a fixed block moves only when `moveFlag` allows it, and its new address is the result.
HANDLE ReAllocate(HANDLE block, SIZE_T bytes, bool moveFlag, bool zero, qtest::Heap heap) {
    HandleTable& t = Handles();
    std::lock_guard guard(t.lock);
    if (Movable* m = FindMovable(t, block)) {
        void* data = Resize(m->data, bytes, moveFlag || m->locks == 0, zero, m->heap);
        if (data == nullptr) return nullptr;
        t.data.erase(m->data);
        t.data.insert(data);
        m->data = data;
        return block;
    }
    if (!IsFixed(t, block)) return InvalidHandle();
    return Resize(block, bytes, moveFlag, zero, heap);
}

// The address that stands for the process heap; only its identity matters.
char g_processHeap;

}  // namespace

// ---- Global heap ----

PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    return Allocate(qtest::Heap::Global, (flags & GMEM_MOVEABLE) != 0, (flags & GMEM_ZEROINIT) != 0, bytes);
}

PLATFORM_API HGLOBAL GlobalFree(HGLOBAL block) { return Free(block); }

PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
    return ReAllocate(block, bytes, (flags & GMEM_MOVEABLE) != 0, (flags & GMEM_ZEROINIT) != 0, qtest::Heap::Global);
}

PLATFORM_API LPVOID GlobalLock(HGLOBAL block) { return Lock(block); }

PLATFORM_API BOOL GlobalUnlock(HGLOBAL block) { return Unlock(block); }

PLATFORM_API SIZE_T GlobalSize(HGLOBAL block) { return Size(block); }

// ---- Local heap ----

PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return Allocate(qtest::Heap::Local, (flags & LMEM_MOVEABLE) != 0, (flags & LMEM_ZEROINIT) != 0, bytes);
}

PLATFORM_API HLOCAL LocalFree(HLOCAL block) { return Free(block); }

PLATFORM_API HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) {
    return ReAllocate(block, bytes, (flags & LMEM_MOVEABLE) != 0, (flags & LMEM_ZEROINIT) != 0, qtest::Heap::Local);
}

PLATFORM_API LPVOID LocalLock(HLOCAL block) { return Lock(block); }

PLATFORM_API BOOL LocalUnlock(HLOCAL block) { return Unlock(block); }

PLATFORM_API SIZE_T LocalSize(HLOCAL block) { return Size(block); }

// ---- Process heap ----

PLATFORM_API HANDLE GetProcessHeap(void) { return &g_processHeap; }

PLATFORM_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (heap != &g_processHeap) return InvalidHandle();
    return platform::HookedAlloc(bytes, (flags & HEAP_ZERO_MEMORY) != 0, qtest::Heap::Process);
}

PLATFORM_API BOOL HeapFree(HANDLE heap, DWORD /*flags*/, LPVOID block) {
    if (heap != &g_processHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return Free(block) == nullptr ? TRUE : FALSE;
}

// ---- Engine memory ----

PLATFORM_API PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG /*tag*/) {
    return platform::HookedAlloc(bytes, (flags & FL_ZERO_MEMORY) != 0, qtest::Heap::Engine);
}

PLATFORM_API void EngFreeMem(PVOID block) { Free(block); }
