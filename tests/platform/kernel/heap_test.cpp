#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qtesthooks.h"
#include "winbase.h"
#include "winddi.h"

namespace {

// One way of allocating and freeing that the drivers use.
struct Allocator {
    const char* name;
    qtest::Heap heap;
    void* (*alloc)(bool zero, SIZE_T bytes);
    bool (*release)(void* block);  // true when the free reported success
    void* (*lock)(void* block);    // a movable block's address; none for fixed blocks
};

const Allocator kAllocators[] = {
    {"GlobalAlloc", qtest::Heap::Global, [](bool zero, SIZE_T n) { return GlobalAlloc(zero ? GPTR : GMEM_FIXED, n); },
     [](void* p) { return GlobalFree(p) == nullptr; }, nullptr},
    {"GlobalAlloc(moveable)", qtest::Heap::Global,
     [](bool zero, SIZE_T n) { return GlobalAlloc(zero ? GHND : GMEM_MOVEABLE, n); },
     [](void* p) { return GlobalFree(p) == nullptr; }, [](void* p) { return GlobalLock(p); }},
    {"LocalAlloc", qtest::Heap::Local, [](bool zero, SIZE_T n) { return LocalAlloc(zero ? LPTR : LMEM_FIXED, n); },
     [](void* p) { return LocalFree(p) == nullptr; }, nullptr},
    {"LocalAlloc(moveable)", qtest::Heap::Local,
     [](bool zero, SIZE_T n) { return LocalAlloc(zero ? LHND : LMEM_MOVEABLE, n); },
     [](void* p) { return LocalFree(p) == nullptr; }, [](void* p) { return LocalLock(p); }},
    {"HeapAlloc", qtest::Heap::Process,
     [](bool zero, SIZE_T n) { return HeapAlloc(GetProcessHeap(), zero ? HEAP_ZERO_MEMORY : 0, n); },
     [](void* p) { return HeapFree(GetProcessHeap(), 0, p) != FALSE; }, nullptr},
    {"EngAllocMem", qtest::Heap::Engine,
     [](bool zero, SIZE_T n) { return EngAllocMem(zero ? FL_ZERO_MEMORY : 0, static_cast<ULONG>(n), 0x6C72716Bu); },
     [](void* p) {
         EngFreeMem(p);
         return true;
     },
     nullptr},
};

// The address of a block's bytes: a movable block is locked for it.
void* Address(const Allocator& a, void* block) { return a.lock != nullptr ? a.lock(block) : block; }

class Heaps : public ::testing::TestWithParam<Allocator> {
protected:
    void SetUp() override { qtest::Reset(); }
};

TEST_P(Heaps, KthAllocationFailsOnceAndIsNotCounted) {
    const Allocator& a = GetParam();
    // Number 2 is the second allocation from here: first succeeds, second fails and third succeeds
    // again, so three calls leave a count of 2.
    qtest::FailAllocationAt(2);
    void* first = a.alloc(true, 16);
    SetLastError(0xdeadbeef);
    void* second = a.alloc(true, 16);
    // Read before the third allocation, which could otherwise change the code left by the failing
    // one.
    const DWORD error = GetLastError();
    void* third = a.alloc(false, 16);

    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_NE(third, nullptr) << "the fault hits one allocation only";
    EXPECT_EQ(qtest::AllocationCount(), 2);
    EXPECT_EQ(qtest::OutstandingAllocations(), 2);

    EXPECT_TRUE(a.release(first));
    EXPECT_EQ(qtest::OutstandingAllocations(), 1);
    EXPECT_TRUE(a.release(third));
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    EXPECT_EQ(qtest::AllocationCount(), 2) << "frees do not lower the allocation count";
}

// The fault counter starts at the call that arms it, not at Reset().
TEST_P(Heaps, FaultCountsFromTheArmingCall) {
    const Allocator& a = GetParam();
    void* before = a.alloc(false, 8);
    // One allocation has already happened since Reset(). If the fault counted from there, number 1
    // would be past and the next call would succeed.
    qtest::FailAllocationAt(1);
    void* hit = a.alloc(false, 8);
    EXPECT_NE(before, nullptr);
    EXPECT_EQ(hit, nullptr);
    a.release(before);
}

// A fault armed on one heap counts and fails that heap's allocations only.
TEST_P(Heaps, HeapFaultPicksTheKthAllocationOfThatHeapOnly) {
    const Allocator& a = GetParam();
    qtest::FailHeapAllocationAt(a.heap, 2);
    void* first = a.alloc(false, 8);
    // Allocations of every other heap neither fail nor move the count on.
    std::vector<std::pair<const Allocator*, void*>> others;
    for (const Allocator& other : kAllocators) {
        if (other.heap == a.heap) continue;
        void* block = other.alloc(false, 8);
        EXPECT_NE(block, nullptr) << other.name;
        others.emplace_back(&other, block);
    }
    SetLastError(0xdeadbeef);
    void* second = a.alloc(false, 8);
    const DWORD error = GetLastError();
    void* third = a.alloc(false, 8);

    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(qtest::OutstandingAllocations(a.heap), 2);
    for (auto [other, block] : others) EXPECT_TRUE(other->release(block)) << other->name;
    EXPECT_TRUE(a.release(first));
    EXPECT_TRUE(a.release(third));
    EXPECT_EQ(qtest::OutstandingAllocations(a.heap), 0);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// Small blocks and blocks the size of a page surface (which come from the system in
// whole pages) are zero-filled, keep their size, and free like any other.
TEST_P(Heaps, ZeroFlagFillsTheBlock) {
    const Allocator& a = GetParam();
    for (const SIZE_T bytes : {SIZE_T{4096 + 3}, SIZE_T{982 * 3 + 2} * 560}) {
        // Dirty some blocks of this size first, so that a reused one would show.
        for (int i = 0; i < 4; ++i) {
            void* dirty = a.alloc(false, bytes);
            ASSERT_NE(dirty, nullptr);
            std::memset(Address(a, dirty), 0xAB, bytes);
            a.release(dirty);
        }
        void* block = a.alloc(true, bytes);
        ASSERT_NE(block, nullptr) << bytes;
        auto* bytesOf = static_cast<unsigned char*>(Address(a, block));
        ASSERT_NE(bytesOf, nullptr) << bytes;
        const std::vector<unsigned char> zeros(bytes, 0);
        EXPECT_EQ(std::memcmp(bytesOf, zeros.data(), bytes), 0) << bytes << " bytes";
        std::memset(bytesOf, 0xCD, bytes);  // every byte of it is writable
        EXPECT_TRUE(a.release(block)) << bytes;
        EXPECT_EQ(qtest::OutstandingAllocations(), 0) << bytes;
    }
}

TEST_P(Heaps, ZeroByteBlocksAreDistinctAndFreeable) {
    const Allocator& a = GetParam();
    // Both blocks are alive at the same time, so their addresses have to differ, and freeing one
    // must leave the other valid to free.
    void* one = a.alloc(true, 0);
    void* two = a.alloc(true, 0);
    EXPECT_NE(one, nullptr);
    EXPECT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_TRUE(a.release(one));
    EXPECT_TRUE(a.release(two));
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kernel, Heaps, ::testing::ValuesIn(kAllocators),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest does not accept parentheses in test names, and the names
                             // must differ within the suite: "GlobalAlloc(moveable)" becomes
                             // "GlobalAllocmoveable", still distinct from "GlobalAlloc". The cast
                             // is needed because isalnum is undefined for negative char values.
                             std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return name;
                         });

class GlobalHeap : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }
};

