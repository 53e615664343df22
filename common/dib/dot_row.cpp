// dot_row.cpp — the dots of a row of 24-bit pixels against eight repeating bounds, by
// whole vectors where the processor has AVX2 and pixel by pixel elsewhere; both give the
// same bytes.
#include "common/dib/dot_row.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "common/dib/dib.h"

namespace dibrow {
namespace {

// 100 times the luminance of a pixel, before the division. Two weights are looked up and
// one multiplied: with no division to follow, that balances the loads and the arithmetic
// of the loop best.
unsigned WeightedSum(const BYTE* pixel) {
    return unsigned{kLuminanceWeights.blue[pixel[0]]} + kLuminanceWeights.green[pixel[1]] + kWeightRed * pixel[2];
}

// The dots of eight pixels, the first in bit 7 (written out so that the eight bounds
// are fixed per position).
template <std::size_t... J>
BYTE EightDots(const BYTE* in, const RowBounds& bounds, std::index_sequence<J...>) {
    unsigned byte = 0;
    ((byte = 2 * byte + (WeightedSum(in + 3 * J) < bounds[J] ? 1u : 0u)), ...);
    return static_cast<BYTE>(byte);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORL_DOT_ROW_AVX2 1

// 32 pixels a step: 96 bytes in, 4 out.
constexpr std::size_t kPixelsPerStep = 32;

// The largest weighted sum is 25,500, so every bound above it decides as this one does,
// and this one fits a signed 16-bit lane.
constexpr unsigned kBoundCap = 100 * 256;
static_assert((kWeightBlue + kWeightGreen + kWeightRed) * 255 < kBoundCap && kBoundCap <= 0x7FFF);
// The multiply-add of a blue and green byte pair gives a signed 16-bit lane, which may
// not saturate.
static_assert((kWeightBlue + kWeightGreen) * 255 <= 0x7FFF);
static_assert(kWeightBlue == 30 && kWeightGreen == 59 && kWeightRed == 11);

// Vector types as the compilers' AVX2 builtins take them.
typedef char V16b __attribute__((vector_size(16)));
typedef char V32b __attribute__((vector_size(32)));
typedef short V16w __attribute__((vector_size(32)));

// Byte selections for vpshufb within a 16-byte lane; -128 gives a zero byte. Eight
// pixels (24 bytes) come from two lanes: one holds their bytes 0 ... 15 (pixels 0 ... 4
// whole), the other bytes 8 ... 23 (pixels 5 ... 7 at 7 ... 15). Word j gets pixel 7 - j,
// so that the compare's byte mask comes out with the first pixel of each eight in bit 7.
constexpr V16b kBlueGreenFromFirst = {-128, -128, -128, -128, -128, -128, 12, 13, 9, 10, 6, 7, 3, 4, 0, 1};
constexpr V16b kBlueGreenFromSecond = {13, 14, 10, 11, 7, 8, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128};
constexpr V16b kRedFromFirst = {-128, -128, -128, -128, -128, -128, 14, -128, 11, -128, 8, -128, 5, -128, 2, -128};
constexpr V16b kRedFromSecond = {15, -128, 12, -128, 9, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128};
constexpr V16b kBlueGreenWeights = {30, 59, 30, 59, 30, 59, 30, 59, 30, 59, 30, 59, 30, 59, 30, 59};
constexpr V16b kRedWeights = {11, 0, 11, 0, 11, 0, 11, 0, 11, 0, 11, 0, 11, 0, 11, 0};

// 32 bytes from `p`, at any alignment.
__attribute__((target("avx2"))) V32b Load32(const BYTE* p) {
    V32b v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Lane 0 of `low` and lane 1 of `high` (a blend, no shuffle).
__attribute__((target("avx2"))) V32b LowThenHigh(V32b low, V32b high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 48, 49, 50, 51, 52,
                                   53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63);
}

// The two 16-byte selections as one register, `low` for lane 0.
__attribute__((target("avx2"))) V32b Lanes(V16b low, V16b high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                   21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}

// The weighted sums of the 16 pixels at `in` (48 bytes): pixels 0 ... 7 in lane 0 and
// 8 ... 15 in lane 1, pixel 7 - j of each in word j. Of the 32 bytes from byte 8, lane 0
// holds the second part of pixels 0 ... 7 and lane 1 the first part of pixels 8 ... 15;
// the other register pairs the first part of 0 ... 7 (from byte 0) with the second part
// of 8 ... 15 (from byte 16).
__attribute__((target("avx2"))) V16w SixteenSums(const BYTE* in) {
    const V32b outer = LowThenHigh(Load32(in), Load32(in + 16));
    const V32b middle = Load32(in + 8);
    const V32b blueGreen = __builtin_ia32_pshufb256(outer, Lanes(kBlueGreenFromFirst, kBlueGreenFromSecond)) |
                           __builtin_ia32_pshufb256(middle, Lanes(kBlueGreenFromSecond, kBlueGreenFromFirst));
    const V32b red = __builtin_ia32_pshufb256(outer, Lanes(kRedFromFirst, kRedFromSecond)) |
                     __builtin_ia32_pshufb256(middle, Lanes(kRedFromSecond, kRedFromFirst));
    return __builtin_ia32_pmaddubsw256(blueGreen, Lanes(kBlueGreenWeights, kBlueGreenWeights)) +
           __builtin_ia32_pmaddubsw256(red, Lanes(kRedWeights, kRedWeights));
}

// The 32 dots of the 32 pixels at `in`: pixel 8i + j in bit 8i + 7 - j. `bounds` holds
// bound 7 - j in word j of each lane. Always inlined: with two calls, the row loop's
// would otherwise be left a call.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t StepDots(const BYTE* in, V16w bounds) {
    const V16w front = SixteenSums(in);      // pixels 0-7 | 8-15
    const V16w back = SixteenSums(in + 48);  // pixels 16-23 | 24-31
    const V16w frontPrints = front < bounds;  // all ones where a pixel prints
    const V16w backPrints = back < bounds;
    // Packed per lane, one byte a pixel: 0-7 16-23 | 8-15 24-31; the mask's middle bytes
    // then change places.
    const V32b prints = __builtin_ia32_packsswb256(frontPrints, backPrints);
    const auto mask = static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(prints));
    return (mask & 0xFF0000FFu) | (mask >> 8 & 0xFF00u) | (mask << 8 & 0xFF0000u);
}

// The eight bounds in the words of each lane for steps that start at a pixel x with
// x % 8 == `first`: word j gets the bound of the step's pixel 7 - j.
__attribute__((target("avx2"))) V16w LaneBounds(const RowBounds& bounds, std::size_t first) {
    V16w lanes;
    for (unsigned j = 0; j < 8; ++j) {
        const unsigned bound = bounds[(first + 7 - j) % 8];
        lanes[j] = lanes[j + 8] = static_cast<short>(bound < kBoundCap ? bound : kBoundCap);
    }
    return lanes;
}

// From this width on, the bytes of a row's last 32 pixels lie past every dot byte stored
// before them, also when the row is its own output.
constexpr std::size_t kOverlapFrom = 64;
static_assert(kOverlapFrom / 8 <= 3 * (kOverlapFrom - kPixelsPerStep));

// The row by steps of 32 pixels. The pixels after the last whole step are decided by a
// step over the row's last 32 pixels (on rows of 64 pixels and more, else one by one),
// whose dots are shifted into place; the shift clears the bits past the row. Each step
// reads all its pixels before it stores its dots.
__attribute__((target("avx2"))) void VectorRow(BYTE* out, const BYTE* pixels, std::size_t width,
                                              const RowBounds& bounds) {
    const V16w lanes = LaneBounds(bounds, 0);
    std::size_t x = 0;
    for (; x + kPixelsPerStep <= width; x += kPixelsPerStep) {
        const std::uint32_t dots = StepDots(pixels + 3 * x, lanes);  // little-endian: byte i is bits 8i ...
        std::memcpy(out + x / 8, &dots, sizeof dots);
    }
    const std::size_t rest = width - x;
    if (rest == 0) return;
    if (width < kOverlapFrom) {
        DotRowPlain(out + x / 8, pixels + 3 * x, rest, bounds);
        return;
    }
    const std::size_t start = width - kPixelsPerStep;
    const std::uint32_t last = StepDots(pixels + 3 * start, LaneBounds(bounds, start % 8));
    // Byte-swapped, pixel p of the step is bit 31 - p; pixel x goes to bit 31.
    const std::uint32_t dots = __builtin_bswap32(__builtin_bswap32(last) << (kPixelsPerStep - rest));
    std::memcpy(out + x / 8, &dots, (rest + 7) / 8);
}
#endif

}  // namespace

