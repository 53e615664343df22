// The conversions of a 24-bit page to one bit: luminance, threshold, ordered dither and
// the serpentine diffusion, all run in place as the monochrome line stream runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/dib/dib.h"
#include "qtesthooks.h"
#include "tests/common/dib/dib_pages.h"

namespace {

using dibtest::Page;
using Convert = int (*)(const BITMAPINFOHEADER*, const BYTE*, const BITMAPINFOHEADER*, BYTE*, SHORT);

// Converts the page in place and returns the 1-bit rows as hex, one string per row.
std::vector<std::string> ConvertInPlace(Convert convert, Page& page, SHORT gamma = 0) {
    // Source and destination are one header and one buffer, so the 24-bit pixels are gone after
    // this call and a caller that needs them again must copy the page first. EXPECT rather than
    // ASSERT, since a function that returns a value cannot use ASSERT.
    EXPECT_EQ(convert(&page.header, page.bits(), &page.header, page.bits(), gamma), 1);
    // The header still says 24 bits after the conversion, so the row length is worked out for one
    // bit per pixel: 10 pixels need 2 data bytes, padded to 4.
    const std::size_t outStride = dibtest::RowBytes(1, page.header.biWidth);
    std::vector<std::string> rows;
    // The 1-bit rows lie packed from the start of the page, one every outStride bytes, not at the
    // places of the 24-bit rows.
    for (std::size_t r = 0; r < static_cast<std::size_t>(page.header.biHeight); ++r) {
        rows.push_back(dibtest::Hex(page.bits() + r * outStride, outStride));
    }
    return rows;
}

// The weights are 30, 59 and 11 per cent for the first, second and third byte, with the fraction
// dropped: a lone first byte of 255 gives 30 * 255 / 100 = 76, and yellow gives 70 * 255 / 100 =
// 178.
TEST(ComputeLuminanceTest, WeighsTheFirstByteAsBlue) {
    const BYTE pixels[] = {
        255, 255, 255,  // white
        0,   0,   0,    // black
        255, 0,   0,    // blue
        0,   255, 0,    // green
        0,   0,   255,  // red
        0,   255, 255,  // yellow
    };
    // One byte more than the six results, so that a write past the given count shows up in the
    // comparison.
    BYTE out[6 + 1];
    out[6] = 0xA5;
    ComputeLuminance(out, pixels, 6);
    EXPECT_EQ(dibtest::Hex(out, 7), "FF 00 4C 96 1C B2 A5");  // 255 0 76 150 28 178, sentinel kept
}

TEST(DitherMatrixTest, IsTheBayerMatrixBuiltByDoubling) {
    EXPECT_EQ(dibtest::Hex(DitherMatrix[0].data(), 8),
              dibtest::Hex(std::vector<BYTE>{0, 32, 8, 40, 2, 34, 10, 42}.data(), 8));
    EXPECT_EQ(dibtest::Hex(DitherMatrix[1].data(), 8),
              dibtest::Hex(std::vector<BYTE>{48, 16, 56, 24, 50, 18, 58, 26}.data(), 8));
    EXPECT_EQ(dibtest::Hex(DitherMatrix[7].data(), 8),
              dibtest::Hex(std::vector<BYTE>{63, 31, 55, 23, 61, 29, 53, 21}.data(), 8));
    // Three rows are compared literally; for the whole matrix it is enough here that each level
    // from 0 to 63 occurs exactly once. The dot counts of the ordered dither test rest on that.
    std::vector<int> all;
    for (const auto& row : DitherMatrix) all.insert(all.end(), row.begin(), row.end());
    std::sort(all.begin(), all.end());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(all[i], i);
}

// Luminance 128 prints and 129 does not; the weights make blue and red print and yellow not.
TEST(ConvertByThresholdTest, PrintsWhereTheMappedLuminanceIsAtMost128) {
    Page page(10, 2, 24);
    page.FillGrey(255);
    // Bytes are in stored order, so {255, 0, 0} has luminance 76, {0, 0, 255} has 28 and {0, 255,
    // 255} has 178. The second row stays white and must give no dot.
    const BYTE row0[10][3] = {{128, 128, 128}, {129, 129, 129}, {255, 0, 0}, {0, 0, 255}, {0, 255, 255},
                              {0, 0, 0},       {255, 255, 255}, {160, 160, 160}, {0, 0, 0}, {255, 255, 255}};
    for (std::size_t x = 0; x < 10; ++x) page.SetPixel(x, 0, row0[x][0], row0[x][1], row0[x][2]);
    // Taken before the first conversion, which overwrites the pixels of `page`.
    Page withGamma = page;
    // Dots 1 0 1 1 0 1 0 0 | 1 0, the rest of the 4-byte row cleared.
    EXPECT_EQ(ConvertInPlace(ConvertByThreshold, page), (std::vector<std::string>{"B4 80 00 00", "00 00 00 00"}));
    // Gamma 100 maps 129 to 65, yellow's 178 to 124 and 160 to 100: all print now.
    EXPECT_EQ(ConvertInPlace(ConvertByThreshold, withGamma, 100),
              (std::vector<std::string>{"FD 80 00 00", "00 00 00 00"}));
}

// The matrix row comes from the column and the position in it from the stored row.
TEST(ConvertByOrderedDitherTest, ComparesSixtyFourLevelsWithTheMatrix) {
    struct Case {
        BYTE luminance;
        int dots;  // of every 64
    };
    // A dot needs a matrix entry strictly above luminance / 4. Luminance 0 gives level 0, which 63
    // entries exceed; 255 gives 63, which none exceeds; 128 gives 32, which the 31 entries from 33
    // to 63 exceed.
    for (const Case c : {Case{0, 63}, Case{255, 0}, Case{128, 31}}) {
        Page page(16, 16, 24);
        page.FillGrey(c.luminance);
        ASSERT_EQ(ConvertByOrderedDither(&page.header, page.bits(), &page.header, page.bits(), 0), 1);
        // Dot() needs a page laid out in 1-bit rows, while the converted page still has its 24-bit
        // layout. The packed result is the front part of its bytes, so that much is copied over.
        Page mono(16, 16, 1);
        std::copy(page.bytes.begin(), page.bytes.begin() + mono.bytes.size(), mono.bytes.begin());
        int count = 0;
        for (std::size_t y = 0; y < 16; ++y) {
            for (std::size_t x = 0; x < 16; ++x) {
                const bool expected = (c.luminance >> 2) < DitherMatrix[x % 8][y % 8];
                EXPECT_EQ(mono.Dot(x, y), expected) << "luminance " << int{c.luminance} << " at " << x << "," << y;
                count += mono.Dot(x, y);
            }
        }
        // A page of 16 x 16 holds the 8 x 8 matrix four times.
        EXPECT_EQ(count, 4 * c.dots) << "luminance " << int{c.luminance};
    }
    // Pixel (1, 0) meets 48 and pixel (0, 1) meets 32: level 40 prints at the first only.
    Page page(8, 2, 24);
    // Grey 160 is level 40. Every odd column prints in the first row (55 is 01010101), and only
    // columns 2 and 6 print in the second (22 is 00100010).
    page.FillGrey(160);
    EXPECT_EQ(ConvertInPlace(ConvertByOrderedDither, page), (std::vector<std::string>{"55 00 00 00", "22 00 00 00"}));
}

TEST(ConversionTest, WhitePagesGetNoDotAndBlackPagesADotEverywhere) {
    struct Case {
        const char* method;
        Convert convert;
        // False for the ordered dither: level 0 is not below the matrix entry 0, so one pixel in
        // 64 stays white even on a black page.
        bool blackEverywhere;
    };
    const Case cases[] = {
        {"threshold", ConvertByThreshold, true},
        {"ordered dither", ConvertByOrderedDither, false},
        {"diffusion", ConvertByFloydSteinberg, true},
    };
    for (const Case& c : cases) {
        Page white(24, 5, 24);
        white.FillGrey(255);
        // 24 pixels fill three data bytes; the fourth byte of each row is padding and must be 0 on
        // white and black pages alike.
        EXPECT_EQ(ConvertInPlace(c.convert, white), std::vector<std::string>(5, "00 00 00 00")) << c.method;
        if (!c.blackEverywhere) continue;
        Page black(24, 5, 24);
        black.FillGrey(0);
        EXPECT_EQ(ConvertInPlace(c.convert, black), std::vector<std::string>(5, "FF FF FF 00")) << c.method;
    }
}

TEST(ConvertByFloydSteinbergTest, UniformAreasGiveTheirPatterns) {
    struct Case {
        BYTE luminance;
        std::vector<std::string> rows;
    };
    // Taking levels as they are, row 0 at 128 starts with a dot and error 128, which adds 35 to
    // the second pixel and 17 to the third. The second, now 163, stays white with error -92 and
    // takes 25 from the third, leaving 145 - 25 = 120: a dot again. Hence AA. Odd rows run from
    // the right, which gives 55.
    const Case cases[] = {
        {128, {"AA AA 00 00", "55 55 00 00", "AA AA 00 00", "55 55 00 00"}},
        {64, {"FF FF 00 00", "D5 55 00 00", "BE EF 00 00", "FB BD 00 00"}},
        {192, {"00 00 00 00", "2A AA 00 00", "41 04 00 00", "04 48 00 00"}},
    };
    for (const Case& c : cases) {
        Page page(16, 4, 24);
        page.FillGrey(c.luminance);
        EXPECT_EQ(ConvertInPlace(ConvertByFloydSteinberg, page), c.rows) << "luminance " << int{c.luminance};
    }
}

// The slots past the width gather error and set the unused bits of the last data byte.
TEST(ConvertByFloydSteinbergTest, SlotsPastTheWidthTakePartInTheDiffusion) {
    // Ten pixels take two data bytes, so 16 slots are diffused. Slots 10 to 15 have no pixel and
    // start from 0, which is dark, so they print: BF is the dots 1 0 of pixels 8 and 9 followed by
    // six set bits.
    Page page(10, 3, 24);
    page.FillGrey(128);
    EXPECT_EQ(ConvertInPlace(ConvertByFloydSteinberg, page),
              (std::vector<std::string>{"AA BF 00 00", "55 7F 00 00", "AA BF 00 00"}));
}

TEST(ConvertByFloydSteinbergTest, NoMemoryForTheSlotRowsLeavesThePageAsItWas) {
    // Clears what earlier tests left in the allocation hooks, so that the failure and the counts
    // below concern this test alone.
    qtest::Reset();
    Page page(982, 4, 24);
    dibtest::FillPhotoLike(page);
    // Kept for comparison: a conversion that had begun to write in place before it failed could
    // not restore the pixels.
    const std::vector<BYTE> before = page.bytes;
    qtest::FailAllocationAt(1);
    EXPECT_EQ(ConvertByFloydSteinberg(&page.header, page.bits(), &page.header, page.bits(), 0), 0);
    EXPECT_EQ(page.bytes, before);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    // Only the first allocation was set to fail, so a second call on the same page succeeds, and
    // it too must give back all it took.
    EXPECT_EQ(ConvertByFloydSteinberg(&page.header, page.bits(), &page.header, page.bits(), 0), 1);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// Headers a conversion cannot work on are refused before anything is read or written.
TEST(ConversionTest, RefusedHeadersLeaveThePageAlone) {
    struct Case {
        const char* what;
        WORD sourceBits;
        LONG sourceWidth, sourceHeight;
        LONG destWidth, destHeight;
    };
    const Case cases[] = {
        {"1-bit source", 1, 16, 2, 16, 2},
        {"8-bit source", 8, 16, 2, 16, 2},
        {"no width", 24, 0, 2, 16, 2},
        {"top-down height", 24, 16, -2, 16, 2},
        {"wider than 16 bits", 24, 70000, 2, 70000, 2},
        {"destination rows too short", 24, 40, 2, 8, 2},
        {"destination rows too few", 24, 16, 2, 16, 1},
    };
    for (const Case& c : cases) {
        for (Convert convert : {ConvertByThreshold, ConvertByOrderedDither, ConvertByFloydSteinberg}) {
            qtest::Reset();
            // The memory is that of a 16 x 2 page whatever the headers below claim. Several cases
            // describe more than it holds, so the refusal has to come from the header fields
            // alone.
            Page page(16, 2, 24, 0x5A);
            // Copies, so that source and destination can disagree and the page keeps its own
            // header.
            BITMAPINFOHEADER source = page.header, dest = page.header;
            source.biBitCount = c.sourceBits;
            source.biWidth = c.sourceWidth;
            source.biHeight = c.sourceHeight;
            dest.biWidth = c.destWidth;
            dest.biHeight = c.destHeight;
            EXPECT_EQ(convert(&source, page.bits(), &dest, page.bits(), 0), 0) << c.what;
            EXPECT_EQ(page.bytes, std::vector<BYTE>(page.bytes.size(), 0x5A)) << c.what;
            // The refusal also comes before any working memory is requested, which matters for the
            // diffusion with its slot rows.
            EXPECT_EQ(qtest::AllocationCount(), 0) << c.what;
        }
    }
}

// The conversions as plainly as they can be written, pixel by pixel, on separate
// memory: the converted page must match them bit for bit.
std::vector<BYTE> ModelThreshold(Page& page, SHORT gamma, bool ordered) {
    ToneTable g;
    BuildGammaTable(g, gamma);
    const auto w = static_cast<std::size_t>(page.header.biWidth), h = static_cast<std::size_t>(page.header.biHeight);
    const std::size_t n = dibtest::RowBytes(1, page.header.biWidth);
    // Starting from zeros leaves the bits past the width and the padding bytes clear, as the
    // threshold and the ordered dither must.
    std::vector<BYTE> out(n * h, 0);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const BYTE* p = page.Pixel(x, y);
            // The division drops the fraction first and the gamma table is applied to the whole
            // result; the other order could move a pixel across the limit.
            const int v = g[(30 * p[0] + 59 * p[1] + 11 * p[2]) / 100];
            const bool dot = ordered ? (v >> 2) < DitherMatrix[x % 8][y % 8] : v <= 128;
            // The leftmost pixel is the highest bit: x = 9 sets 0x40 in byte 1.
            if (dot) out[y * n + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    }
    return out;
}

// Works with two rows of slots: `c`, being printed, and `next`, which already holds the luminance
// of the following row and collects error for it. Separate output memory lets every pixel be read
// unchanged, which the in-place conversion cannot take for granted.
std::vector<BYTE> ModelDiffusion(Page& page, SHORT gamma) {
    ToneTable g;
    BuildGammaTable(g, gamma);
    const auto w = static_cast<int>(page.header.biWidth), h = static_cast<int>(page.header.biHeight);
    // Slots are rounded up to whole bytes: width 10 gives f = 2 and s = 16.
    const int f = (w + 7) / 8, s = 8 * f;
    const auto n = static_cast<int>(dibtest::RowBytes(1, page.header.biWidth));
    std::vector<BYTE> out(static_cast<std::size_t>(n) * h, 0);
    std::vector<int> c(s, 0), next(s, 0);
    // Overwrites only the slots that have a pixel. Those past the width are never reset, so the
    // error they gather carries on from row to row.
    auto load = [&](int y) {
        for (int x = 0; x < w; ++x) {
            const BYTE* p = page.Pixel(x, y);
            next[x] = (30 * p[0] + 59 * p[1] + 11 * p[2]) / 100;
        }
    };
    // The quotient is cut towards zero and the sum held to 0..255 after each single addition, so
    // the order of the additions can change the result. For e = 128 and k = 8 the share is 1024 /
    // 29 = 35; for e = -92 it is -25.
    auto add = [](std::vector<int>& row, int at, int k, int e) { row[at] = std::clamp(row[at] + k * e / 29, 0, 255); };
    load(0);
    for (int y = 0; y < h; ++y) {
        // The copy has to come before load(), which replaces the pixels in `next`. On the last row
        // nothing is loaded, and what is added to `next` goes unused.
        c = next;
        if (y + 1 < h) load(y + 1);
        const bool right = y % 2 == 0;
        for (int i = 0; i < s; ++i) {
            const int x = right ? i : s - 1 - i;
            // Gamma is applied to the luminance with its gathered error, not to the pixel
            // beforehand, and the result is always a valid index because of the clamp.
            const int v = g[c[x]];
            const bool dot = v <= 128;
            // A dot stands for 0 and no dot for 255, so the error is v - 0 or v - 255: positive or
            // zero after a dot, negative or zero otherwise. A mapped value of 255 passes nothing
            // on.
            const int e = dot ? v : v - 255;
            if (dot) out[static_cast<std::size_t>(y) * n + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            if (right) {
                if (x + 1 <= s - 1) add(c, x + 1, 8, e);
                if (x + 2 <= s - 1) add(c, x + 2, 4, e);
                if (x >= 2) add(next, x - 2, 2, e);
                if (x >= 1) add(next, x - 1, 4, e);
                add(next, x, 8, e);
                if (x + 1 <= s - 1) add(next, x + 1, 4, e);
                if (x + 2 <= s - 1) add(next, x + 2, 2, e);
            } else {
                if (x >= 1) add(c, x - 1, 8, e);
                if (x >= 2) add(c, x - 2, 4, e);
                if (x >= 2) add(next, x - 2, 2, e);
                if (x >= 1) add(next, x - 1, 1, e);
                add(next, x, 8, e);
                if (x + 1 <= s - 2) add(next, x + 1, 4, e);
                if (x + 2 <= s - 2) add(next, x + 2, 2, e);
            }
        }
    }
    return out;
}

// First differing offset of two byte strings, with both bytes, or "" when they agree.
std::string FirstDifference(const BYTE* got, const std::vector<BYTE>& want) {
    // Only as many bytes as the model gives are compared. The page buffer is longer, and what the
    // conversion leaves behind the 1-bit rows is not checked.
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (got[i] != want[i]) {
            return "offset " + std::to_string(i) + ": got " + dibtest::Hex(got + i, 1) + ", want " +
                   dibtest::Hex(want.data() + i, 1);
        }
    }
    return "";
}

TEST(ConversionTest, PhotoPagesMatchThePixelByPixelRules) {
    struct Size {
        LONG width, height;
    };
    // Widths around the byte of eight dots (1-4, 9-12) and a very wide row besides the pages.
    const Size sizes[] = {{982, 560}, {560, 982}, {13, 7}, {17, 6}, {1, 3}, {2, 4}, {3, 3}, {4, 5}, {5, 4},
                          {8, 3},    {9, 4},     {10, 3}, {11, 5}, {12, 4}, {5000, 3}};
    for (const Size size : sizes) {
      for (const dibtest::Content content :
           {dibtest::Content::PhotoLike, dibtest::Content::Saturated, dibtest::Content::HighContrast}) {
        for (SHORT gamma : {SHORT{0}, SHORT{-60}, SHORT{150}}) {
            SCOPED_TRACE(dibtest::ContentName(content));
            Page page(size.width, size.height, 24);
            // The seed follows width and gamma, so a failing case can be repeated exactly. A
            // negative sum simply wraps around in the unsigned type.
            dibtest::FillContent(page, content, static_cast<std::uint32_t>(size.width * 7 + gamma));
            const std::vector<std::pair<const char*, std::vector<BYTE>>> expected = {
                {"threshold", ModelThreshold(page, gamma, false)},
                {"ordered dither", ModelThreshold(page, gamma, true)},
                {"diffusion", ModelDiffusion(page, gamma)},
            };
            // In the same order as `expected`, since both are indexed by m.
            const Convert converts[] = {ConvertByThreshold, ConvertByOrderedDither, ConvertByFloydSteinberg};
            for (std::size_t m = 0; m < 3; ++m) {
                // Each conversion destroys its source, so each gets a fresh copy.
                Page copy = page;
                ASSERT_EQ(converts[m](&copy.header, copy.bits(), &copy.header, copy.bits(), gamma), 1);
                EXPECT_EQ(FirstDifference(copy.bits(), expected[m].second), "")
                    << expected[m].first << " " << size.width << " x " << size.height << " gamma " << gamma;
            }
        }
      }
    }
}

// White rows that come with no error from the rows before them take no part in the
// diffusion; rows that follow ink, the few slots past the width, and gammas that keep
// white or make everything white decide whether a row is such a row. Pages of white
// bands between noise and black rows, and pages white throughout, match the rules.
TEST(ConversionTest, WhiteRowsDiffuseAsThePixelByPixelRulesSay) {
    struct Size {
        LONG width, height;
    };
    // Widths 8 and 64 have no slots past the width; 982 has two, 13 has three and 1 has seven.
    const Size sizes[] = {{982, 40}, {8, 30}, {13, 25}, {1, 9}, {64, 33}};
    std::uint32_t state = 99;
    const auto random = [&state] {
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        state = state * 1103515245u + 12345u;
        return static_cast<BYTE>(state >> 24);
    };
    for (const Size size : sizes) {
        for (const bool allWhite : {false, true}) {
            for (SHORT gamma : {SHORT{0}, SHORT{-60}, SHORT{150}, SHORT{-100}, SHORT{-250}}) {
                Page page(size.width, size.height, 24);
                for (LONG y = 0; y < size.height; ++y) {
                    // Rows 5 to 8 form a run of four white rows after a black one, long enough for
                    // its error to die out or not. As 7 is odd, each band also falls on rows of
                    // both directions.
                    const int band = y % 7;  // white, white, noise, white, black, white, white
                    for (LONG x = 0; x < size.width; ++x) {
                        if (allWhite || band == 0 || band == 1 || band == 3 || band >= 5) {
                            page.SetPixel(x, y, 255, 255, 255);
                        } else if (band == 4) {
                            page.SetPixel(x, y, 0, 0, 0);
                        } else {
                            // The order in which the three calls run is up to the compiler, so the
                            // channels may differ between builds; the model reads the finished
                            // page and does not depend on it.
                            page.SetPixel(x, y, random(), random(), random());
                        }
                    }
                }
                // Must be computed before the conversion overwrites the page.
                const std::vector<BYTE> expected = ModelDiffusion(page, gamma);
                ASSERT_EQ(ConvertByFloydSteinberg(&page.header, page.bits(), &page.header, page.bits(), gamma), 1);
                EXPECT_EQ(FirstDifference(page.bits(), expected), "")
                    << size.width << " x " << size.height << (allWhite ? " white" : " banded") << " gamma " << gamma;
            }
        }
    }
}

}  // namespace
