// The picture readers: every format and layout decoded to the exact pixels, damaged and
// unusual files refused with a reason, and which of them already fail when probed.
#include <png.h>

#include <cstring>

#include "image.h"
#include "picture_files.h"
#include "quorl_test_support.h"

namespace {

using quorltest::Bytes;
using quorltest::TestPicture;

// Every pixel different, the width odd so that BMP rows need padding.
TestPicture Colours() {
    // The largest values are 163, 187 and 206 to 250, so no cast wraps. The first pixel is 3, 7,
    // 250, far enough apart that a reader that swaps channels fails. A BMP row holds 15 bytes of
    // pixels and needs one byte of padding.
    TestPicture picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.Set(x, y, static_cast<std::uint8_t>(40 * x + 3), static_cast<std::uint8_t>(90 * y + 7),
                        static_cast<std::uint8_t>(250 - 11 * x - 60 * y));
    return picture;
}

// Greys that a table of 2^bits equal steps holds exactly, none repeated in a row.
TestPicture Greys(int bits) {
    TestPicture picture(11, 2);
    // The highest step number: 1 for one bit, 15 for four bits, 255 for eight.
    const int steps = (1 << bits) - 1;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 11; ++x) {
            // The step number is scaled to 0..255 by multiplying before dividing, which is exact
            // for 1, 4 and 8 bits because 255 divides by 1, 15 and 255. With four bits the last
            // pixel is step 15 and gives 255; with eight bits the level is the step itself. The
            // second row starts at step 5, so with one bit it is the first row inverted, and
            // mixed-up rows are noticed.
            const auto level = static_cast<std::uint8_t>((x + 5 * y) % (steps + 1) * 255 / steps);
            picture.Set(x, y, level, level, level);
        }
    return picture;
}

// Colours that fields of `red`, `green` and `blue` bits hold exactly, every pixel different.
TestPicture FieldSteps(int red, int green, int blue) {
    const auto level = [](int step, int bits) {
        const int most = (1 << bits) - 1;
        return static_cast<std::uint8_t>((step % (most + 1) * 255 + most / 2) / most);
    };
    TestPicture picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.Set(x, y, level(7 * x + y, red), level(5 * y + 3 * x + 40, green), level(31 - 6 * x - y, blue));
    return picture;
}

// A grey-ramp picture with runs for run-length encoding: long runs, single pixels, stretches
// of different pixels, a row of one run.
TestPicture Runs(int bits) {
    const int steps = (1 << bits) - 1;
    TestPicture picture(19, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 19; ++x) {
            const int index = y == 2 ? 3 : x < 6 ? 1 : x < 11 ? (x * 5 + y) % (steps + 1) : x < 12 ? 0 : steps;
            const auto level = static_cast<std::uint8_t>(index * 255 / steps);
            picture.Set(x, y, level, level, level);
        }
    return picture;
}

// Colours of a 4-bit scale (multiples of 17), every pixel different.
TestPicture ColourSteps() {
    // Each channel divides by 17, so a sample such as 204 becomes 12 on the scale of 15 and comes
    // back as 204 with nothing lost. Red reaches 204, green 170, and blue goes down to 17, so all
    // fit a byte.
    TestPicture picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.Set(x, y, static_cast<std::uint8_t>(17 * 3 * x), static_cast<std::uint8_t>(17 * 5 * y),
                        static_cast<std::uint8_t>(17 * (15 - 3 * x - y)));
    return picture;
}

// A plain literal passed here ends at its first zero byte, as it turns into a std::string on the
// way. File contents with zero bytes need the std::string constructor that takes a length.
Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The binary form of a grey or colour picture ("P5"/"P6") with one byte a sample.
Bytes BinaryPnm(const TestPicture& picture, bool colour, unsigned maxValue) {
    // Exactly one newline follows the maximum value. The samples start right after it, and a
    // further blank would be read as the first sample.
    Bytes out = Of(std::string(colour ? "P6" : "P5") + "\n" + std::to_string(picture.width) + " " +
                   std::to_string(picture.height) + "\n" + std::to_string(maxValue) + "\n");
    // Samples are scaled from 0..255 to 0..maxValue and rounded down, so 255 becomes maxValue and
    // never more. The maximum must not exceed 255, since a larger sample would lose its high bits
    // in the cast. Only pictures whose levels lie on the smaller scale decode back exactly; others
    // suit comparisons between two decodings. A grey picture takes its samples from the first
    // channel.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < (colour ? 3 : 1); ++c)
                out.push_back(static_cast<std::uint8_t>(picture.At(x, y)[c] * maxValue / 255));
    return out;
}

// The text form of a grey or colour picture ("P2"/"P3") with a comment in the header.
Bytes TextPnm(const TestPicture& picture, bool colour, unsigned maxValue) {
    std::string text = colour ? "P3\n" : "P2\n";
    text += "# made by the tests\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n" +
            std::to_string(maxValue) + "\n";
    // Line breaks follow the column number, not the row. In a picture 5 wide, the samples of
    // column 2 end in newlines and those of column 4 in spaces, so the next row goes on in the
    // same line. A reader has to count samples and treat every blank alike.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < (colour ? 3 : 1); ++c)
                text += std::to_string(picture.At(x, y)[c] * maxValue / 255) + (x % 3 == 2 ? "\n" : " ");
    return Of(text);
}

