// tone.cpp — tone tables, bitmap views and the channel mapping. Built into both driver
// libraries; the graphics driver's views hold a copy of the header, the interface
// driver's point at the caller's header.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/check.h"
#include "common/dib/dib.h"
#include "common/dib/tone_rows.h"
#include "common/dib/vec.h"

namespace {

// Largest window the mapping accepts: columns of a 1-bit bitmap, columns of any other
// depth, and rows.
constexpr DWORD kMaxMonoColumns = 0x40000;
constexpr DWORD kMaxColumns = 0x8000;
constexpr DWORD kMaxRows = 0x8000;

#if defined(QUORL_KM)
constexpr DWORD kHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr int kColorEntryBytes = 4;
#endif

// The table entry for a value computed beyond the byte range: held at 0 or 255.
BYTE Saturate(std::int64_t value) { return static_cast<BYTE>(std::clamp<std::int64_t>(value, 0, 255)); }

// Colour-table entries a header announces: biClrUsed, else 2^depth for all but 24 bits.
// A depth whose table could not even be counted in a LONG has none.
LONG ColorCountOf(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed != 0) return static_cast<LONG>(header.biClrUsed);
    if (header.biBitCount == 24 || header.biBitCount >= 31) return 0;
    return LONG{1} << header.biBitCount;
}

// Bytes of a row the byte-by-byte mapping takes at a time: eight 24-bit pixels, or 24
// grey ones.
constexpr std::size_t kBlockBytes = 24;

// Maps one block, byte i through the table of its position i mod 3. The bytes are read
// one by one and their results gathered into words, which keeps the loads and the
// arithmetic of the loop in balance.
template <std::size_t... I>
void MapBlock(const tonerows::ChannelTables& t, const BYTE* in, BYTE* out, std::index_sequence<I...>) {
    std::uint64_t words[3] = {0, 0, 0};
    ((words[I / 8] |= std::uint64_t{(*t.byPosition[I % 3])[in[I]]} << (8 * (I % 8))), ...);
    std::memcpy(out, words, kBlockBytes);
}

// The pair table: the entry at the two bytes' value as a WORD in memory holds their two
// mapped bytes the same way, so that a row goes through at half a lookup per byte. It
// (128 KiB) is the one block of the image operations larger than a row and lives for one
// call only. Without the vector instructions the byte-by-byte mapping needs no more than
// the scratch row but takes about 1.7 times as long on a card page (bench_dib,
// AdjustIntensity), so the pairs are kept there for rows of one table; the vector mapping
// beats both and needs no table beyond the 256 entries.
constexpr std::size_t kPairWordBytes = 8;  // bytes of a row read and written at a time

// The mapped pair of the two bytes at `in`, as it goes back to memory.
WORD MapPair(const WORD* pairs, const BYTE* in) {
    WORD pair;
    std::memcpy(&pair, in, 2);
    return pairs[pair];
}

#ifdef QUORL_DIB_AVX2
// ---- Vector mapping ----
// A table lookup of 32 bytes at once: each 16-entry piece of the table is looked up by
// the low four bits of every byte (a byte shuffle), and the high four bits choose among
// the sixteen results. A shuffle gives 0 for an index with bit 7 set, so piece k and piece
// k + 8 share one result by looking up the bytes and the bytes with bit 7 flipped; bits
// 4 ... 6 then choose among the eight by blends, which take bit 7 of each mask byte: the
// bytes shifted left by 3, 2 and 1. Rows of three tables go by three vectors at a time:
// the bytes of one position are blended together into one vector, looked up through
// their table, and blended back.
using V32 = dibvec::V32b;
using U32 = unsigned char __attribute__((vector_size(32)));  // for sums that wrap round

constexpr std::size_t kVectorBytes = 32;
// Bytes of a 24-bit row the three-table mapping takes at a time: three vectors, after
// which the position of a byte in its pixel comes round again.
constexpr std::size_t kCycleBytes = 3 * kVectorBytes;

