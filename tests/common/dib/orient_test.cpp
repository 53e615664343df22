// The 180-degree turns of the page and the clean-up of the 1-bit row tails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/dib/dib.h"
#include "qtesthooks.h"
#include "tests/common/dib/dib_pages.h"

namespace {

using dibtest::Page;

BYTE Reversed(BYTE b) {
    BYTE r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<BYTE>(r | (((b >> i) & 1) << (7 - i)));
    return r;
}

void FillPattern(Page& page, std::uint32_t seed) {
    for (BYTE& b : page.bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<BYTE>(seed >> 23);
    }
}

TEST(Rotate180ColorTest, MirrorsEveryRowAndReversesTheRowsWithTheirPadding) {
    Page page(3, 2, 24);
    const char names[] = "ABCDEF";
    for (std::size_t i = 0; i < 6; ++i) {
        page.SetPixel(i % 3, i / 3, static_cast<BYTE>(names[i]), static_cast<BYTE>(i), 0xC0);
    }
    std::fill(page.Row(0) + 9, page.Row(0) + 12, 0x01);
    std::fill(page.Row(1) + 9, page.Row(1) + 12, 0x02);
    EXPECT_EQ(Rotate180Color(&page.header, page.bits()), 1);
    // F E D / C B A, each pixel's bytes in their order; the padding moved with its row.
    EXPECT_EQ(dibtest::Hex(page.Row(0), 12), "46 05 C0 45 04 C0 44 03 C0 02 02 02");
    EXPECT_EQ(dibtest::Hex(page.Row(1), 12), "43 02 C0 42 01 C0 41 00 C0 01 01 01");
}

TEST(Rotate180ColorTest, MovesEveryPixelToTheOppositeCorner) {
    struct Size {
        LONG width, height;
    };
    for (const Size size : {Size{982, 560}, Size{560, 982}, Size{1, 5}, Size{7, 1}, Size{5, 3}, Size{1, 1},
                            Size{37, 3}, Size{16, 1}, Size{23, 7}}) {
        Page page(size.width, size.height, 24);
        FillPattern(page, static_cast<std::uint32_t>(size.width));
        const Page before = page;
        ASSERT_EQ(Rotate180Color(&page.header, page.bits()), 1);
        const auto w = static_cast<std::size_t>(size.width), h = static_cast<std::size_t>(size.height);
        std::size_t wrong = 0;
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                const BYTE* was = before.Pixel(w - 1 - x, h - 1 - y);
                const BYTE* is = page.Pixel(x, y);
                wrong += was[0] != is[0] || was[1] != is[1] || was[2] != is[2];
            }
        }
        EXPECT_EQ(wrong, 0u) << size.width << " x " << size.height;
        ASSERT_EQ(Rotate180Color(&page.header, page.bits()), 1);
        EXPECT_EQ(page.bytes, before.bytes) << "turned twice: " << size.width << " x " << size.height;
    }
}

TEST(Rotate180ColorTest, LeavesWhatIsNotA24BitPage) {
    EXPECT_EQ(Rotate180Color(nullptr, nullptr), 0);
    Page mono(32, 2, 1, 0x3C);
    EXPECT_EQ(Rotate180Color(&mono.header, mono.bits()), 0);
    EXPECT_EQ(mono.bytes, std::vector<BYTE>(mono.bytes.size(), 0x3C));
}

TEST(Rotate180MonoTest, ReversesWholeBytesBitwiseAndKeepsThePadding) {
    Page page(16, 2, 1, 0xEE);
    page.Row(0)[0] = 0x80;
    page.Row(0)[1] = 0x01;
    page.Row(1)[0] = 0xF0;
    page.Row(1)[1] = 0x00;
    EXPECT_EQ(Rotate180Mono(&page.header, page.bits()), 1);
    EXPECT_EQ(dibtest::Hex(page.bits(), 8), "00 0F EE EE 80 01 EE EE");

    Page three(16, 3, 1, 0xEE);
    three.Row(1)[0] = 0x12;
    three.Row(1)[1] = 0x34;
    Rotate180Mono(&three.header, three.bits());
    EXPECT_EQ(dibtest::Hex(three.Row(1), 4), "2C 48 EE EE");
}

