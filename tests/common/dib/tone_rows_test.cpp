// The row mappings of MapChannels: byte by byte, by pairs and by vectors give the same
// bytes for every row length, table and content, apart and in place.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/dib/tone_rows.h"
#include "tests/common/dib/dib_pages.h"

namespace {

using tonerows::ChannelTables;

// Row lengths in bytes: every tail after whole vectors (32) and whole three-vector cycles
// (96), short rows, and the card's and a long row's pixels at one and three bytes each.
std::vector<std::size_t> RowLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                              26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 63, 64, 65, 982, 5000}) {
        lengths.push_back(width);
        lengths.push_back(3 * width);
    }
    for (std::size_t bytes : {95, 97, 127, 129, 191, 193}) lengths.push_back(bytes);
    return lengths;
}

// A table of no order: every piece of sixteen entries different from the others.
ToneTable Scrambled(std::uint32_t seed) {
    ToneTable t;
    std::uint32_t state = seed;
    for (BYTE& entry : t) {
        state = state * 1664525u + 1013904223u;
        entry = static_cast<BYTE>(state >> 24);
    }
    return t;
}

// What the rows hold before the mapping.
enum class RowContent { Random, Saturated, EveryValue };

const char* RowContentName(RowContent content) {
    switch (content) {
        case RowContent::Random: return "random";
        case RowContent::Saturated: return "0 and 255 in runs";
        case RowContent::EveryValue: return "every value";
    }
    return "?";
}

std::vector<BYTE> RowOf(RowContent content, std::size_t bytes, std::uint32_t seed) {
    std::vector<BYTE> row(bytes);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < bytes; ++i) {
        state = state * 1664525u + 1013904223u;
        switch (content) {
            case RowContent::Random: row[i] = static_cast<BYTE>(state >> 24); break;
            case RowContent::Saturated: row[i] = (i * 7 / 5) % 2 ? 0xFF : 0x00; break;
            case RowContent::EveryValue: row[i] = static_cast<BYTE>(i * 101 + i / 256); break;
        }
    }
    return row;
}

// Byte i through the table of its position i mod 3.
std::vector<BYTE> ModelRow(const ChannelTables& t, const std::vector<BYTE>& in) {
    std::vector<BYTE> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = (*t.byPosition[i % 3])[in[i]];
    return out;
}

// First differing offset of two rows, with both bytes, or "" when they agree.
std::string FirstDifference(const std::vector<BYTE>& got, const std::vector<BYTE>& want) {
    if (got.size() != want.size()) {
        return "length " + std::to_string(got.size()) + " against " + std::to_string(want.size());
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (got[i] != want[i]) {
            return "offset " + std::to_string(i) + ": got " + dibtest::Hex(&got[i], 1) + ", want " +
                   dibtest::Hex(&want[i], 1);
        }
    }
    return "";
}

// The sets of tables the mapping meets: one table (an 8-bit page, or three equal ones),
// three that differ, and three equal ones in different places, which the vectors take as
// three.
struct TableSet {
    const char* what;
    ChannelTables tables;
    bool oneTable;
};

struct Tables {
    ToneTable blue = Scrambled(1), green = Scrambled(2), red = Scrambled(3), blueCopy = blue, bright, dark;
    Tables() {
        BuildIntensityTable(bright, 30);
        BuildIntensityTable(dark, -100);
    }
    std::vector<TableSet> Sets() const {
        return {
            {"one scrambled table", {{&blue, &blue, &blue}}, true},
            {"one intensity table", {{&bright, &bright, &bright}}, true},
            {"three scrambled tables", {{&blue, &green, &red}}, false},
            {"intensity tables", {{&dark, &bright, &blue}}, false},
            {"equal tables apart", {{&blue, &blueCopy, &blue}}, false},
        };
    }
};

// A mapping of one row, from `in` to `out` (the same row or apart).
using RowMapping = void (*)(const ChannelTables& t, const BYTE* in, BYTE* out, std::size_t bytes);

// Runs `map` on `row` into a row of its own and in place, from an odd address; the
// sentinel bytes after the written row must stay. Gives the two results.
std::pair<std::vector<BYTE>, std::vector<BYTE>> MapBothWays(RowMapping map, const ChannelTables& t,
                                                            const std::vector<BYTE>& row) {
    constexpr std::size_t kSentinels = 3;
    std::vector<BYTE> in(row.size() + 1);  // the row from in[1] on
    for (std::size_t i = 0; i < row.size(); ++i) in[i + 1] = row[i];
    std::vector<BYTE> out(row.size() + 1 + kSentinels, 0xEE);
    map(t, in.data() + 1, out.data() + 1, row.size());
    EXPECT_EQ(dibtest::Hex(out.data() + 1 + row.size(), kSentinels), "EE EE EE") << "apart";
    map(t, in.data() + 1, in.data() + 1, row.size());
    return {std::vector<BYTE>(out.begin() + 1, out.begin() + 1 + static_cast<std::ptrdiff_t>(row.size())),
            std::vector<BYTE>(in.begin() + 1, in.end())};
}

// The pair mapping under the row mapping's signature: the first table for every byte.
void MapByPairs(const ChannelTables& t, const BYTE* in, BYTE* out, std::size_t bytes) {
    std::vector<WORD> pairs(tonerows::kPairCount);
    tonerows::BuildPairTable(*t.byPosition[0], pairs.data());
    tonerows::MapRowByPairs(*t.byPosition[0], pairs.data(), in, out, bytes);
}

// Holds `map` to `want` (and to the plain mapping) over every table set, length and content.
void ExpectSameRows(const char* name, RowMapping map, RowMapping want, bool oneTableOnly) {
    const Tables tables;
    for (const TableSet& set : tables.Sets()) {
        if (oneTableOnly && !set.oneTable) continue;
        for (const std::size_t bytes : RowLengths()) {
            for (const RowContent content : {RowContent::Random, RowContent::Saturated, RowContent::EveryValue}) {
                const std::vector<BYTE> row = RowOf(content, bytes, static_cast<std::uint32_t>(bytes));
                const std::vector<BYTE> model = ModelRow(set.tables, row);
                const auto [expected, expectedInPlace] = MapBothWays(want, set.tables, row);
                const auto [apart, inPlace] = MapBothWays(map, set.tables, row);
                const std::string where = std::string(name) + ", " + set.what + ", " + std::to_string(bytes) +
                                          " bytes, " + RowContentName(content);
                ASSERT_EQ(FirstDifference(expected, model), "") << where << ": the reference mapping";
                ASSERT_EQ(FirstDifference(expectedInPlace, model), "") << where << ": the reference mapping in place";
                EXPECT_EQ(FirstDifference(apart, expected), "") << where;
                EXPECT_EQ(FirstDifference(inPlace, expected), "") << where << ", in place";
                if (::testing::Test::HasFailure()) return;  // the first row that differs says enough
            }
        }
    }
}

TEST(ToneRowsTest, PairsGiveTheBytesOfTheByteByByteMapping) {
    ExpectSameRows("pairs", MapByPairs, tonerows::MapRowByBytes, true);
}

TEST(ToneRowsTest, VectorsGiveTheBytesOfTheByteByByteMapping) {
    if (!tonerows::HaveVectorRows()) GTEST_SKIP() << "no vector instructions on this processor";
    ExpectSameRows("vectors", tonerows::MapRowByVectors, tonerows::MapRowByBytes, false);
}

}  // namespace
