// The dots of one row against eight repeating bounds: the vector form must give the
// plain form's bytes on every width, alignment, content and set of bounds, also in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/dib/dot_row.h"
#include "qtesthooks.h"

namespace {

using dibrow::RowBounds;

enum class Fill { Random, Saturated, Grey };

const char* FillName(Fill fill) {
    switch (fill) {
        case Fill::Random: return "random";
        case Fill::Saturated: return "saturated";
        case Fill::Grey: return "grey";
    }
    return "?";
}

// `offset` bytes of 0x5A, then the row's pixels and nothing after them, so that the
// sanitizer catches a read past the row. Grey pixels have sums of whole hundreds and
// meet bounds of whole hundreds exactly.
std::vector<BYTE> RowBytes(std::size_t width, std::size_t offset, Fill fill, std::uint32_t seed) {
    std::vector<BYTE> bytes(offset + 3 * width, 0x5A);
    std::uint32_t state = seed;
    for (std::size_t x = 0; x < width; ++x) {
        BYTE* p = bytes.data() + offset + 3 * x;
        state = state * 1664525u + 1013904223u;
        for (int c = 0; c < 3; ++c) {
            switch (fill) {
                case Fill::Random: p[c] = static_cast<BYTE>(state >> (8 * c + 8)); break;
                case Fill::Saturated: p[c] = (state >> (24 + c)) & 1 ? 255 : 0; break;
                case Fill::Grey: p[c] = static_cast<BYTE>(state >> 24); break;
            }
        }
    }
    return bytes;
}

std::string Hex(const BYTE* bytes, std::size_t count) { return qtest::Hex(std::vector<BYTE>(bytes, bytes + count)); }

constexpr BYTE kSentinel = 0xA5;
constexpr std::size_t kSentinels = 4;

// The output of `form` on the row at `offset`, followed by the sentinels after its
// (width + 7) / 8 bytes.
template <class Form>
std::vector<BYTE> Dots(Form form, const std::vector<BYTE>& row, std::size_t offset, std::size_t width,
                       const RowBounds& bounds) {
    std::vector<BYTE> out((width + 7) / 8 + kSentinels, kSentinel);
    form(out.data(), row.data() + offset, width, bounds);
    return out;
}

bool VectorFormHere() {
    BYTE out = 0;
    const BYTE pixel[3] = {};
    return dibrow::DotRowVector(&out, pixel, 1, RowBounds{});
}

// Threshold bounds (gamma 0), the bounds of an ordered-dither row, and bounds at and
// beyond the largest sum (25,500), with 0 and 1 at the other end.
const RowBounds kBoundSets[] = {
    {12900, 12900, 12900, 12900, 12900, 12900, 12900, 12900},
    {300, 3400, 900, 4100, 1200, 4800, 1500, 5400},
    {25500, 25501, 0xFFFFFFFF, 0, 1, 100, 101, 25600},
};

// Every tail of a 32-pixel step, after no step, one step (1 ... 40) and two or more
// (63 ... 96), a page row and a long row.
std::vector<std::size_t> Widths() {
    std::vector<std::size_t> widths;
    for (std::size_t w = 1; w <= 40; ++w) widths.push_back(w);
    for (std::size_t w = 63; w <= 96; ++w) widths.push_back(w);
    for (std::size_t w : {982, 5000}) widths.push_back(w);
    return widths;
}

void PlainForm(BYTE* out, const BYTE* pixels, std::size_t width, const RowBounds& bounds) {
    dibrow::DotRowPlain(out, pixels, width, bounds);
}

void VectorForm(BYTE* out, const BYTE* pixels, std::size_t width, const RowBounds& bounds) {
    ASSERT_TRUE(dibrow::DotRowVector(out, pixels, width, bounds));
}

TEST(DotRowTest, VectorFormGivesThePlainFormsBytes) {
    if (!VectorFormHere()) GTEST_SKIP() << "no AVX2 on this processor";
    for (const std::size_t width : Widths()) {
        for (const std::size_t offset : {0, 1, 3}) {
            for (const Fill fill : {Fill::Random, Fill::Saturated, Fill::Grey}) {
                const std::vector<BYTE> row = RowBytes(width, offset, fill, static_cast<std::uint32_t>(width * 31 + offset));
                for (std::size_t b = 0; b < std::size(kBoundSets); ++b) {
                    const std::vector<BYTE> plain = Dots(PlainForm, row, offset, width, kBoundSets[b]);
                    const std::vector<BYTE> vector = Dots(VectorForm, row, offset, width, kBoundSets[b]);
                    const std::size_t n = (width + 7) / 8;
                    ASSERT_EQ(Hex(vector.data(), vector.size()), Hex(plain.data(), plain.size()))
                        << "width " << width << " offset " << offset << " " << FillName(fill) << " bounds " << b;
                    ASSERT_EQ(Hex(plain.data() + n, kSentinels), "A5 A5 A5 A5") << "width " << width;
                    if (width % 8 != 0) {
                        ASSERT_EQ(plain[n - 1] & (0xFF >> (width % 8)), 0) << "width " << width << " unused bits";
                    }
                }
            }
        }
    }
}

// The row converted onto its own pixels gives the bytes of a separate output and leaves
// every pixel byte after them as it was.
TEST(DotRowTest, InPlaceRowsGiveTheBytesOfASeparateOutput) {
    const bool vectorHere = VectorFormHere();
    struct Form {
        const char* name;
        void (*run)(BYTE*, const BYTE*, std::size_t, const RowBounds&);
    };
    const Form forms[] = {{"plain", PlainForm}, {"vector", VectorForm}, {"chosen", dibrow::DotRow}};
    for (const std::size_t width : Widths()) {
        for (const Fill fill : {Fill::Random, Fill::Saturated, Fill::Grey}) {
            const std::vector<BYTE> row = RowBytes(width, 1, fill, static_cast<std::uint32_t>(width));
            const RowBounds& bounds = kBoundSets[width % std::size(kBoundSets)];
            const std::vector<BYTE> separate = Dots(PlainForm, row, 1, width, bounds);
            const std::size_t n = (width + 7) / 8;
            for (const Form& form : forms) {
                if (!vectorHere && form.run == VectorForm) continue;
                std::vector<BYTE> page = row;
                form.run(page.data() + 1, page.data() + 1, width, bounds);
                ASSERT_EQ(Hex(page.data() + 1, n), Hex(separate.data(), n))
                    << form.name << " width " << width << " " << FillName(fill);
                ASSERT_EQ(page[0], 0x5A) << form.name << " width " << width;
                ASSERT_TRUE(std::equal(page.begin() + 1 + n, page.end(), row.begin() + 1 + n))
                    << form.name << " width " << width << ": pixel bytes after the dots changed";
            }
        }
    }
}

// White (sum 25,500), black (0) and grey 1 (100) pixels against bounds at and beyond the
// ends: a sum prints only below its bound, and bounds past 16 bits still print everything.
TEST(DotRowTest, BoundsAtTheEndsOfTheSums) {
    const RowBounds bounds = {25500, 25501, 0xFFFFFFFF, 0, 1, 100, 101, 12900};
    const BYTE levels[] = {255, 0, 1, 255, 0};  // one byte of dots each: 32 pixels a step, then 8
    std::vector<BYTE> row;
    for (const BYTE level : levels) row.insert(row.end(), 24, level);
    const char* const expected = "60 EF E3 60 EF A5 A5 A5 A5";
    const std::vector<BYTE> plain = Dots(PlainForm, row, 0, 40, bounds);
    EXPECT_EQ(Hex(plain.data(), plain.size()), expected);
    if (!VectorFormHere()) GTEST_SKIP() << "no AVX2 on this processor";
    const std::vector<BYTE> vector = Dots(VectorForm, row, 0, 40, bounds);
    EXPECT_EQ(Hex(vector.data(), vector.size()), expected);
}

}  // namespace