// Where the width is a multiple of 8 the turn is exactly the byte rule, on any content.
TEST(Rotate180MonoTest, WholeByteWidthsFollowTheByteRule) {
    for (LONG width : {560L, 8L, 24L, 992L}) {
        for (LONG height : {982L, 1L, 2L, 3L}) {
            Page page(width, height, 1);
            FillPattern(page, static_cast<std::uint32_t>(width * height));
            const Page before = page;
            ASSERT_EQ(Rotate180Mono(&page.header, page.bits()), 1);
            const std::size_t n = static_cast<std::size_t>(width) / 8, h = static_cast<std::size_t>(height);
            std::size_t wrong = 0;
            for (std::size_t r = 0; r < h; ++r) {
                for (std::size_t k = 0; k < page.stride; ++k) {
                    const BYTE want = k < n ? Reversed(before.bytes[(h - 1 - r) * page.stride + n - 1 - k])
                                            : before.bytes[r * page.stride + k];
                    wrong += page.Row(r)[k] != want;
                }
            }
            EXPECT_EQ(wrong, 0u) << width << " x " << height;
        }
    }
}

// Other widths (the landscape page has 6 pixels in its last data byte) are turned pixel
// for pixel; the bits past the width come out 0 and the padding bytes stay.
TEST(Rotate180MonoTest, OtherWidthsTurnEveryPixel) {
    struct Size {
        LONG width, height;
    };
    for (const Size size : {Size{982, 560}, Size{10, 3}, Size{5, 2}, Size{1, 1}, Size{33, 4}, Size{7, 5}}) {
        Page page(size.width, size.height, 1);
        FillPattern(page, static_cast<std::uint32_t>(size.width + 100 * size.height));
        const Page before = page;
        ASSERT_EQ(Rotate180Mono(&page.header, page.bits()), 1);
        const auto w = static_cast<std::size_t>(size.width), h = static_cast<std::size_t>(size.height);
        const std::size_t dataBytes = (w + 7) / 8;
        std::size_t wrongPixels = 0, wrongTails = 0, wrongPadding = 0;
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < w; ++x) wrongPixels += page.Dot(x, y) != before.Dot(w - 1 - x, h - 1 - y);
            for (std::size_t x = w; x < 8 * dataBytes; ++x) wrongTails += page.Dot(x, y);
            for (std::size_t k = dataBytes; k < page.stride; ++k) {
                wrongPadding += page.Row(y)[k] != before.bytes[y * page.stride + k];
            }
        }
        EXPECT_EQ(wrongPixels, 0u) << size.width << " x " << size.height;
        EXPECT_EQ(wrongTails, 0u) << size.width << " x " << size.height;
        EXPECT_EQ(wrongPadding, 0u) << size.width << " x " << size.height;
    }
}

TEST(Rotate180MonoTest, LeavesWhatIsNotA1BitPage) {
    EXPECT_EQ(Rotate180Mono(nullptr, nullptr), 0);
    Page color(4, 2, 24, 0x3C);
    EXPECT_EQ(Rotate180Mono(&color.header, color.bits()), 0);
    EXPECT_EQ(color.bytes, std::vector<BYTE>(color.bytes.size(), 0x3C));
}

TEST(ClearRowTailsTest, ClearsTheBitsFromTheWidthToTheRowEnd) {
    struct Case {
        LONG width;
        const char* lastBytes;  // the last four bytes of every row afterwards
    };
    const Case cases[] = {
        {982, "FF FF FC 00"},  // 124-byte rows: pixels 982 and 983 of byte 122, all of byte 123
        {560, "FF FF 00 00"},  // 72-byte rows: bytes 70 and 71
        {992, "FF FF FF FF"},  // a multiple of 32: nothing
        {1, "80 00 00 00"},
    };
    for (const Case& c : cases) {
        qtest::Reset();
        Page page(c.width, 3, 1, 0xFF);
        EXPECT_EQ(ClearRowTails(&page.header, page.bits()), 1);
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_EQ(dibtest::Hex(page.Row(r) + page.stride - 4, 4), c.lastBytes) << c.width << " row " << r;
            EXPECT_EQ(std::count(page.Row(r), page.Row(r) + page.stride - 4, 0xFF), static_cast<long>(page.stride - 4));
        }
        EXPECT_TRUE(qtest::DebugLines().empty());
    }
}

// A page that does not say 1 bit is a broken promise of the caller: reported, then
// cleared as a 1-bit page all the same.
TEST(ClearRowTailsTest, ReportsADepthOtherThanOneAndClearsAnyway) {
    qtest::Reset();
    Page page(982, 2, 1, 0xFF);
    page.header.biBitCount = 24;  // the memory holds the 1-bit rows and more
    EXPECT_EQ(ClearRowTails(&page.header, page.bits()), 1);
    EXPECT_EQ(qtest::DebugLines(), std::vector<std::string>{"Assertion failed: common\\dib (109)\n"});
    EXPECT_EQ(dibtest::Hex(page.Row(1) + 122, 2), "FC 00");
}

}  // namespace
