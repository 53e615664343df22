// Mapped blocks: zero to their last asked-for byte, writable, apart from one another and on a
// huge page boundary, whatever their size against the huge page; a block of no bytes is refused.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "memhost.h"

namespace {

constexpr SIZE_T kHugePage = SIZE_T{2} << 20;

TEST(MappedBlocks, ZeroWritableAndApartAtEverySize) {
    const SIZE_T sizes[] = {1, 4096, (SIZE_T{1} << 20) + 3, 1650880, kHugePage, kHugePage + 1, 3 * kHugePage - 7};
    for (const SIZE_T bytes : sizes) {
        auto* a = static_cast<unsigned char*>(MemHostMapBlock(bytes));
        auto* b = static_cast<unsigned char*>(MemHostMapBlock(bytes));
        ASSERT_NE(a, nullptr) << bytes;
        ASSERT_NE(b, nullptr) << bytes;
        EXPECT_TRUE(std::all_of(a, a + bytes, [](unsigned char c) { return c == 0; })) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % kHugePage, 0u) << "starts on a huge page: " << bytes;
        std::memset(a, 0xa5, bytes);
        std::memset(b, 0x5a, bytes);
        EXPECT_EQ(a[0], 0xa5) << bytes;
        EXPECT_EQ(a[bytes - 1], 0xa5) << "the other block did not write over it: " << bytes;
        EXPECT_EQ(b[bytes - 1], 0x5a) << bytes;
        EXPECT_TRUE(a + bytes <= b || b + bytes <= a) << bytes;
        MemHostUnmapBlock(a, bytes);
        MemHostUnmapBlock(b, bytes);
    }
    EXPECT_EQ(MemHostMapBlock(0), nullptr);
    EXPECT_EQ(MemHostMapBlock(SIZE_MAX), nullptr);
    MemHostUnmapBlock(nullptr, kHugePage);  // nothing to give back
}

}  // namespace