// Bytes whose position in a vector is r mod 3 (bit 7 set), r = 0, 1, 2. A vector starting
// at byte 32 j of a cycle has the bytes of position c at the places p with p mod 3 =
// (c + j) mod 3, as 32 mod 3 = 2.
constexpr auto kPlaces = [] {
    std::array<std::array<BYTE, kVectorBytes>, 3> places{};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t p = 0; p < kVectorBytes; ++p) places[r][p] = p % 3 == r ? 0x80 : 0x00;
    }
    return places;
}();

// 32 bytes from memory at `p`.
[[gnu::target("avx2"), gnu::always_inline]] inline V32 LoadVector(const BYTE* p) {
    V32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// 32 bytes to memory at `p`.
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreVector(BYTE* p, V32 v) { std::memcpy(p, &v, sizeof v); }

// `b` where bit 7 of the mask byte is set, else `a`.
[[gnu::target("avx2"), gnu::always_inline]] inline V32 Blend(V32 a, V32 b, V32 mask) {
    return __builtin_ia32_pblendvb256(a, b, mask);
}

// The sixteen 16-entry pieces of a table, each in both halves of a vector, as the shuffle
// looks up each half of its bytes in its own half of the table.
struct VectorTable {
    V32 pieces[16];
};

// Piece k of `t` (entries 16 k ... 16 k + 15) into both halves of `v.pieces[k]`.
[[gnu::target("avx2"), gnu::always_inline]] inline void FillVectorTable(const ToneTable& t, VectorTable& v) {
    for (std::size_t k = 0; k < 16; ++k) {
        std::memcpy(&v.pieces[k], t.data() + 16 * k, 16);
        std::memcpy(reinterpret_cast<BYTE*>(&v.pieces[k]) + 16, t.data() + 16 * k, 16);
    }
}

// The entries of pieces m and m + 8 for the bytes of `x` (`flipped`: the same bytes with
// bit 7 flipped).
[[gnu::target("avx2"), gnu::always_inline]] inline V32 LookupPieces(const VectorTable& t, std::size_t m, V32 x,
                                                                    V32 flipped) {
    return __builtin_ia32_pshufb256(t.pieces[m], x) | __builtin_ia32_pshufb256(t.pieces[m + 8], flipped);
}

// Each of the 32 bytes of `x` through the table.
[[gnu::target("avx2"), gnu::always_inline]] inline V32 LookupVector(const VectorTable& t, V32 x) {
    const V32 flipped = x ^ static_cast<char>(0x80);
    const U32 bytes = reinterpret_cast<U32>(x);
    const U32 bit6 = bytes + bytes;  // each byte shifted left by one
    const U32 bit5 = bit6 + bit6;
    const U32 bit4 = bit5 + bit5;
    V32 quarters[4];
#pragma GCC unroll 4
    for (std::size_t q = 0; q < 4; ++q) {
        quarters[q] = Blend(LookupPieces(t, 2 * q, x, flipped), LookupPieces(t, 2 * q + 1, x, flipped),
                            reinterpret_cast<V32>(bit4));
    }
    const V32 low = Blend(quarters[0], quarters[1], reinterpret_cast<V32>(bit5));
    const V32 high = Blend(quarters[2], quarters[3], reinterpret_cast<V32>(bit5));
    return Blend(low, high, reinterpret_cast<V32>(bit6));
}

// Maps the 96 bytes of one cycle from `in` to `out` (which may be the same) through the
// tables of the three positions: the bytes of each position are gathered from the three
// vectors into one, looked up, and put back to their places.
[[gnu::target("avx2"), gnu::always_inline]] inline void MapCycle(const VectorTable (&t)[3], const V32 (&places)[3],
                                                                 const BYTE* in, BYTE* out) {
    const V32 x0 = LoadVector(in), x1 = LoadVector(in + kVectorBytes), x2 = LoadVector(in + 2 * kVectorBytes);
    const V32 m0 = LookupVector(t[0], Blend(Blend(x0, x1, places[1]), x2, places[2]));
    const V32 m1 = LookupVector(t[1], Blend(Blend(x0, x1, places[2]), x2, places[0]));
    const V32 m2 = LookupVector(t[2], Blend(Blend(x0, x1, places[0]), x2, places[1]));
    StoreVector(out, Blend(Blend(m0, m1, places[1]), m2, places[2]));
    StoreVector(out + kVectorBytes, Blend(Blend(m2, m0, places[1]), m1, places[2]));
    StoreVector(out + 2 * kVectorBytes, Blend(Blend(m1, m2, places[1]), m0, places[2]));
}

#endif  // QUORL_DIB_AVX2

}  // namespace

