// Tone tables, bitmap views and the channel mapping, in the graphics driver's build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "common/dib/dib.h"
#include "qtesthooks.h"
#include "tests/common/dib/dib_pages.h"

namespace {

using dibtest::Page;

ToneTable Identity() {
    ToneTable t;
    std::iota(t.begin(), t.end(), 0);
    return t;
}

// The indices of the table whose entry is `value`.
std::vector<int> IndicesOf(const ToneTable& t, int value) {
    std::vector<int> out;
    for (int i = 0; i < 256; ++i) {
        if (t[i] == value) out.push_back(i);
    }
    return out;
}

struct Entry {
    int index;
    int value;
};

TEST(BuildGammaTableTest, KnownEntries) {
    struct Case {
        SHORT gamma;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {100, {{0, 0}, {11, 0}, {12, 1}, {128, 64}, {255, 255}}},
        {-50, {{0, 0}, {1, 16}, {128, 181}, {255, 255}}},
    };
    for (const Case& c : cases) {
        ToneTable t;
        BuildGammaTable(t, c.gamma);
        for (const Entry e : c.entries) EXPECT_EQ(t[e.index], e.value) << "gamma " << c.gamma << " entry " << e.index;
    }
}

TEST(BuildGammaTableTest, ZeroIsTheIdentityAndMinus100OrBelowIsAllWhite) {
    ToneTable t;
    BuildGammaTable(t, 0);
    EXPECT_EQ(t, Identity());
    for (SHORT gamma : {SHORT{-100}, SHORT{-101}, SHORT{-5000}, SHORT{-32768}}) {
        BuildGammaTable(t, gamma);
        EXPECT_EQ(IndicesOf(t, 255).size(), 256u) << "gamma " << gamma;
    }
}

// The conversions to one bit decide by comparing luminances with a bound, which is only
// the same as mapping each pixel when no gamma table ever decreases.
TEST(BuildGammaTableTest, NoTableEverDecreases) {
    for (int gamma = -32768; gamma <= 32767; ++gamma) {
        ToneTable t;
        BuildGammaTable(t, static_cast<SHORT>(gamma));
        ASSERT_TRUE(std::is_sorted(t.begin(), t.end())) << "gamma " << gamma;
    }
}

TEST(BuildIntensityTableTest, ZeroIsTheIdentityAndHalfwayValuesRoundTowardTheEntry) {
    ToneTable t;
    BuildIntensityTable(t, 0);
    EXPECT_EQ(t, Identity());
    BuildIntensityTable(t, 50);
    EXPECT_EQ(dibtest::Hex(t.data(), 4), "7F 80 80 81");
    EXPECT_EQ(dibtest::Hex(t.data() + 252, 4), "FD FE FE FF");
    BuildIntensityTable(t, -50);
    EXPECT_EQ(dibtest::Hex(t.data(), 4), "00 01 01 02");
    EXPECT_EQ(dibtest::Hex(t.data() + 252, 4), "7E 7F 7F 80");
}

// The quotient is rounded before the product, so the extreme tables are uneven; stored
// settings of printed cards rely on exactly these entries.
TEST(BuildIntensityTableTest, ExtremeValuesKeepTheirUnevenEntries) {
    ToneTable t;
    BuildIntensityTable(t, 100);
    EXPECT_EQ(IndicesOf(t, 254),
              (std::vector<int>{0, 2, 4, 23, 25, 27, 29, 48, 50, 52, 54, 139, 140, 141, 142, 197, 198, 226}));
    EXPECT_EQ(IndicesOf(t, 255).size(), 256u - 18u);
    BuildIntensityTable(t, -100);
    EXPECT_EQ(IndicesOf(t, 1),
              (std::vector<int>{29, 57, 58, 113, 114, 115, 116, 201, 203, 205, 207, 226, 228, 230, 232, 251, 253,
                                255}));
    EXPECT_EQ(IndicesOf(t, 0).size(), 256u - 18u);
}

// Beyond +-100 the entries would leave the byte range: they are held at 255 and 0 (200
// at intensity 150 would otherwise come out as 26).
TEST(BuildIntensityTableTest, ValuesBeyond100SaturateInsteadOfWrapping) {
    struct Case {
        LONG value;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {150, {{200, 255}, {0, 255}, {255, 255}}},
        {101, {{0, 255}, {100, 255}}},
        {-150, {{200, 0}, {255, 0}, {0, 0}}},
        {2147483647, {{0, 255}, {128, 255}}},
        {-2147483647 - 1, {{1, 0}, {255, 0}}},
    };
    for (const Case& c : cases) {
        ToneTable t;
        BuildIntensityTable(t, c.value);
        for (const Entry e : c.entries) EXPECT_EQ(t[e.index], e.value) << "value " << c.value << " entry " << e.index;
    }
}

TEST(BuildContrastCurveTest, KnownEntries) {
    struct Case {
        LONG value;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {0, {{128, 129}}},
        {100, {{1, 22}, {128, 222}, {253, 255}, {254, 255}, {255, 255}}},
    };
    for (const Case& c : cases) {
        ToneTable t;
        BuildContrastCurve(t, c.value);
        for (const Entry e : c.entries) EXPECT_EQ(t[e.index], e.value) << "value " << c.value << " entry " << e.index;
    }
    ToneTable t;
    BuildContrastCurve(t, -1);
    EXPECT_EQ(t, Identity());
    BuildContrastCurve(t, -100);
    EXPECT_EQ(IndicesOf(t, 0).size(), 256u);
}

// A steep curve reaches b = 1 exactly, 256 in the table's scale: it is held at 255
// instead of wrapping to 0. Below -101 the exponent is negative and the curve undefined.
TEST(BuildContrastCurveTest, SaturatesAtTheTopAndIsZeroWhereUndefined) {
    for (LONG value : {LONG{5000}, LONG{2147483647}}) {
        ToneTable t;
        BuildContrastCurve(t, value);
        EXPECT_EQ(IndicesOf(t, 0), std::vector<int>{0}) << "value " << value;
        EXPECT_EQ(t[255], 255) << "value " << value;
    }
    for (LONG value : {LONG{-101}, LONG{-102}, LONG{-1000}, LONG{-2147483647 - 1}}) {
        ToneTable filled;
        filled.fill(0xAB);
        BuildContrastCurve(filled, value);
        EXPECT_EQ(IndicesOf(filled, 0).size(), 256u) << "value " << value;
    }
}

TEST(MakeBitmapViewTest, GraphicsDriverViewHoldsAHeaderCopyUntilFreed) {
    struct Case {
        LONG width, height;
        WORD bitCount;
        DWORD clrUsed;
        LONG colorCount;
        DWORD stride;
    };
    const Case cases[] = {
        {982, 560, 24, 0, 0, 2948},
        {560, 982, 24, 0, 0, 1680},
        {10, 3, 8, 0, 256, 12},
        {10, 3, 8, 16, 16, 12},
        {982, 560, 1, 0, 2, 124},
    };
    for (const Case& c : cases) {
        qtest::Reset();
        Page page(c.width, c.height, c.bitCount);
        page.header.biClrUsed = c.clrUsed;
        std::vector<BYTE> data(4 * static_cast<std::size_t>(c.colorCount) + page.bytes.size());
        BitmapView view;
        std::memset(&view, 0xAB, sizeof view);
        ASSERT_EQ(MakeBitmapView(&page.header, data.data(), &view), kDibOk);
        EXPECT_NE(view.header, &page.header);
        EXPECT_EQ(std::memcmp(view.header, &page.header, sizeof page.header), 0);
        EXPECT_EQ(view.colorCount, c.colorCount);
        EXPECT_EQ(view.colorTable, data.data());
        EXPECT_EQ(view.bits, data.data() + 4 * c.colorCount);
        EXPECT_EQ(view.left, 0u);
        EXPECT_EQ(view.top, 0u);
        EXPECT_EQ(view.right, static_cast<DWORD>(c.width - 1));
        EXPECT_EQ(view.bottom, static_cast<DWORD>(c.height - 1));
        EXPECT_EQ(view.stride, c.stride) << c.width << " x " << c.bitCount;
        EXPECT_EQ(qtest::OutstandingAllocations(), 1);
        FreeBitmapView(&view);
        EXPECT_EQ(view.header, nullptr);
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

TEST(MakeBitmapViewTest, NoMemoryForTheHeaderCopyGivesACleanView) {
    qtest::Reset();
    Page page(4, 4, 24);
    BitmapView view;
    std::memset(&view, 0xAB, sizeof view);
    qtest::FailAllocationAt(1);
    EXPECT_EQ(MakeBitmapView(&page.header, page.bits(), &view), kDibNoMemory);
    const BitmapView clean{};
    EXPECT_EQ(std::memcmp(&view, &clean, sizeof view), 0);
    EXPECT_EQ(CheckBitmapView(&view), kDibBadView);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// A view on a header without touching its bits (CheckBitmapView never reads them).
struct CheckCase {
    const char* what;
    LONG width, height;
    WORD bitCount;
    DWORD compression;
    int code;
};

TEST(CheckBitmapViewTest, LimitsDepthsAndCompression) {
    const CheckCase cases[] = {
        {"24-bit 32768 wide", 32768, 1, 24, 0, kDibOk},
        {"24-bit 32769 wide", 32769, 1, 24, 0, kDibBadView},
        {"24-bit 32768 high", 1, 32768, 24, 0, kDibOk},
        {"24-bit 32769 high", 1, 32769, 24, 0, kDibBadView},
        {"8-bit", 100, 100, 8, 0, kDibOk},
        {"1-bit", 982, 560, 1, 0, kDibBadDepth},
        {"1-bit 262144 wide", 262144, 1, 1, 0, kDibBadDepth},
        {"1-bit 262145 wide", 262145, 1, 1, 0, kDibBadView},
        {"16-bit", 10, 10, 16, 0, kDibBadDepth},
        {"compressed 8-bit", 10, 10, 8, 1, kDibCompressed},
        {"compressed 24-bit", 10, 10, 24, 3, kDibCompressed},
        {"top-down", 10, -10, 24, 0, kDibBadView},
        {"no width", 0, 10, 24, 0, kDibBadView},
    };
    BYTE dummy = 0;
    for (const CheckCase& c : cases) {
        qtest::Reset();
        BITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biBitCount = c.bitCount;
        header.biCompression = c.compression;
        BitmapView view;
        ASSERT_EQ(MakeBitmapView(&header, &dummy, &view), kDibOk);
        view.bits = &dummy;  // only the header matters here
        EXPECT_EQ(CheckBitmapView(&view), c.code) << c.what;
        FreeBitmapView(&view);
    }
}

TEST(CheckBitmapViewTest, RefusesMissingPartsAndShortStrides) {
    Page page(10, 4, 24);
    BitmapView view;
    ASSERT_EQ(MakeBitmapView(&page.header, page.bits(), &view), kDibOk);
    BitmapView broken = view;
    broken.bits = nullptr;
    EXPECT_EQ(CheckBitmapView(&broken), kDibBadView);
    broken = view;
    broken.header = nullptr;
    EXPECT_EQ(CheckBitmapView(&broken), kDibBadView);
    broken = view;
    broken.stride = 29;  // 10 pixels need 30 bytes
    EXPECT_EQ(CheckBitmapView(&broken), kDibBadView);
    broken.stride = 30;
    EXPECT_EQ(CheckBitmapView(&broken), kDibOk);
    broken = view;
    broken.right = 10;
    EXPECT_EQ(CheckBitmapView(&broken), kDibBadView);
    broken = view;
    broken.bottom = 4;
    EXPECT_EQ(CheckBitmapView(&broken), kDibBadView);
    FreeBitmapView(&view);
}

TEST(CheckBitmapViewTest, PutsReversedCornersInOrder) {
    Page page(10, 4, 24);
    BitmapView view;
    ASSERT_EQ(MakeBitmapView(&page.header, page.bits(), &view), kDibOk);
    view.left = 7;
    view.right = 2;
    view.top = 3;
    view.bottom = 1;
    EXPECT_EQ(CheckBitmapView(&view), kDibOk);
    EXPECT_EQ(view.left, 2u);
    EXPECT_EQ(view.right, 7u);
    EXPECT_EQ(view.top, 1u);
    EXPECT_EQ(view.bottom, 3u);
    FreeBitmapView(&view);
}

// Tables that tell the channels apart: blue + 1, green + 2, red + 3.
struct ChannelTables {
    ToneTable red, green, blue;
    ChannelTables() {
        for (int i = 0; i < 256; ++i) {
            blue[i] = static_cast<BYTE>(i + 1);
            green[i] = static_cast<BYTE>(i + 2);
            red[i] = static_cast<BYTE>(i + 3);
        }
    }
};

// Widths around the 24 bytes the mapping takes at a time, and the bytes each row must hold
// afterwards: every pixel byte through its channel's table, the padding as it was.
TEST(MapChannelsTest, InPlaceMapsEachChannelThroughItsTableAndLeavesPadding) {
    for (LONG width : {3L, 8L, 11L, 17L}) {
        qtest::Reset();
        Page page(width, 2, 24, 0x10);
        BitmapView view;
        ASSERT_EQ(MakeBitmapView(&page.header, page.bits(), &view), kDibOk);
        const ChannelTables t;
        EXPECT_EQ(MapChannels(t.red, t.green, t.blue, &view, &view), kDibOk);
        std::vector<BYTE> row;
        for (LONG x = 0; x < width; ++x) row.insert(row.end(), {0x11, 0x12, 0x13});
        row.resize(page.stride, 0x10);
        for (std::size_t r = 0; r < 2; ++r) EXPECT_EQ(dibtest::Hex(page.Row(r), page.stride), qtest::Hex(row)) << width;
        FreeBitmapView(&view);
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

TEST(MapChannelsTest, EightBitUsesTheRedTable) {
    for (LONG width : {5L, 30L}) {
        Page page(width, 1, 8, 0x40);
        BitmapView view;
        ASSERT_EQ(MakeBitmapView(&page.header, page.bits(), &view), kDibOk);
        view.bits = page.bits();  // no colour table in front of these rows
        const ChannelTables t;
        EXPECT_EQ(MapChannels(t.red, t.green, t.blue, &view, &view), kDibOk);
        std::vector<BYTE> row(static_cast<std::size_t>(width), 0x43);
        row.resize(page.stride, 0x40);
        EXPECT_EQ(qtest::Hex(page.bytes), qtest::Hex(row)) << width;
        FreeBitmapView(&view);
    }
}

// Window rows count from the last stored row; only the common part of the two windows
// is written, from each window's own corner.
TEST(MapChannelsTest, DifferentWindowsMapOnlyTheirCommonPart) {
    Page source(4, 3, 8);
    Page dest(4, 3, 8, 0xEE);
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t x = 0; x < 4; ++x) source.Row(r)[x] = static_cast<BYTE>(0x10 * r + x);
    }
    BitmapView from, to;
    ASSERT_EQ(MakeBitmapView(&source.header, source.bits(), &from), kDibOk);
    ASSERT_EQ(MakeBitmapView(&dest.header, dest.bits(), &to), kDibOk);
    from.bits = source.bits();  // no colour tables in front of these rows
    to.bits = dest.bits();
    // Source: columns 1..3 of window rows 0..2 (all stored rows); destination: columns
    // 2..3 of window rows 1..2 (stored rows 1 and 0). Common part: 2 x 2.
    from.left = 1;
    to.left = 2;
    to.top = 1;
    const ToneTable identity = Identity();
    EXPECT_EQ(MapChannels(identity, identity, identity, &from, &to), kDibOk);
    // Window row 0 of the source (stored row 2: 21 22) lands on window row 1 of the
    // destination (stored row 1), window row 1 (stored row 1: 11 12) on stored row 0.
    EXPECT_EQ(dibtest::Hex(dest.Row(0), 4), "EE EE 11 12");
    EXPECT_EQ(dibtest::Hex(dest.Row(1), 4), "EE EE 21 22");
    EXPECT_EQ(dibtest::Hex(dest.Row(2), 4), "EE EE EE EE");
    FreeBitmapView(&from);
    FreeBitmapView(&to);
}

// Windows of one bitmap that overlap: every row is read whole before any of it is
// written, so a window moved one column on gets the mapped bytes of the original row.
TEST(MapChannelsTest, OverlappingWindowsOfOneRowMapTheOriginalBytes) {
    Page page(6, 1, 8);
    for (BYTE i = 0; i < 6; ++i) page.bits()[i] = static_cast<BYTE>(0x10 * i);
    BitmapView from, to;
    ASSERT_EQ(MakeBitmapView(&page.header, page.bits(), &from), kDibOk);
    ASSERT_EQ(MakeBitmapView(&page.header, page.bits(), &to), kDibOk);
    from.bits = to.bits = page.bits();
    from.right = 3;  // columns 0 ... 3
    to.left = 1;     // columns 1 ... 5
    const ChannelTables t;  // + 3 through the red table
    EXPECT_EQ(MapChannels(t.red, t.green, t.blue, &from, &to), kDibOk);
    EXPECT_EQ(dibtest::Hex(page.bits(), 6), "00 03 13 23 33 50");
    FreeBitmapView(&from);
    FreeBitmapView(&to);
}

// The bytes of `page`'s rows after a plain mapping: byte i of a pixel through its channel's
// table (every byte of an 8-bit page through the red one), the padding as it was.
std::vector<BYTE> ModelMapped(const Page& page, const ToneTable& red, const ToneTable& green, const ToneTable& blue) {
    std::vector<BYTE> out = page.bytes;
    const std::size_t pixelBytes = static_cast<std::size_t>(page.header.biWidth) * (page.header.biBitCount / 8);
    const ToneTable* byPosition[3] = {&blue, &green, &red};
    for (std::size_t r = 0; r < static_cast<std::size_t>(page.header.biHeight); ++r) {
        for (std::size_t i = 0; i < pixelBytes; ++i) {
            const ToneTable& t = page.header.biBitCount == 8 ? red : *byPosition[i % 3];
            out[r * page.stride + i] = t[page.Row(r)[i]];
        }
    }
    return out;
}

// Intensity tables for the mapping tests, and sets of them for the three channels.
struct IntensityTables {
    ToneTable bright, dark, identity = Identity();
    IntensityTables() {
        BuildIntensityTable(bright, 30);
        BuildIntensityTable(dark, -45);
    }
};

struct Tables {
    const char* what;
    const ToneTable *red, *green, *blue;
};

// Three equal tables (and any 8-bit page) go through one table's lookups (vectors, or
// pairs without them), others through three; all give the plain mapping at widths around
// the bytes taken at a time, in place and from another bitmap.
TEST(MapChannelsTest, EqualAndUnequalTablesGiveThePlainMapping) {
    const IntensityTables it;
    const ToneTable &bright = it.bright, &dark = it.dark, &identity = it.identity;
    const Tables tables[] = {
        {"equal", &bright, &bright, &bright},
        {"red differs", &dark, &bright, &bright},
        {"blue differs", &bright, &bright, &identity},
    };
    for (const Tables& t : tables) {
        for (WORD bitCount : {WORD{24}, WORD{8}}) {
            for (LONG width : {1L, 2L, 3L, 4L, 5L, 8L, 9L, 10L, 11L, 12L, 17L, 982L, 5003L}) {
                for (const bool inPlace : {true, false}) {
                  // Ramp bytes, then the ends of the scale alternating in runs.
                  for (const bool extremes : {false, true}) {
                    qtest::Reset();
                    Page page(width, 3, bitCount);
                    for (std::size_t i = 0; i < page.bytes.size(); ++i)
                        page.bytes[i] = extremes ? ((i * 7 / 5) % 2 ? 0xFF : 0x00) : static_cast<BYTE>(i * 151 + 7);
                    const std::vector<BYTE> expected = ModelMapped(page, *t.red, *t.green, *t.blue);
                    Page dest = page;
                    Page& target = inPlace ? page : dest;
                    BitmapView from, to;
                    ASSERT_EQ(MakeBitmapView(&page.header, page.bits(), &from), kDibOk);
                    ASSERT_EQ(MakeBitmapView(&target.header, target.bits(), &to), kDibOk);
                    from.bits = page.bits();  // no colour tables in front of these rows
                    to.bits = target.bits();
                    EXPECT_EQ(MapChannels(*t.red, *t.green, *t.blue, &from, &to), kDibOk);
                    EXPECT_EQ(qtest::Hex(target.bytes), qtest::Hex(expected))
                        << t.what << ", " << bitCount << " bits, width " << width << (inPlace ? ", in place" : "")
                        << (extremes ? ", extremes" : "");
                    FreeBitmapView(&from);
                    FreeBitmapView(&to);
                    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
                  }
                }
            }
        }
    }
}

// Rows at odd strides, so that they start at every address alignment, and windows that
// start a column in: mapped in place, and one column on within the same bitmap, where each
// row goes through the scratch row. Every window byte comes out through its channel's table
// from the original bytes, and nothing outside the destination window changes.
TEST(MapChannelsTest, OddStridesAndShiftedWindowsGiveThePlainMapping) {
    const IntensityTables it;
    const Tables tables[] = {{"equal", &it.bright, &it.bright, &it.bright},
                             {"unequal", &it.dark, &it.bright, &it.identity}};
    constexpr DWORD kHeight = 3;
    for (const Tables& t : tables) {
        for (LONG width : {12L, 37L, 982L}) {
            for (const bool shifted : {false, true}) {
                qtest::Reset();
                Page page(width, kHeight, 24);
                const DWORD stride = 3 * static_cast<DWORD>(width) + 5;  // odd, and longer than the row
                page.bytes.resize(std::size_t{stride} * kHeight);
                for (std::size_t i = 0; i < page.bytes.size(); ++i) page.bytes[i] = static_cast<BYTE>(i * 151 + 7);
                const std::vector<BYTE> original = page.bytes;
                BitmapView from, to;
                ASSERT_EQ(MakeBitmapView(&page.header, page.bits(), &from), kDibOk);
                ASSERT_EQ(MakeBitmapView(&page.header, page.bits(), &to), kDibOk);
                from.bits = to.bits = page.bits();
                from.stride = to.stride = stride;
                from.left = to.left = 1;
                if (shifted) to.left = 2;
                EXPECT_EQ(MapChannels(*t.red, *t.green, *t.blue, &from, &to), kDibOk);
                std::vector<BYTE> expected = original;
                const std::size_t pixels = static_cast<std::size_t>(width) - to.left;
                const ToneTable* byPosition[3] = {t.blue, t.green, t.red};
                for (std::size_t r = 0; r < kHeight; ++r) {
                    for (std::size_t i = 0; i < 3 * pixels; ++i) {
                        expected[r * stride + 3 * to.left + i] = (*byPosition[i % 3])[original[r * stride + 3 + i]];
                    }
                }
                EXPECT_EQ(qtest::Hex(page.bytes), qtest::Hex(expected))
                    << t.what << ", width " << width << (shifted ? ", shifted a column" : ", in place");
                FreeBitmapView(&from);
                FreeBitmapView(&to);
                EXPECT_EQ(qtest::OutstandingAllocations(), 0);
            }
        }
    }
}

TEST(MapChannelsTest, RefusalsLeaveTheBitmapAlone) {
    qtest::Reset();
    Page page(4, 2, 24, 0x55);
    Page grey(4, 2, 8, 0x55);
    Page mono(32, 2, 1, 0x55);
    BitmapView view, greyView, monoView;
    ASSERT_EQ(MakeBitmapView(&page.header, page.bits(), &view), kDibOk);
    ASSERT_EQ(MakeBitmapView(&grey.header, grey.bits(), &greyView), kDibOk);
    greyView.bits = grey.bits();
    ASSERT_EQ(MakeBitmapView(&mono.header, mono.bits(), &monoView), kDibOk);
    monoView.bits = mono.bits();
    const ChannelTables t;
    EXPECT_EQ(MapChannels(t.red, t.green, t.blue, &view, &greyView), kDibBadDepth);
    EXPECT_EQ(MapChannels(t.red, t.green, t.blue, &monoView, &monoView), kDibBadDepth);
    const int before = qtest::OutstandingAllocations();
    qtest::FailAllocationAt(1);
    EXPECT_EQ(MapChannels(t.red, t.green, t.blue, &view, &view), kDibNoMemory);
    EXPECT_EQ(qtest::OutstandingAllocations(), before);
    for (Page* p : {&page, &grey, &mono}) EXPECT_EQ(std::vector<BYTE>(p->bytes.size(), 0x55), p->bytes);
    FreeBitmapView(&view);
    FreeBitmapView(&greyView);
    FreeBitmapView(&monoView);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

TEST(AdjustIntensityTest, MapsThePageInPlaceAndGivesBackItsMemory) {
    qtest::Reset();
    Page page(3, 2, 24, 0x33);
    page.SetPixel(0, 0, 0, 128, 254);
    AdjustIntensity(50, 0, -50, &page.header, page.bits());
    // Red through the +50 table (0x33 -> 0x99, 254 -> 254), green unchanged, blue
    // through -50 (0x33 -> 0x1A, 0 -> 0); the padding stays.
    const char* row = "00 80 FE 1A 33 99 1A 33 99 33 33 33";
    EXPECT_EQ(dibtest::Hex(page.Row(0), 12), row);
    EXPECT_EQ(dibtest::Hex(page.Row(1), 12), "1A 33 99 1A 33 99 1A 33 99 33 33 33");
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// Each channel through the table of its own value, whichever of the values are the same.
TEST(AdjustIntensityTest, EachChannelTakesTheTableOfItsValue) {
    struct Values {
        LONG red, green, blue;
    };
    const Values cases[] = {{30, 30, 30}, {30, -40, -40}, {-40, 30, -40}, {-40, -40, 30}, {10, 20, 30}};
    for (const Values& v : cases) {
        qtest::Reset();
        Page page(37, 2, 24);
        for (std::size_t i = 0; i < page.bytes.size(); ++i) page.bytes[i] = static_cast<BYTE>(i * 151 + 7);
        ToneTable red, green, blue;
        BuildIntensityTable(red, v.red);
        BuildIntensityTable(green, v.green);
        BuildIntensityTable(blue, v.blue);
        const std::vector<BYTE> expected = ModelMapped(page, red, green, blue);
        AdjustIntensity(v.red, v.green, v.blue, &page.header, page.bits());
        EXPECT_EQ(qtest::Hex(page.bytes), qtest::Hex(expected)) << v.red << ", " << v.green << ", " << v.blue;
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

TEST(AdjustIntensityTest, PagesItCannotOrNeedNotMapStayUnchanged) {
    struct Case {
        const char* what;
        WORD bitCount;
        LONG value;
        int failAllocation;  // 0: none
    };
    const Case cases[] = {
        {"value 0", 24, 0, 0},
        {"1-bit page", 1, 80, 0},
        {"no memory for the header copy", 24, 80, 1},
        {"no memory for the scratch row", 24, 80, 2},
    };
    for (const Case& c : cases) {
        qtest::Reset();
        Page page(40, 3, c.bitCount);
        for (std::size_t i = 0; i < page.bytes.size(); ++i) page.bytes[i] = static_cast<BYTE>(i * 37 + 11);
        const std::vector<BYTE> before = page.bytes;
        if (c.failAllocation != 0) qtest::FailAllocationAt(c.failAllocation);
        AdjustIntensity(c.value, c.value, c.value, &page.header, page.bits());
        EXPECT_EQ(page.bytes, before) << c.what;
        EXPECT_EQ(qtest::OutstandingAllocations(), 0) << c.what;
    }
}

}  // namespace
