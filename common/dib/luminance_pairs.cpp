// luminance_pairs.cpp — the luminance of a row of 24-bit pixels, each byte twice, by
// whole vectors where the processor has AVX2 and pixel by pixel elsewhere; both give the
// same bytes.
#include <cstdint>
#include <cstring>

#include "common/dib/luminance_pairs.h"

#include "common/dib/dib.h"
#include "common/dib/vec.h"

namespace {

// 16 pixels a step: 48 bytes in, 32 out.
constexpr unsigned kPixelsPerStep = 16;

#ifdef QUORL_DIB_AVX2

// The quotient by 100 of every weighted sum, from the high half of a 16-bit product and a
// shift: (sum * kBy100) >> 16 >> kBy100Shift.
constexpr unsigned kBy100 = 20972;
constexpr unsigned kBy100Shift = 5;
constexpr bool DividesBy100() {
    for (unsigned sum = 0; sum <= 100 * 255; ++sum) {
        if (((sum * kBy100) >> 16) >> kBy100Shift != sum / 100) return false;
    }
    return true;
}
static_assert(kWeightBlue + kWeightGreen + kWeightRed == 100 && DividesBy100());
// The multiply-add of a blue and green byte pair gives a signed 16-bit lane: it may not
// saturate, and neither may the red byte's product added to it.
static_assert((kWeightBlue + kWeightGreen + kWeightRed) * 255 <= 0x7FFF);


using dibvec::Join;
using dibvec::Load16;
using dibvec::V16b;
using dibvec::V16uw;
using dibvec::V16w;
using dibvec::V32b;

// Byte selections for vpshufb within each 16-byte lane; -128 gives a zero byte. Lane 0 of
// a step's first register holds input bytes 0 ... 15 (pixels 0 ... 4 whole), of its second
// bytes 8 ... 23 (pixels 5 ... 7 at 7 ... 15); lane 1 the same for pixels 8 ... 15.
#define QUORL_TWICE(...) __VA_ARGS__, __VA_ARGS__
constexpr V32b kBlueGreenFromFirst = {QUORL_TWICE(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -128, -128, -128, -128, -128, -128)};
constexpr V32b kBlueGreenFromSecond = {
    QUORL_TWICE(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 7, 8, 10, 11, 13, 14)};
constexpr V32b kRedFromFirst = {QUORL_TWICE(2, -128, 5, -128, 8, -128, 11, -128, 14, -128, -128, -128, -128, -128, -128, -128)};
constexpr V32b kRedFromSecond = {
    QUORL_TWICE(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 9, -128, 12, -128, 15, -128)};
constexpr V32b kBlueGreenWeights = {QUORL_TWICE(30, 59, 30, 59, 30, 59, 30, 59, 30, 59, 30, 59, 30, 59, 30, 59)};
constexpr V32b kRedWeights = {QUORL_TWICE(11, 0, 11, 0, 11, 0, 11, 0, 11, 0, 11, 0, 11, 0, 11, 0)};
#undef QUORL_TWICE
static_assert(kWeightBlue == 30 && kWeightGreen == 59 && kWeightRed == 11);

// The luminance of 16 pixels from `in` (48 bytes), pixels 0 ... 7 in lane 0's words.
__attribute__((target("avx2"))) V16w SixteenLuminances(const BYTE* in) {
    const V32b first = Join(Load16(in), Load16(in + 24));
    const V32b second = Join(Load16(in + 8), Load16(in + 32));
    const V32b blueGreen = __builtin_ia32_pshufb256(first, kBlueGreenFromFirst) |
                           __builtin_ia32_pshufb256(second, kBlueGreenFromSecond);
    const V32b red = __builtin_ia32_pshufb256(first, kRedFromFirst) | __builtin_ia32_pshufb256(second, kRedFromSecond);
    const V16w sum = __builtin_ia32_pmaddubsw256(blueGreen, kBlueGreenWeights) +
                     __builtin_ia32_pmaddubsw256(red, kRedWeights);
    const V16w by100 = {static_cast<short>(kBy100), static_cast<short>(kBy100), static_cast<short>(kBy100),
                        static_cast<short>(kBy100), static_cast<short>(kBy100), static_cast<short>(kBy100),
                        static_cast<short>(kBy100), static_cast<short>(kBy100), static_cast<short>(kBy100),
                        static_cast<short>(kBy100), static_cast<short>(kBy100), static_cast<short>(kBy100),
                        static_cast<short>(kBy100), static_cast<short>(kBy100), static_cast<short>(kBy100),
                        static_cast<short>(kBy100)};
    const V16uw high = reinterpret_cast<V16uw>(__builtin_ia32_pmulhuw256(sum, by100));
    return reinterpret_cast<V16w>(high >> kBy100Shift);
}

// Whole steps of 16 pixels; the pixels left over are the caller's. Each step reads its
// 48 bytes before it stores its 32.
__attribute__((target("avx2"))) std::size_t VectorPairs(BYTE* out, const BYTE* pixels, std::size_t count) {
    std::size_t x = 0;
    for (; x + kPixelsPerStep <= count; x += kPixelsPerStep) {
        const auto luminance = reinterpret_cast<V16uw>(SixteenLuminances(pixels + 3 * x));  // pixels 0 ... 15
        const V16uw pairs = luminance | (luminance << 8);
        std::memcpy(out + 2 * x, &pairs, sizeof pairs);
    }
    return x;
}
#endif

}  // namespace

namespace dibrow {

// Pixel by pixel; each pair is stored after its pixel was read.
void LuminancePairsPlain(BYTE* out, const BYTE* pixels, std::size_t count) {
    for (std::size_t x = 0; x < count; ++x, pixels += 3) out[2 * x] = out[2 * x + 1] = Luminance(pixels[0], pixels[1], pixels[2]);
}

// False when this processor has no vector form; otherwise the whole row done by it.
bool LuminancePairsVector(BYTE* out, const BYTE* pixels, std::size_t count) {
#ifdef QUORL_DIB_AVX2
    if (!__builtin_cpu_supports("avx2")) return false;
    const std::size_t done = VectorPairs(out, pixels, count);
    LuminancePairsPlain(out + 2 * done, pixels + 3 * done, count - done);
    return true;
#else
    (void)out, (void)pixels, (void)count;
    return false;
#endif
}

// The fastest form this processor has.
void LuminancePairs(BYTE* out, const BYTE* pixels, std::size_t count) {
    if (!LuminancePairsVector(out, pixels, count)) LuminancePairsPlain(out, pixels, count);
}

}  // namespace dibrow
