// The four-level path of greyscale cards: luminance packed in place, then diffused into
// the levels 0 (white) ... 3 (black).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dib/dib.h"
#include "qtesthooks.h"
#include "tests/common/dib/dib_pages.h"

namespace {

using dibtest::Page;

// The levels of a uniform area of `width` x `rows`, rows separated by " / ".
std::string DiffuseUniform(BYTE luminance, LONG width, LONG rows, SHORT gamma) {
    // The rows lie back to back without padding, so row r starts at r * width, the same layout
    // that the index below uses.
    std::vector<BYTE> bytes(static_cast<std::size_t>(width * rows), luminance);
    // EXPECT rather than ASSERT, because the fatal form returns without a value and so does not
    // compile in a function that returns a string.
    EXPECT_TRUE(DiffuseToFourLevels(width, rows, bytes.data(), gamma));
    std::string text;
    for (LONG r = 0; r < rows; ++r) {
        if (r != 0) text += " / ";
        for (LONG x = 0; x < width; ++x) {
            if (x != 0) text += ' ';
            text += static_cast<char>('0' + bytes[static_cast<std::size_t>(r * width + x)]);
        }
    }
    return text;
}

TEST(PackLuminanceTest, PacksRowsWithoutPaddingAndLeavesTheRestOfThePage) {
    Page page(3, 2, 24, 0xEE);  // 12-byte rows: 9 pixel bytes, 3 padding
    page.SetPixel(0, 0, 255, 0, 0);
    page.SetPixel(1, 0, 0, 255, 0);
    page.SetPixel(2, 0, 0, 0, 255);
    page.SetPixel(0, 1, 0, 0, 0);
    page.SetPixel(1, 1, 255, 255, 255);
    page.SetPixel(2, 1, 0, 255, 255);
    std::vector<BYTE> expected = page.bytes;
    // The quotients are cut, not rounded: pure blue gives 30 * 255 / 100 = 76.5, stored as 76, and
    // green plus red gives 70 * 255 / 100 = 178.5, stored as 178.
    const BYTE luminance[] = {76, 150, 28, 0, 255, 178};
    // Only bytes 0 to 5 change. The second row's luminance starts at byte 3, not at the 12-byte
    // stride, and bytes 6 to 23 must keep their old pixel and padding values.
    std::copy(std::begin(luminance), std::end(luminance), expected.begin());
    PackLuminance(&page.header, page.bits());
    EXPECT_EQ(qtest::Hex(page.bytes), qtest::Hex(expected));
}

TEST(PackLuminanceTest, OnlyA24BitPageIsPacked) {
    for (WORD bitCount : {WORD{1}, WORD{8}, WORD{32}}) {
        Page page(8, 2, bitCount, 0x77);
        PackLuminance(&page.header, page.bits());
        EXPECT_EQ(page.bytes, std::vector<BYTE>(page.bytes.size(), 0x77)) << bitCount << " bits";
    }
}

// (30 blue + 59 green + 11 red) / 100 of the pixel at `p`, written out plainly.
BYTE ModelLuminance(const BYTE* p) { return static_cast<BYTE>((30 * p[0] + 59 * p[1] + 11 * p[2]) / 100); }

// Every one of the 2^24 pixel values, in 4096 rows of 4096 pixels: each luminance byte
// equals the plain division.
TEST(PackLuminanceTest, EveryPixelValueGivesThePlainQuotient) {
    // Rows of 3 * 4096 = 12,288 bytes are a multiple of four, so this page has no padding. The
    // pixel number v doubles as its colour: blue is the low byte, green the middle one, red the
    // high one.
    constexpr LONG kSide = 4096;
    Page page(kSide, kSide, 24);
    for (std::size_t r = 0; r < kSide; ++r) {
        for (std::size_t x = 0; x < kSide; ++x) {
            const std::size_t v = r * kSide + x;
            page.SetPixel(x, r, static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16));
        }
    }
    // The model has to read the pixels before PackLuminance runs, since packing overwrites the
    // start of the same buffer.
    std::vector<BYTE> expected(static_cast<std::size_t>(kSide) * kSide);
    for (std::size_t r = 0; r < kSide; ++r) {
        for (std::size_t x = 0; x < kSide; ++x) expected[r * kSide + x] = ModelLuminance(page.Pixel(x, r));
    }
    PackLuminance(&page.header, page.bits());
    // A search for the first difference avoids printing 16 million bytes on failure. Since index
    // and colour are the same number, the position found names the failing pixel value directly.
    std::size_t at = 0;
    while (at < expected.size() && page.bytes[at] == expected[at]) ++at;
    ASSERT_EQ(at, expected.size()) << "first difference: pixel value " << std::hex << at;
}

