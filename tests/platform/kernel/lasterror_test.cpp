/*
 * Checks that the last error belongs to a thread, by setting different codes in two threads and
 * reading both back.
 */
#include <thread>

#include <gtest/gtest.h>

#include "winbase.h"

TEST(LastError, EachThreadKeepsItsOwnCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    DWORD seenByOther = 0xdeadbeef;
    DWORD otherAfterSet = 0xdeadbeef;
    std::thread other([&] {
        seenByOther = GetLastError();  // a new thread starts clean
        SetLastError(ERROR_MOD_NOT_FOUND);
        otherAfterSet = GetLastError();
    });
    // The join makes the other thread's writes visible to the checks below.
    other.join();
    EXPECT_EQ(seenByOther, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(otherAfterSet, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
