// Tests of the renderer: dots and levels in the printer's frame and in the page view, the
// true-aspect picture, the contact sheet and the PNG files.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "job_bytes.h"
#include "tools/vprint/vprint.h"

namespace {

using vprint_test::Bytes;
using vprint_test::JobBytes;

// The one card of a job that must read without error.
vprint::Card OnlyCard(const JobBytes& job) {
    // EXPECT is used because ASSERT needs a function that returns nothing. The test therefore runs
    // on after a failure, and the return below falls back to an empty card instead of indexing an
    // empty list.
    vprint::Job parsed = vprint::ParseJob(job.bytes);
    EXPECT_FALSE(parsed.error) << parsed.error->message;
    EXPECT_EQ(parsed.cards.size(), 1u);
    return parsed.cards.empty() ? vprint::Card{} : parsed.cards[0];
}

// The bitmap as rows of '.', '1', '2', '3'.
std::string Picture(const vprint::Bitmap& bitmap) {
    std::string text;
    for (int y = 0; y < bitmap.height; ++y) {
        // Levels run from 0 for white to 3 for black, so one added to '0' stays a single digit.
        for (int x = 0; x < bitmap.width; ++x) text += bitmap.At(x, y) == 0 ? '.' : static_cast<char>('0' + bitmap.At(x, y));
        text += '\n';
    }
    return text;
}

// Ink anywhere else than at (x, y); the level there.
struct Ink {
    int x;
    int y;
    int level;
};
// Lists the inked dots row by row from the top, so a test can check that a dot is in its place and
// that there is no other.
std::vector<Ink> InkOf(const vprint::Bitmap& bitmap) {
    std::vector<Ink> ink;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            if (bitmap.At(x, y) != 0) ink.push_back({x, y, bitmap.At(x, y)});
    return ink;
}

TEST(RenderCard, DotsAndLevelsStandAtTheirLinePositions) {
    JobBytes job;
    job.Word().Preamble()
        .Feed(2)
        .Mono(1, {0x81})              // line 2: lead byte white, dots 8 and 15 black
        .Grey(0, {0x60}, {0x50})      // line 3: dots 1..3 at levels 3, 2, 1
        .Mono(0, {0x90})              // line 3 again: dots 0 and 3 black, darker than the grey
        .Feed(2)                      // the frame runs on to line 5
        .End();
    const vprint::Bitmap bitmap = vprint::RenderCard(OnlyCard(job));

    EXPECT_EQ(bitmap.dpiX, 296);
    EXPECT_EQ(bitmap.dpiY, 312);
    EXPECT_FALSE(bitmap.clipped);
    EXPECT_EQ(Picture(bitmap),
              "................\n"
              "................\n"
              "........3......3\n"
              "3323............\n"
              "................\n"
              "................\n");
}

TEST(RenderCard, LinesBeyondTheLimitAreLeftOutAndMarkThePictureClipped) {
    JobBytes job;
    job.Word().Preamble().Mono(0, {0x80});
    // The first line advances to 1, and 17 feeds of 255 add 4335. A single feed cannot go further,
    // as its count is one byte.
    for (int i = 0; i < 17; ++i) job.Feed(255);  // to line 4336
    job.Mono(0, {0x80}).End();
    const vprint::Bitmap bitmap = vprint::RenderCard(OnlyCard(job));
    EXPECT_EQ(bitmap.height, static_cast<int>(vprint::kMaxRenderLines));
    EXPECT_TRUE(bitmap.clipped);
    ASSERT_EQ(InkOf(bitmap).size(), 1u);
}

// One line with a single inked dot and the page pixel where it must appear. The feed goes into a
// one-byte count, so it must stay within 0 to 255.
struct PageCase {
    const char* name;
    vprint::Orientation orientation;
    bool grey;
    int lineLead;      // zero bytes the line carries
    int layoutLead;    // -1: the driver's lead for the line kind
    int feed;          // line position of the line
    Bytes data;        // after the lead
    int x;             // the one page pixel expected to hold ink
    int y;
};

class RenderPageCase : public testing::TestWithParam<PageCase> {};

// The driver's layout: portrait line = stored row, dot k = pixel column k; landscape line =
// pixel column, dot k = pixel of stored row 559 - k; lines start after a feed of 24.
TEST_P(RenderPageCase, PutsTheDotAtThePagePixelItCameFrom) {
    const PageCase& c = GetParam();
    JobBytes job;
    job.Word().Preamble().Feed(static_cast<std::uint8_t>(c.feed));
    // Both planes get the same bytes, so each set bit has high and low set and gives level 3, the
    // same as a black mono dot. That lets the level check below hold for both kinds.
    if (c.grey)
        job.Grey(c.lineLead, c.data, c.data);
    else
        job.Mono(c.lineLead, c.data);
    const vprint::Bitmap page =
        vprint::RenderPage(OnlyCard(job.End()), vprint::PageLayout{c.orientation, c.layoutLead});
    const bool portrait = c.orientation == vprint::Orientation::Portrait;
    EXPECT_EQ(page.width, portrait ? 560 : 982);
    EXPECT_EQ(page.height, portrait ? 982 : 560);
    // Turning lines into columns swaps the resolutions too: in landscape the finer 312 lies along
    // x.
    EXPECT_EQ(page.dpiX, portrait ? 296 : 312);
    EXPECT_FALSE(page.clipped);
    const std::vector<Ink> ink = InkOf(page);
    ASSERT_EQ(ink.size(), 1u);
    EXPECT_EQ(ink[0].x, c.x);
    EXPECT_EQ(ink[0].y, c.y);
    EXPECT_EQ(ink[0].level, 3);
}

// The layout lead of -1 takes 13 bytes, except for the landscape mono line, where it takes 12. A
// wrong default would move the dot by eight pixels or off the page. LeadGivenByLayout overrides it
// with 2, so bit 0x01 lands on column 7.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RenderPageCase,
    testing::Values(
        PageCase{"PortraitMonoFirstDot", vprint::Orientation::Portrait, false, 13, -1, 24, {0x80}, 0, 0},
        PageCase{"PortraitMonoLastDotOfRow5", vprint::Orientation::Portrait, false, 13, -1, 29,
                 [] { Bytes b(70, 0); b[69] = 0x01; return b; }(), 559, 5},
        PageCase{"PortraitGrey", vprint::Orientation::Portrait, true, 13, -1, 30, {0x00, 0x20}, 10, 6},
        PageCase{"LandscapeMonoLeadTwelve", vprint::Orientation::Landscape, false, 12, -1, 24, {0x80}, 0, 559},
        PageCase{"LandscapeGreyLeadThirteen", vprint::Orientation::Landscape, true, 13, -1, 100, {0x40}, 76, 558},
        PageCase{"LandscapeLastDotIsRowZero", vprint::Orientation::Landscape, false, 12, -1, 24,
                 [] { Bytes b(70, 0); b[69] = 0x01; return b; }(), 0, 0},
        PageCase{"LeadGivenByLayout", vprint::Orientation::Portrait, true, 2, 2, 24, {0x01}, 7, 0}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST(RenderPage, InkInTheLeadOrBeforeTheFeedIsClipped) {
    // The line position is right here, but without lead bytes dot 0 falls into the part the layout
    // skips.
    const vprint::Card card = OnlyCard(JobBytes().Word().Preamble().Feed(24).Mono(0, {0x80}).End());
    EXPECT_TRUE(vprint::RenderPage(card, {}).clipped);
    const vprint::Card early = OnlyCard(JobBytes().Word().Preamble().Feed(23).Mono(13, {0x80}).End());
    const vprint::Bitmap page = vprint::RenderPage(early, {});
    EXPECT_TRUE(page.clipped);
    EXPECT_TRUE(InkOf(page).empty());
}

// Builds a bitmap by hand, without a job. The levels go row by row and must number width times
// height, as nothing here checks it.
vprint::Bitmap Levels(int width, int height, int dpiX, int dpiY, std::vector<std::uint8_t> levels) {
    vprint::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.dpiX = dpiX;
    bitmap.dpiY = dpiY;
    bitmap.levels = std::move(levels);
    return bitmap;
}

// Dots 1/296 inch wide and lines 1/312 inch high: the dot axis is stretched by 312/296.
TEST(ToImage, StretchesTheCoarserAxisToTrueProportions) {
    std::vector<std::uint8_t> levels(296 * 2, 0);
    levels[0] = 1;
    levels[295] = 2;
    // Row 1 starts at index 296, so this is dot 150 of the second row.
    levels[296 + 150] = 3;
    const vprint::Image image = vprint::ToImage(Levels(296, 2, 296, 312, levels));
    ASSERT_EQ(image.width, 312);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.channels, 1);
    // Each level darkens white by 85, so levels 0 to 3 become 255, 170, 85 and 0.
    EXPECT_EQ(image.pixels[0], 170);
    EXPECT_EQ(image.pixels[311], 85);
    // The last dot fills pixel 311 alone, since 295 * 312 / 296 = 310.9; pixel 310 still shows the
    // white dot before it.
    EXPECT_EQ(image.pixels[310], 255);
    // Dot 150 covers pixels 159 (150 * 312 / 296 = 158.1, rounded up) and 159 only.
    std::vector<int> black;
    for (int x = 0; x < 312; ++x)
        if (image.pixels[312 + x] == 0) black.push_back(x);
    EXPECT_EQ(black, std::vector<int>{159});

    // Here the rows are the coarser axis, so the height grows and the width stays. 560 * 312 / 296
    // = 590.3 gives 590 rows.
    const vprint::Image landscape = vprint::ToImage(Levels(3, 560, 312, 296, std::vector<std::uint8_t>(3 * 560)));
    EXPECT_EQ(landscape.width, 3);
    EXPECT_EQ(landscape.height, 590);
    // A bitmap without dots becomes one white pixel, since a PNG cannot have a width or height of
    // zero.
    const vprint::Image empty = vprint::ToImage(vprint::Bitmap{});
    EXPECT_EQ(empty.width, 1);
    EXPECT_EQ(empty.pixels, std::vector<std::uint8_t>{255});
}

TEST(ContactSheet, PlacesEachPictureInItsCellFourToARow) {
    std::vector<vprint::Image> images(5, vprint::Image{2, 1, 1, {0, 85}});
    // This picture is narrower but taller than the others, so a cell takes its width 2 from them
    // and its height 3 from this one.
    images[1] = vprint::Image{1, 3, 1, {10, 20, 30}};
    const vprint::Image sheet = vprint::ContactSheet(images);
    const int gap = vprint::kSheetGap;
    ASSERT_EQ(sheet.channels, 3);
    ASSERT_EQ(sheet.width, gap + 4 * (2 + gap));
    ASSERT_EQ(sheet.height, gap + 2 * (3 + gap));
    // Returns the first of the three channels, which is enough because the pictures are grey. The
    // cast makes the index arithmetic run in size_t.
    auto pixel = [&](int x, int y) { return sheet.pixels[(static_cast<std::size_t>(y) * sheet.width + x) * 3]; };
    const std::uint8_t background = pixel(0, 0);
    EXPECT_EQ(pixel(gap, gap), 0);
    EXPECT_EQ(pixel(gap + 1, gap), 85);
    EXPECT_EQ(pixel(gap, gap + 1), background);  // below the 2 x 1 picture, inside its cell
    // The second cell begins at x = gap + 2 + gap, and two rows down is the last pixel of the 1 x
    // 3 picture.
    EXPECT_EQ(pixel(2 * gap + 2, gap + 2), 30);  // second cell
    EXPECT_EQ(pixel(gap, 2 * gap + 3), 0);       // fifth picture, second row
    // Five pictures leave the sixth cell empty, so it shows the background.
    EXPECT_EQ(pixel(2 * gap + 2, 2 * gap + 3), background);
}

// Gives each test an empty folder of its own and removes it afterwards, also when the test fails.
class PngFiles : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files. Anything left under the same name is removed before the folder is made.
        folder_ = std::filesystem::temp_directory_path() /
                  ("vprint-" + std::to_string(::getpid()) + "-" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // The file read back as 8-bit pixels of the given format.
    static bool Read(const std::string& path, png_uint_32 format, vprint::Image* out) {
        png_image png;
        // libpng's simplified reader needs the structure zeroed and its version set before the
        // first call.
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
        // Must come after the header is read, which fills in the file's own format, and before the
        // buffer is sized, because PNG_IMAGE_SIZE depends on the format set here.
        png.format = format;
        out->width = static_cast<int>(png.width);
        out->height = static_cast<int>(png.height);
        out->channels = static_cast<int>(PNG_IMAGE_PIXEL_CHANNELS(format));
        out->pixels.resize(PNG_IMAGE_SIZE(png));
        return png_image_finish_read(&png, nullptr, out->pixels.data(), 0, nullptr) != 0;
    }

    std::filesystem::path folder_;
};

TEST_F(PngFiles, WritePngStoresThePixels) {
    // The values 1 and 2 are no dot levels' greys, so they show that pixels are stored as they
    // are.
    const vprint::Image grey{3, 2, 1, {0, 85, 170, 255, 1, 2}};
    std::string error;
    ASSERT_TRUE(vprint::WritePng(grey, Path("grey.png"), &error)) << error;
    vprint::Image back;
    ASSERT_TRUE(Read(Path("grey.png"), PNG_FORMAT_GRAY, &back));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, grey.pixels);

