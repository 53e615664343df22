// The luminance of a row with every byte twice: both forms give Luminance() of every
// pixel in both bytes of its pair, on every width that ends within or at a vector step,
// any alignment, random, saturated and extreme content, and write nothing past the pairs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/dib/dib.h"
#include "common/dib/luminance_pairs.h"
#include "qtesthooks.h"

namespace {

constexpr BYTE kSentinel = 0xA5;
constexpr std::size_t kSentinels = 4;

// `offset` bytes of 0x5A, then the row's pixels and nothing after them, so that the
// sanitizer catches a read past the row. Every fourth seed gives pixels of only 0 and 255.
std::vector<BYTE> RowBytes(std::size_t width, std::size_t offset, std::uint32_t seed) {
    std::vector<BYTE> bytes(offset + 3 * width, 0x5A);
    std::uint32_t state = seed;
    for (std::size_t i = offset; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = seed % 4 == 0 ? ((state >> 28) & 1 ? 255 : 0) : static_cast<BYTE>(state >> 24);
    }
    return bytes;
}

// The pairs as the rule gives them, then the sentinels.
std::vector<BYTE> Expected(const BYTE* pixels, std::size_t width) {
    std::vector<BYTE> out(2 * width + kSentinels, kSentinel);
    for (std::size_t x = 0; x < width; ++x) {
        out[2 * x] = out[2 * x + 1] = Luminance(pixels[3 * x], pixels[3 * x + 1], pixels[3 * x + 2]);
    }
    return out;
}

TEST(LuminancePairsTest, BothFormsGiveEveryPixelsLuminanceTwice) {
    const bool vector = dibrow::LuminancePairsVector(nullptr, nullptr, 0);
    if (!vector) std::printf("no vector form on this processor: the plain form alone is checked\n");
    std::uint32_t seed = 1;
    for (std::size_t width : {1, 2, 5, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 982, 5000}) {
        for (std::size_t offset : {0, 1, 3, 7}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", offset " + std::to_string(offset));
            const std::vector<BYTE> row = RowBytes(width, offset, seed++);
            const std::vector<BYTE> want = Expected(row.data() + offset, width);
            std::vector<BYTE> plain(want.size(), kSentinel);
            dibrow::LuminancePairsPlain(plain.data(), row.data() + offset, width);
            EXPECT_EQ(qtest::Hex(plain), qtest::Hex(want));
            if (vector) {
                std::vector<BYTE> vectorOut(want.size(), kSentinel);
                ASSERT_TRUE(dibrow::LuminancePairsVector(vectorOut.data(), row.data() + offset, width));
                EXPECT_EQ(qtest::Hex(vectorOut), qtest::Hex(want));
            }
            std::vector<BYTE> chosen(want.size(), kSentinel);
            dibrow::LuminancePairs(chosen.data(), row.data() + offset, width);
            EXPECT_EQ(qtest::Hex(chosen), qtest::Hex(want));
        }
    }
}

// The sums nearest to each multiple of 100, where a division that is slightly off would
// give the next value: every blue, green and red byte at the extremes of the others.
TEST(LuminancePairsTest, EveryByteAtTheExtremesOfTheOthersGivesThePlainQuotient) {
    std::vector<BYTE> pixels;
    for (unsigned v = 0; v < 256; ++v) {
        for (unsigned a : {0u, 255u}) {
            for (unsigned b : {0u, 255u}) {
                for (const auto& p : {std::vector<unsigned>{v, a, b}, {a, v, b}, {a, b, v}}) {
                    for (unsigned c : p) pixels.push_back(static_cast<BYTE>(c));
                }
            }
        }
    }
    const std::size_t width = pixels.size() / 3;
    const std::vector<BYTE> want = Expected(pixels.data(), width);
    std::vector<BYTE> got(want.size(), kSentinel);
    dibrow::LuminancePairs(got.data(), pixels.data(), width);
    EXPECT_EQ(qtest::Hex(got), qtest::Hex(want));
}

}  // namespace
