// Pictures as people have them, printed through the driver and read back by the virtual
// printer: every format gives the dots of its pixels, photos come out upright, each PDF page
// is a card, and nearest resampling keeps a QR code's modules sharp.
#include <algorithm>
#include <map>

#include "image.h"
#include "picture_files.h"
#include "print_job.h"
#include "quorl_test_support.h"

namespace {

using quorltest::Bytes;
using quorltest::DecodeJob;
using quorltest::DescribeDifference;
using quorltest::TestPicture;

constexpr int kPageWidth = 982;  // landscape dots
constexpr int kPageHeight = 560;

class PictureJobTest : public quorltest::PlatformTest {
protected:
    // Prints the files on the test printer in black and white by threshold; the job's dots.
    quorltest::DecodedJob Print(const std::vector<std::string>& images, PrintRequest request = {}) {
        qtest::Reset();
        qtest::AddPrinter(quorltest::CardPrinter());
        request.printer = u"Card";
        request.images = images;
        request.settings.halftone = Threshold;
        request.driverPath = quorltest::DriverPath();
        const JobResult result = RunPrintJob(request);
        EXPECT_TRUE(result.Ok()) << result.message;
        return DecodeJob(qtest::WrittenBytes());
    }
    std::string Save(const std::string& name, const Bytes& bytes) {
        const std::string path = dir_.File(name);
        quorltest::WriteFile(path, bytes);
        return path;
    }

    quorltest::TempDir dir_;
};

// The upright picture as a camera stores it under orientation 6 (to be turned a quarter
// clockwise): the picture turned a quarter anticlockwise.
TestPicture StoredForOrientation6(const TestPicture& upright) {
    TestPicture stored(upright.height, upright.width);
    for (int y = 0; y < stored.height; ++y)
        for (int x = 0; x < stored.width; ++x) {
            const std::uint8_t* p = upright.At(upright.width - 1 - y, x);
            stored.Set(x, y, p[0], p[1], p[2]);
        }
    return stored;
}

// A card-sized picture in every format prints dot for dot: its dots are its black pixels.
TEST_F(PictureJobTest, EveryFormatPrintsThePixelsOfThePage) {
    const TestPicture page = quorltest::MarkedPage(true);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"GIF", quorltest::GifOf(page)},
        {"TIFF", quorltest::TiffOf(page)},
        {"WebP", quorltest::WebPOf(page)},
        {"RLE8 BMP", quorltest::BmpOf(page, {.bits = 8, .rle = true})},
        {"RLE4 BMP", quorltest::BmpOf(page, {.bits = 4, .rle = true})},
        {"CMYK JPEG in Adobe's inks", quorltest::InkJpegOf(page, quorltest::JpegInks::Cmyk, true)},
        {"phone photo: JPEG stored turned, EXIF orientation 6",
         quorltest::JpegWithOrientation(StoredForOrientation6(page), 6)},
        {"PNG stored turned, eXIf orientation 6", quorltest::PngWithOrientation(StoredForOrientation6(page), 6)},
    };
    const auto black = page.BlackPixels();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A name that says nothing of the format: the type comes from the bytes.
        const quorltest::DecodedJob job = Print({Save("picture.img", c.bytes)});
        ASSERT_EQ(job.Error(), "");
        ASSERT_EQ(job.EndedCards(), 1);
        const auto dots = job.PageDots(0, true);
        EXPECT_EQ(dots, black) << DescribeDifference(black, dots);
    }
    // Without autorotation the photo is printed as stored: a portrait picture, scaled.
    PrintRequest asStored;
    asStored.autorotate = false;
    const auto stored = Print({Save("photo.jpg", quorltest::JpegWithOrientation(StoredForOrientation6(page), 6))},
                              asStored)
                            .PageDots(0, true);
    EXPECT_NE(stored, black);
}

// Each page of a PDF is a card, rendered at the printer's resolution: a page of the card's
// size in points, half black, prints the black half's dots.
TEST_F(PictureJobTest, EachPdfPageIsOneCard) {
    const double widthPt = kPageWidth * 72.0 / 312;
    const double heightPt = kPageHeight * 72.0 / 296;
    const Bytes pdf = quorltest::PdfOf(widthPt, heightPt, {{{0, 0, widthPt / 2, heightPt}},
                                                           {{widthPt / 2, heightPt / 2, widthPt / 2, heightPt / 2}}});
    const quorltest::DecodedJob job = Print({Save("cards.pdf", pdf)});
    ASSERT_EQ(job.Error(), "");
    ASSERT_EQ(job.EndedCards(), 2);
    // The expected halves, but a column or row of dots at the edge between black and white.
    const struct {
        int left, top, right, bottom;
    } boxes[] = {{0, 0, 491, 560}, {491, 280, 982, 560}};
    for (std::size_t card = 0; card < 2; ++card) {
        SCOPED_TRACE("card " + std::to_string(card + 1));
        const auto dots = job.PageDots(card, true);
        const auto& box = boxes[card];
        int outside = 0;
        for (const auto& [x, y] : dots)
            outside += x < box.left - 1 || x > box.right || y < box.top - 1 || y > box.bottom ? 1 : 0;
        EXPECT_EQ(outside, 0);
        const long area = static_cast<long>(box.right - box.left) * (box.bottom - box.top);
        EXPECT_NEAR(static_cast<double>(dots.size()), static_cast<double>(area), 2.0 * (kPageWidth + kPageHeight));
    }
}

