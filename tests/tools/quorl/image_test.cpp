// The picture readers: every format and layout decoded to the exact pixels, damaged and
// unusual files refused with a reason, and which of them already fail when probed.
#include <cstring>

#include "image.h"
#include "quorl_test_support.h"

namespace {

using quorltest::Bytes;
using quorltest::TestPicture;

// Every pixel different, the width odd so that BMP rows need padding.
TestPicture Colours() {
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
    const int steps = (1 << bits) - 1;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 11; ++x) {
            const auto level = static_cast<std::uint8_t>((x + 5 * y) % (steps + 1) * 255 / steps);
            picture.Set(x, y, level, level, level);
        }
    return picture;
}

// Colours of a 4-bit scale (multiples of 17), every pixel different.
TestPicture ColourSteps() {
    TestPicture picture(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.Set(x, y, static_cast<std::uint8_t>(17 * 3 * x), static_cast<std::uint8_t>(17 * 5 * y),
                        static_cast<std::uint8_t>(17 * (15 - 3 * x - y)));
    return picture;
}

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The binary form of a grey or colour picture ("P5"/"P6") with one byte a sample.
Bytes BinaryPnm(const TestPicture& picture, bool colour, unsigned maxValue) {
    Bytes out = Of(std::string(colour ? "P6" : "P5") + "\n" + std::to_string(picture.width) + " " +
                   std::to_string(picture.height) + "\n" + std::to_string(maxValue) + "\n");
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
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < (colour ? 3 : 1); ++c)
                text += std::to_string(picture.At(x, y)[c] * maxValue / 255) + (x % 3 == 2 ? "\n" : " ");
    return Of(text);
}

// A binary grey map with two bytes per sample (maximum value 65535).
Bytes WidePgm(const TestPicture& picture) {
    Bytes out = Of("P5 " + std::to_string(picture.width) + " " + std::to_string(picture.height) + " 65535\n");
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned v = picture.At(x, y)[0] * 257u;
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
        }
    return out;
}

// Bitmaps in both forms: P4 packs eight pixels a byte, rows to whole bytes, 1 is black.
Bytes BitmapPbm(const TestPicture& picture, bool binary) {
    std::string text = std::string(binary ? "P4" : "P1") + "\n" + std::to_string(picture.width) + " " +
                       std::to_string(picture.height) + "\n";
    Bytes out = Of(text);
    for (int y = 0; y < picture.height; ++y) {
        std::uint8_t byte = 0;
        for (int x = 0; x < picture.width; ++x) {
            const bool black = picture.At(x, y)[0] == 0;
            if (!binary) {
                out.push_back(black ? '1' : '0');  // no spaces: P1 needs none
                continue;
            }
            if (black) byte |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            if (x % 8 == 7 || x + 1 == picture.width) {
                out.push_back(byte);
                byte = 0;
            }
        }
        if (!binary) out.push_back('\n');
    }
    return out;
}

void ExpectSamePixels(const Picture& decoded, const TestPicture& expected, int tolerance = 0) {
    ASSERT_EQ(decoded.width, expected.width);
    ASSERT_EQ(decoded.height, expected.height);
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::vector<std::uint8_t> got = quorltest::PixelOf(decoded, x, y);
            const std::uint8_t* want = expected.At(x, y);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(got[c] - want[c]) > tolerance && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") channel " << c << ": " << int{got[c]}
                                  << ", expected " << int{want[c]};
            }
        }
    }
}

struct ValidCase {
    const char* name;
    Bytes bytes;
    TestPicture picture;
    ImageFormat format;
};

