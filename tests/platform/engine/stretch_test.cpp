// EngStretchBlt: exact copies, clipping, area averaging, halftoning into one-bit surfaces.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace {

using enginetest::Device;
using enginetest::EngineTest;
using enginetest::Picture;
using enginetest::Stretch;
using enginetest::Surface;
using enginetest::UniformGrey;

// A picture of arbitrary but repeatable colours.
Picture Noise(LONG w, LONG h) {
    // The seed is fixed, so two calls with the same size give equal pictures and a failure can be
    // repeated.
    Picture p(w, h);
    std::uint32_t state = 12345;
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            BYTE c[3];
            for (BYTE& v : c) {
                // The unsigned product wraps modulo 2^32, which is well defined. The top byte is
                // taken because the low bits of such a generator repeat after very few steps; the
                // lowest one merely alternates.
                state = state * 1103515245u + 12345u;
                v = static_cast<BYTE>(state >> 24);
            }
            p.Set(x, y, c[0], c[1], c[2]);
        }
    }
    return p;
}

// Gives the same blue, green, red text as Surface::Pixel, so the two can be compared directly.
std::string SourcePixel(const Picture& p, LONG x, LONG y) {
    const BYTE* q = &p.bits[static_cast<std::size_t>(y) * p.stride + 3 * x];
    return qtest::Hex(std::vector<BYTE>(q, q + 3));
}

TEST_F(EngineTest, StretchBlt_OneToOneCopiesEveryPixelExactly) {
    // Seven pixels take 21 bytes, padded to 24, so code that mistakes the row width for the stride
    // fails here.
    Picture source = Noise(7, 5);
    const struct {
        const char* name;
        ULONG format;
        FLONG flags;
    } dests[] = {{"24-bit top-down", BMF_24BPP, BMF_TOPDOWN},
                 {"24-bit bottom-up", BMF_24BPP, 0},
                 {"32-bit", BMF_32BPP, BMF_TOPDOWN}};
    for (const auto& d : dests) {
        Surface dest(d.format, 7, 5, d.flags);
        ASSERT_TRUE(Stretch(dest, source.View(), RECTL{0, 0, 7, 5})) << d.name;
        for (LONG y = 0; y < 5; ++y)
            for (LONG x = 0; x < 7; ++x)
                ASSERT_EQ(dest.Pixel(x, y), SourcePixel(source, x, y)) << d.name << " at " << x << "," << y;
    }
}

TEST_F(EngineTest, StretchBlt_ThirtyTwoBitSourceCopiesColourBytes) {
    // Two pixels whose fourth bytes are 0xFF; none of those may reach the 24-bit destination.
    std::vector<BYTE> bits = {0x01, 0x02, 0x03, 0xFF, 0x04, 0x05, 0x06, 0xFF};
    SURFOBJ source{};
    source.sizlBitmap = SIZEL{2, 1};
    source.pvBits = source.pvScan0 = bits.data();
    source.lDelta = 8;
    source.cjBits = 8;
    source.iBitmapFormat = BMF_32BPP;
    Surface dest(BMF_24BPP, 2, 1);
    ASSERT_TRUE(Stretch(dest, source, RECTL{0, 0, 2, 1}));
    // Six bytes are the two pixels without the padding of the destination row.
    EXPECT_EQ(qtest::Hex(dest.RowBytes(0, 6)), "01 02 03 04 05 06");
}

