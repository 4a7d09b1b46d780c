// SPDX-License-Identifier: MIT
// hexText.cpp -- hexadecimal text: the one reading rule, hex pairs, and the fast pair decoders.
#include "scan/hexText.h"  // own header first: it must compile on its own
#include "scan/cpuPaths.h"

#include <cstring>  // memcpy

#if MHX_SSE2_PATHS
#include <emmintrin.h>  // SSE2 is part of every x86-64 processor, so this path needs no run-time check
#endif
#if MHX_X86_PATHS
#include <immintrin.h>  // AVX2, used only where the processor reports it
#endif


static bool isHexSpace(char cChar) {
    return cChar == ' ' || cChar == '\t' || cChar == '\n' || cChar == '\v' || cChar == '\f' || cChar == '\r';
}

uint32_t readHex(const char* pcText, const char** ppcStop) {
    const char* pcChar = pcText;
    while (isHexSpace(*pcChar)) pcChar++;
    const bool bNegative = *pcChar == '-';
    if (*pcChar == '-' || *pcChar == '+') pcChar++;
    if (pcChar[0] == '0' && (pcChar[1] == 'x' || pcChar[1] == 'X')) pcChar += 2;

    const char* pcDigits = pcChar;
    uint64_t u64Value = 0;
    for (; hexDigitValue(*pcChar) != 0xFF; pcChar++) {
        // Saturate: once past 32 bits the value stays 0xFFFFFFFF, however many digits follow.
        u64Value = (u64Value << 4) | hexDigitValue(*pcChar);
        if (u64Value > 0xFFFFFFFFu) u64Value = 0x100000000u;
    }
    if (pcChar == pcDigits) {
        if (ppcStop != nullptr) *ppcStop = pcText;
        return 0;
    }
    if (ppcStop != nullptr) *ppcStop = pcChar;
    uint32_t u32Value = u64Value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(u64Value);
    if (bNegative) u32Value = 0u - u32Value;
    return u32Value;
}

uint32_t decodeHexPairsPortable(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs) {
    uint32_t u32Pair = 0;
    for (; u32Pair < u32Pairs; u32Pair++) {
        const uint8_t u8High = hexDigitValue(pcText[2 * u32Pair]);
        const uint8_t u8Low = hexDigitValue(pcText[2 * u32Pair + 1]);
        if (u8High == 0xFF || u8Low == 0xFF) break;
        pu8Out[u32Pair] = static_cast<uint8_t>((u8High << 4) | u8Low);
    }
    return u32Pair;
}

uint8_t hexPairAt(const char* pcLine, uint32_t u32Position) {
    uint8_t u8Byte = 0;
    if (decodeHexPairsPortable(pcLine + u32Position, &u8Byte, 1) == 1) return u8Byte;
    // Anything but two digits takes the general reading, so " 5", "-1" or "5x" mean what they
    // mean in an option value.
    const char u8dummy[3] = {pcLine[u32Position], pcLine[u32Position + 1], '\0'};
    return static_cast<uint8_t>(readHex(u8dummy, nullptr) & 0xFFu);
}

#if MHX_SSE2_PATHS
// Sixteen characters at xmmText: all digits? Then their eight bytes go to pu8Out.
static inline bool decodeSixteenSse2(__m128i xmmText, uint8_t* pu8Out) {
    const __m128i xmmDigit = _mm_and_si128(_mm_cmpgt_epi8(xmmText, _mm_set1_epi8('0' - 1)),
                                           _mm_cmplt_epi8(xmmText, _mm_set1_epi8('9' + 1)));
    const __m128i xmmLower = _mm_or_si128(xmmText, _mm_set1_epi8(0x20));
    const __m128i xmmLetter = _mm_and_si128(_mm_cmpgt_epi8(xmmLower, _mm_set1_epi8('a' - 1)),
                                            _mm_cmplt_epi8(xmmLower, _mm_set1_epi8('f' + 1)));
    if (_mm_movemask_epi8(_mm_or_si128(xmmDigit, xmmLetter)) != 0xFFFF) return false;
    const __m128i xmmNibbles =
        _mm_add_epi8(_mm_and_si128(xmmText, _mm_set1_epi8(0x0F)), _mm_and_si128(xmmLetter, _mm_set1_epi8(9)));
    // Each 16-bit lane holds a pair: the high digit in its low byte, the low digit in its high byte.
    const __m128i xmmBytes = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(xmmNibbles, _mm_set1_epi16(0x00FF)), 4),
                                          _mm_srli_epi16(xmmNibbles, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pu8Out), _mm_packus_epi16(xmmBytes, xmmBytes));
    return true;
}
#endif