// Photo pages of widths around the four pixels taken at a time: the packed bytes, the page
// after them left as it was, and nothing allocated (the lookups are built by the compiler).
TEST(PackLuminanceTest, PhotoPagesOfAnyWidthPackToThePlainQuotients) {
    // A row of 24-bit pixels has width % 4 bytes of padding, so widths 1 to 4 alone cover paddings
    // of 1, 2, 3 and 0 bytes, and 982 has 2.
    for (LONG width : {1L, 2L, 3L, 4L, 5L, 7L, 9L, 10L, 11L, 12L, 982L, 5001L}) {
      for (const dibtest::Content content :
           {dibtest::Content::PhotoLike, dibtest::Content::Saturated, dibtest::Content::HighContrast}) {
        SCOPED_TRACE(dibtest::ContentName(content));
        qtest::Reset();
        Page page(width, 5, 24);
        dibtest::FillContent(page, content, static_cast<std::uint32_t>(width));
        // Starting from a copy of the whole page means that everything after the first 5 * width
        // bytes is expected to stay unchanged, leftover pixels and padding included.
        std::vector<BYTE> expected = page.bytes;
        std::size_t out = 0;
        for (std::size_t r = 0; r < 5; ++r) {
            for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) expected[out++] = ModelLuminance(page.Pixel(x, r));
        }
        PackLuminance(&page.header, page.bits());
        EXPECT_EQ(qtest::Hex(page.bytes), qtest::Hex(expected)) << "width " << width;
        EXPECT_EQ(qtest::AllocationCount(), 0) << "width " << width;
      }
    }
}

// 0, 64, 128 and 192 leave no error; above 192 the errors only push further toward white.
TEST(DiffuseToFourLevelsTest, LevelBoundariesGiveUniformLevels) {
    struct Case {
        BYTE luminance;
        char level;
    };
    // At 230 the level value is 192 and the error 38 is split into 16, 7, 11 and 4. Sums of 256 or
    // more are capped at 255, which is still level 0.
    for (const Case c : {Case{0, '3'}, Case{64, '2'}, Case{128, '1'}, Case{192, '0'}, Case{230, '0'}, Case{255, '0'}}) {
        const std::string row(std::string(1, c.level) + " " + c.level + " " + c.level + " " + c.level + " " + c.level);
        EXPECT_EQ(DiffuseUniform(c.luminance, 5, 3, 0), row + " / " + row + " / " + row) << int{c.luminance};
    }
}