// A binary grey map with two bytes per sample (maximum value 65535).
Bytes WidePgm(const TestPicture& picture) {
    // The header fields are parted by spaces here and by newlines in the other writers, so both
    // separators get read.
    Bytes out = Of("P5 " + std::to_string(picture.width) + " " + std::to_string(picture.height) + " 65535\n");
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // 257 stretches 0..255 to 0..65535 exactly: 255 gives 65535, and 5 gives 0x0505. Both
            // bytes of a sample are therefore equal, and the order of the bytes shows only in the
            // refused sample 03 E9, which must be read as 1001.
            const unsigned v = picture.At(x, y)[0] * 257u;
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
        }
    return out;
}

// Bitmaps in both forms: P4 packs eight pixels a byte, rows to whole bytes, 1 is black.
Bytes BitmapPbm(const TestPicture& picture, bool binary) {
    // A bitmap header ends after the height; there is no maximum value.
    std::string text = std::string(binary ? "P4" : "P1") + "\n" + std::to_string(picture.width) + " " +
                       std::to_string(picture.height) + "\n";
    Bytes out = Of(text);
    for (int y = 0; y < picture.height; ++y) {
        std::uint8_t byte = 0;
        for (int x = 0; x < picture.width; ++x) {
            // Only level 0 in the first channel counts as black; every other level becomes white.
            const bool black = picture.At(x, y)[0] == 0;
            if (!binary) {
                out.push_back(black ? '1' : '0');  // no spaces: P1 needs none
                continue;
            }
            // The leftmost pixel takes the highest bit. The first row of Greys(1) starts black and
            // alternates, so its 11 pixels become 0xAA and 0xA0; the second starts white and
            // becomes 0x55 and 0x40.
            if (black) byte |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            // A byte goes out when it is full or the row ends. One condition covers both, so a
            // width that is a multiple of 8 does not add an empty byte.
            if (x % 8 == 7 || x + 1 == picture.width) {
                out.push_back(byte);
                byte = 0;
            }
        }
        if (!binary) out.push_back('\n');
    }
    return out;
}

// The sizes are asserted first because the loops read the decoded picture at the expected
// picture's coordinates. A failed assertion leaves only this function; the calling test carries
// on.
void ExpectSamePixels(const Picture& decoded, const TestPicture& expected, int tolerance = 0) {
    ASSERT_EQ(decoded.width, expected.width);
    ASSERT_EQ(decoded.height, expected.height);
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::vector<std::uint8_t> got = quorltest::PixelOf(decoded, x, y);
            const std::uint8_t* want = expected.At(x, y);
            for (int c = 0; c < 3; ++c) {
                // The bytes are widened to int before the subtraction, so the difference may be
                // negative. Only the first five wrong samples are printed, which is enough to fail
                // the test without flooding the log when a whole page is off.
                if (std::abs(got[c] - want[c]) > tolerance && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") channel " << c << ": " << int{got[c]}
                                  << ", expected " << int{want[c]};
            }
        }
    }
}

// The picture serves twice: its size is what probing must report, and its pixels are what decoding
// must give.
struct ValidCase {
    const char* name;
    Bytes bytes;
    TestPicture picture;
    ImageFormat format;
};

// RLE8 that ends a line early and jumps over a pixel: what it never sets is white.
Bytes RleWithGaps(TestPicture* expected) {
    *expected = TestPicture(3, 2);
    expected->Black(0, 1);
    expected->Black(1, 1);
    expected->Black(1, 0);
    Bytes bmp = quorltest::BmpOf(TestPicture(3, 2), {.bits = 8, .rle = true});
    bmp.resize(bmp.size() - 8);  // a run of three white pixels a row
    bmp.insert(bmp.end(), {2, 0, 0, 0, /* the top row */ 0, 2, 1, 0, 1, 0, 0, 1});
    return bmp;
}

