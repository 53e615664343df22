/*
 * Puts five allocation interfaces behind one table of function pointers and runs the same tests on
 * each, then checks behaviour that only the Global, Local and process heap calls show. The
 * parameterised tests reach memory through a row's alloc and release alone, so a new row gets the
 * full set of checks. Both fixtures call qtest::Reset() before a test, because the expected
 * allocation counts are absolute numbers that must start from zero.
 */
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qtesthooks.h"
#include "winbase.h"
#include "winddi.h"

namespace {

// One way of allocating and freeing that the drivers use.
struct Allocator {
    const char* name;
    void* (*alloc)(bool zero, SIZE_T bytes);
    bool (*release)(void* block);  // true when the free reported success
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointers in
// Allocator. GlobalFree and LocalFree signal success with a null result and HeapFree with a
// nonzero one, so each release translates its own convention to true.
const Allocator kAllocators[] = {
    {"GlobalAlloc", [](bool zero, SIZE_T n) { return GlobalAlloc(zero ? GPTR : GMEM_FIXED, n); },
     [](void* p) { return GlobalFree(p) == nullptr; }},
    {"GlobalAlloc(moveable)", [](bool zero, SIZE_T n) { return GlobalAlloc(zero ? GHND : GMEM_MOVEABLE, n); },
     [](void* p) { return GlobalFree(p) == nullptr; }},
    {"LocalAlloc", [](bool zero, SIZE_T n) { return LocalAlloc(zero ? LPTR : LMEM_FIXED, n); },
     [](void* p) { return LocalFree(p) == nullptr; }},
    {"HeapAlloc",
     [](bool zero, SIZE_T n) { return HeapAlloc(GetProcessHeap(), zero ? HEAP_ZERO_MEMORY : 0, n); },
     [](void* p) { return HeapFree(GetProcessHeap(), 0, p) != FALSE; }},
    {"EngAllocMem",
     [](bool zero, SIZE_T n) { return EngAllocMem(zero ? FL_ZERO_MEMORY : 0, static_cast<ULONG>(n), 0x6C72716Bu); },
     [](void* p) {
         // EngFreeMem gives no result to test, so for this row the outstanding count is what shows
         // that the block went back.
         EngFreeMem(p);
         return true;
     }},
};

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

// Small blocks and blocks the size of a page surface (which come from the system in
// whole pages) are zero-filled, keep their size, and free like any other.
TEST_P(Heaps, ZeroFlagFillsTheBlock) {
    const Allocator& a = GetParam();
    // The sizes are 4099 bytes, three more than 4096, and 2948 * 560 = 1650880 bytes.
    for (const SIZE_T bytes : {SIZE_T{4096 + 3}, SIZE_T{982 * 3 + 2} * 560}) {
        // Dirty some blocks of this size first, so that a reused one would show.
        for (int i = 0; i < 4; ++i) {
            void* dirty = a.alloc(false, bytes);
            // Must stop the test on null, since the memset below writes through the pointer.
            ASSERT_NE(dirty, nullptr);
            std::memset(dirty, 0xAB, bytes);
            a.release(dirty);
        }
        auto* block = static_cast<unsigned char*>(a.alloc(true, bytes));
        ASSERT_NE(block, nullptr) << bytes;
        // A zero vector of the same length lets one memcmp cover the whole block and give a single
        // failure message.
        const std::vector<unsigned char> zeros(bytes, 0);
        EXPECT_EQ(std::memcmp(block, zeros.data(), bytes), 0) << bytes << " bytes";
        std::memset(block, 0xCD, bytes);  // every byte of it is writable
        EXPECT_TRUE(a.release(block)) << bytes;
        // Zero here also proves that the four dirty blocks were given back.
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

TEST_F(GlobalHeap, ReAllocKeepsContentsAndZeroesTheGrowth) {
    // The handle is used as an address without GlobalLock, so this test relies on moveable handles
    // pointing straight at the data.
    auto* block = static_cast<BYTE*>(GlobalAlloc(GMEM_MOVEABLE, 4));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "\x01\x02\x03\x04", 4);
    auto* grown = static_cast<BYTE*>(GlobalReAlloc(block, 8, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(GlobalSize(grown), 8u);
    EXPECT_EQ(qtest::Hex(std::vector<BYTE>(grown, grown + 8)), "01 02 03 04 00 00 00 00");
    // A resize replaces the block, so one block is outstanding and not two.
    EXPECT_EQ(qtest::OutstandingAllocations(), 1);

    // A resize also counts as an allocation for the fault. After the failure the caller still owns
    // the old block and has to free it.
    qtest::FailAllocationAt(1);
    EXPECT_EQ(GlobalReAlloc(grown, 64, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(grown), 8u) << "a failed resize leaves the block as it was";
    EXPECT_EQ(grown[3], 0x04);
    EXPECT_EQ(GlobalFree(grown), nullptr);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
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
