// The processor's instruction sets as the platform tells them, against the compiler's own
// look at the processor.
#include <gtest/gtest.h>

#include "winbase.h"

namespace {

// On x86-64 each feature number is paired with the compiler runtime's reading of the same
// instruction set, so the expected answers follow whatever machine runs the test. Elsewhere only
// the unknown numbers at the end are checked.
TEST(Processor, FeaturesAgreeWithTheProcessorsOwnAnswer) {
#if defined(__x86_64__)
    struct Case {
        DWORD feature;
        bool present;
    };
    // Fills in the processor data that __builtin_cpu_supports reads, so it stays ahead of the
    // table.
    __builtin_cpu_init();
    const Case cases[] = {
        {PF_XMMI64_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("sse2") != 0},
        {PF_SSE3_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("sse3") != 0},
        {PF_SSSE3_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("ssse3") != 0},
        {PF_SSE4_1_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("sse4.1") != 0},
        {PF_SSE4_2_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("sse4.2") != 0},
        {PF_AVX_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("avx") != 0},
        {PF_AVX2_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("avx2") != 0},
        {PF_AVX512F_INSTRUCTIONS_AVAILABLE, __builtin_cpu_supports("avx512f") != 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("feature " + std::to_string(c.feature));
        // The comparison is with exactly TRUE or FALSE, so another nonzero answer would fail.
        EXPECT_EQ(IsProcessorFeaturePresent(c.feature), c.present ? TRUE : FALSE);
    }
    // SSE2 belongs to the x86-64 baseline, so this expectation holds without the builtin.
    EXPECT_EQ(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE), TRUE) << "every x86-64 has SSE2";
#endif
    // Features the platform does not know are not present.
    for (DWORD unknown : {DWORD{0}, DWORD{9}, DWORD{42}, DWORD{0xdeadbeef}}) EXPECT_EQ(IsProcessorFeaturePresent(unknown), FALSE);
}

}  // namespace