TEST_F(GlobalHeap, SizeLockAndUnlockOfAMoveableBlock) {
    HGLOBAL block = GlobalAlloc(GHND, 300);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 300u);
    auto* first = static_cast<BYTE*>(GlobalLock(block));
    // Locks nest. Two locks need two unlocks, and both give the same address.
    auto* second = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    first[299] = 0x5A;
    EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
    SetLastError(0xdeadbeef);
    // FALSE from GlobalUnlock means either that the lock count reached zero or that the call
    // failed. Only the last error tells them apart, so it is set to a marker first and must come
    // back as ERROR_SUCCESS.
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "the last unlock is not an error";
    EXPECT_EQ(GlobalFree(block), nullptr);
}

// A movable block's handle is not its address; its address holds while it is locked.
TEST_F(GlobalHeap, MoveableHandleIsNotTheAddress) {
    HGLOBAL block = GlobalAlloc(GHND, 16);
    ASSERT_NE(block, nullptr);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_NE(static_cast<void*>(bytes), block);
    EXPECT_EQ(GlobalSize(block), 16u);
    EXPECT_EQ(GlobalSize(bytes), 0u) << "the address is not a handle of its own";
    EXPECT_EQ(GlobalFree(bytes), bytes);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST(GlobalHeapDeathTest, ReadingThroughAMoveableHandleFaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HGLOBAL block = GlobalAlloc(GHND, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_DEATH({ [[maybe_unused]] volatile BYTE b = *static_cast<volatile BYTE*>(block); }, "");
    GlobalFree(block);
}

// How a block resizes, by kind, lock state and flags: whether it succeeds, whether the
// handle or the address changes, and what the block holds afterwards.
TEST_F(GlobalHeap, ReAllocByKindLockAndFlags) {
    struct Case {
        const char* what;
        UINT allocFlags;
        bool locked;
        SIZE_T newSize;
        UINT reallocFlags;
        bool succeeds;
        bool sameHandle;
        const char* contents;  // the first bytes after the call
    };
    const Case cases[] = {
        {"moveable, unlocked, grows", GMEM_MOVEABLE, false, 8, GMEM_ZEROINIT, true, true, "01 02 03 04 00 00 00 00"},
        {"moveable, locked, grows", GMEM_MOVEABLE, true, 8, GMEM_ZEROINIT, false, true, "01 02 03 04"},
        {"moveable, locked, may move", GMEM_MOVEABLE, true, 8, GMEM_MOVEABLE | GMEM_ZEROINIT, true, true,
         "01 02 03 04 00 00 00 00"},
        {"moveable, locked, shrinks", GMEM_MOVEABLE, true, 2, 0, true, true, "01 02"},
        {"fixed, grows in place", GMEM_FIXED, false, 8, GMEM_ZEROINIT, false, true, "01 02 03 04"},
        {"fixed, may move", GMEM_FIXED, false, 8, GMEM_MOVEABLE | GMEM_ZEROINIT, true, false,
         "01 02 03 04 00 00 00 00"},
        {"fixed, shrinks", GMEM_FIXED, false, 3, 0, true, true, "01 02 03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qtest::Reset();
        HGLOBAL block = GlobalAlloc(c.allocFlags, 4);
        ASSERT_NE(block, nullptr);
        auto* before = static_cast<BYTE*>(GlobalLock(block));
        std::memcpy(before, "\x01\x02\x03\x04", 4);
        if (!c.locked) GlobalUnlock(block);

        SetLastError(0xdeadbeef);
        HGLOBAL after = GlobalReAlloc(block, c.newSize, c.reallocFlags);
        const DWORD error = GetLastError();
        EXPECT_EQ(after != nullptr, c.succeeds) << "error " << error;
        HGLOBAL now = after != nullptr ? after : block;
        if (!c.succeeds) {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        }
        EXPECT_EQ(now == block, c.sameHandle);
        const SIZE_T size = GlobalSize(now);
        EXPECT_EQ(size, c.succeeds ? c.newSize : 4u);
        auto* bytes = static_cast<BYTE*>(GlobalLock(now));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(qtest::Hex(std::vector<BYTE>(bytes, bytes + size)), c.contents);
        if (c.locked && c.succeeds && c.newSize < 4) {
            EXPECT_EQ(bytes, before) << "a locked block stays where it is";
        }
        EXPECT_EQ(GlobalFree(now), nullptr);
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

// Growing a header block into a whole picture, as the preview loader does: the header
// stays, the growth is zero, and a failed growth leaves the block whole.
TEST_F(GlobalHeap, ReAllocFailureLeavesTheBlockAsItWas) {
    HGLOBAL block = GlobalAlloc(GHND, 40);
    ASSERT_NE(block, nullptr);
    static_cast<BYTE*>(GlobalLock(block))[39] = 0x28;
    GlobalUnlock(block);

    qtest::FailHeapAllocationAt(qtest::Heap::Global, 1);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GlobalReAlloc(block, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(GlobalSize(block), 40u);
    EXPECT_EQ(static_cast<BYTE*>(GlobalLock(block))[39], 0x28);
    GlobalUnlock(block);
    EXPECT_EQ(qtest::OutstandingAllocations(qtest::Heap::Global), 1);

    EXPECT_EQ(GlobalReAlloc(block, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    EXPECT_EQ(bytes[39], 0x28);
    EXPECT_EQ(std::count(bytes + 40, bytes + 4096, 0), 4096 - 40);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// A block the size of a page surface (taken whole from the system outside the sanitizer
// builds) shrinks where it lies while locked, and frees whole.
TEST_F(GlobalHeap, LockedPageSizedBlockShrinksWhereItLies) {
    constexpr SIZE_T kBytes = SIZE_T{2} << 20;
    HGLOBAL block = GlobalAlloc(GHND, kBytes);
    ASSERT_NE(block, nullptr);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    bytes[kBytes / 2 - 1] = 0x77;
    EXPECT_EQ(GlobalReAlloc(block, kBytes / 2, 0), block);
    EXPECT_EQ(GlobalSize(block), kBytes / 2);
    EXPECT_EQ(GlobalLock(block), bytes);
    EXPECT_EQ(bytes[kBytes / 2 - 1], 0x77);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// Locks count up and down; an unlock too many is an error of its own.
TEST_F(GlobalHeap, UnlockOfAnUnlockedMoveableBlock) {
    HLOCAL block = LocalAlloc(LHND, 8);
    ASSERT_NE(block, nullptr);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(LocalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    ASSERT_NE(LocalLock(block), nullptr);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(LocalUnlock(block));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(LocalSize(block), 8u);
    EXPECT_EQ(LocalFree(block), nullptr);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(LocalLock(block), nullptr) << "a freed handle";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A freed or foreign block is handed back with ERROR_INVALID_HANDLE instead of being freed.
TEST_F(GlobalHeap, FreeOfUnknownBlockReturnsItAndFailsSafely) {
    HGLOBAL block = GlobalAlloc(GPTR, 8);
    ASSERT_EQ(GlobalFree(block), nullptr);
    int onStack = 0;
    struct Case {
        const char* what;
        void* block;
    };
    // Both addresses are passed on as values and not read by the test. Each free function reports
    // refusal in its own way: GlobalFree and LocalFree return the block, HeapFree returns FALSE.
    for (const Case& c : {Case{"freed block", block}, Case{"stack address", &onStack}}) {
        SCOPED_TRACE(c.what);
        SetLastError(0xdeadbeef);
        EXPECT_EQ(GlobalFree(c.block), c.block);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(LocalFree(c.block), c.block);
        EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, c.block));
        EXPECT_EQ(GlobalSize(c.block), 0u);
        EXPECT_EQ(GlobalLock(c.block), nullptr);
    }
    // Null is not an unknown block: all three free functions report success for it.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, nullptr));
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST_F(GlobalHeap, HeapAllocRefusesAHeapThatIsNotTheProcessHeap) {
    int notAHeap = 0;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(HeapAlloc(&notAHeap, 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A refused call must not raise the allocation count.
    EXPECT_EQ(qtest::AllocationCount(), 0);
}

// Reset() starts the counters again: blocks from before it neither count nor push the
// outstanding figure below zero when they are freed later; an armed fault is dropped.
TEST_F(GlobalHeap, ResetStartsCountersAgainAndDisarmsTheFault) {
    HGLOBAL old = GlobalAlloc(GPTR, 8);
    qtest::FailAllocationAt(1);
    // Leaves a debug line behind, so that the empty list after Reset() means something.
    DbgPrint("before reset");
    qtest::Reset();
    EXPECT_EQ(qtest::AllocationCount(), 0);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    EXPECT_TRUE(qtest::DebugLines().empty());

    HGLOBAL fresh = GlobalAlloc(GPTR, 8);
    EXPECT_NE(fresh, nullptr) << "the fault was disarmed";
    // If the old block still counted, this free would bring the outstanding figure to 0 while
    // fresh is alive.
    EXPECT_EQ(GlobalFree(old), nullptr);
    EXPECT_EQ(qtest::OutstandingAllocations(), 1);
    EXPECT_EQ(GlobalFree(fresh), nullptr);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST(Hex, SpacedUpperCasePairs) {
    EXPECT_EQ(qtest::Hex({}), "");
    // Spaces stand between the pairs only, so four bytes give 11 characters with none trailing.
    EXPECT_EQ(qtest::Hex({0x1B, 0x63, 0x00, 0xFF}), "1B 63 00 FF");
}

}  // namespace
