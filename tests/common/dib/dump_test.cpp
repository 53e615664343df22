// The diagnostic dumps of 1-bit pages, written into a drive folder of the test's own.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/dib/dib.h"
#include "qtesthooks.h"
#include "tests/common/dib/dib_pages.h"
#include "winbase.h"

namespace {

namespace fs = std::filesystem;
using dibtest::Page;

std::vector<BYTE> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Le(std::vector<BYTE>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The file a 1-bit page must give, field by field.
std::vector<BYTE> ExpectedFile(const Page& page) {
    const auto image = static_cast<std::uint32_t>(page.bytes.size());
    std::vector<BYTE> out;
    Le(out, 0x4D42, 2);
    Le(out, 62 + image, 4);
    Le(out, 0, 4);
    Le(out, 62, 4);
    const BITMAPINFOHEADER& h = page.header;
    Le(out, h.biSize, 4);
    Le(out, static_cast<std::uint32_t>(h.biWidth), 4);
    Le(out, static_cast<std::uint32_t>(h.biHeight), 4);
    Le(out, h.biPlanes, 2);
    Le(out, h.biBitCount, 2);
    Le(out, h.biCompression, 4);
    Le(out, h.biSizeImage, 4);
    Le(out, static_cast<std::uint32_t>(h.biXPelsPerMeter), 4);
    Le(out, static_cast<std::uint32_t>(h.biYPelsPerMeter), 4);
    Le(out, h.biClrUsed, 4);
    Le(out, h.biClrImportant, 4);
    Le(out, 0xFFFFFFFF, 4);  // white
    Le(out, 0, 4);           // black
    out.insert(out.end(), page.bytes.begin(), page.bytes.end());
    return out;
}

Page DumpPage(LONG width, LONG height, BYTE seed) {
    Page page(width, height, 1);
    page.header.biXPelsPerMeter = 12283;  // fields the dump carries over as they are
    page.header.biYPelsPerMeter = 11654;
    page.header.biSizeImage = 0x01020304;
    for (std::size_t i = 0; i < page.bytes.size(); ++i) page.bytes[i] = static_cast<BYTE>(i * 13 + seed);
    return page;
}

// A drive c: of the test's own, with or without the dump folder.
class DumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        std::string pattern = (fs::temp_directory_path() / "dibdump.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        drive_ = pattern;
        setenv("QUORL_DRIVE_C", drive_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QUORL_DRIVE_C");
        std::error_code ignored;
        fs::remove_all(drive_, ignored);
    }
    fs::path MakeDumpFolder() {
        fs::create_directory(drive_ / "dibs");
        return drive_ / "dibs";
    }
    fs::path drive_;
};

TEST_F(DumpTest, WritesTheBitmapFileOwnerOnly) {
    struct Case {
        LONG width, height;
    };
    for (const Case c : {Case{560, 982}, Case{982, 560}, Case{10, 3}}) {
        const fs::path folder = MakeDumpFolder();
        const Page page = DumpPage(c.width, c.height, static_cast<BYTE>(c.width));
        SaveColorBitmap("c:\\dibs\\pg_bw_1.bmp", &page.header, page.bytes.data());
        const std::vector<BYTE> file = ReadAll(folder / "pg_bw_1.bmp");
        const std::vector<BYTE> expected = ExpectedFile(page);
        ASSERT_EQ(file.size(), expected.size()) << c.width << " x " << c.height;
        EXPECT_EQ(qtest::Hex(std::vector<BYTE>(file.begin(), file.begin() + 62)),
                  qtest::Hex(std::vector<BYTE>(expected.begin(), expected.begin() + 62)));
        EXPECT_TRUE(file == expected) << "pixel rows differ for " << c.width << " x " << c.height;
        struct stat info;
        ASSERT_EQ(stat((folder / "pg_bw_1.bmp").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_TRUE(qtest::DebugLines().empty());
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

// A portrait page is 62 + 70,704 bytes; the landscape page 62 + 69,440.
TEST_F(DumpTest, FileSizesOfThePages) {
    const fs::path folder = MakeDumpFolder();
    const Page portrait = DumpPage(560, 982, 1), landscape = DumpPage(982, 560, 2);
    SaveColorBitmap("c:\\dibs\\pg_bw_1.bmp", &portrait.header, portrait.bytes.data());
    SaveColorBitmap("c:\\dibs\\pg_bw_2.bmp", &landscape.header, landscape.bytes.data());
    EXPECT_EQ(fs::file_size(folder / "pg_bw_1.bmp"), 62u + 70704u);
    EXPECT_EQ(fs::file_size(folder / "pg_bw_2.bmp"), 62u + 69440u);
}

TEST_F(DumpTest, ALaterCopyOverwritesTheFile) {
    const fs::path folder = MakeDumpFolder();
    const Page big = DumpPage(560, 982, 3), small = DumpPage(10, 3, 4);
    SaveColorBitmap("c:\\dibs\\pg_bw_5.bmp", &big.header, big.bytes.data());
    SaveColorBitmap("c:\\dibs\\pg_bw_5.bmp", &small.header, small.bytes.data());
    EXPECT_TRUE(ReadAll(folder / "pg_bw_5.bmp") == ExpectedFile(small));
}

TEST_F(DumpTest, WithoutTheFolderOnlyTheMessageIsLeft) {
    const Page page = DumpPage(982, 560, 5);
    const std::vector<BYTE> before = page.bytes;
    SaveColorBitmap("c:\\dibs\\pg_bw_7.bmp", &page.header, page.bytes.data());
    EXPECT_EQ(qtest::DebugLines(),
              std::vector<std::string>{"SaveColorBitmap : Could not create c:\\dibs\\pg_bw_7.bmp\n"});
    EXPECT_TRUE(fs::is_empty(drive_));
    EXPECT_EQ(page.bytes, before);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// Someone who can write the dump folder must not get the driver to write elsewhere.
TEST_F(DumpTest, ALinkPlantedAtTheDumpNameIsNotFollowed) {
    const fs::path folder = MakeDumpFolder();
    const fs::path target = drive_ / "precious.txt";
    { std::ofstream(target) << "keep me"; }
    fs::create_symlink(target, folder / "pg_bw_3.bmp");
    const Page page = DumpPage(982, 560, 6);
    SaveColorBitmap("c:\\dibs\\pg_bw_3.bmp", &page.header, page.bytes.data());
    EXPECT_EQ(fs::file_size(target), 7u);
    EXPECT_TRUE(fs::is_symlink(folder / "pg_bw_3.bmp"));
    EXPECT_EQ(qtest::DebugLines(),
              std::vector<std::string>{"SaveColorBitmap : Could not create c:\\dibs\\pg_bw_3.bmp\n"});
}

// The sizes of the single writes, seen from the far end of a message socket that takes
// the place of an opened file's descriptor (the platform's file handles are descriptors).
// Every write is one message, so the pieces are seen exactly as they were written.
std::vector<std::size_t> PiecesWritten(const Page& page, const fs::path& scratchFile) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    std::vector<std::size_t> sizes;
    std::thread reader([&] {
        std::vector<char> buffer(1 << 17);
        for (;;) {
            const ssize_t got = recv(ends[1], buffer.data(), buffer.size(), 0);
            if (got <= 0) break;
            sizes.push_back(static_cast<std::size_t>(got));
        }
    });
    OFSTRUCT info;
    const HFILE file = OpenFile(scratchFile.c_str(), &info, OF_CREATE | OF_READWRITE);
    EXPECT_NE(file, HFILE_ERROR);
    EXPECT_EQ(dup2(ends[0], file), file);
    close(ends[0]);
    WriteBitmapFile(&page.header, page.bytes.data(), file);  // closes the file: the reader sees the end
    reader.join();
    close(ends[1]);
    return sizes;
}

TEST_F(DumpTest, ImageGoesOutInPiecesOf65534Bytes) {
    struct Case {
        LONG width, height;
        std::vector<std::size_t> pieces;
    };
    const Case cases[] = {
        {560, 982, {14, 40, 8, 65534, 5170}},
        {982, 560, {14, 40, 8, 65534, 3906}},
        {32, 3, {14, 40, 8, 12}},
        // Two whole pieces; the last write is of 0 bytes, which sends no message.
        {32, 32767, {14, 40, 8, 65534, 65534}},
    };
    for (const Case& c : cases) {
        const Page page = DumpPage(c.width, c.height, 7);
        EXPECT_EQ(PiecesWritten(page, drive_ / "pieces.bmp"), c.pieces) << c.width << " x " << c.height;
    }
}

// No bits: the headers alone, the file size still counting the image.
TEST_F(DumpTest, WithoutBitsOnlyTheHeadersAreWritten) {
    const fs::path folder = MakeDumpFolder();
    const Page page = DumpPage(560, 982, 8);
    SaveColorBitmap("c:\\dibs\\pg_bw_9.bmp", &page.header, nullptr);
    const std::vector<BYTE> file = ReadAll(folder / "pg_bw_9.bmp");
    const std::vector<BYTE> expected = ExpectedFile(page);
    EXPECT_EQ(qtest::Hex(file), qtest::Hex(std::vector<BYTE>(expected.begin(), expected.begin() + 62)));
}

}  // namespace
