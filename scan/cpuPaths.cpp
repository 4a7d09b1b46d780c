// SPDX-License-Identifier: MIT
// cpuPaths.cpp -- asking the processor for the features of the fast paths.
#include "scan/cpuPaths.h"  // own header first: it must compile on its own

bool cpuHas(CpuFeature feature) {
#if MHX_X86_PATHS
#ifdef MHXSUM_NO_AVX512
    constexpr bool bAvx512Paths = false;  // a build that stops at the AVX2 paths, for the benchmark
#else
    constexpr bool bAvx512Paths = true;
#endif
    __builtin_cpu_init();  // this may run before the runtime's own start-up code
    // Both 64-byte-register paths stand on these.
    const bool bAvx512 = bAvx512Paths && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    switch (feature) {
        case CpuFeature::Avx2:
            return __builtin_cpu_supports("avx2");
        case CpuFeature::Avx512Vbmi:  // byte permutes over 64-byte registers, and bit extraction
            return bAvx512 && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                   __builtin_cpu_supports("bmi2");
        case CpuFeature::ClmulSsse3:
            return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
        case CpuFeature::Vpclmul512:  // carry-less multiplies over 64-byte registers
            return bAvx512 && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul") &&
                   __builtin_cpu_supports("ssse3");
        case CpuFeature::Popcnt:
            return __builtin_cpu_supports("popcnt");
    }
    return false;
#else
    (void)feature;
    return false;
#endif
}
