// SPDX-License-Identifier: MIT
// hexVector.h -- the AVX2 kernel that turns 32 characters of hex text into 16 bytes, shared by
// the pair decoder and the one-step record reader. Compiled only for x86-64; callers run it only
// where the processor reports AVX2.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <cstdint>
#include <immintrin.h>

// Decodes the 32 characters at pcText as 16 pairs into pu8Out (16 bytes written, whatever the
// text). Returns a mask with bit i set when character i is a hex digit; the bytes of pairs with a
// character that is none are of no meaning.
__attribute__((target("avx2"))) static inline uint32_t decodeThirtyTwoAvx2(const char* pcText, uint8_t* pu8Out) {
    const __m256i ymmText = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pcText));
    const __m256i ymmDigit = _mm256_and_si256(_mm256_cmpgt_epi8(ymmText, _mm256_set1_epi8('0' - 1)),
                                              _mm256_cmpgt_epi8(_mm256_set1_epi8('9' + 1), ymmText));
    const __m256i ymmLower = _mm256_or_si256(ymmText, _mm256_set1_epi8(0x20));
    const __m256i ymmLetter = _mm256_and_si256(_mm256_cmpgt_epi8(ymmLower, _mm256_set1_epi8('a' - 1)),
                                               _mm256_cmpgt_epi8(_mm256_set1_epi8('f' + 1), ymmLower));
    const __m256i ymmNibbles = _mm256_add_epi8(_mm256_and_si256(ymmText, _mm256_set1_epi8(0x0F)),
                                               _mm256_and_si256(ymmLetter, _mm256_set1_epi8(9)));
    // Each 16-bit lane becomes high digit * 16 + low digit; the pack works per 128-bit lane.
    const __m256i ymmBytes = _mm256_maddubs_epi16(ymmNibbles, _mm256_set1_epi16(0x0110));
    const __m256i ymmPacked = _mm256_permute4x64_epi64(_mm256_packus_epi16(ymmBytes, ymmBytes), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pu8Out), _mm256_castsi256_si128(ymmPacked));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(ymmDigit, ymmLetter)));
}
#endif