// Eight pixels to a byte, then the pixels of a last partial byte.
void DotRowPlain(BYTE* out, const BYTE* pixels, std::size_t width, const RowBounds& bounds) {
    const std::size_t whole = width / 8, rest = width % 8;
    for (std::size_t k = 0; k < whole; ++k, pixels += 24) out[k] = EightDots(pixels, bounds, std::make_index_sequence<8>());
    if (rest != 0) {
        unsigned byte = 0;
        for (std::size_t j = 0; j < rest; ++j) byte = 2 * byte + (WeightedSum(pixels + 3 * j) < bounds[j] ? 1u : 0u);
        out[whole] = static_cast<BYTE>(byte << (8 - rest));
    }
}

// The vector form where this processor has it.
bool DotRowVector(BYTE* out, const BYTE* pixels, std::size_t width, const RowBounds& bounds) {
#ifdef QUORL_DOT_ROW_AVX2
    if (!__builtin_cpu_supports("avx2")) return false;
    VectorRow(out, pixels, width, bounds);
    return true;
#else
    (void)out, (void)pixels, (void)width, (void)bounds;
    return false;
#endif
}

// The fastest form this processor has.
void DotRow(BYTE* out, const BYTE* pixels, std::size_t width, const RowBounds& bounds) {
    if (!DotRowVector(out, pixels, width, bounds)) DotRowPlain(out, pixels, width, bounds);
}

}  // namespace dibrow
