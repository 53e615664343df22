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

// Byte selections for vpshufb, the same in both 16-byte lanes; -128 gives a zero byte. A
// lane covers eight pixels (24 bytes) from two registers: the first holds their bytes
// 0 ... 15 (pixels 0 ... 4 whole), the second bytes 8 ... 23 (pixels 5 ... 7 at 7 ... 15).
// Word j of a lane gets pixel 7 - j, so that the compare's byte mask comes out with the
// first pixel of each eight in bit 7.
constexpr V16b kBlueGreenFromFirst = {-128, -128, -128, -128, -128, -128, 12, 13, 9, 10, 6, 7, 3, 4, 0, 1};
constexpr V16b kBlueGreenFromSecond = {13, 14, 10, 11, 7, 8, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128};
constexpr V16b kRedFromFirst = {-128, -128, -128, -128, -128, -128, 14, -128, 11, -128, 8, -128, 5, -128, 2, -128};
constexpr V16b kRedFromSecond = {15, -128, 12, -128, 9, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128};
constexpr V16b kBlueGreenWeights = {30, 59, 30, 59, 30, 59, 30, 59, 30, 59, 30, 59, 30, 59, 30, 59};
constexpr V16b kRedWeights = {11, 0, 11, 0, 11, 0, 11, 0, 11, 0, 11, 0, 11, 0, 11, 0};

// 16 bytes from `p`, at any alignment.
__attribute__((target("avx2"))) V16b Load16(const BYTE* p) {
    V16b v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The two 16-byte pieces as one register, `low` in lane 0.
__attribute__((target("avx2"))) V32b Join(V16b low, V16b high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                   21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}

// The same 16 bytes in both lanes.
__attribute__((target("avx2"))) V32b Twice(V16b lane) { return Join(lane, lane); }

// The weighted sums of the eight pixels at `in` (lane 0) and the eight 48 bytes on
// (lane 1), pixel 7 - j in word j of each lane.
__attribute__((target("avx2"))) V16w EightAndEightSums(const BYTE* in) {
    const V32b first = Join(Load16(in), Load16(in + 48));
    const V32b second = Join(Load16(in + 8), Load16(in + 56));
    const V32b blueGreen = __builtin_ia32_pshufb256(first, Twice(kBlueGreenFromFirst)) |
                           __builtin_ia32_pshufb256(second, Twice(kBlueGreenFromSecond));
    const V32b red =
        __builtin_ia32_pshufb256(first, Twice(kRedFromFirst)) | __builtin_ia32_pshufb256(second, Twice(kRedFromSecond));
    return __builtin_ia32_pmaddubsw256(blueGreen, Twice(kBlueGreenWeights)) +
           __builtin_ia32_pmaddubsw256(red, Twice(kRedWeights));
}

// The 32 dots of the 32 pixels at `in`: pixel 8i + j in bit 8i + 7 - j. `bounds` holds
// bound 7 - j in word j of each lane.
__attribute__((target("avx2"))) std::uint32_t StepDots(const BYTE* in, V16w bounds) {
    const V16w front = EightAndEightSums(in);     // pixels 0-7 | 16-23
    const V16w back = EightAndEightSums(in + 24);  // pixels 8-15 | 24-31
    const V16w frontPrints = front < bounds;      // all ones where a pixel prints
    const V16w backPrints = back < bounds;
    // Packed per lane: 0-7 8-15 | 16-23 24-31, one byte a pixel.
    const V32b prints = __builtin_ia32_packsswb256(frontPrints, backPrints);
    return static_cast<std::uint32_t>(__builtin_ia32_pmovmskb256(prints));
}

// Whole steps of 32 pixels; the pixels left over are the caller's. Each step reads its
// 96 bytes before it stores its 4.
__attribute__((target("avx2"))) std::size_t VectorSteps(BYTE* out, const BYTE* pixels, std::size_t width,
                                                        const RowBounds& bounds) {
    V16w lanes;
    for (unsigned j = 0; j < 8; ++j) {
        const auto bound = static_cast<short>(bounds[7 - j] < kBoundCap ? bounds[7 - j] : kBoundCap);
        lanes[j] = bound;
        lanes[j + 8] = bound;
    }
    std::size_t x = 0;
    for (; x + kPixelsPerStep <= width; x += kPixelsPerStep) {
        const std::uint32_t dots = StepDots(pixels + 3 * x, lanes);  // little-endian: byte i is bits 8i ...
        std::memcpy(out + x / 8, &dots, sizeof dots);
    }
    return x;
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

// Vector steps, then the plain form from the first pixel they left (a multiple of eight,
// so the bounds stay in place).
bool DotRowVector(BYTE* out, const BYTE* pixels, std::size_t width, const RowBounds& bounds) {
#ifdef QUORL_DOT_ROW_AVX2
    if (!__builtin_cpu_supports("avx2")) return false;
    const std::size_t done = VectorSteps(out, pixels, width, bounds);
    DotRowPlain(out + done / 8, pixels + 3 * done, width - done, bounds);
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