TEST(ImageReaders, EveryFormatAndLayoutDecodesToThePixels) {
    TestPicture bitmap = Greys(1);
    TestPicture gaps(1, 1);
    const Bytes rleWithGaps = RleWithGaps(&gaps);
    const ValidCase cases[] = {
        {"PNG colour", quorltest::PngOf(Colours()), Colours(), ImageFormat::Png},
        {"PNG grey", quorltest::PngOf(Greys(8), true), Greys(8), ImageFormat::Png},
        // Transparent pixels are laid on white.
        {"PNG colour with alpha", quorltest::PngOf(Colours(), false, true), Colours(), ImageFormat::Png},
        {"PNG grey with alpha", quorltest::PngOf(bitmap, true, true), bitmap, ImageFormat::Png},
        {"BMP 24 bits bottom-up", quorltest::BmpOf(Colours()), Colours(), ImageFormat::Bmp},
        {"BMP 24 bits top-down", quorltest::BmpOf(Colours(), {.topDown = true}), Colours(), ImageFormat::Bmp},
        {"BMP 32 bits", quorltest::BmpOf(Colours(), {.bits = 32}), Colours(), ImageFormat::Bmp},
        {"BMP 32 bits, bit fields", quorltest::BmpOf(Colours(), {.bits = 32, .bitFields = true}), Colours(),
         ImageFormat::Bmp},
        {"BMP 32 bits, bit fields with alpha", quorltest::BmpOf(bitmap, {.bits = 32, .bitFields = true, .alpha = true}),
         bitmap, ImageFormat::Bmp},
        {"BMP 16 bits, 5-5-5", quorltest::BmpOf(FieldSteps(5, 5, 5), {.bits = 16}), FieldSteps(5, 5, 5),
         ImageFormat::Bmp},
        {"BMP 16 bits, 5-6-5 bit fields", quorltest::BmpOf(FieldSteps(5, 6, 5), {.bits = 16, .bitFields = true}),
         FieldSteps(5, 6, 5), ImageFormat::Bmp},
        {"BMP RLE8", quorltest::BmpOf(Runs(8), {.bits = 8, .rle = true}), Runs(8), ImageFormat::Bmp},
        {"BMP RLE4", quorltest::BmpOf(Runs(4), {.bits = 4, .rle = true}), Runs(4), ImageFormat::Bmp},
        {"BMP RLE8 with a jump and a short line", rleWithGaps, gaps, ImageFormat::Bmp},
        {"BMP 8 bits", quorltest::BmpOf(Greys(8), {.bits = 8}), Greys(8), ImageFormat::Bmp},
        {"BMP 4 bits top-down", quorltest::BmpOf(Greys(4), {.bits = 4, .topDown = true}), Greys(4),
         ImageFormat::Bmp},
        {"BMP 1 bit", quorltest::BmpOf(bitmap, {.bits = 1}), bitmap, ImageFormat::Bmp},
        {"P1", BitmapPbm(bitmap, false), bitmap, ImageFormat::Pnm},
        {"P2, maximum 255", TextPnm(Greys(8), false, 255), Greys(8), ImageFormat::Pnm},
        {"P2, maximum 15", TextPnm(Greys(4), false, 15), Greys(4), ImageFormat::Pnm},
        {"P3", TextPnm(Colours(), true, 255), Colours(), ImageFormat::Pnm},
        {"P4", BitmapPbm(bitmap, true), bitmap, ImageFormat::Pnm},
        {"P5, two bytes a sample", WidePgm(Greys(8)), Greys(8), ImageFormat::Pnm},
        {"P5, maximum 255", BinaryPnm(Greys(8), false, 255), Greys(8), ImageFormat::Pnm},
        {"P5, maximum 15", BinaryPnm(Greys(4), false, 15), Greys(4), ImageFormat::Pnm},
        {"P6", quorltest::PpmOf(Colours()), Colours(), ImageFormat::Pnm},
        {"P6, maximum 15", BinaryPnm(ColourSteps(), true, 15), ColourSteps(), ImageFormat::Pnm},
        {"GIF", quorltest::GifOf(Colours()), Colours(), ImageFormat::Gif},
        {"GIF interlaced, white transparent", quorltest::GifOf(quorltest::MarkedPage(true), true, true),
         quorltest::MarkedPage(true), ImageFormat::Gif},
        {"TIFF 8 bits", quorltest::TiffOf(Colours()), Colours(), ImageFormat::Tiff},
        {"TIFF 16 bits", quorltest::TiffOf(Colours(), 16), Colours(), ImageFormat::Tiff},
        {"TIFF 16 bits with alpha", quorltest::TiffOf(bitmap, 16, true), bitmap, ImageFormat::Tiff},
        {"WebP", quorltest::WebPOf(Colours()), Colours(), ImageFormat::WebP},
        {"WebP with alpha", quorltest::WebPOf(quorltest::MarkedPage(true), true), quorltest::MarkedPage(true),
         ImageFormat::WebP},
    };
    for (const ValidCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageInfo info;
        std::string error;
        ASSERT_TRUE(ProbeImage(c.bytes, &info, &error)) << error;
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.width, c.picture.width);
        EXPECT_EQ(info.height, c.picture.height);
        Picture picture;
        ASSERT_TRUE(DecodeImage(c.bytes, &picture, &error)) << error;
        EXPECT_EQ(picture.stride % 4, 0u);
        ExpectSamePixels(picture, c.picture);
    }
}

// A picture with texture in every channel, wide enough that every row filter is worth it.
TestPicture Textured() {
    TestPicture picture(37, 9);
    std::uint32_t state = 7;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            state = state * 1664525u + 1013904223u;
            picture.Set(x, y, static_cast<std::uint8_t>(7 * x + (state >> 28)), static_cast<std::uint8_t>(state >> 24),
                        static_cast<std::uint8_t>(255 - 5 * y - x));
        }
    return picture;
}

struct PngWriting {
    bool grey = false;
    int filter = PNG_FILTER_NONE;  // the one filter every row uses
    bool interlaced = false;
    double gamma = 0;              // a gAMA chunk of this file gamma, when not 0
};

// The PNG of the picture written with libpng's full interface; the grey of a grey PNG is
// the picture's red channel.
Bytes PngWritten(const TestPicture& picture, const PngWriting& how) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 how.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 how.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (how.gamma != 0) png_set_gAMA(png, info, how.gamma);
    png_set_filter(png, 0, how.filter);
    std::vector<Bytes> rows;
    std::vector<png_bytep> pointers;
    for (int y = 0; y < picture.height; ++y) {
        Bytes row;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            if (how.grey) {
                row.push_back(p[0]);
            } else {
                row.insert(row.end(), p, p + 3);
            }
        }
        rows.push_back(std::move(row));
    }
    for (Bytes& row : rows) pointers.push_back(row.data());
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The picture as a grey PNG stores it: every channel the red one.
TestPicture GreyOf(TestPicture picture) {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t red = picture.At(x, y)[0];
            picture.Set(x, y, red, red, red);
        }
    return picture;
}

