// quorl_test_support.h — what quorl's tests share: temporary folders and environment,
// pictures with known pixels and the files of every format made from them, test printers,
// and a job's bytes turned back into dots by the virtual printer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "image.h"
#include "qtesthooks.h"
#include "tests/support/scoped.h"
#include "vprint.h"

namespace quorltest {

using testsupport::ScopedEnv;
using testsupport::TempDir;

using Bytes = std::vector<std::uint8_t>;

// ASCII text as UTF-16 (test paths and names are ASCII).
inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The driver the tests load: quorldrv.so of the build's bin folder.
std::u16string DriverPath();
// The quorl program of the same folder.
std::string QuorlPath();

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

// A picture with known pixels, red-green-blue, row by row from the top; white to start.
struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    TestPicture(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0xFF) {}
    void Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void Black(int x, int y) { Set(x, y, 0, 0, 0); }
    void FillBlack(int left, int top, int right, int bottom);
    const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    // The black pixels as (x, y).
    std::set<std::pair<int, int>> BlackPixels() const;
};

// A page of the card's size with a few black dots at the corners and an L shape that is
// different under every turn and mirror.
TestPicture MarkedPage(bool landscape);

// Files of the formats quorl reads.
Bytes PngOf(const TestPicture& picture, bool grey = false, bool alpha = false);
Bytes JpegOf(const TestPicture& picture, int quality = 95);
Bytes PpmOf(const TestPicture& picture);  // P6
// A BMP file. Depths 1, 4 and 8 use a grey ramp table (entry i of 2^bits), so that the
// picture must be black, white or one of its greys; 16 keeps the top five bits of each
// colour (six of green with bit fields); 24 and 32 store the colours.
struct BmpShape {
    int bits = 24;
    bool topDown = false;
    bool bitFields = false;  // 16 bits: 5-6-5 masks; 32 bits: red, green, blue in the top bytes
    bool rle = false;        // 4 and 8 bits: run-length encoded (RLE4, RLE8), bottom-up
    // 32-bit bit fields: a 56-byte header with an alpha mask for the low byte, white pixels
    // stored red and fully transparent, so that only the alpha can make them white.
    bool alpha = false;
};
Bytes BmpOf(const TestPicture& picture, const BmpShape& shape = {});

// The decoded picture's pixel as red, green, blue.
std::vector<std::uint8_t> PixelOf(const Picture& picture, long x, long y);

// The variables that choose a run's printer, unset for a test's life, so that the caller's
// own environment does not choose the printer of the tests' jobs.
struct NoPrinterVariables {
    ScopedEnv quorlPrinter{"QUORL_PRINTER", std::nullopt};
    ScopedEnv lpdest{"LPDEST", std::nullopt};
    ScopedEnv printer{"PRINTER", std::nullopt};
};

// A direct test printer with an in-memory port and no printer data.
qtest::PrinterEntry CardPrinter(const std::u16string& name = u"Card");

// Every test starts from a clean platform with the printer "Card", and a data folder
// (where port locks live) of its own.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        qtest::AddPrinter(CardPrinter());
    }
    void TearDown() override { qtest::Reset(); }

    TempDir platformHome_{"qh"};
    ScopedEnv platformHomeEnv_{"QUORL_HOME", platformHome_.path()};
    NoPrinterVariables noPrinterVariables_;
};

// The page of card `index` of a job's bytes as dots, and the job's parse failure if any.
struct DecodedJob {
    vprint::Job job;
    std::string Error() const { return job.error ? job.error->message : std::string(); }
    int EndedCards() const;
    // The dots (level > 0) of card `index` as page pixels (x, y).
    std::set<std::pair<int, int>> PageDots(std::size_t index, bool landscape) const;
};
DecodedJob DecodeJob(const Bytes& bytes);

// The first few differences between two pixel sets, for assertion messages.
std::string DescribeDifference(const std::set<std::pair<int, int>>& expected,
                               const std::set<std::pair<int, int>>& actual);

// Successful OpenPrinter events minus ClosePrinter events.
int OpenPrinterHandles();

}  // namespace quorltest