TEST(ImageReaders, EveryFormatAndLayoutDecodesToThePixels) {
    TestPicture bitmap = Greys(1);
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

// The compression changes pixels a little, so pictures of flat grey blocks (luminance
// only, in whole coding units) and of one flat colour (for the channel order) are compared
// with a tolerance.
TEST(ImageReaders, JpegDecodesCloseToThePixels) {
    TestPicture blocks(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const auto level = static_cast<std::uint8_t>((x / 16 + 4 * (y / 16)) * 36);
            blocks.Set(x, y, level, level, level);
        }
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

// Writes a little-endian 32-bit value into a file's bytes.
void Poke32(Bytes* bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void Poke16(Bytes* bytes, std::size_t at, std::uint16_t value) {
    (*bytes)[at] = static_cast<std::uint8_t>(value);
    (*bytes)[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

struct BadCase {
    const char* name;
    Bytes bytes;
    std::string reason;  // the message must contain it
    bool probeFails;     // false: the header reads and only decoding finds the fault
};

template <typename Change>
Bytes Changed(Bytes bytes, Change change) {
    change(&bytes);
    return bytes;
}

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
    const BadCase cases[] = {
        {"empty file", {}, "not an image quorl can read", true},
        {"another format", Of("GIF89a\x01\x00\x01\x00"), "not an image quorl can read", true},
        {"PNG header damaged", Changed(png, [](Bytes* b) { (*b)[20] ^= 0xFF; }), "bad PNG data", true},
        {"PNG cut in its pixel data", Cut(png, png.size() / 2), "bad PNG data", false},
        {"JPEG without a frame", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, "bad JPEG data", true},
        {"JPEG cut in its pixel data", Cut(jpeg, jpeg.size() / 2), "bad JPEG data", false},
        {"BMP of the small header kind", Changed(bmp24, [](Bytes* b) { Poke32(b, 14, 12); }),
         "BMP header of 12 bytes is not supported", true},
        {"BMP of 16 bits", Changed(bmp24, [](Bytes* b) { Poke16(b, 28, 16); }), "16-bit BMP images are not supported",
         true},
        {"BMP compressed", Changed(bmp8, [](Bytes* b) { Poke32(b, 30, 1); }), "compressed BMP", true},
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

// The job decodes every picture into the same memory: each one gets its own size, pixels
// and clear row padding, whatever was there before.
TEST(ImageReaders, APictureDecodedIntoUsedMemoryIsWhole) {
    Picture picture;
    std::string error;
    ASSERT_TRUE(DecodeImage(quorltest::PngOf(quorltest::MarkedPage(true)), &picture, &error)) << error;
    ASSERT_TRUE(DecodeImage(quorltest::PpmOf(Colours()), &picture, &error)) << error;
    EXPECT_EQ(picture.stride, 16u);
    EXPECT_EQ(picture.pixels.size(), 16u * 3);
    ExpectSamePixels(picture, Colours());
    for (long y = 0; y < picture.height; ++y) EXPECT_EQ(picture.Row(y)[15], 0) << "padding of row " << y;
}

// Reading a file takes its start first: probing checks the pixel data against the size of
// the whole file, and binary PNM rows are decoded as they are read. Either says what reading
// all the bytes at once says, also when the headers reach beyond that start.
TEST(ImageReaders, ReadingAFileAgreesWithReadingAllItsBytes) {
    quorltest::TempDir dir;
    const TestPicture page = quorltest::MarkedPage(true);
    const Bytes ppm = quorltest::PpmOf(page);
    const Bytes bmp = quorltest::BmpOf(page);
    Bytes longComment = Of("P6\n#" + std::string(100000, 'c') + "\n5 3\n255\n");
    const Bytes small = quorltest::PpmOf(Colours());
    longComment.insert(longComment.end(), small.end() - 5 * 3 * 3, small.end());
    Bytes tooBright = BinaryPnm(page, true, 254);
    tooBright[tooBright.size() - 4] = 255;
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
        const std::string path = dir.File("picture");
        quorltest::WriteFile(path, c.bytes);
        ImageInfo fromFile;
        ImageInfo fromBytes;
        std::string fileError;
        std::string bytesError;
        const bool probed = ProbeImageFile(path, &fromFile, &fileError);
        EXPECT_EQ(probed, ProbeImage(c.bytes, &fromBytes, &bytesError));
        EXPECT_EQ(fileError, bytesError);
        EXPECT_EQ(probed, c.probeError.empty());
        EXPECT_NE(fileError.find(c.probeError), std::string::npos) << fileError;
        if (probed) {
            EXPECT_EQ(fromFile.width, fromBytes.width);
            EXPECT_EQ(fromFile.height, fromBytes.height);
        }
        Picture filePicture;
        Picture bytesPicture;
        fileError.clear();
        bytesError.clear();
        const bool decoded = DecodeImageFile(path, &filePicture, &fileError);
        EXPECT_EQ(decoded, DecodeImage(c.bytes, &bytesPicture, &bytesError));
        EXPECT_EQ(decoded, c.decodeError.empty());
        EXPECT_NE(fileError.find(c.decodeError), std::string::npos) << fileError;
        if (decoded) {
            EXPECT_EQ(filePicture.width, bytesPicture.width);
            EXPECT_EQ(filePicture.height, bytesPicture.height);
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
        {"/dev/zero", "not an image quorl can read (PNG, JPEG, BMP or PNM)"},
    };
    for (const auto& c : cases) {
        ImageInfo info;
        std::string error;
        EXPECT_FALSE(ProbeImageFile(c.path, &info, &error));
        EXPECT_EQ(error, c.reason);
    }
}

}  // namespace