TEST(ImageReaders, PngRowFiltersDecodeToThePixels) {
    struct FilterCase {
        const char* name;
        int filter;
    };
    const FilterCase filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                                  {"average", PNG_FILTER_AVG}, {"Paeth", PNG_FILTER_PAETH}, {"any", PNG_ALL_FILTERS}};
    const TestPicture colour = Textured();
    const TestPicture grey = GreyOf(colour);
    for (const FilterCase& f : filters) {
        for (bool isGrey : {false, true}) {
            for (bool interlaced : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + (isGrey ? ", grey" : ", colour") + (interlaced ? ", interlaced" : ""));
                const Bytes png = PngWritten(colour, {.grey = isGrey, .filter = f.filter, .interlaced = interlaced});
                Picture picture;
                std::string error;
                ASSERT_TRUE(DecodeImage(png, &picture, &error)) << error;
                ExpectSamePixels(picture, isGrey ? grey : colour);
            }
        }
    }
}

// The compression changes pixels a little, so pictures of flat grey blocks (luminance
// only, in whole coding units) and of one flat colour (for the channel order) are compared
// with a tolerance.
TEST(ImageReaders, JpegDecodesCloseToThePixels) {
    // Eight blocks of 16 by 16 pixels, with levels from 0 to 252 in steps of 36. A block in the
    // wrong place is off by at least 36, far beyond the tolerance of 4.
    TestPicture blocks(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const auto level = static_cast<std::uint8_t>((x / 16 + 4 * (y / 16)) * 36);
            blocks.Set(x, y, level, level, level);
        }
    // The three channels differ by at least 50, so swapping two of them cannot pass within the
    // tolerance.
    TestPicture colour(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) colour.Set(x, y, 200, 40, 90);
    for (const TestPicture& picture : {blocks, colour}) {
        const Bytes jpeg = quorltest::JpegOf(picture, 100);
        ImageInfo info;
        std::string error;
        ASSERT_TRUE(ProbeImage(jpeg, &info, &error)) << error;
        EXPECT_EQ(info.format, ImageFormat::Jpeg);
        Picture decoded;
        ASSERT_TRUE(DecodeImage(jpeg, &decoded, &error)) << error;
        ExpectSamePixels(decoded, picture, 4);
    }
}