namespace tonerows {

// Maps one row of `bytes` bytes from `in` to `out`, which may be the same row: each block
// is read before it is written.
void MapRowByBytes(const ChannelTables& t, const BYTE* in, BYTE* out, std::size_t bytes) {
    std::size_t i = 0;
    for (; i + kBlockBytes <= bytes; i += kBlockBytes) {
        MapBlock(t, in + i, out + i, std::make_index_sequence<kBlockBytes>());
    }
    for (; i < bytes; ++i) out[i] = (*t.byPosition[i % 3])[in[i]];
}

// Fills the pair table of `t`; mapping each byte of a WORD alone does not depend on the
// byte order.
void BuildPairTable(const ToneTable& t, WORD* pairs) {
    WORD lows[256];  // a copy the stores cannot reach, so that the rows are built in vectors
    std::copy(t.begin(), t.end(), lows);
    for (unsigned high = 0; high < 256; ++high) {
        WORD* const row = pairs + 256 * high;
        const auto top = static_cast<WORD>(lows[high] << 8);
        for (unsigned low = 0; low < 256; ++low) row[low] = static_cast<WORD>(top | lows[low]);
    }
}

// Maps one row of `bytes` bytes from `in` to `out` (which may be the same row) through
// the table of `pairs`, eight bytes at a time: each pair is read as a WORD on its own,
// which is one load, and the four mapped pairs are gathered into one word, which is one
// store; all four are read before it.
void MapRowByPairs(const ToneTable& t, const WORD* pairs, const BYTE* in, BYTE* out, std::size_t bytes) {
    const std::size_t whole = bytes - bytes % kPairWordBytes;
    for (std::size_t i = 0; i < whole; i += kPairWordBytes) {
        const WORD p0 = MapPair(pairs, in + i), p1 = MapPair(pairs, in + i + 2);
        const WORD p2 = MapPair(pairs, in + i + 4), p3 = MapPair(pairs, in + i + 6);
        std::uint64_t word;
        if constexpr (std::endian::native == std::endian::little) {
            word = std::uint64_t{p0} | std::uint64_t{p1} << 16 | std::uint64_t{p2} << 32 | std::uint64_t{p3} << 48;
        } else {
            word = std::uint64_t{p3} | std::uint64_t{p2} << 16 | std::uint64_t{p1} << 32 | std::uint64_t{p0} << 48;
        }
        std::memcpy(out + i, &word, 8);
    }
    for (std::size_t i = whole; i < bytes; ++i) out[i] = t[in[i]];
}

// The processor's answer, asked at each call.
bool HaveVectorRows() {
#ifdef QUORL_DIB_AVX2
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

#ifdef QUORL_DIB_AVX2

// Maps one row of `bytes` bytes from `in` to `out` (which may be the same row): one table
// 32 bytes at a time, three tables by cycles of 96; each step reads all its bytes before
// it writes them. The bytes after the last whole step go through a block on the stack so
// that no vector reaches past the row.
[[gnu::target("avx2")]] void MapRowByVectors(const ChannelTables& t, const BYTE* in, BYTE* out, std::size_t bytes) {
    const bool oneTable = t.byPosition[0] == t.byPosition[1] && t.byPosition[1] == t.byPosition[2];
    const std::size_t step = oneTable ? kVectorBytes : kCycleBytes;
    const std::size_t whole = bytes - bytes % step;
    BYTE block[kCycleBytes] = {};
    std::memcpy(block, in + whole, bytes - whole);
    if (oneTable) {
        VectorTable table;
        FillVectorTable(*t.byPosition[0], table);
        for (std::size_t i = 0; i < whole; i += kVectorBytes) {
            StoreVector(out + i, LookupVector(table, LoadVector(in + i)));
        }
        StoreVector(block, LookupVector(table, LoadVector(block)));
    } else {
        VectorTable tables[3];
        for (std::size_t c = 0; c < 3; ++c) FillVectorTable(*t.byPosition[c], tables[c]);
        V32 places[3];
        for (std::size_t r = 0; r < 3; ++r) std::memcpy(&places[r], kPlaces[r].data(), sizeof places[r]);
        for (std::size_t i = 0; i < whole; i += kCycleBytes) MapCycle(tables, places, in + i, out + i);
        MapCycle(tables, places, block, block);
    }
    std::memcpy(out + whole, block, bytes - whole);
}
#else
// Without the vector builds HaveVectorRows is false and this is never asked for; it maps
// byte by byte all the same.
void MapRowByVectors(const ChannelTables& t, const BYTE* in, BYTE* out, std::size_t bytes) {
    MapRowByBytes(t, in, out, bytes);
}
#endif  // QUORL_DIB_AVX2

}  // namespace tonerows

namespace {

// The tables of the three channels' values through `build`, each value's table built once
// (the adjustments give all three the same value, and a contrast curve takes a power per
// entry).
void BuildChannelTables(void (*build)(ToneTable&, LONG), LONG red, LONG green, LONG blue, ToneTable& redTable,
                        ToneTable& greenTable, ToneTable& blueTable) {
    build(redTable, red);
    if (green == red) {
        greenTable = redTable;
    } else {
        build(greenTable, green);
    }
    if (blue == red) {
        blueTable = redTable;
    } else if (blue == green) {
        blueTable = greenTable;
    } else {
        build(blueTable, blue);
    }
}

// First byte of window row `row` (counted from the last stored row), column `left`.
BYTE* WindowRow(const BitmapView& view, DWORD row, DWORD bytesPerPixel) {
    const std::size_t stored = static_cast<std::size_t>(view.header->biHeight) - 1 - row;
    return view.bits + stored * view.stride + static_cast<std::size_t>(view.left) * bytesPerPixel;
}

}  // namespace

// Gamma table for a gamma in hundredths: entry i = 255 * (i/255)^(gamma/100 + 1), rounded
// half up and held at 255.
void BuildGammaTable(ToneTable& table, SHORT gamma) {
    const double exponent = gamma / 100.0 + 1.0;
    for (int i = 0; i < 256; ++i) {
        const double y = std::pow(i / 255.0, exponent) * 255.0;
        if (y >= 255.0) {
            table[i] = 255;
            continue;
        }
        const double f = std::floor(y);
        const double rounded = (y - f >= 0.5) ? std::ceil(y) : f;
        table[i] = static_cast<BYTE>(static_cast<int>(rounded) & 0xFF);
    }
}

// Intensity table: a positive value moves every entry that many per cent toward 255, a
// negative one toward 0. The quotient is rounded before the product, which makes the
// +-100 tables slightly uneven; they are kept so. Values beyond +-100 hold the entries at
// 0 and 255 instead of wrapping round.
void BuildIntensityTable(ToneTable& table, LONG value) {
    for (int i = 0; i < 256; ++i) {
        const double product = value > 0 ? ((255.0 - i) / -100.0) * value : (i / -100.0) * value;
        const auto t = static_cast<std::int64_t>(product);  // |product| < 2^33: no overflow
        table[i] = Saturate(i - t);
    }
}

// Contrast curve of the preview: 1 - (1 - (1 - i/256)^p)^(1/p) with p = (101 + value)/100.
// Below -101 the exponent turns negative and the curve has no value: every entry is 0.
void BuildContrastCurve(ToneTable& table, LONG value) {
    const double p = (101.0 - (-static_cast<double>(value))) / 100.0;
    if (p < 0.0) {
        table.fill(0);
        return;
    }
    const double q = 1.0 / p;
    for (int i = 0; i < 256; ++i) {
        const double x = 1.0 - i * 0.00390625;
        const double a = std::pow(x, p);
        const double b = std::pow(1.0 - a, q);
        const double scaled = b * 256.0;  // 0 ... 256; 256 (b = 1) is held at 255
        table[i] = scaled >= 0.0 && scaled <= 256.0 ? Saturate(static_cast<std::int64_t>(scaled)) : 0;
    }
}

// A view of the whole bitmap.
int MakeBitmapView(const BITMAPINFOHEADER* header, BYTE* data, BitmapView* view) {
    if (view == nullptr) return kDibBadView;
    *view = BitmapView{};
    if (header == nullptr) return kDibBadView;
    view->colorCount = ColorCountOf(*header);
#if defined(QUORL_KM)
    auto* copy = static_cast<BITMAPINFOHEADER*>(AllocZeroed(kHeaderBytes));
    if (copy == nullptr) return kDibNoMemory;
    std::memcpy(copy, header, kHeaderBytes);
    view->header = copy;
    view->colorTable = data;
    const auto tableEntries = static_cast<std::size_t>(static_cast<DWORD>(view->colorCount));
    view->bits = data == nullptr ? nullptr : data + tableEntries * kColorEntryBytes;
#else
    // The interface driver's views only read the header; the caller keeps it.
    view->header = const_cast<BITMAPINFOHEADER*>(header);
    view->colorTable = data;
    view->bits = data;
#endif
    view->left = 0;
    view->top = 0;
    view->right = static_cast<DWORD>(header->biWidth) - 1;
    view->bottom = static_cast<DWORD>(header->biHeight) - 1;
    const std::int64_t bitsPerRow = std::int64_t{header->biBitCount} * header->biWidth;
    view->stride = static_cast<DWORD>(((bitsPerRow + 31) / 32) * 4);
    return kDibOk;
}

// Gives back what MakeBitmapView took for the view (the graphics driver's header copy).
void FreeBitmapView(BitmapView* view) {
    if (view == nullptr) return;
#if defined(QUORL_KM)
    FreeBlock(view->header);
#endif
    view->header = nullptr;
}

// Puts the window corners in order and checks that the window lies in the bitmap and
// that the mapping can work on it. Negative sizes (a top-down or broken header) give
// kDibBadView too: the rows such a header describes cannot be addressed from the bottom.
int CheckBitmapView(BitmapView* view) {
    if (view == nullptr || view->bits == nullptr || view->header == nullptr) return kDibBadView;
    if (view->left > view->right) std::swap(view->left, view->right);
    if (view->top > view->bottom) std::swap(view->top, view->bottom);
    const BITMAPINFOHEADER& header = *view->header;
    if (header.biWidth <= 0 || header.biHeight <= 0) return kDibBadView;
    const DWORD maxColumns = header.biBitCount == 1 ? kMaxMonoColumns : kMaxColumns;
    if (view->right >= static_cast<DWORD>(header.biWidth) || view->right >= maxColumns) return kDibBadView;
    if (view->bottom >= static_cast<DWORD>(header.biHeight) || view->bottom >= kMaxRows) return kDibBadView;
    if ((std::int64_t{header.biBitCount} * header.biWidth) / 8 > std::int64_t{view->stride}) return kDibBadView;
    if (header.biBitCount == 8 || header.biBitCount == 24) return header.biCompression != 0 ? kDibCompressed : kDibOk;
    return kDibBadDepth;
}

// Runs the blue, green and red bytes of the common part of the two windows through their
// tables (an 8-bit bitmap through the red one). Each row goes through a scratch row unless
// it is mapped onto itself, so the windows may overlap in any way.
int MapChannels(const ToneTable& red, const ToneTable& green, const ToneTable& blue, BitmapView* source,
                BitmapView* destination) {
    if (const int code = CheckBitmapView(source); code != kDibOk) return code;
    if (const int code = CheckBitmapView(destination); code != kDibOk) return code;
    if (source->header->biBitCount != destination->header->biBitCount) return kDibBadDepth;
    const DWORD bytesPerPixel = source->header->biBitCount / 8u;
    const DWORD width = std::min(source->right - source->left, destination->right - destination->left) + 1;
    const DWORD height = std::min(source->bottom - source->top, destination->bottom - destination->top) + 1;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    // An 8-bit bitmap takes the red table for every byte, and so does a 24-bit one whose
    // three tables are the same. Without the vector instructions such rows go by pairs,
    // through a table that sits behind the scratch row in the same block.
    const bool oneTable = bytesPerPixel == 1 || (red == green && green == blue);
    const bool vectors = tonerows::HaveVectorRows();
    const bool byPairs = oneTable && !vectors;
    const std::size_t pairsAt = (rowBytes + alignof(WORD) - 1) / alignof(WORD) * alignof(WORD);
    HeapPtr<BYTE> scratch = AllocArray<BYTE>(byPairs ? pairsAt + tonerows::kPairCount * sizeof(WORD) : rowBytes);
    if (!scratch) return kDibNoMemory;
    WORD* pairs = nullptr;
    if (byPairs) {
        pairs = reinterpret_cast<WORD*>(scratch.get() + pairsAt);
        tonerows::BuildPairTable(red, pairs);
    }
    const tonerows::ChannelTables tables =
        oneTable ? tonerows::ChannelTables{{&red, &red, &red}} : tonerows::ChannelTables{{&blue, &green, &red}};
    // Window rows run from the last stored row down; a window mapped onto itself goes the
    // other way, in the order of memory, which the loads follow faster. Every other pair
    // keeps the window order, which the scratch row makes safe for any overlap.
    const bool ontoItself = source->bits == destination->bits && source->stride == destination->stride &&
                            source->left == destination->left && source->top == destination->top &&
                            source->header->biHeight == destination->header->biHeight;
    for (DWORD i = 0; i < height; ++i) {
        const DWORD y = ontoItself ? height - 1 - i : i;
        const BYTE* in = WindowRow(*source, source->top + y, bytesPerPixel);
        BYTE* out = WindowRow(*destination, destination->top + y, bytesPerPixel);
        // A row mapped onto itself needs no copy.
        BYTE* to = in == out ? out : scratch.get();
        if (vectors) {
            tonerows::MapRowByVectors(tables, in, to, rowBytes);
        } else if (byPairs) {
            tonerows::MapRowByPairs(red, pairs, in, to, rowBytes);
        } else {
            tonerows::MapRowByBytes(tables, in, to, rowBytes);
        }
        if (to != out) std::memcpy(out, to, rowBytes);
    }
    return kDibOk;
}

// Applies the intensity values to the page in place; a page the mapping refuses (a 1-bit
// one) or that the view cannot be made for stays as it is.
void AdjustIntensity(LONG red, LONG green, LONG blue, BITMAPINFOHEADER* header, BYTE* data) {
    ToneTable redTable, greenTable, blueTable;
    BuildChannelTables(BuildIntensityTable, red, green, blue, redTable, greenTable, blueTable);
    BitmapView view;
    if (MakeBitmapView(header, data, &view) != kDibOk) return;
    MapChannels(redTable, greenTable, blueTable, &view, &view);  // a refused page goes on unchanged
    FreeBitmapView(&view);
}

// Applies the preview's contrast curves in place to the pixels that follow the caller's
// header and colour table; the result of the mapping.
int AdjustContrastPreview(LONG red, LONG green, LONG blue, BITMAPINFOHEADER* header, BYTE* pixels) {
    ToneTable redTable, greenTable, blueTable;
    BuildChannelTables(BuildContrastCurve, red, green, blue, redTable, greenTable, blueTable);
    BitmapView view;
    if (const int code = MakeBitmapView(header, pixels, &view); code != kDibOk) return code;
    const int code = MapChannels(redTable, greenTable, blueTable, &view, &view);
    FreeBitmapView(&view);
    return code;
}