TEST(DiffuseToFourLevelsTest, UniformAreasBetweenLevelsGiveTheirPatterns) {
    struct Case {
        BYTE luminance;
        const char* levels;
    };
    // The three patterns are one pattern shifted by a level, because 32, 96 and 160 all lie 32
    // above a boundary. For 96 the first row's sums climb 96, 110, 116 and so on but stay below
    // 128, so it is all 2; the row below gets enough error to reach level 1.
    const Case cases[] = {
        {96, "2 2 2 2 2 2 2 2 / 2 1 2 1 1 1 1 2 / 2 1 2 1 2 2 1 2 / 1 2 1 2 1 2 1 2"},
        {160, "1 1 1 1 1 1 1 1 / 1 0 1 0 0 0 0 1 / 1 0 1 0 1 1 0 1 / 0 1 0 1 0 1 0 1"},
        {32, "3 3 3 3 3 3 3 3 / 3 2 3 2 2 2 2 3 / 3 2 3 2 3 3 2 3 / 2 3 2 3 2 3 2 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(DiffuseUniform(c.luminance, 8, 4, 0), c.levels) << int{c.luminance};
}

// Gamma maps the pixel's own value: gamma 100 takes 181 to 128, a level boundary.
TEST(DiffuseToFourLevelsTest, GammaMapsThePixelBeforeTheErrorIsAdded) {
    EXPECT_EQ(DiffuseUniform(181, 4, 2, 100), "1 1 1 1 / 1 1 1 1");
    // Without gamma, 181 leaves an error of 53 over 128. The next pixel gets 23 of it, reaches 204
    // and turns to level 0, so the area cannot be uniform.
    EXPECT_NE(DiffuseUniform(181, 4, 2, 0), "1 1 1 1 / 1 1 1 1");
}

TEST(DiffuseToFourLevelsTest, TouchesOnlyTheWidthTimesHeightBytes) {
    // Fifteen pixels and four guard bytes. A level written into the guard would be 0 to 3 and so
    // differ from 0xC8.
    std::vector<BYTE> bytes(5 * 3 + 4, 0xC8);
    ASSERT_TRUE(DiffuseToFourLevels(5, 3, bytes.data(), 0));
    EXPECT_EQ(dibtest::Hex(bytes.data() + 15, 4), "C8 C8 C8 C8");
}

TEST(DiffuseToFourLevelsTest, NoMemoryForTheErrorRowsLeavesTheBytes) {
    qtest::Reset();
    std::vector<BYTE> bytes(982 * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 7);
    const std::vector<BYTE> before = bytes;
    qtest::FailAllocationAt(1);
    EXPECT_FALSE(DiffuseToFourLevels(982, 3, bytes.data(), 0));
    EXPECT_EQ(bytes, before);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    // The same call without a Reset in between must now succeed, and the bytes are still the
    // original input because the failed call left them alone.
    EXPECT_TRUE(DiffuseToFourLevels(982, 3, bytes.data(), 0));
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// Without the error rows, or given a page that is not of 24 bits with positive sizes, the
// one pass leaves the page as it was.
TEST(ReduceToFourLevelsTest, RefusedPagesAndNoMemoryLeaveThePage) {
    struct Case {
        const char* what;
        LONG width, height;
        WORD bitCount;
        bool failAllocation;
    };
    const Case cases[] = {{"no memory", 982, 3, 24, true}, {"8 bits", 982, 3, 8, false},
                          {"no width", 0, 3, 24, false},   {"negative height", 982, -3, 24, false}};
    for (const Case& c : cases) {
        qtest::Reset();
        Page page(982, 3, 24);
        dibtest::FillContent(page, dibtest::Content::PhotoLike, 3);
        // The header is altered only after the page is built and filled. Page sizes its buffer
        // from the height, and FillContent loops up to it, so -3 converted to an unsigned size
        // would be enormous in both.
        page.header.biWidth = c.width;
        page.header.biHeight = c.height;
        page.header.biBitCount = c.bitCount;
        const std::vector<BYTE> before = page.bytes;
        if (c.failAllocation) qtest::FailAllocationAt(1);
        EXPECT_FALSE(ReduceToFourLevels(&page.header, page.bits(), 0)) << c.what;
        EXPECT_EQ(page.bytes, before) << c.what;
        EXPECT_EQ(qtest::OutstandingAllocations(), 0) << c.what;
    }
}

// The diffusion written out step by step on its own copy of the bytes.
std::vector<BYTE> ModelFourLevels(std::vector<BYTE> bytes, int w, int h, SHORT gamma) {
    ToneTable g;
    BuildGammaTable(g, gamma);
    // e holds the errors for the current row, f those for the next. The extra element at index w
    // takes what leaves the right edge and is not read for any pixel; the left edge is guarded by
    // x >= 1 instead.
    std::vector<int> e(w + 1, 0), f(w + 1, 0);
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i < w; ++i) {
            // Even rows run left to right and odd rows right to left, so "ahead" and "behind" swap
            // sides from row to row.
            const bool right = y % 2 == 0;
            const int x = right ? i : w - 1 - i;
            BYTE& b = bytes[static_cast<std::size_t>(y) * w + x];
            const int v = g[b] + e[x];
            // Clearing the low six bits rounds down to a multiple of 64. The cap matters once
            // errors lift v past 255: v = 300 would give 256 and a level of 3 - 4 = -1, but 255
            // gives level 0 and an error of 45.
            const int c = std::min(v & 0xFFC0, 255);
            b = static_cast<BYTE>(3 - c / 64);
            const int d = v - c;
            const int ahead = 7 * d / 16, behind = 3 * d / 16, below = 5 * d / 16;
            // The remainder takes whatever the three divisions cut off, so the shares add up to d
            // exactly: 32 splits into 14, 6, 10 and 2, and an error of 1 goes wholly into the
            // remainder.
            const int rest = d - ahead - behind - below;
            if (right) {
                e[x + 1] += ahead;
                if (x >= 1) f[x - 1] += behind;
                f[x] += below;
                f[x + 1] += rest;
            } else {
                if (x >= 1) e[x - 1] += ahead;
                f[x + 1] += behind;
                f[x] += below;
                if (x >= 1) f[x - 1] += rest;
            }
        }
        // Copy first, then clear: the next row starts with the errors gathered for it, and f must
        // be zero before it gathers those of the row after.
        e = f;
        std::fill(f.begin(), f.end(), 0);
    }
    return bytes;
}

TEST(DiffuseToFourLevelsTest, PhotoPagesMatchTheStepByStepRule) {
    struct Size {
        LONG width, height;
    };
    // Width 1 is the extreme case: the shares ahead, behind and the remainder all fall outside the
    // row, and only the share directly below is used.
    const Size sizes[] = {{982, 560}, {560, 982}, {3, 5},  {1, 4},  {2, 3},  {4, 5},
                          {9, 4},     {10, 3},    {11, 5}, {12, 4}, {5000, 3}};
    for (const Size size : sizes) {
      for (const dibtest::Content content :
           {dibtest::Content::PhotoLike, dibtest::Content::Saturated, dibtest::Content::HighContrast}) {
        for (SHORT gamma : {SHORT{0}, SHORT{-40}, SHORT{120}}) {
            SCOPED_TRACE(dibtest::ContentName(content));
            Page page(size.width, size.height, 24);
            // The sum can be negative, as in 5 - 40 = -35. The conversion to unsigned wraps in a
            // defined way, so the seed stays repeatable.
            dibtest::FillContent(page, content, static_cast<std::uint32_t>(size.height + gamma));
            // This copy must be taken while the page still holds its colours, because the one pass
            // starts from 24-bit pixels and not from packed luminance.
            Page inOnePass = page;
            PackLuminance(&page.header, page.bits());
            const std::size_t count = static_cast<std::size_t>(size.width) * size.height;
            // The model gets its own copy of just the packed bytes, as DiffuseToFourLevels
            // replaces them in the page with levels.
            const std::vector<BYTE> packed(page.bytes.begin(), page.bytes.begin() + count);
            const std::vector<BYTE> expected = ModelFourLevels(packed, size.width, size.height, gamma);
            ASSERT_TRUE(DiffuseToFourLevels(size.width, size.height, page.bits(), gamma));
            std::size_t at = 0;
            while (at < count && page.bytes[at] == expected[at]) ++at;
            EXPECT_EQ(at, count) << size.width << " x " << size.height << " gamma " << gamma << ": first difference";
            // The one pass leaves the whole page as the two steps do.
            ASSERT_TRUE(ReduceToFourLevels(&inOnePass.header, inOnePass.bits(), gamma));
            at = 0;
            while (at < page.bytes.size() && inOnePass.bytes[at] == page.bytes[at]) ++at;
            EXPECT_EQ(at, page.bytes.size()) << size.width << " x " << size.height << " gamma " << gamma
                                             << ": first difference in one pass";
        }
      }
    }
}

}  // namespace