    const vprint::Image rgb{1, 2, 3, {1, 2, 3, 4, 5, 6}};
    ASSERT_TRUE(vprint::WritePng(rgb, Path("rgb.png"), &error)) << error;
    ASSERT_TRUE(Read(Path("rgb.png"), PNG_FORMAT_RGB, &back));
    EXPECT_EQ(back.pixels, rgb.pixels);
}

TEST_F(PngFiles, WritePngReportsAFileItCannotCreate) {
    // The text set beforehand shows that the failed call replaces it with the system's reason.
    std::string error = "sentinel";
    EXPECT_FALSE(vprint::WritePng(vprint::Image{1, 1, 1, {0}}, Path("missing/card.png"), &error));
    EXPECT_EQ(error, "No such file or directory");
    // Two by two pixels need four bytes but the image has one, so the call must refuse it without
    // leaving a file behind.
    EXPECT_FALSE(vprint::WritePng(vprint::Image{2, 2, 1, {0}}, Path("short.png"), &error));
    EXPECT_FALSE(std::filesystem::exists(Path("short.png")));
}

// The preview of `quorl print`: every card it could read, also after a failed check.
TEST_F(PngFiles, WritePreviewRendersTheCardsBeforeAnError) {
    JobBytes job;
    job.Word().Preamble().Mono(0, {0xFF}).End().Preamble().Mono(0, {0x0F});  // second card has no end
    // The missing end makes the result not Ok, yet the unfinished second card still gets its
    // picture.
    const vprint::PreviewResult result = vprint::WritePreview(job.bytes, Path("p%d.png"));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->fault, vprint::Fault::MissingEnd);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.written, (std::vector<std::string>{Path("p1.png"), Path("p2.png")}));
    // Every card picture is the whole frame, whatever the card holds: 664 dots stretched
    // by 312/296 to 700, and 1006 lines.
    vprint::Image first;
    vprint::Image back;
    ASSERT_TRUE(Read(Path("p1.png"), PNG_FORMAT_GRAY, &first));
    ASSERT_TRUE(Read(Path("p2.png"), PNG_FORMAT_GRAY, &back));
    EXPECT_EQ(back.width, 700);
    EXPECT_EQ(back.height, 1006);
    EXPECT_EQ(first.width, back.width);
    EXPECT_EQ(first.height, back.height);
    // The dots 4 to 7 of 0x0F land on pixels 5 to 8, because the stretch by 312/296 shows dot 0
    // twice and pushes the next ones along by one.
    EXPECT_EQ(std::vector<std::uint8_t>(back.pixels.begin(), back.pixels.begin() + 10),
              (std::vector<std::uint8_t>{255, 255, 255, 255, 255, 0, 0, 0, 0, 255}));
    EXPECT_EQ(std::count(back.pixels.begin(), back.pixels.end(), 0), 4) << "only the line's four dots are black";

    const vprint::PreviewResult unwritable =
        vprint::WritePreview(JobBytes().Word().Preamble().End().bytes, Path("none/p.png"));
    // A file that cannot be written is not an error of the job: it goes into problems as path and
    // reason, and the path is missing from written.
    EXPECT_FALSE(unwritable.error);
    EXPECT_TRUE(unwritable.written.empty());
    EXPECT_EQ(unwritable.problems, std::vector<std::string>{Path("none/p.png") + ": No such file or directory"});
}

struct NameCase {
    const char* pattern;
    int card;
    int count;
    const char* name;
};

TEST(CardFileName, NumbersTheCards) {
    // A first %d takes the card's number and later ones stay. Without %d, a single card keeps the
    // name, and with more the number goes before the extension. A dot in a folder's name or at the
    // start of the file's name begins no extension, so "dir.v/out" and "dir/.png" get the number
    // at the end.
    const NameCase cases[] = {
        {"card-%d.png", 3, 5, "card-3.png"}, {"out.png", 1, 1, "out.png"},
        {"out.png", 2, 3, "out-2.png"},      {"dir.v/out", 2, 3, "dir.v/out-2"},
        {"dir/.png", 1, 2, "dir/.png-1"},    {"a%d/b%d.png", 4, 4, "a4/b%d.png"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(vprint::CardFileName(c.pattern, c.card, c.count), c.name) << c.pattern << " " << c.card;
}

}  // namespace