TEST_F(EngineTest, StretchBlt_DrawsOnlyInsideTheSurfaceAndTheClipRectangle) {
    Picture source = Noise(7, 5);
    const std::string untouched = "EE EE EE";

    // The surface is one pixel larger than the picture each way. Drawn from column -2, the picture
    // loses its first two columns: destination column 0 shows source column 2, while columns 5 to
    // 7 and row 5 keep the fill.
    Surface shifted(BMF_24BPP, 8, 6);
    shifted.Fill(0xEE);
    ASSERT_TRUE(Stretch(shifted, source.View(), RECTL{-2, 0, 5, 5}));
    for (LONG y = 0; y < 6; ++y) {
        for (LONG x = 0; x < 8; ++x) {
            const std::string expected = (x < 5 && y < 5) ? SourcePixel(source, x + 2, y) : untouched;
            ASSERT_EQ(shifted.Pixel(x, y), expected) << "partly outside, at " << x << "," << y;
        }
    }

    // Both clips carry the same bounds, but DC_TRIVIAL means no clipping, so the bounds must be
    // ignored and the full 7 x 5 picture appears. With DC_RECT just the four pixels at 1 and 2 in
    // each direction change. The clip cuts the picture without moving it, so the expected source
    // position is x, y in both cases.
    for (BYTE complexity : {BYTE{DC_RECT}, BYTE{DC_TRIVIAL}}) {
        Surface clipped(BMF_24BPP, 8, 6);
        clipped.Fill(0xEE);
        CLIPOBJ clip{};
        clip.iDComplexity = complexity;
        clip.rclBounds = RECTL{1, 1, 3, 3};
        ASSERT_TRUE(Stretch(clipped, source.View(), RECTL{0, 0, 7, 5}, POINTL{0, 0}, &clip));
        for (LONG y = 0; y < 6; ++y) {
            for (LONG x = 0; x < 8; ++x) {
                const bool inside = complexity == DC_TRIVIAL ? (x < 7 && y < 5) : (x >= 1 && x < 3 && y >= 1 && y < 3);
                ASSERT_EQ(clipped.Pixel(x, y), inside ? SourcePixel(source, x, y) : untouched)
                    << "complexity " << int(complexity) << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(EngineTest, StretchBlt_ReversedDestinationEdgesMirror) {
    Picture source = Noise(7, 2);
    Surface dest(BMF_24BPP, 7, 2);
    // Left 7 and right 0 ask for a mirror image: destination column 0 shows source column 6. The
    // vertical edges are in order, so row 1 stays row 1.
    ASSERT_TRUE(Stretch(dest, source.View(), RECTL{7, 0, 0, 2}));
    for (LONG x = 0; x < 7; ++x) EXPECT_EQ(dest.Pixel(x, 1), SourcePixel(source, 6 - x, 1)) << "x " << x;
}

// One reduction of a square checkerboard from sourceSize to destSize, with the range that each
// resulting grey must fall in.
struct ReductionCase {
    const char* name;
    LONG sourceSize;
    LONG destSize;
    int lowest;   // every destination sample lies in [lowest, highest]
    int highest;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct. The other PrintTo functions below serve the same purpose.
void PrintTo(const ReductionCase& c, std::ostream* os) { *os << c.name; }

// At even ratios each destination pixel covers as many black as white pixels, so the average is
// 127.5 and rounds to 128. At a third it covers nine, of which four or five are white: about 113
// or 142, hence the range 110 to 146. Fractional ratios split pixels at the edges and stay nearer
// the middle.
const ReductionCase kReductions[] = {
    {"Half", 64, 32, 128, 128},
    {"Quarter", 64, 16, 128, 128},
    {"Third", 63, 21, 110, 146},
    {"TwoAndAHalf", 100, 40, 118, 138},
    {"SevenThirds", 98, 42, 118, 138},
};

// Deriving from EngineTest as well keeps its SetUp, so each parameter starts from a reset
// platform.
class CheckerboardReduction : public EngineTest, public ::testing::WithParamInterface<ReductionCase> {};

// Nearest-neighbour sampling of a one-pixel checkerboard gives black and white (aliasing);
// averaging over the covered area gives grey.
TEST_P(CheckerboardReduction, AveragesToGrey) {
    const ReductionCase& c = GetParam();
    Picture source(c.sourceSize, c.sourceSize);
    for (LONG y = 0; y < c.sourceSize; ++y)
        for (LONG x = 0; x < c.sourceSize; ++x) source.SetGrey(x, y, (x + y) % 2 == 0 ? 0 : 255);
    Surface dest(BMF_24BPP, c.destSize, c.destSize);
    ASSERT_TRUE(Stretch(dest, source.View(), RECTL{0, 0, c.destSize, c.destSize}));
    // The range alone would accept a picture that is too light or too dark throughout, for example
    // all 142 at a third. The mean must therefore also lie within 2 of 127.5.
    long long sum = 0;
    for (LONG y = 0; y < c.destSize; ++y) {
        for (LONG x = 0; x < c.destSize; ++x) {
            // Source pixels are grey, so the blue byte stands for the whole pixel.
            const int value = dest.Blue(x, y);
            ASSERT_GE(value, c.lowest) << "at " << x << "," << y;
            ASSERT_LE(value, c.highest) << "at " << x << "," << y;
            sum += value;
        }
    }
    EXPECT_NEAR(static_cast<double>(sum) / (c.destSize * c.destSize), 127.5, 2.0);
}

// The case name becomes part of the test name, which GoogleTest limits to letters, digits and
// underscores; names in this table must also be unique.
INSTANTIATE_TEST_SUITE_P(Ratios, CheckerboardReduction, ::testing::ValuesIn(kReductions),
                         [](const auto& info) { return std::string(info.param.name); });

// The gradient runs along one axis, chosen by vertical, and is scaled from 1000 pixels to
// destLength. The other axis is two pixels wide and keeps its size.
struct GradientCase {
    const char* name;
    bool vertical;
    LONG destLength;
};
void PrintTo(const GradientCase& c, std::ostream* os) { *os << c.name; }

// The lengths cover different overlaps with the 1000 source pixels: 982 drops a few, 300 takes ten
// source pixels for every three, 37 averages about 27 at a time, and 2000 and 1500 enlarge.
const GradientCase kGradients[] = {
    {"SlightReduction", false, 982},  {"ThreeToTen", false, 300},
    {"StrongReduction", false, 37},   {"Enlargement", false, 2000},
    {"VerticalReduction", true, 37},  {"VerticalEnlargement", true, 1500},
};

class GradientScaling : public EngineTest, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(GradientScaling, StaysMonotonicFromBlackToWhite) {
    const GradientCase& c = GetParam();
    const LONG length = 1000;
    Picture source(c.vertical ? 2 : length, c.vertical ? length : 2);
    for (LONG i = 0; i < length; ++i) {
        // Adding 499 before dividing by 999 rounds to the nearest level: i = 1 gives 754 / 999 =
        // 0, i = 2 gives 1009 / 999 = 1, and i = 999 gives 255. Neighbours differ by at most one
        // level.
        const auto level = static_cast<BYTE>((i * 255 + 499) / 999);
        source.SetGrey(c.vertical ? 0 : i, c.vertical ? i : 0, level);
        source.SetGrey(c.vertical ? 1 : i, c.vertical ? i : 1, level);
    }
    const LONG w = c.vertical ? 2 : c.destLength;
    const LONG h = c.vertical ? c.destLength : 2;
    Surface dest(BMF_24BPP, w, h);
    ASSERT_TRUE(Stretch(dest, source.View(), RECTL{0, 0, w, h}));
    // Reads along the gradient on the second of the two lines, so both orientations share the
    // checks below.
    auto at = [&](LONG i) { return static_cast<int>(c.vertical ? dest.Blue(1, i) : dest.Blue(i, 1)); };
    // The ends need not be pure black and white, because a strong reduction averages them with
    // their neighbours. At 37 pixels the first one covers about 27 source pixels with levels 0 to
    // 7.
    EXPECT_LT(at(0), 10);
    EXPECT_GT(at(c.destLength - 1), 245);
    // Equal neighbours are allowed: 1000 pixels share 256 levels, and enlarging repeats them
    // further.
    for (LONG i = 1; i < c.destLength; ++i) ASSERT_LE(at(i - 1), at(i)) << "at " << i;
}

INSTANTIATE_TEST_SUITE_P(Directions, GradientScaling, ::testing::ValuesIn(kGradients),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- one-bit destinations ----

constexpr LONG kHalftoneSize = 48;  // a multiple of every cell size tried below

// Counts set bits, which are the black dots. Passing the size in pixels keeps the padding bits of
// a row out of the count.
int CountDots(const Surface& s, LONG w, LONG h) {
    int dots = 0;
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) dots += s.Dot(x, y) ? 1 : 0;
    return dots;
}

// The smallest shift, in both directions at once, that maps the dot pattern onto itself.
LONG SmallestPeriod(const Surface& s, LONG w, LONG h) {
    // Tries shifts upwards and returns the first that fits, so a 4 x 4 cell is reported as 4 and
    // not as its multiple 8. Pixels whose partner would lie beyond the edge are skipped. A solid
    // or blank area gives 1, and a pattern with no repeat gives w.
    for (LONG p = 1; p < w; ++p) {
        bool repeats = true;
        for (LONG y = 0; y < h && repeats; ++y) {
            for (LONG x = 0; x < w && repeats; ++x) {
                if (x + p < w && s.Dot(x, y) != s.Dot(x + p, y)) repeats = false;
                if (y + p < h && s.Dot(x, y) != s.Dot(x, y + p)) repeats = false;
            }
        }
        if (repeats) return p;
    }
    return w;
}

// With associated false the surface gets no device at all and patternSize plays no part in the
// drawing. cell is the period expected in the dots.
struct PatternCase {
    const char* name;
    bool associated;
    ULONG patternSize;
    LONG cell;
};
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

const PatternCase kPatterns[] = {
    {"TwoByTwo", true, HT_PATSIZE_2x2, 2},
    {"FourByFourM", true, HT_PATSIZE_4x4_M, 4},
    {"SixBySix", true, HT_PATSIZE_6x6, 6},
    {"SixBySixM", true, HT_PATSIZE_6x6_M, 6},
    {"EightByEightM", true, HT_PATSIZE_8x8_M, 8},
    {"SixteenBySixteen", true, HT_PATSIZE_16x16, 16},
    {"UnknownSizeFallsBackToFour", true, 99, 4},
    {"NoDeviceFallsBackToFour", false, 0, 4},
};

class Halftone : public EngineTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(Halftone, UniformLevelsGiveAllNoneOrHalfTheDotsInTheDevicesCell) {
    const PatternCase& c = GetParam();
    // Declared before the surface so that it is destroyed after it: the surface may be associated
    // with this device until it is deleted.
    Device device(nullptr, c.patternSize);
    Surface dest(BMF_1BPP, kHalftoneSize, kHalftoneSize);
    if (c.associated) {
        ASSERT_TRUE(EngAssociateSurface(dest.handle(), device.handle(), HOOK_STRETCHBLT));
    }
    const RECTL all{0, 0, kHalftoneSize, kHalftoneSize};
    const int pixels = kHalftoneSize * kHalftoneSize;

    // Each draw starts from the opposite of what it should produce, so a call that succeeds
    // without drawing cannot pass. Here the surface holds no dots and must end up full of them.
    dest.Fill(0x00);
    // View points into the temporary picture, which lives until the whole expression has been
    // evaluated and so outlasts the draw.
    ASSERT_TRUE(Stretch(dest, UniformGrey(8, 8, 0).View(), all));
    EXPECT_EQ(CountDots(dest, kHalftoneSize, kHalftoneSize), pixels) << "black";

    dest.Fill(0xFF);
    ASSERT_TRUE(Stretch(dest, UniformGrey(8, 8, 255).View(), all));
    EXPECT_EQ(CountDots(dest, kHalftoneSize, kHalftoneSize), 0) << "white";

    dest.Fill(0x00);
    ASSERT_TRUE(Stretch(dest, UniformGrey(8, 8, 128).View(), all));
    const int dots = CountDots(dest, kHalftoneSize, kHalftoneSize);
    // The surface has 48 * 48 = 2304 pixels, so 0.03 allows about 69 dots either side of 1152.
    EXPECT_NEAR(static_cast<double>(dots) / pixels, 0.5, 0.03) << dots << " dots";
    // Half-tone grey is the level used to measure the cell, since the solid and blank results
    // above would show a period of 1.
    EXPECT_EQ(SmallestPeriod(dest, kHalftoneSize, kHalftoneSize), c.cell);
}

INSTANTIATE_TEST_SUITE_P(PatternSizes, Halftone, ::testing::ValuesIn(kPatterns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, StretchBlt_HalftoneOriginShiftsThePattern) {
    // Level 90 lies well between black and white, so the result has both dots and gaps and a shift
    // can be seen.
    Picture grey = UniformGrey(4, 4, 90);
    Surface plain(BMF_1BPP, 32, 32);
    Surface moved(BMF_1BPP, 32, 32);
    ASSERT_TRUE(Stretch(plain, grey.View(), RECTL{0, 0, 32, 32}, POINTL{0, 0}));
    ASSERT_TRUE(Stretch(moved, grey.View(), RECTL{0, 0, 32, 32}, POINTL{1, 2}));
    bool differs = false;
    // The origin (1, 2) moves the pattern right by one and down by two, so the dot at (5, 7) must
    // equal the unmoved one at (4, 5). The loops start at 1 and 2 to keep the unmoved position
    // inside the surface.
    for (LONG y = 2; y < 32; ++y) {
        for (LONG x = 1; x < 32; ++x) {
            ASSERT_EQ(moved.Dot(x, y), plain.Dot(x - 1, y - 2)) << "at " << x << "," << y;
            // A solid or blank surface would pass the comparison above as well, so at least one
            // dot must differ from the unmoved pattern.
            differs = differs || moved.Dot(x, y) != plain.Dot(x, y);
        }
    }
    EXPECT_TRUE(differs) << "the origin had no effect";
}

// A picture from black on the left to white on the right prints fewer dots band by band.
TEST_F(EngineTest, StretchBlt_HalftonedGradientLightensFromLeftToRight) {
    Picture ramp(256, 16);
    // Column x has level x, so the picture runs through all 256 levels at one pixel each.
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 256; ++x) ramp.SetGrey(x, y, static_cast<BYTE>(x));
    Surface dest(BMF_1BPP, 256, 16);
    ASSERT_TRUE(Stretch(dest, ramp.View(), RECTL{0, 0, 256, 16}));
    // One more than the 512 pixels of a band, so the first band passes even when all its dots are
    // set.
    int previous = 32 * 16 + 1;
    // Band 0 holds levels 0 to 31 and band 7 levels 224 to 255. Counting over 32 x 16 pixels evens
    // out the pattern, so each band must have strictly fewer dots than the one before.
    for (LONG band = 0; band < 8; ++band) {
        int dots = 0;
        for (LONG y = 0; y < 16; ++y)
            for (LONG x = band * 32; x < band * 32 + 32; ++x) dots += dest.Dot(x, y) ? 1 : 0;
        EXPECT_LT(dots, previous) << "band " << band;
        previous = dots;
    }
}

// The picture turned left to right, as a 24-bit or a 32-bit source (fourth bytes 0x77).
struct SourceBits {
    // so points into bits, so this object must stay alive while its SURFOBJ is in use. The SURFOBJ
    // of a copy would still point at the bits of the object it was copied from.
    std::vector<BYTE> bits;
    SURFOBJ so{};

    SourceBits(const Picture& p, bool thirtyTwoBit, bool mirrored) {
        const LONG bytes = thirtyTwoBit ? 4 : 3;
        // Rounds each row up to a multiple of four bytes: 27 pixels of three bytes take 81 and
        // become 84. Rows of 32-bit pixels need no padding.
        const LONG stride = (p.width * bytes + 3) / 4 * 4;
        // Padding and fourth bytes keep 0x77, since the loop below writes three bytes per pixel.
        // If the engine mixed them into a colour, the comparisons would show it.
        bits.assign(static_cast<std::size_t>(stride) * p.height, 0x77);
        for (LONG y = 0; y < p.height; ++y) {
            for (LONG x = 0; x < p.width; ++x) {
                // When mirrored, column x takes source column width - 1 - x: in a picture 27 wide,
                // column 0 takes column 26.
                const BYTE* from = &p.bits[static_cast<std::size_t>(y) * p.stride + 3 * (mirrored ? p.width - 1 - x : x)];
                std::copy(from, from + 3, &bits[static_cast<std::size_t>(y) * stride + bytes * x]);
            }
        }
        so.sizlBitmap = SIZEL{p.width, p.height};
        so.cjBits = static_cast<ULONG>(bits.size());
        so.pvBits = so.pvScan0 = bits.data();
        so.lDelta = stride;
        so.iBitmapFormat = thirtyTwoBit ? BMF_32BPP : BMF_24BPP;
    }
};

// Readies a surface to be drawn on: a one-bit surface is associated with the device (whose
// halftone pattern it then takes), and every byte is filled with 0xA5, so that what was not
// drawn shows. False when the association was refused.
bool ReadyToDraw(Surface& surface, const Device& device) {
    // The surface has no SURFOBJ when creating or locking it failed; the caller then gets false
    // instead of a null access in Fill.
    if (surface.so() == nullptr) return false;
    if (surface.so()->iBitmapFormat == BMF_1BPP && !EngAssociateSurface(surface.handle(), device.handle(), 0)) {
        return false;
    }
    surface.Fill(0xA5);
    return true;
}

// patternSize matters for one-bit destinations alone, because ReadyToDraw associates no others
// with the device.
struct OneToOneCase {
    const char* name;
    ULONG destFormat;
    bool thirtyTwoBitSource;
    RECTL destRect;  // the picture has this rectangle's size; the surface is 40 x 9
    POINTL origin;
    ULONG patternSize;
};
void PrintTo(const OneToOneCase& c, std::ostream* os) { *os << c.name; }

// The rectangles place the edges differently within the bytes of a one-bit row: 3 to 30 begins and
// ends inside a byte, 2 to 6 stays within one, and 8 to 32 falls on byte boundaries. Those
// starting at -4, -2 lose four columns and two rows outside the surface. The negative origin moves
// the pattern left.
const OneToOneCase kOneToOne[] = {
    {"OneBitUnalignedEdges", BMF_1BPP, false, {3, 1, 30, 8}, {0, 0}, HT_PATSIZE_4x4_M},
    {"OneBitInsideOneByte", BMF_1BPP, false, {2, 0, 6, 9}, {0, 0}, HT_PATSIZE_4x4_M},
    {"OneBitAlignedEdges", BMF_1BPP, false, {8, 0, 32, 9}, {0, 0}, HT_PATSIZE_2x2},
    {"OneBitMovedSixBySixPattern", BMF_1BPP, false, {5, 2, 37, 7}, {-3, 5}, HT_PATSIZE_6x6},
    {"OneBitPartlyOutside", BMF_1BPP, false, {-4, -2, 23, 7}, {1, 2}, HT_PATSIZE_8x8_M},
    {"OneBitFromThirtyTwoBits", BMF_1BPP, true, {1, 1, 34, 9}, {0, 0}, HT_PATSIZE_16x16},
    {"ColourFromThirtyTwoBits", BMF_24BPP, true, {3, 1, 30, 8}, {0, 0}, HT_PATSIZE_4x4_M},
    {"ColourPartlyOutside", BMF_24BPP, false, {-4, -2, 23, 7}, {0, 0}, HT_PATSIZE_4x4_M},
    {"ThirtyTwoBitsFromColour", BMF_32BPP, false, {3, 1, 30, 8}, {0, 0}, HT_PATSIZE_4x4_M},
    {"ThirtyTwoBitsFromThirtyTwoBits", BMF_32BPP, true, {0, 0, 40, 9}, {0, 0}, HT_PATSIZE_4x4_M},
};

class OneToOne : public EngineTest, public ::testing::WithParamInterface<OneToOneCase> {};

// A picture drawn at its own size must come out exactly as the filters give it: the
// mirror image of the mirrored picture takes the filtered path and shows the same pixels.
// Everything outside the drawn rectangle keeps the fill.
TEST_P(OneToOne, MatchesTheFilteredDrawOfTheMirroredPicture) {
    const OneToOneCase& c = GetParam();
    const RECTL& r = c.destRect;
    // The picture takes its size from the rectangle, so the draw is one to one even where part of
    // it falls outside the surface.
    const Picture picture = Noise(r.right - r.left, r.bottom - r.top);
    SourceBits straightSource(picture, c.thirtyTwoBitSource, false);
    SourceBits mirroredSource(picture, c.thirtyTwoBitSource, true);
    Device device(nullptr, c.patternSize);
    Surface straight(c.destFormat, 40, 9);
    Surface mirrored(c.destFormat, 40, 9);
    ASSERT_TRUE(ReadyToDraw(straight, device));
    ASSERT_TRUE(ReadyToDraw(mirrored, device));
    ASSERT_TRUE(Stretch(straight, straightSource.so, r, c.origin));
    // Swapping left and right turns the mirrored picture back, so both surfaces should show the
    // same image. The origin is the same in both calls because the halftone pattern belongs to the
    // destination and must not be mirrored.
    ASSERT_TRUE(Stretch(mirrored, mirroredSource.so, RECTL{r.right, r.top, r.left, r.bottom}, c.origin));
    // Compares whole buffers, so a stray write into row padding by one of the two draws is caught
    // as well.
    EXPECT_EQ(qtest::Hex(straight.Bits()), qtest::Hex(mirrored.Bits()));
    // Two surfaces that were both left alone would also match, hence this check against the plain
    // fill.
    EXPECT_NE(qtest::Hex(straight.Bits()), qtest::Hex(std::vector<BYTE>(straight.so()->cjBits, 0xA5)))
        << "nothing was drawn";
    for (LONG y = 0; y < 9; ++y) {
        for (LONG x = 0; x < 40; ++x) {
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) continue;
            if (c.destFormat == BMF_1BPP) {
                // The leftmost pixel is the highest bit of a byte. 0xA5 is 10100101, so x = 0
                // expects a set bit (shift by 7) and x = 1 a clear one (shift by 6).
                ASSERT_EQ(straight.Dot(x, y), ((0xA5 >> (7 - x % 8)) & 1) != 0) << "at " << x << "," << y;
            } else {
                ASSERT_EQ(straight.Pixel(x, y), "A5 A5 A5") << "at " << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, OneToOne, ::testing::ValuesIn(kOneToOne),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows that take the same source rows with the same weights (a short picture drawn tall)
// come out as each row drawn on its own does: the whole draw against one draw per row,
// each through a clip rectangle of that row alone.
TEST_F(EngineTest, StretchBlt_TallDrawOfAShortPictureGivesEveryRowAsDrawnAlone) {
    // The heights grow from one or two rows to as many as 30, so long runs of destination rows
    // share their source rows. In the one-bit cases a finished row cannot simply be repeated,
    // because the halftone pattern still changes from row to row.
    const struct {
        const char* name;
        ULONG destFormat;
        bool thirtyTwoBitSource;
        LONG sourceWidth, sourceHeight;
        RECTL destRect;
    } cases[] = {
        {"one pixel onto a colour card", BMF_24BPP, false, 1, 1, {0, 0, 40, 30}},
        {"two rows grown into a colour card", BMF_24BPP, false, 5, 2, {3, 1, 37, 29}},
        {"thirty-two bits grown into thirty-two bits", BMF_32BPP, true, 3, 2, {0, 2, 40, 28}},
        {"two rows grown and halftoned", BMF_1BPP, false, 5, 2, {1, 0, 35, 30}},
        {"one pixel halftoned", BMF_1BPP, true, 1, 1, {0, 0, 40, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The noise picture is a temporary, but SourceBits copies its pixels and does not refer to
        // it afterwards.
        const SourceBits source(Noise(c.sourceWidth, c.sourceHeight), c.thirtyTwoBitSource, false);
        Device device(nullptr, HT_PATSIZE_6x6_M);
        Surface whole(c.destFormat, 40, 30);
        Surface byRows(c.destFormat, 40, 30);
        ASSERT_TRUE(ReadyToDraw(whole, device));
        ASSERT_TRUE(ReadyToDraw(byRows, device));
        ASSERT_TRUE(Stretch(whole, source.so, c.destRect, POINTL{1, 2}));
        for (LONG y = c.destRect.top; y < c.destRect.bottom; ++y) {
            CLIPOBJ row{};
            row.iDComplexity = DC_RECT;
            // Spans the full width and exactly one row, as the bottom edge is exclusive. The
            // destination rectangle stays the same in each call, so the scaling does not change,
            // just the part that is drawn.
            row.rclBounds = RECTL{0, y, 40, y + 1};
            ASSERT_TRUE(Stretch(byRows, source.so, c.destRect, POINTL{1, 2}, &row)) << "row " << y;
        }
        // Rows above and below the rectangle are never drawn in either surface and must still hold
        // the same fill.
        EXPECT_EQ(qtest::Hex(whole.Bits()), qtest::Hex(byRows.Bits()));
    }
}

// A picture that shrinks from top to bottom is scaled with its source rows combined first;
// elsewhere each source row is filtered first. Both orders give the same pixels, at any
// ratio, from 24- and 32-bit sources, mirrored or clipped, in colour and halftoned; a
// white picture stays white however much it shrinks (the largest sums still fit).
TEST_F(EngineTest, StretchBlt_BothScalingOrdersGiveTheSamePixels) {
    // The sizes mix shrinking and growing on each axis. Reversed edges, as in 39 to 1, mirror the
    // picture, and the rectangle from -13 to 45 overhangs the surface on both sides. In the white
    // case each destination pixel covers 100 x 100 source pixels, so 10,000 values of 255 are
    // combined for it.
    const struct {
        const char* name;
        ULONG destFormat;
        bool thirtyTwoBitSource;
        LONG sourceWidth, sourceHeight;
        RECTL destRect;
        bool white;
    } cases[] = {
        {"shrunk both ways", BMF_24BPP, false, 163, 97, {0, 0, 40, 30}, false},
        {"shrunk from top to bottom only", BMF_24BPP, false, 40, 91, {0, 0, 40, 30}, false},
        {"grown across, shrunk down", BMF_24BPP, false, 7, 61, {2, 1, 38, 29}, false},
        {"shrunk across, grown down", BMF_24BPP, false, 121, 11, {0, 0, 40, 30}, false},
        {"thirty-two-bit source shrunk into thirty-two bits", BMF_32BPP, true, 97, 83, {1, 3, 39, 27}, false},
        {"mirrored both ways", BMF_24BPP, false, 77, 64, {39, 29, 1, 2}, false},
        {"partly outside the surface", BMF_24BPP, true, 150, 140, {-13, -9, 45, 36}, false},
        {"halftoned", BMF_1BPP, false, 131, 117, {3, 0, 37, 30}, false},
        {"halftoned from thirty-two bits", BMF_1BPP, true, 64, 200, {0, 1, 40, 29}, false},
        {"white shrunk a hundredfold", BMF_24BPP, false, 4000, 3000, {0, 0, 40, 30}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture = c.white ? UniformGrey(c.sourceWidth, c.sourceHeight, 255) : Noise(c.sourceWidth, c.sourceHeight);
        const SourceBits source(picture, c.thirtyTwoBitSource, false);
        Device device(nullptr, HT_PATSIZE_6x6_M);
        std::vector<std::string> results;
        // Draws the same picture twice on fresh surfaces, forcing one order and then the other, so
        // the scaling order is the sole difference between the two results.
        for (qtest::StretchOrder order : {qtest::StretchOrder::RowsFirst, qtest::StretchOrder::ColumnsFirst}) {
            Surface dest(c.destFormat, 40, 30);
            ASSERT_TRUE(ReadyToDraw(dest, device));
            qtest::SetStretchOrder(order);
            ASSERT_TRUE(Stretch(dest, source.so, c.destRect, POINTL{1, 2}));
            results.push_back(qtest::Hex(dest.Bits()));
            // Equal results could still both be wrong, for instance if a sum overflowed the same
            // way in either order. White has a known answer, so it is checked pixel by pixel.
            if (c.white) {
                for (LONG y = 0; y < 30; ++y)
                    for (LONG x = 0; x < 40; ++x) ASSERT_EQ(dest.Pixel(x, y), "FF FF FF") << "at " << x << "," << y;
            }
        }
        // The forced order outlives the draw, so the engine's own choice is restored before the
        // next case.
        qtest::SetStretchOrder(qtest::StretchOrder::Chosen);
        EXPECT_EQ(results[0], results[1]);
        EXPECT_NE(results[0], qtest::Hex(std::vector<BYTE>(results[0].size() / 3, 0xA5))) << "nothing was drawn";
    }
}

// The arguments of one EngStretchBlt call, gathered so that a case can spoil exactly one of them.
// The rectangles are kept apart from the pointers to them, which lets a case change a rectangle or
// pass none.
struct StretchCall {
    SURFOBJ* dest;
    SURFOBJ* source;
    SURFOBJ* mask;
    RECTL destRect;
    RECTL sourceRect;
    RECTL* destRectArg;
    RECTL* sourceRectArg;
};

// spoil changes an otherwise valid call, and error is the last error that the refusal must leave.
// spare is a valid SURFOBJ for cases that need an extra surface, such as the mask.
struct RefusalCase {
    const char* name;
    std::function<void(StretchCall&, SURFOBJ& spare)> spoil;
    DWORD error;
};

TEST_F(EngineTest, StretchBlt_RefusesWhatItCannotDrawAndLeavesTheDestination) {
    // The limits are set against an 8 x 4 picture: a right edge of 9 is one too far, and a stride
    // of 3 * 8 - 1 = 23 is one byte short of a row. The huge rectangle has valid edges, but its
    // width of 4,000,000,000 does not fit a signed 32-bit number.
    const RefusalCase cases[] = {
        {"mask", [](StretchCall& c, SURFOBJ& spare) { c.mask = &spare; }, ERROR_NOT_SUPPORTED},
        {"8-bit source", [](StretchCall& c, SURFOBJ&) { c.source->iBitmapFormat = BMF_8BPP; }, ERROR_NOT_SUPPORTED},
        {"8-bit destination", [](StretchCall& c, SURFOBJ&) { c.dest->iBitmapFormat = BMF_8BPP; }, ERROR_NOT_SUPPORTED},
        {"source rectangle past the source", [](StretchCall& c, SURFOBJ&) { c.sourceRect.right = 9; },
         ERROR_INVALID_PARAMETER},
        {"source rectangle before the source", [](StretchCall& c, SURFOBJ&) { c.sourceRect.top = -1; },
         ERROR_INVALID_PARAMETER},
        {"empty source rectangle", [](StretchCall& c, SURFOBJ&) { c.sourceRect.left = c.sourceRect.right; },
         ERROR_INVALID_PARAMETER},
        {"no destination rectangle", [](StretchCall& c, SURFOBJ&) { c.destRectArg = nullptr; },
         ERROR_INVALID_PARAMETER},
        {"no source rectangle", [](StretchCall& c, SURFOBJ&) { c.sourceRectArg = nullptr; }, ERROR_INVALID_PARAMETER},
        {"source without bits", [](StretchCall& c, SURFOBJ&) { c.source->pvScan0 = nullptr; }, ERROR_INVALID_PARAMETER},
        {"source rows shorter than its width",
         [](StretchCall& c, SURFOBJ&) { c.source->lDelta = 3 * c.source->sizlBitmap.cx - 1; }, ERROR_INVALID_PARAMETER},
        {"huge destination rectangle",
         [](StretchCall& c, SURFOBJ&) { c.destRect = RECTL{-2000000000, 0, 2000000000, 4}; }, ERROR_INVALID_PARAMETER},
    };
    for (const RefusalCase& rc : cases) {
        // Everything is built anew for each case, because spoil alters the source, the destination
        // or the rectangles.
        Picture picture = Noise(8, 4);
        SURFOBJ source = picture.View();
        Surface dest(BMF_24BPP, 8, 4);
        dest.Fill(0xEE);
        // Cases change this copy of the header, so the surface's own SURFOBJ stays intact for Bits
        // and for unlocking. The copy still points at the same pixels, so any drawing would show
        // in dest.
        SURFOBJ destCopy = *dest.so();
        SURFOBJ spare = picture.View();
        // The last two pointers are set afterwards because they point into call itself.
        StretchCall call{&destCopy, &source, nullptr, RECTL{0, 0, 8, 4}, RECTL{0, 0, 8, 4}, nullptr, nullptr};
        call.destRectArg = &call.destRect;
        call.sourceRectArg = &call.sourceRect;
        rc.spoil(call, spare);
        POINTL origin{0, 0};
        // Replaces any error left by earlier calls, so the check below sees a code set by this
        // call.
        SetLastError(0xdeadbeef);
        // Calls the engine directly because Stretch works out the source rectangle itself and
        // passes no mask.
        EXPECT_FALSE(EngStretchBlt(call.dest, call.source, call.mask, nullptr, nullptr, nullptr, &origin,
                                   call.destRectArg, call.sourceRectArg, nullptr, HALFTONE))
            << rc.name;
        EXPECT_EQ(GetLastError(), rc.error) << rc.name;
        // A refusal must come before the first pixel is written, so the whole buffer still holds
        // the fill.
        EXPECT_EQ(qtest::Hex(dest.Bits()), qtest::Hex(std::vector<BYTE>(dest.so()->cjBits, 0xEE))) << rc.name;
    }
}

TEST_F(EngineTest, StretchBlt_DestinationOutsideTheSurfaceDrawsNothingAndSucceeds) {
    Picture picture = Noise(4, 4);
    Surface dest(BMF_1BPP, 8, 8);
    dest.Fill(0x00);
    // Begins at column 8, the first one past the surface.
    EXPECT_TRUE(Stretch(dest, picture.View(), RECTL{8, 0, 16, 8}));
    // Top and bottom are both 3, so this rectangle is empty. An empty destination succeeds, unlike
    // an empty source rectangle, which the test above expects to be refused.
    EXPECT_TRUE(Stretch(dest, picture.View(), RECTL{0, 3, 8, 3}));
    EXPECT_EQ(CountDots(dest, 8, 8), 0);
}

}  // namespace