// With --dots the pixels are the printer's dots one to one, whatever the picture's size:
// centred on the page, and cut centred where the picture is larger.
TEST_F(PictureJobTest, DotsTakeThePixelsOneToOne) {
    const struct {
        int width, height;
        int left, top;  // where the picture's top left pixel lands on the page
    } cases[] = {{100, 50, 441, 255}, {1000, 600, -9, -20}, {982, 560, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TestPicture picture(c.width, c.height);
        // A mark near each corner that lands on the page, and an L in the middle.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                 {20, 21}, {c.width - 22, 23}, {24, c.height - 25}, {c.width - 26, c.height - 27}})
            picture.Black(x, y);
        picture.FillBlack(c.width / 2, c.height / 2 - 5, c.width / 2 + 2, c.height / 2 + 5);
        picture.FillBlack(c.width / 2, c.height / 2 + 5, c.width / 2 + 9, c.height / 2 + 7);
        std::set<std::pair<int, int>> expected;
        for (const auto& [x, y] : picture.BlackPixels()) expected.insert({x + c.left, y + c.top});
        PrintRequest request;
        request.dots = true;
        const auto dots = Print({Save("picture.png", quorltest::PngOf(picture))}, request).PageDots(0, true);
        EXPECT_EQ(dots, expected) << DescribeDifference(expected, dots);
    }
}

// A QR-code-like picture, each module three pixels a side, scaled onto the card: with
// nearest resampling every dot has the colour of the module its centre falls in, so every
// module is a solid block of dots; smooth resampling blurs the edges between them.
TEST_F(PictureJobTest, NearestResamplingKeepsEveryModuleASolidBlock) {
    constexpr int kModules = 25;  // 21 and a quiet zone of 2 on each side
    constexpr int kScale = 3;
    std::vector<bool> module(kModules * kModules);
    for (int my = 2; my < kModules - 2; ++my)
        for (int mx = 2; mx < kModules - 2; ++mx)
            module[my * kModules + mx] = (mx * 7 + my * 13 + mx * my) % 5 < 2;
    TestPicture code(kModules * kScale, kModules * kScale);
    for (int y = 0; y < code.height; ++y)
        for (int x = 0; x < code.width; ++x)
            if (module[(y / kScale) * kModules + x / kScale]) code.Black(x, y);
    const std::string path = Save("code.png", quorltest::PngOf(code));
    // Contain: the picture's height is the card's, its width the same in inches.
    const Placement place = PlacePicture(code.width, code.height, kPageWidth, kPageHeight, 312, 296, Fit::Contain);
    const RECTL& d = place.dest;
    const auto expected = [&] {
        std::set<std::pair<int, int>> dots;
        for (int y = d.top; y < d.bottom; ++y)
            for (int x = d.left; x < d.right; ++x) {
                const int mx = static_cast<int>((x - d.left + 0.5) * kModules / (d.right - d.left));
                const int my = static_cast<int>((y - d.top + 0.5) * kModules / (d.bottom - d.top));
                if (module[my * kModules + mx]) dots.insert({x, y});
            }
        return dots;
    }();
    PrintRequest nearest;
    nearest.resample = Resample::Nearest;
    const auto sharp = Print({path}, nearest).PageDots(0, true);
    EXPECT_EQ(sharp, expected) << DescribeDifference(expected, sharp);
    const auto smooth = Print({path}).PageDots(0, true);
    EXPECT_NE(smooth, expected) << "smooth resampling blends the modules' edges";
}

// A photo much larger than the page, with fine detail in every channel, is drawn from all
// its pixels: the JPEG prints exactly the card of its decoded pixels saved as a PPM.
TEST_F(PictureJobTest, ALargeJpegPrintsTheCardOfAllItsPixels) {
    TestPicture photo(2400, 1800);
    std::uint32_t state = 11;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int base = (x * 255 / photo.width + y * 255 / photo.height) / 2;
            const auto noisy = [&](int shift) {
                return static_cast<std::uint8_t>(std::clamp(base + static_cast<int>((state >> shift) & 63) - 32, 0, 255));
            };
            photo.Set(x, y, noisy(8), noisy(16), noisy(24));
        }
    const Bytes jpeg = quorltest::JpegOf(photo, 90);
    Picture decoded;
    std::string error;
    ASSERT_TRUE(DecodeImage(jpeg, &decoded, &error)) << error;
    TestPicture pixels(static_cast<int>(decoded.width), static_cast<int>(decoded.height));
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint8_t* p = decoded.Row(y) + 3 * x;
            pixels.Set(x, y, p[2], p[1], p[0]);
        }
    const auto fromJpeg = Print({Save("photo.jpg", jpeg)}).PageDots(0, true);
    const auto fromPixels = Print({Save("photo.ppm", quorltest::PpmOf(pixels))}).PageDots(0, true);
    ASSERT_FALSE(fromPixels.empty());
    EXPECT_EQ(fromJpeg, fromPixels) << DescribeDifference(fromPixels, fromJpeg);
}

}  // namespace
