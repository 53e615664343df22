// vec.h — the vector types and loads the AVX2 row kernels of this folder share. Only for
// x86-64 builds by GCC or clang, inside functions marked target("avx2"); the kernels keep
// a plain form for every other processor.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORL_DIB_AVX2 1

#include <cstring>

#include "windef.h"

namespace dibvec {

// Vector types as the compilers' AVX2 builtins take them.
typedef char V16b __attribute__((vector_size(16)));
typedef char V32b __attribute__((vector_size(32)));
typedef short V16w __attribute__((vector_size(32)));
typedef unsigned short V16uw __attribute__((vector_size(32)));

// 16 bytes from `p`, at any alignment.
__attribute__((target("avx2"))) inline V16b Load16(const BYTE* p) {
    V16b v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The two 16-byte pieces as one register, `low` in lane 0.
__attribute__((target("avx2"))) inline V32b Join(V16b low, V16b high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                   21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}

}  // namespace dibvec

#endif
