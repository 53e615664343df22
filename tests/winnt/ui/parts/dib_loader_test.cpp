// The preview picture loader on every variant of bitmap file it meets, the pictures it
// refuses, and what it gives back when memory runs out.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "qtesthooks.h"
#include "tests/winnt/ui/parts/bmp_files.h"
#include "winbase.h"
#include "winnt/ui/dib_loader.h"

namespace fs = std::filesystem;

namespace {

using uitest::BmpFields;
using uitest::BuildBmp;
using uitest::Counting;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A loaded packed DIB, freed with the object.
class Dib {
public:
    explicit Dib(HGLOBAL block) : block_(block) {
        if (block_ != nullptr) bytes_ = static_cast<const BYTE*>(GlobalLock(block_));
    }
    ~Dib() {
        if (block_ != nullptr) {
            GlobalUnlock(block_);
            GlobalFree(block_);
        }
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    bool loaded() const { return block_ != nullptr; }
    const BITMAPINFOHEADER& header() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(bytes_); }
    SIZE_T size() const { return GlobalSize(block_); }
    std::vector<BYTE> table() const { return {bytes_ + 40, bytes_ + 40 + 4 * DibColorCount(bytes_)}; }
    std::vector<BYTE> rows() const {
        const BYTE* start = bytes_ + 40 + 4 * DibColorCount(bytes_);
        return {start, start + header().biSizeImage};
    }

private:
    HGLOBAL block_;
    const BYTE* bytes_ = nullptr;
};

class DibLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        folder_ = fs::temp_directory_path() / ("dib_" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
        fs::remove_all(folder_);
        qtest::Reset();
    }

    // Writes the file and loads it.
    HGLOBAL Load(const std::vector<std::uint8_t>& file) {
        const fs::path path = folder_ / "p.bmp";
        uitest::WriteFile(path.string(), file);
        return LoadDib(Wide(path.string()).c_str());
    }

    fs::path folder_;
};

// Info-header pictures with and without the file header and with a gap before the rows:
// header as in the file, table and rows where they belong.
TEST_F(DibLoaderTest, InfoHeaderWithOrWithoutTheFileHeader) {
    for (bool fileHeader : {true, false}) {
        SCOPED_TRACE(fileHeader ? "file header" : "no file header");
        BmpFields fields{.fileHeader = fileHeader, .width = 4, .height = 2, .bitCount = 8, .colors = 256};
        fields.gap = fileHeader ? 6 : 0;  // only a file header can say where the rows start
        fields.rows = Counting(8);
        Dib dib(Load(BuildBmp(fields)));
        ASSERT_TRUE(dib.loaded());
        EXPECT_EQ(dib.header().biSize, 40u);
        EXPECT_EQ(dib.header().biWidth, 4);
        EXPECT_EQ(dib.header().biHeight, 2);
        EXPECT_EQ(dib.header().biSizeImage, 8u) << "filled in from the row size";
        EXPECT_EQ(dib.header().biClrUsed, 256u);
        EXPECT_EQ(dib.size(), 40u + 1024u + 8u);
        const std::vector<BYTE> table = dib.table();
        ASSERT_EQ(table.size(), 1024u);
        EXPECT_EQ(table[4 * 5 + 0], uitest::TableByte(5, 0));
        EXPECT_EQ(table[4 * 5 + 2], uitest::TableByte(5, 2));
        EXPECT_EQ(table[4 * 5 + 3], 0x77) << "an info header's table is taken as it is";
        EXPECT_EQ(qtest::Hex(dib.rows()), qtest::Hex(fields.rows));
    }
}

// A core header becomes an info header with a full RGBQUAD table.
TEST_F(DibLoaderTest, CoreHeaderIsWidened) {
    BmpFields fields{.headerSize = 12, .width = 3, .height = 2, .bitCount = 8, .colors = 256};
    fields.rows = Counting(8);
    Dib dib(Load(BuildBmp(fields)));
    ASSERT_TRUE(dib.loaded());
    const BITMAPINFOHEADER& h = dib.header();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 256u);
    EXPECT_EQ(h.biSizeImage, 8u);
    const std::vector<BYTE> table = dib.table();
    ASSERT_EQ(table.size(), 1024u);
    for (unsigned i : {0u, 1u, 128u, 255u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[4 * i], uitest::TableByte(i, 0));
        EXPECT_EQ(table[4 * i + 1], uitest::TableByte(i, 1));
        EXPECT_EQ(table[4 * i + 2], uitest::TableByte(i, 2));
        EXPECT_EQ(table[4 * i + 3], 0);
    }
    EXPECT_EQ(qtest::Hex(dib.rows()), qtest::Hex(fields.rows));
}

// 24-bit pictures: no table, the image size from padded rows, rows beyond 32 KiB read in
// pieces, a file cut short leaving the rest zero, top-down turned upright.
TEST_F(DibLoaderTest, TwentyFourBitRowsAndTheirSizes) {
    {
        SCOPED_TRACE("large, read in pieces");
        BmpFields fields{.width = 201, .height = 100, .bitCount = 24};  // 604 bytes a row
        fields.rows = Counting(604 * 100);
        Dib dib(Load(BuildBmp(fields)));
        ASSERT_TRUE(dib.loaded());
        EXPECT_EQ(dib.header().biSizeImage, 60400u);
        EXPECT_TRUE(dib.table().empty());
        EXPECT_TRUE(dib.rows() == fields.rows);
    }
    {
        SCOPED_TRACE("cut short");
        BmpFields fields{.width = 5, .height = 3, .bitCount = 24};  // 16 bytes a row
        fields.rows = Counting(20);
        Dib dib(Load(BuildBmp(fields)));
        ASSERT_TRUE(dib.loaded());
        std::vector<BYTE> expected = fields.rows;
        expected.resize(48, 0);
        EXPECT_EQ(qtest::Hex(dib.rows()), qtest::Hex(expected));
    }
    {
        SCOPED_TRACE("top-down");
        BmpFields fields{.width = 1, .height = -3, .bitCount = 24};  // 4 bytes a row
        fields.rows = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0};
        Dib dib(Load(BuildBmp(fields)));
        ASSERT_TRUE(dib.loaded());
        EXPECT_EQ(dib.header().biHeight, 3) << "stored bottom row first";
        EXPECT_EQ(qtest::Hex(dib.rows()), "03 03 03 00 02 02 02 00 01 01 01 00");
    }
}

