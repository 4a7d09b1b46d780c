// SPDX-License-Identifier: MIT
// cpuPaths.h -- which fast paths a build may take, and the one place that asks the processor for
// them. Every fast path has a portable twin; a build with MHXSUM_PORTABLE defined compiles none of
// the fast ones, so that the whole test suite can run on the twins alone.
#pragma once

#if !defined(MHXSUM_PORTABLE) && defined(__SSE2__)
#define MHX_SSE2_PATHS 1  // SSE2 is part of every x86-64 processor: no run-time check
#else
#define MHX_SSE2_PATHS 0
#endif

#if !defined(MHXSUM_PORTABLE) && defined(__x86_64__) && defined(__GNUC__)
#define MHX_X86_PATHS 1  // paths chosen at run time, by what the processor reports
#else
#define MHX_X86_PATHS 0
#endif

enum class CpuFeature { Avx2, Avx512Vbmi, ClmulSsse3, Vpclmul512, Popcnt };

// Whether this processor offers the feature and the build may use it. Safe to call before the
// runtime's own start-up code, as the function pointers chosen at start-up do.
bool cpuHas(CpuFeature feature);

// A fast path: the function when the processor has the feature, else null; always null in a
// build without such paths, where the function is not even compiled.
#if MHX_X86_PATHS
#define MHX_X86_PATH(feature, function) (cpuHas(feature) ? (function) : nullptr)
#else
#define MHX_X86_PATH(feature, function) nullptr
#endif

// The function a kernel runs, chosen once at start-up: its fast path where there is one, else
// its portable twin.
template <typename Function>
Function fastestOf(Function pfnFast, Function pfnPortable) {
    return pfnFast != nullptr ? pfnFast : pfnPortable;
}
