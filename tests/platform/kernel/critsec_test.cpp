/*
 * Checks that a critical section counts its owner's entries and keeps a second thread out until
 * the last one is left, and that deletion clears its impl pointer.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "winbase.h"

namespace {

// The owner may enter again; another thread waits until every entry has been left.
TEST(CriticalSection, RecursiveForTheOwnerExclusiveForOthers) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);

    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterCriticalSection(&section);
        entered = true;
        LeaveCriticalSection(&section);
    });
    // Gives the other thread time to reach its Enter; a slow start can hide a fault but can't
    // cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&section);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered) << "still held once";
    LeaveCriticalSection(&section);
    other.join();
    EXPECT_TRUE(entered);

    DeleteCriticalSection(&section);
    EXPECT_EQ(section.impl, nullptr);
}

}  // namespace
