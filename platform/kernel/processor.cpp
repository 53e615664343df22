// processor.cpp — the processor's instruction sets as the C library's loader found them
// when the process started: the module does not ask the processor again, which in a
// virtual machine costs a trap to the hypervisor for each question (about 36 microseconds
// for a module's start-up here).
#if defined(__x86_64__)
// The C library's header spells its truth values as C's _Bool, which clang's C++ lacks.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif

#include "winbase.h"

PLATFORM_API BOOL IsProcessorFeaturePresent(DWORD feature) {
#if defined(__x86_64__)
    switch (feature) {
        case PF_XMMI64_INSTRUCTIONS_AVAILABLE: return CPU_FEATURE_ACTIVE(SSE2) ? TRUE : FALSE;
        case PF_SSE3_INSTRUCTIONS_AVAILABLE: return CPU_FEATURE_ACTIVE(SSE3) ? TRUE : FALSE;
        case PF_SSSE3_INSTRUCTIONS_AVAILABLE: return CPU_FEATURE_ACTIVE(SSSE3) ? TRUE : FALSE;
        case PF_SSE4_1_INSTRUCTIONS_AVAILABLE: return CPU_FEATURE_ACTIVE(SSE4_1) ? TRUE : FALSE;
        case PF_SSE4_2_INSTRUCTIONS_AVAILABLE: return CPU_FEATURE_ACTIVE(SSE4_2) ? TRUE : FALSE;
        case PF_AVX_INSTRUCTIONS_AVAILABLE: return CPU_FEATURE_ACTIVE(AVX) ? TRUE : FALSE;
        case PF_AVX2_INSTRUCTIONS_AVAILABLE: return CPU_FEATURE_ACTIVE(AVX2) ? TRUE : FALSE;
        case PF_AVX512F_INSTRUCTIONS_AVAILABLE: return CPU_FEATURE_ACTIVE(AVX512F) ? TRUE : FALSE;
        default: return FALSE;
    }
#else
    (void)feature;
    return FALSE;
#endif
}