// CMYK and YCCK files, plain or in Adobe's inverted inks, come out in the colours they were
// made from (flat blocks, so that only the colour conversion is looked at).
TEST(ImageReaders, JpegInInksDecodesToItsColours) {
    TestPicture blocks(32, 16);
    const std::uint8_t colours[][3] = {{200, 40, 90}, {0, 0, 0}, {255, 255, 255}, {30, 160, 220}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::uint8_t* c = colours[x / 8];
            blocks.Set(x, y, c[0], c[1], c[2]);
        }
    const struct {
        const char* name;
        quorltest::JpegInks inks;
        bool adobe;
    } cases[] = {
        {"CMYK", quorltest::JpegInks::Cmyk, false},
        {"CMYK, Adobe's inverted inks", quorltest::JpegInks::Cmyk, true},
        {"YCCK, Adobe's inverted inks", quorltest::JpegInks::Ycck, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture decoded;
        std::string error;
        ASSERT_TRUE(DecodeImage(quorltest::InkJpegOf(blocks, c.inks, c.adobe), &decoded, &error)) << error;
        ExpectSamePixels(decoded, blocks, 6);
    }
}

// A photo stored turned or mirrored comes out upright by its EXIF orientation, from a JPEG's
// APP1 block (a little-endian EXIF block) and a PNG's eXIf chunk (a big-endian one) alike;
// without autorotation it stays as stored.
TEST(ImageReaders, ExifOrientationTurnsThePictureUpright) {
    // The upright picture, two pixels wide and three high, every pixel its own colour.
    const std::uint8_t A[] = {250, 0, 0}, B[] = {0, 250, 0}, C[] = {0, 0, 250}, D[] = {250, 250, 0},
                       E[] = {0, 250, 250}, F[] = {250, 0, 250};
    using Rows = std::vector<std::vector<const std::uint8_t*>>;
    const auto pictureOf = [](const Rows& rows) {
        TestPicture picture(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[y].size(); ++x)
                picture.Set(static_cast<int>(x), static_cast<int>(y), rows[y][x][0], rows[y][x][1], rows[y][x][2]);
        return picture;
    };
    const TestPicture upright = pictureOf({{A, B}, {C, D}, {E, F}});
    // How a camera stores that picture under each orientation.
    const struct {
        int orientation;
        Rows stored;
    } cases[] = {
        {1, {{A, B}, {C, D}, {E, F}}},
        {2, {{B, A}, {D, C}, {F, E}}},
        {3, {{F, E}, {D, C}, {B, A}}},
        {4, {{E, F}, {C, D}, {A, B}}},
        {5, {{A, C, E}, {B, D, F}}},
        {6, {{B, D, F}, {A, C, E}}},
        {7, {{F, D, B}, {E, C, A}}},
        {8, {{E, C, A}, {F, D, B}}},
        {0, {{A, B}, {C, D}, {E, F}}},  // not an orientation: left as stored
        {9, {{A, B}, {C, D}, {E, F}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        const TestPicture stored = pictureOf(c.stored);
        const Bytes png = quorltest::PngWithOrientation(stored, c.orientation);
        Picture decoded;
        std::string error;
        ASSERT_TRUE(DecodeImage(png, &decoded, &error)) << error;
        ExpectSamePixels(decoded, upright);
        ASSERT_TRUE(DecodeImage(png, DecodeOptions{.autorotate = false}, &decoded, &error)) << error;
        ExpectSamePixels(decoded, stored);
    }
    // JPEG: blocks of 16 pixels a side for each pixel above, so that compression keeps them.
    const auto scaled = [](const TestPicture& small) {
        TestPicture big(small.width * 16, small.height * 16);
        for (int y = 0; y < big.height; ++y)
            for (int x = 0; x < big.width; ++x) {
                const std::uint8_t* p = small.At(x / 16, y / 16);
                big.Set(x, y, p[0], p[1], p[2]);
            }
        return big;
    };
    for (const int orientation : {3, 6, 8}) {
        SCOPED_TRACE("JPEG orientation " + std::to_string(orientation));
        const TestPicture stored = scaled(pictureOf(cases[orientation - 1].stored));
        Picture decoded;
        std::string error;
        ASSERT_TRUE(DecodeImage(quorltest::JpegWithOrientation(stored, orientation), &decoded, &error)) << error;
        ExpectSamePixels(decoded, scaled(upright), 8);
    }
}

// Each PDF page renders at the resolution asked for, white where nothing is drawn.
TEST(ImageReaders, PdfPagesRenderAtTheResolutionAsked) {
    // Two pages of 72 x 36 points (an inch by half an inch), a black box on each.
    const Bytes pdf = quorltest::PdfOf(72, 36, {{{0, 0, 36, 36}}, {{36, 0, 36, 36}}});
    ImageInfo info;
    std::string error;
    ASSERT_TRUE(ProbeImage(pdf, &info, &error)) << error;
    EXPECT_EQ(info.format, ImageFormat::Pdf);
    EXPECT_EQ(info.pages, 2);
    EXPECT_EQ(info.width, 72);
    EXPECT_EQ(info.height, 36);
    for (const int page : {0, 1}) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        Picture picture;
        ASSERT_TRUE(DecodeImage(pdf, DecodeOptions{.page = page, .dpiX = 312, .dpiY = 296}, &picture, &error))
            << error;
        EXPECT_EQ(picture.width, 312);
        EXPECT_EQ(picture.height, 148);
        // The black half is on the left of page 1 and the right of page 2; away from the edge
        // between them every pixel is black or white.
        for (const long x : {10L, 140L, 170L, 300L}) {
            const bool black = (x < 156) == (page == 0);
            EXPECT_EQ(quorltest::PixelOf(picture, x, 74), (std::vector<std::uint8_t>(3, black ? 0 : 255))) << x;
        }
    }
    Picture picture;
    EXPECT_FALSE(DecodeImage(pdf, DecodeOptions{.page = 2}, &picture, &error));
    EXPECT_EQ(error, "the PDF document has no page 3");
}

// Writes a little-endian 32-bit value into a file's bytes.
void Poke32(Bytes* bytes, std::size_t at, std::uint32_t value) {
    // The lowest byte comes first: 300 is written as 2C 01 00 00. The offset is not checked, so
    // all four bytes must lie inside the file.
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void Poke16(Bytes* bytes, std::size_t at, std::uint16_t value) {
    (*bytes)[at] = static_cast<std::uint8_t>(value);
    (*bytes)[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// One damaged file, and the stage at which it must be refused. Decoding has to fail in every case,
// whatever probing says.
struct BadCase {
    const char* name;
    Bytes bytes;
    std::string reason;  // the message must contain it
    bool probeFails;     // false: the header reads and only decoding finds the fault
};

// The file is taken by value, so the change is made to a copy and the same good file can serve
// many cases.
template <typename Change>
Bytes Changed(Bytes bytes, Change change) {
    change(&bytes);
    return bytes;
}

// The length to keep must not exceed the file's size, or resize would append zero bytes instead of
// cutting.
Bytes Cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// A 20 x 4 palette PNG whose palette has 2 entries (black, white) and whose pixels use
// indices 200 to 219.
Bytes PaletteBeyondItsEntries() {
    static constexpr char kHex[] =
        "89504e470d0a1a0a0000000d4948445200000014000000040803000000b981efa400000006504c5445000000ffffffa5d99fdd"
        "0000002249444154789c633871f2d4e93367cf9dbf70f1d2e52b57af5dbf71f3d66d06ca0401b4364179ddb19b5600000000"
        "49454e44ae426082";
    Bytes bytes;
    for (std::size_t i = 0; kHex[i] != '\0'; i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(kHex + i, 2), nullptr, 16)));
    return bytes;
}

TEST(ImageReaders, DamagedAndUnsupportedFilesAreRefusedWithTheReason) {
    const Bytes png = quorltest::PngOf(quorltest::MarkedPage(true));
    const Bytes jpeg = quorltest::JpegOf(quorltest::MarkedPage(true));
    const Bytes bmp24 = quorltest::BmpOf(Colours());
    const Bytes bmp8 = quorltest::BmpOf(Greys(8), {.bits = 8});
    const Bytes rle8 = quorltest::BmpOf(Runs(8), {.bits = 8, .rle = true});
    const Bytes rle4 = quorltest::BmpOf(Runs(4), {.bits = 4, .rle = true});
    const Bytes gif = quorltest::GifOf(quorltest::MarkedPage(true));
    const Bytes tiff = quorltest::TiffOf(quorltest::MarkedPage(true));
    const Bytes webp = quorltest::WebPOf(quorltest::MarkedPage(true));
    const Bytes pdf = quorltest::PdfOf(100, 50, {{{10, 10, 20, 20}}});
    const BadCase cases[] = {
        {"empty file", {}, "not a picture quorl can read", true},
        {"another format", Of("%!PS-Adobe-3.0\n"), "not a picture quorl can read", true},
        {"PNG header damaged", Changed(png, [](Bytes* b) { (*b)[20] ^= 0xFF; }), "bad PNG data", true},
        {"PNG cut in its pixel data", Cut(png, png.size() / 2), "bad PNG data", false},
        // After the signature and IHDR: an eXIf chunk that declares 1 GiB and 26 bytes.
        {"PNG chunk longer than the file",
         Changed(png, [](Bytes* b) { b->insert(b->begin() + 33, {0x40, 0, 0, 0x1A, 'e', 'X', 'I', 'f', 'M', 'M', 0, 0x2A}); }),
         "bad PNG data: the eXIf chunk at offset 33 declares 1073741850 bytes, but the file leaves room for", true},
        {"PNG chunk of an unreadable type longer than the file",
         Changed(png, [](Bytes* b) { b->insert(b->begin() + 33, {0x7F, 0xFF, 0xFF, 0xFF, 'a', 0, 0xE9, 'Z'}); }),
         "bad PNG data: the a\\x00\\xE9Z chunk at offset 33 declares 2147483647 bytes", true},
        {"PNG cut in the CRC of its last chunk", Cut(png, png.size() - 2),
         "bad PNG data: the IEND chunk at offset " + std::to_string(png.size() - 12) +
             " declares 0 bytes, but the file leaves room for 0",
         false},
        {"JPEG without a frame", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, "bad JPEG data", true},
        {"JPEG cut in its pixel data", Cut(jpeg, jpeg.size() / 2), "bad JPEG data", false},
        {"BMP of the small header kind", Changed(bmp24, [](Bytes* b) { Poke32(b, 14, 12); }),
         "BMP header of 12 bytes is not supported", true},
        {"BMP of 2 bits", Changed(bmp24, [](Bytes* b) { Poke16(b, 28, 2); }), "2-bit BMP images are not supported",
         true},
        {"BMP in JPEG", Changed(bmp24, [](Bytes* b) { Poke32(b, 30, 4); }),
         "BMP compression 4 with 24-bit pixels is not supported", true},
        {"BMP RLE8 of 4-bit pixels", Changed(rle8, [](Bytes* b) { Poke16(b, 28, 4); }),
         "BMP compression 1 with 4-bit pixels is not supported", true},
        {"BMP RLE8 top-down", Changed(rle8, [](Bytes* b) { Poke32(b, 22, static_cast<std::uint32_t>(-3)); }),
         "stored top-down", true},
        {"BMP RLE8 cut short", Cut(rle8, rle8.size() - 8), "the BMP run-length data is cut short", false},
        {"BMP RLE8 cut in a jump", Changed(rle8, [](Bytes* b) { b->insert(b->end() - 2, {0, 2, 1}); b->resize(b->size() - 2); }),
         "the BMP run-length data is cut short", false},
        {"BMP RLE4 index beyond its colour table", Changed(rle4, [](Bytes* b) { Poke32(b, 46, 2); }),
         "refers to colour 3 of a colour table of 2", false},
        {"BMP of two planes", Changed(bmp24, [](Bytes* b) { Poke16(b, 26, 2); }), "2 planes", true},
        {"BMP of width 0", Changed(bmp24, [](Bytes* b) { Poke32(b, 18, 0); }), "the picture is empty", true},
        {"BMP of the lowest height", Changed(bmp24, [](Bytes* b) { Poke32(b, 22, 0x80000000); }),
         "height is out of range", true},
        {"BMP too wide", Changed(bmp24, [](Bytes* b) { Poke32(b, 18, 40000); }), "too large", true},
        {"BMP with too many pixels", Changed(bmp24, [](Bytes* b) {
             Poke32(b, 18, 30000);
             Poke32(b, 22, 30000);
         }),
         "too large", true},
        {"BMP cut in its pixel data", Cut(bmp24, bmp24.size() - 2), "pixel data is cut short", true},
        {"BMP pixels beyond the file", Changed(bmp24, [](Bytes* b) { Poke32(b, 10, 1u << 30); }),
         "lies outside the file", true},
        {"BMP colour table too long", Changed(bmp8, [](Bytes* b) { Poke32(b, 46, 300); }),
         "colour table has 300 entries", true},
        {"BMP cut in its colour table", Cut(bmp8, 14 + 40 + 100), "ends inside its colour table", true},
        {"BMP pixel beyond its colour table", Changed(bmp8, [](Bytes* b) { Poke32(b, 46, 4); }),
         "refers to colour 5 of a colour table of 4", false},
        {"BMP of 1 bit without a colour table", Changed(quorltest::BmpOf(Greys(1), {.bits = 1}),
                                                     [](Bytes* b) {
                                                         b->erase(b->begin() + 54, b->begin() + 62);
                                                         Poke32(b, 10, 54);
                                                         Poke32(b, 2, static_cast<std::uint32_t>(b->size()));
                                                     }),
         "no room for its colour table of 2 entries before its pixels at offset 54", true},
        {"PNG palette of 2 whose pixels use colours 201 to 220", PaletteBeyondItsEntries(),
         "bad PNG data: a pixel refers to colour 201 of a palette of 2", false},
        {"P6 cut in its pixel data", Of("P6\n2 2\n255\n" + std::string(11, 'x')), "pixel data is cut short", true},
        {"PNM without a height", Of("P6\n2"), "width and height", true},
        {"PNM maximum 0", Of("P5 1 1 0\n\x01"), "maximum value", true},
        {"PNM maximum above 65535", Of("P5 1 1 70000\n\x01\x01"), "maximum value", true},
        {"PNM too large", Of("P6 40000 1 255\n"), "width and height", true},
        {"P2 sample above the maximum", Of("P2 2 1 255\n12 300\n"), "not a number of 0 to 255", false},
        {"P3 text cut short", Of("P3 2 1 255\n1 2 3 4\n"), "cut short", false},
        {"P1 with another digit", Of("P1 2 1\n12"), "bad PNM pixel data", false},
        {"P5 two-byte sample above the maximum", Of(std::string("P5 1 1 1000\n\x03\xE9", 14)),
         "a sample of 1001 exceeds the maximum value 1000", false},
        {"P6 sample above the maximum", Of("P6 2 1 100\n\x10\x20\x30\x40\x70\x65"),
         "a sample of 112 exceeds the maximum value 100", false},
        {"GIF signature alone", Of("GIF89a"), "bad GIF data", true},
        {"GIF of width 0", Changed(gif, [](Bytes* b) { Poke16(b, 6, 0); }), "the picture is empty", true},
        {"GIF too wide", Changed(gif, [](Bytes* b) { Poke16(b, 6, 40000); }), "too large", true},
        {"GIF cut in its pixel data", Cut(gif, gif.size() / 2), "bad GIF data", false},
        {"GIF without an image", Of(std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)), "holds no image",
         false},
        {"TIFF header alone", Of(std::string("II*\0\x08\0\0\0", 8)), "bad TIFF data", true},
        {"TIFF cut in its pixel data", Cut(tiff, tiff.size() / 2), "bad TIFF data", true},
        {"WebP header alone", Of(std::string("RIFF\x04\0\0\0WEBP", 12)), "bad WebP data", true},
        {"WebP cut in its pixel data", Cut(webp, webp.size() / 2), "bad WebP data", false},
        {"PDF signature alone", Of("%PDF-1.4\n"), "bad PDF data", true},
        {"PDF without pages", quorltest::PdfOf(100, 50, {}), "no pages", true},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageInfo info;
        std::string probeError;
        const bool probed = ProbeImage(c.bytes, &info, &probeError);
        EXPECT_EQ(probed, !c.probeFails) << probeError;
        Picture picture;
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes, &picture, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        if (c.probeFails) {
            EXPECT_EQ(probeError, error);
        }
    }
}

// A file gamma makes the samples change on the way to the picture's colours; a damaged
// check sum or a stream that does not fill the rows is refused with the decoder's reason.
TEST(ImageReaders, PngOfAnotherGammaOrDamagedIsDecodedByTheFullReader) {
    const TestPicture colour = Textured();
    // Samples stored at gamma 1 (linear light) come out lighter in the picture.
    const Bytes linear = PngWritten(colour, {.filter = PNG_FILTER_PAETH, .gamma = 1.0});
    Picture picture;
    std::string error;
    ASSERT_TRUE(DecodeImage(linear, &picture, &error)) << error;
    const std::vector<std::uint8_t> got = quorltest::PixelOf(picture, 3, 2);
    const std::uint8_t* stored = colour.At(3, 2);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(got[c], stored[c]) << "channel " << c;
    }
    EXPECT_GT(got[0] + got[1] + got[2], stored[0] + stored[1] + stored[2]);

    const Bytes good = PngWritten(colour, {.filter = PNG_FILTER_SUB});
    // The first IDAT chunk's first data byte: after the signature (8) and IHDR (25).
    constexpr std::size_t kFirstData = 8 + 25 + 8;
    ASSERT_EQ(std::memcmp(&good[kFirstData - 4], "IDAT", 4), 0);
    const Bytes badSum = Changed(good, [](Bytes* b) { (*b)[kFirstData + 5] ^= 0x01; });
    Picture refused;
    EXPECT_FALSE(DecodeImage(badSum, &refused, &error));
    EXPECT_NE(error.find("bad PNG data"), std::string::npos) << error;
}

// The job decodes every picture into the same memory: each one gets its own size, pixels
// and clear row padding, whatever was there before.
TEST(ImageReaders, APictureDecodedIntoUsedMemoryIsWhole) {
    Picture picture;
    std::string error;
    // The page comes first because it is much larger than the second picture and leaves old bytes
    // wherever the second decoding fails to write.
    ASSERT_TRUE(DecodeImage(quorltest::PngOf(quorltest::MarkedPage(true)), &picture, &error)) << error;
    ASSERT_TRUE(DecodeImage(quorltest::PpmOf(Colours()), &picture, &error)) << error;
    EXPECT_EQ(picture.stride, 16u);
    // The buffer must shrink to three rows of 16 bytes, not keep the size of the page.
    EXPECT_EQ(picture.pixels.size(), 16u * 3);
    ExpectSamePixels(picture, Colours());
    // Bytes 0 to 14 of a row are its five pixels, and byte 15 is the only padding.
    for (long y = 0; y < picture.height; ++y) EXPECT_EQ(picture.Row(y)[15], 0) << "padding of row " << y;
}

// Full-range P6 rows are turned around five pixels at a time where the processor can: rows
// ending at every place within such a step, and long ones, keep every pixel and clear
// padding, and the store of a step never runs into the next row.
TEST(ImageReaders, ColourPnmRowsOfEveryWidthDecodeToThePixels) {
    std::uint32_t state = 12345;
    const auto random = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    for (int width : {1, 2, 4, 5, 6, 9, 10, 11, 15, 16, 17, 21, 22, 31, 32, 33, 40, 63, 64, 65, 982}) {
        SCOPED_TRACE("width " + std::to_string(width));
        TestPicture expected(width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) expected.Set(x, y, random(), random(), random());
        Picture picture;
        std::string error;
        ASSERT_TRUE(DecodeImage(quorltest::PpmOf(expected), &picture, &error)) << error;
        ExpectSamePixels(picture, expected);
        for (long y = 0; y < picture.height; ++y) {
            for (std::size_t i = 3 * static_cast<std::size_t>(width); i < picture.stride; ++i)
                EXPECT_EQ(picture.Row(y)[i], 0) << "padding byte " << i << " of row " << y;
        }
    }
}

// Reading a file takes its start first: probing checks the pixel data against the size of
// the whole file, and binary PNM rows are decoded as they are read. Either says what reading
// all the bytes at once says, also when the headers reach beyond that start.
TEST(ImageReaders, ReadingAFileAgreesWithReadingAllItsBytes) {
    quorltest::TempDir dir;
    const TestPicture page = quorltest::MarkedPage(true);
    const Bytes ppm = quorltest::PpmOf(page);
    const Bytes bmp = quorltest::BmpOf(page);
    // The comment puts the size behind 100000 characters. Cut to 90000 bytes, the file ends inside
    // the comment and no size is ever found.
    Bytes longComment = Of("P6\n#" + std::string(100000, 'c') + "\n5 3\n255\n");
    const Bytes small = quorltest::PpmOf(Colours());
    // The last 45 bytes of the small file are its 5 x 3 pixels of three bytes; its own header is
    // left out.
    longComment.insert(longComment.end(), small.end() - 5 * 3 * 3, small.end());
    Bytes tooBright = BinaryPnm(page, true, 254);
    // The fourth byte from the end is the last sample of the last pixel but one. At 255 it is one
    // above the maximum, which probing does not notice, as it does not look at the samples.
    tooBright[tooBright.size() - 4] = 255;
    // The two reasons are separate because a file can pass the probe and still fail to decode.
    const struct {
        const char* name;
        Bytes bytes;
        std::string probeError;   // empty: the probe succeeds
        std::string decodeError;  // empty: the decoding succeeds
    } cases[] = {
        {"page-size P6", ppm, "", ""},
        {"page-size P4", BitmapPbm(page, true), "", ""},
        {"page-size P5", BinaryPnm(page, false, 255), "", ""},
        {"page-size P6, maximum 15", BinaryPnm(page, true, 15), "", ""},
        {"page-size P6, a sample above the maximum in its last row", tooBright, "",
         "a sample of 255 exceeds the maximum value 254"},
        {"page-size P6 one byte short", Cut(ppm, ppm.size() - 1),
         "the PNM pixel data is cut short (1649759 of 1649760 bytes)", "cut short"},
        {"page-size BMP", bmp, "", ""},
        {"page-size BMP one row short", Cut(bmp, bmp.size() - 2948), "the BMP pixel data is cut short", "cut short"},
        {"P6 with a header longer than the start read", longComment, "", ""},
        {"P6 with a header that never ends", Cut(longComment, 90000), "width and height", "width and height"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no extension, so the format has to be recognised from the contents.
        const std::string path = dir.File("picture");
        quorltest::WriteFile(path, c.bytes);
        ImageInfo fromFile;
        ImageInfo fromBytes;
        std::string fileError;
        std::string bytesError;
        const bool probed = ProbeImageFile(path, &fromFile, &fileError);
        EXPECT_EQ(probed, ProbeImage(c.bytes, &fromBytes, &bytesError));
        // The whole messages are compared, so the byte counts in them must agree too: a reader
        // that counted only the start of the file would give itself away here.
        EXPECT_EQ(fileError, bytesError);
        EXPECT_EQ(probed, c.probeError.empty());
        EXPECT_NE(fileError.find(c.probeError), std::string::npos) << fileError;
        if (probed) {
            EXPECT_EQ(fromFile.width, fromBytes.width);
            EXPECT_EQ(fromFile.height, fromBytes.height);
        }
        Picture filePicture;
        Picture bytesPicture;
        // Both messages are emptied so that a reason left by the probe cannot pass for one given
        // by the decoding.
        fileError.clear();
        bytesError.clear();
        const bool decoded = DecodeImageFile(path, &filePicture, &fileError);
        EXPECT_EQ(decoded, DecodeImage(c.bytes, &bytesPicture, &bytesError));
        EXPECT_EQ(decoded, c.decodeError.empty());
        EXPECT_NE(fileError.find(c.decodeError), std::string::npos) << fileError;
        if (decoded) {
            EXPECT_EQ(filePicture.width, bytesPicture.width);
            EXPECT_EQ(filePicture.height, bytesPicture.height);
            // The whole buffers are compared, row padding included.
            EXPECT_TRUE(filePicture.pixels == bytesPicture.pixels);
        }
    }
}

TEST(ImageReaders, FilesThatCannotBeReadNameTheReason) {
    quorltest::TempDir dir;
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.File("missing.png"), "No such file or directory"},
        {dir.path(), "it is a folder"},
        // Told by its first bytes, before memory is taken for the rest.
        {"/dev/zero", "not a picture quorl can read (PNG, JPEG, BMP, PNM, GIF, TIFF, WebP or PDF)"},
    };
    for (const auto& c : cases) {
        ImageInfo info;
        std::string error;
        EXPECT_FALSE(ProbeImageFile(c.path, &info, &error));
        EXPECT_EQ(error, c.reason);
    }
    // A stream is read whole only once its first bytes show a picture: /dev/zero is refused
    // after its first 64 KB, not at the 512 MB limit.
    ByteBuffer bytes;
    std::string error;
    EXPECT_FALSE(ReadImageFile("/dev/zero", &bytes, &error));
    EXPECT_EQ(error, "not a picture quorl can read (PNG, JPEG, BMP, PNM, GIF, TIFF, WebP or PDF)");
    EXPECT_LE(bytes.size(), std::size_t{64} << 10);
}

}  // namespace