// Pictures the loader refuses, as it refuses a missing file.
TEST_F(DibLoaderTest, RefusedPictures) {
    struct Case {
        const char* what;
        BmpFields fields;
    };
    const Case cases[] = {
        {"108-byte header", {.headerSize = 108, .bitCount = 24}},
        {"124-byte header", {.headerSize = 124, .bitCount = 24}},
        {"64-byte header", {.headerSize = 64, .bitCount = 24}},
        {"width 0", {.width = 0, .bitCount = 24}},
        {"height 0", {.height = 0, .bitCount = 24}},
        {"negative width", {.width = -4, .bitCount = 24}},
        {"width beyond 32768", {.width = 32769, .height = 1, .bitCount = 1}},
        {"height beyond -32768", {.width = 1, .height = -32769, .bitCount = 1}},
        {"7 bits", {.bitCount = 7}},
        {"compressed", {.bitCount = 8, .compression = 1, .colors = 256}},
        {"bit fields", {.bitCount = 16, .compression = 3}},
        {"257 colours at 8 bits", {.bitCount = 8, .clrUsed = 257, .colors = 257}},
        {"3 colours at 1 bit", {.bitCount = 1, .clrUsed = 3, .colors = 3}},
        {"image beyond 64 MiB", {.width = 32768, .height = 32768, .bitCount = 32}},
        {"width 0x7FFFFFFF", {.width = 0x7FFFFFFF, .height = 1, .bitCount = 32}},
        {"stated image size beyond 64 MiB", {.bitCount = 24, .sizeImage = 0xFFFFFFF0u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpFields fields = c.fields;
        fields.rows = Counting(64);
        Dib dib(Load(BuildBmp(fields)));
        EXPECT_FALSE(dib.loaded());
    }
    {
        SCOPED_TRACE("cut inside the header");
        std::vector<std::uint8_t> file = BuildBmp({.bitCount = 24, .rows = Counting(24)});
        file.resize(30);
        EXPECT_FALSE(Dib(Load(file)).loaded());
    }
    EXPECT_EQ(LoadDib(Wide((folder_ / "missing.bmp").string()).c_str()), nullptr);
}

// The loader's path buffer holds 127 bytes and the terminator: a longer ANSI path is
// refused, as are characters that take several bytes past the limit.
TEST_F(DibLoaderTest, PathsLongerThan127BytesAreRefused) {
    const std::vector<std::uint8_t> file = BuildBmp({.bitCount = 24, .rows = Counting(24)});
    const std::string base = folder_.string() + "/";
    for (std::size_t length : {std::size_t{127}, std::size_t{128}}) {
        SCOPED_TRACE(length);
        ASSERT_LT(base.size() + 4, length);
        const std::string name = std::string(length - base.size() - 4, 'p') + ".bmp";
        uitest::WriteFile(base + name, file);
        Dib dib(LoadDib(Wide(base + name).c_str()));
        EXPECT_EQ(dib.loaded(), length <= 127);
    }
    // 126 ASCII bytes and one two-byte character: 128 bytes in the ANSI form.
    const std::string stem(126 - base.size() - 4, 'q');
    uitest::WriteFile(base + stem + "\xC3\xA9.bmp", file);
    EXPECT_EQ(LoadDib((Wide(base + stem) + u"\u00e9.bmp").c_str()), nullptr);
}

// No memory for the header block or for growing it: none, nothing kept.
TEST_F(DibLoaderTest, NoMemoryGivesNothingBack) {
    const std::vector<std::uint8_t> file = BuildBmp({.bitCount = 8, .colors = 256, .rows = Counting(8)});
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        qtest::FailAllocationAt(k);
        EXPECT_FALSE(Dib(Load(file)).loaded());
    }
    EXPECT_TRUE(Dib(Load(file)).loaded());
}

// Colour-table sizes by header kind and depth.
TEST(DibColorCountTest, FollowsTheDepthOrTheColoursUsed) {
    struct Case {
        DWORD size;
        WORD bitCount;
        DWORD clrUsed;
        WORD expected;
    };
    const Case cases[] = {
        {12, 1, 0, 2},   {12, 4, 0, 16},  {12, 8, 0, 256}, {12, 24, 0, 0}, {40, 1, 0, 2},       {40, 4, 0, 16},
        {40, 8, 0, 256}, {40, 8, 17, 17}, {40, 24, 0, 0},  {40, 24, 5, 5}, {40, 8, 0x10003, 3}, {40, 16, 0, 0},
    };
    for (const Case& c : cases) {
        BYTE header[40] = {};
        std::memcpy(header, &c.size, 4);
        if (c.size == 12) {
            std::memcpy(header + 10, &c.bitCount, 2);
        } else {
            std::memcpy(header + 14, &c.bitCount, 2);
            std::memcpy(header + 32, &c.clrUsed, 4);
        }
        EXPECT_EQ(DibColorCount(header), c.expected)
            << c.size << "-byte header, " << c.bitCount << " bits, " << c.clrUsed << " used";
    }
}

}  // namespace