uint32_t decodeHexPairsSse2(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs) {
    uint32_t u32Pair = 0;
#if MHX_SSE2_PATHS
    for (; u32Pair + 8 <= u32Pairs; u32Pair += 8) {
        const __m128i xmmText = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcText + 2 * u32Pair));
        if (!decodeSixteenSse2(xmmText, pu8Out + u32Pair)) break;
    }
#endif
    return u32Pair + decodeHexPairsPortable(pcText + 2 * u32Pair, pu8Out + u32Pair, u32Pairs - u32Pair);
}

#if MHX_X86_PATHS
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

// The same, thirty-two characters at a time, then sixteen, then pair by pair.
__attribute__((target("avx2"))) static uint32_t decodeHexPairsAvx2Body(const char* pcText, uint8_t* pu8Out,
                                                                       uint32_t u32Pairs) {
    uint32_t u32Pair = 0;
    for (; u32Pair + 16 <= u32Pairs; u32Pair += 16) {
        // A pair that is not two digits is left to the portable decoder, which stops there.
        if (decodeThirtyTwoAvx2(pcText + 2 * u32Pair, pu8Out + u32Pair) != 0xFFFFFFFFu)
            return u32Pair + decodeHexPairsPortable(pcText + 2 * u32Pair, pu8Out + u32Pair, u32Pairs - u32Pair);
    }
    if (u32Pair + 8 <= u32Pairs) {
        const __m128i xmmText = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcText + 2 * u32Pair));
        if (decodeSixteenSse2(xmmText, pu8Out + u32Pair)) u32Pair += 8;
    }
    return u32Pair + decodeHexPairsPortable(pcText + 2 * u32Pair, pu8Out + u32Pair, u32Pairs - u32Pair);
}
#endif

DecodeHexPairsFunction decodeHexPairsAvx2() { return MHX_X86_PATH(CpuFeature::Avx2, decodeHexPairsAvx2Body); }

static const DecodeHexPairsFunction pfnDecodeHexPairs = fastestOf(decodeHexPairsAvx2(), decodeHexPairsSse2);

uint32_t decodeHexPairs(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs) {
    return pfnDecodeHexPairs(pcText, pu8Out, u32Pairs);
}

void putHexPair(char* pcLine, uint32_t u32Position, uint8_t u8Byte) {
    static const char u8UpperDigits[] = "0123456789ABCDEF";
    pcLine[u32Position] = u8UpperDigits[u8Byte >> 4];
    pcLine[u32Position + 1] = u8UpperDigits[u8Byte & 0x0F];
}

// Decodes eight plain hex digits (count and address) into four bytes, all in one 64-bit word.
// Returns false, leaving the work to the general reading, when any of them is no digit.
bool decodeEightDigits(const char* pcText, uint8_t* pu8Out) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr uint64_t u64Ones = 0x0101010101010101u;
    constexpr uint64_t u64High = 0x80u * u64Ones;
    uint64_t u64Text;
    memcpy(&u64Text, pcText, sizeof(u64Text));
    // Bytes below 0x80 cannot carry into their neighbours when 0x50 or less is added.
    if ((u64Text & u64High) != 0) return false;
    const uint64_t u64Lower = u64Text | (0x20u * u64Ones);
    const uint64_t u64Digit = (u64Text + 0x50u * u64Ones) & ~(u64Text + 0x46u * u64Ones);  // '0'..'9'
    const uint64_t u64Letter = (u64Lower + 0x1Fu * u64Ones) & ~(u64Lower + 0x19u * u64Ones);  // 'a'..'f'
    if (((u64Digit | u64Letter) & u64High) != u64High) return false;
    const uint64_t u64Nibbles = (u64Text & (0x0Fu * u64Ones)) + ((u64Text >> 6) & u64Ones) * 9;
    const uint64_t u64Pairs = ((u64Nibbles & 0x00FF00FF00FF00FFu) << 4) | ((u64Nibbles >> 8) & 0x00FF00FF00FF00FFu);
    for (uint32_t u32Pair = 0; u32Pair < 4; u32Pair++) pu8Out[u32Pair] = static_cast<uint8_t>(u64Pairs >> (16 * u32Pair));
    return true;
#else
    return decodeHexPairsPortable(pcText, pu8Out, 4) == 4;
#endif
}
