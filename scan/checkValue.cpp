// SPDX-License-Identifier: MIT
// checkValue.cpp -- the two check algorithms: CRC-16/CCITT-FALSE and the 16-bit byte sum.
#include "scan/checkValue.h"  // own header first: it must compile on its own
#include "scan/cpuPaths.h"

#if MHX_X86_PATHS
#include <immintrin.h>  // carry-less multiply, used only where the processor reports it
#endif

// Slice tables for the CRC: u16Slice[k][b] is the CRC register contribution of byte b followed
// by k zero bytes. They are generated from the bit-by-bit definition, never typed by hand.
struct CrcTables {
    uint16_t u16Slice[8][256];
};

static constexpr uint16_t crc16BitStep(uint16_t u16Crc, uint8_t u8Byte) {
    u16Crc = static_cast<uint16_t>(u16Crc ^ (u8Byte << 8));
    for (uint32_t u32Bit = 0; u32Bit < 8; u32Bit++)
        u16Crc = static_cast<uint16_t>((u16Crc & 0x8000u) ? (u16Crc << 1) ^ u16CrcPolynomial : (u16Crc << 1));
    return u16Crc;
}

static constexpr CrcTables makeCrcTables() {
    CrcTables tables{};
    for (uint32_t u32Byte = 0; u32Byte < 256; u32Byte++)
        tables.u16Slice[0][u32Byte] = crc16BitStep(0, static_cast<uint8_t>(u32Byte));
    for (uint32_t u32Slice = 1; u32Slice < 8; u32Slice++)
        for (uint32_t u32Byte = 0; u32Byte < 256; u32Byte++) {
            const uint16_t u16Prev = tables.u16Slice[u32Slice - 1][u32Byte];
            tables.u16Slice[u32Slice][u32Byte] =
                static_cast<uint16_t>((u16Prev << 8) ^ tables.u16Slice[0][u16Prev >> 8]);
        }
    return tables;
}
static constexpr CrcTables crcTables = makeCrcTables();

// a times b modulo the polynomial (x^16 + 0x1021), both of degree below 16.
static uint16_t crc16MultiplyMod(uint16_t u16A, uint16_t u16B) {
    uint16_t u16Product = 0;
    for (uint32_t u32Bit = 16; u32Bit-- > 0;) {
        u16Product = static_cast<uint16_t>((u16Product & 0x8000u) ? (u16Product << 1) ^ u16CrcPolynomial : (u16Product << 1));
        if ((u16B >> u32Bit) & 1u) u16Product ^= u16A;
    }
    return u16Product;
}

uint16_t crc16AfterZeros(uint16_t u16Crc, uint64_t u64Zeros) {
    // x^(8 * 2^k) modulo the polynomial, squared from x^8 on.
    uint16_t u16Power = 0x0100;
    for (; u64Zeros != 0; u64Zeros >>= 1) {
        if (u64Zeros & 1u) u16Crc = crc16MultiplyMod(u16Crc, u16Power);
        u16Power = crc16MultiplyMod(u16Power, u16Power);
    }
    return u16Crc;
}

uint16_t feedRepeated(uint16_t u16Value, CheckAlgorithm u8Algorithm, uint8_t u8Byte, uint64_t u64Count) {
    if (u8Algorithm == CheckAlgorithm::Checksum) return static_cast<uint16_t>(u16Value + u8Byte * (u64Count & 0xFFFF));
    // m bytes from register r leave r x^(8m) + K(m), K(m) their CRC from 0; from m to 2m:
    // K(2m) = K(m) x^(8m) + K(m). The count's bits, lowest first, pick the runs fed.
    uint16_t u16Power = 0x0100;                   // x^(8m) modulo the polynomial
    uint16_t u16Run = crc16BitStep(0, u8Byte);   // K(m), m = 1
    for (; u64Count != 0; u64Count >>= 1) {
        if (u64Count & 1u) u16Value = static_cast<uint16_t>(crc16MultiplyMod(u16Value, u16Power) ^ u16Run);
        u16Run = static_cast<uint16_t>(crc16MultiplyMod(u16Run, u16Power) ^ u16Run);
        u16Power = crc16MultiplyMod(u16Power, u16Power);
    }
    return u16Value;
}

uint16_t crc16Bitwise(uint16_t u16Crc, const uint8_t* pu8Data, uint32_t u32Length) {
    for (uint32_t u32Index = 0; u32Index < u32Length; u32Index++) u16Crc = crc16BitStep(u16Crc, pu8Data[u32Index]);
    return u16Crc;
}

uint16_t crc16Table(uint16_t u16Crc, const uint8_t* pu8Data, uint32_t u32Length) {
    const auto& u16Slice = crcTables.u16Slice;
    // Eight bytes at a time: the register folds into the first two, the rest only add their
    // table entries, so the eight lookups do not wait on each other.
    while (u32Length >= 8) {
        u16Crc = static_cast<uint16_t>(
            u16Slice[7][pu8Data[0] ^ (u16Crc >> 8)] ^ u16Slice[6][pu8Data[1] ^ (u16Crc & 0xFF)] ^ u16Slice[5][pu8Data[2]] ^
            u16Slice[4][pu8Data[3]] ^ u16Slice[3][pu8Data[4]] ^ u16Slice[2][pu8Data[5]] ^ u16Slice[1][pu8Data[6]] ^ u16Slice[0][pu8Data[7]]);
        pu8Data += 8;
        u32Length -= 8;
    }
    for (uint32_t u32Index = 0; u32Index < u32Length; u32Index++)
        u16Crc = static_cast<uint16_t>((u16Crc << 8) ^ u16Slice[0][(u16Crc >> 8) ^ pu8Data[u32Index]]);
    return u16Crc;
}

uint16_t checksumUpdate(uint16_t u16Sum, const uint8_t* pu8Data, uint32_t u32Length) {
    uint32_t u32Sum = u16Sum;
    for (uint32_t u32Index = 0; u32Index < u32Length; u32Index++) u32Sum += pu8Data[u32Index];
    return static_cast<uint16_t>(u32Sum);
}

// x^u32Power modulo the CRC polynomial (x^16 + 0x1021), by the definition: shift and reduce.
static constexpr uint64_t powerModPolynomial(uint32_t u32Power) {
    uint64_t u64Remainder = 1;
    for (uint32_t u32Step = 0; u32Step < u32Power; u32Step++) {
        u64Remainder <<= 1;
        if (u64Remainder & 0x10000u) u64Remainder ^= 0x10000u | u16CrcPolynomial;
    }
    return u64Remainder;
}

// The folding constants, made when the program is compiled.
constexpr uint64_t u64XPow64 = powerModPolynomial(64);
constexpr uint64_t u64XPow128 = powerModPolynomial(128);
constexpr uint64_t u64XPow192 = powerModPolynomial(192);
constexpr uint64_t u64XPow256 = powerModPolynomial(256);
constexpr uint64_t u64XPow320 = powerModPolynomial(320);
constexpr uint64_t u64XPow384 = powerModPolynomial(384);
constexpr uint64_t u64XPow448 = powerModPolynomial(448);
constexpr uint64_t u64XPow512 = powerModPolynomial(512);
constexpr uint64_t u64XPow576 = powerModPolynomial(576);
constexpr uint64_t u64XPow1024 = powerModPolynomial(1024);
constexpr uint64_t u64XPow1088 = powerModPolynomial(1088);
constexpr uint64_t u64XPow1536 = powerModPolynomial(1536);
constexpr uint64_t u64XPow1600 = powerModPolynomial(1600);
constexpr uint64_t u64XPow2048 = powerModPolynomial(2048);
constexpr uint64_t u64XPow2112 = powerModPolynomial(2112);

#if MHX_X86_PATHS
// The CRC of n bytes with start register c is (c * x^8n + M(x)) * x^16 mod P, where the message
// M has its first byte's top bit as the highest power. So c goes into the first two bytes, and
// 16-byte blocks fold into one 128-bit remainder: R * x^128 + B == R_hi * (x^192 mod P) +
// R_lo * (x^128 mod P) + B (mod P). What is left shrinks to 64 bits the same way, and the table
// CRC of those 8 bytes from register 0 multiplies them by x^16 modulo P.

// The CRC's end: the 16-byte blocks from u32Offset to u32Length folded into the 128-bit remainder
// one at a time, then the remainder shrunk to 64 bits and those 8 bytes through the table.
__attribute__((target("pclmul,ssse3"))) static inline uint16_t crcFoldRest(__m128i xmmRemainder, const uint8_t* pu8Data,
                                                                          uint32_t u32Offset, uint32_t u32Length) {
    const __m128i xmmReverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i xmmFold = _mm_set_epi64x(static_cast<long long>(u64XPow192), static_cast<long long>(u64XPow128));
    const __m128i xmmShrink = _mm_set_epi64x(0, static_cast<long long>(u64XPow64));
    for (; u32Offset < u32Length; u32Offset += 16) {
        const __m128i xmmBlock =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pu8Data + u32Offset)), xmmReverse);
        const __m128i xmmHigh = _mm_clmulepi64_si128(xmmRemainder, xmmFold, 0x11);  // R_hi * (x^192 mod P)
        const __m128i xmmLow = _mm_clmulepi64_si128(xmmRemainder, xmmFold, 0x00);   // R_lo * (x^128 mod P)
        xmmRemainder = _mm_xor_si128(_mm_xor_si128(xmmHigh, xmmLow), xmmBlock);
    }
    // 128 bits to 80, then to 64: R_hi * (x^64 mod P) + R_lo, twice.
    for (uint32_t u32Round = 0; u32Round < 2; u32Round++) {
        const __m128i xmmHigh = _mm_clmulepi64_si128(xmmRemainder, xmmShrink, 0x01);
        xmmRemainder = _mm_xor_si128(_mm_move_epi64(xmmRemainder), xmmHigh);
    }
    const uint64_t u64Rest = static_cast<uint64_t>(_mm_cvtsi128_si64(xmmRemainder));
    uint8_t u8Rest[8];
    for (uint32_t u32Byte = 0; u32Byte < 8; u32Byte++) u8Rest[u32Byte] = static_cast<uint8_t>(u64Rest >> (56 - 8 * u32Byte));
    return crc16Table(0, u8Rest, 8);
}

__attribute__((target("pclmul,ssse3"))) static uint16_t crc16ClmulBody(uint16_t u16Crc, const uint8_t* pu8Data,
                                                                      uint32_t u32Length) {
    // Whatever does not fill a 16-byte block goes first, through the table.
    const uint32_t u32Head = u32Length % 16;
    u16Crc = crc16Table(u16Crc, pu8Data, u32Head);
    pu8Data += u32Head;
    u32Length -= u32Head;
    if (u32Length == 0) return u16Crc;

    // Byte 0 of a block becomes the top byte of the 128-bit number: bit i is the power x^i.
    const __m128i xmmReverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i xmmRemainder =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pu8Data)), xmmReverse);
    xmmRemainder = _mm_xor_si128(xmmRemainder, _mm_set_epi64x(static_cast<long long>(uint64_t{u16Crc} << 48), 0));
    uint32_t u32Offset = 16;
    if (u32Length >= 128) {
        // Four remainders side by side, 64 bytes a step, so that the multiplications overlap:
        // R_i * x^512 + B_i for each, then R_0 * x^384 + R_1 * x^256 + R_2 * x^128 + R_3.
        const __m128i xmmFold4 = _mm_set_epi64x(static_cast<long long>(u64XPow576), static_cast<long long>(u64XPow512));
        __m128i xmmPart[4] = {xmmRemainder};
        for (uint32_t u32Part = 1; u32Part < 4; u32Part++)
            xmmPart[u32Part] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pu8Data + 16 * u32Part)), xmmReverse);
        for (u32Offset = 64; u32Offset + 64 <= u32Length; u32Offset += 64) {
            for (uint32_t u32Part = 0; u32Part < 4; u32Part++) {
                const __m128i xmmBlock = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(pu8Data + u32Offset + 16 * u32Part)), xmmReverse);
                xmmPart[u32Part] = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(xmmPart[u32Part], xmmFold4, 0x11),
                                                               _mm_clmulepi64_si128(xmmPart[u32Part], xmmFold4, 0x00)),
                                                 xmmBlock);
            }
        }
        const __m128i xmmShift[3] = {
            _mm_set_epi64x(static_cast<long long>(u64XPow448), static_cast<long long>(u64XPow384)),
            _mm_set_epi64x(static_cast<long long>(u64XPow320), static_cast<long long>(u64XPow256)),
            _mm_set_epi64x(static_cast<long long>(u64XPow192), static_cast<long long>(u64XPow128))};
        xmmRemainder = xmmPart[3];
        for (uint32_t u32Part = 0; u32Part < 3; u32Part++) {
            xmmRemainder = _mm_xor_si128(xmmRemainder,
                                         _mm_xor_si128(_mm_clmulepi64_si128(xmmPart[u32Part], xmmShift[u32Part], 0x11),
                                                       _mm_clmulepi64_si128(xmmPart[u32Part], xmmShift[u32Part], 0x00)));
        }
    }
    return crcFoldRest(xmmRemainder, pu8Data, u32Offset, u32Length);
}

#define MHX_WIDE_CRC_TARGET __attribute__((target("avx512f,avx512bw,vpclmulqdq,pclmul,ssse3")))

// 64 bytes as four 16-byte blocks, each with its byte 0 as the top byte of its lane.
MHX_WIDE_CRC_TARGET static inline __m512i wideBlock(const uint8_t* pu8Bytes, __m512i zmmReverse) {
    return _mm512_shuffle_epi8(_mm512_loadu_si512(pu8Bytes), zmmReverse);
}

// Each lane's R_hi * (x^(n+64) mod P) + R_lo * (x^n mod P): the remainder moved on by n bits.
MHX_WIDE_CRC_TARGET static inline __m512i wideFold(__m512i zmmRemainders, uint64_t u64High, uint64_t u64Low) {
    const long long s64High = static_cast<long long>(u64High);
    const long long s64Low = static_cast<long long>(u64Low);
    const __m512i zmmPowers = _mm512_set_epi64(s64High, s64Low, s64High, s64Low, s64High, s64Low, s64High, s64Low);
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(zmmRemainders, zmmPowers, 0x11),
                            _mm512_clmulepi64_epi128(zmmRemainders, zmmPowers, 0x00));
}

// Four 128-bit remainders side by side in a 64-byte register: R_i * x^512 + B_i for each, 256
// bytes a step in four such registers, so that the multiplications overlap. Lengths below
// u32WideCrcLength take the 128-bit version.
constexpr uint32_t u32WideCrcLength = 512;
MHX_WIDE_CRC_TARGET static uint16_t crc16Vpclmul512Body(uint16_t u16Crc, const uint8_t* pu8Data, uint32_t u32Length) {
    if (u32Length < u32WideCrcLength) return crc16ClmulBody(u16Crc, pu8Data, u32Length);
    const uint32_t u32Head = u32Length % 16;
    u16Crc = crc16Table(u16Crc, pu8Data, u32Head);
    pu8Data += u32Head;
    u32Length -= u32Head;

    const __m512i zmmReverse = _mm512_set_epi64(0x0001020304050607, 0x08090A0B0C0D0E0F, 0x0001020304050607,
                                                0x08090A0B0C0D0E0F, 0x0001020304050607, 0x08090A0B0C0D0E0F,
                                                0x0001020304050607, 0x08090A0B0C0D0E0F);
    __m512i zmmPart[4];
    for (uint32_t u32Part = 0; u32Part < 4; u32Part++) zmmPart[u32Part] = wideBlock(pu8Data + 64 * u32Part, zmmReverse);
    const long long s64Start = static_cast<long long>(uint64_t{u16Crc} << 48);
    zmmPart[0] = _mm512_xor_si512(zmmPart[0], _mm512_set_epi64(0, 0, 0, 0, 0, 0, s64Start, 0));
    uint32_t u32Offset = 256;
    for (; u32Offset + 256 <= u32Length; u32Offset += 256)
        for (uint32_t u32Part = 0; u32Part < 4; u32Part++)
            zmmPart[u32Part] = _mm512_xor_si512(wideFold(zmmPart[u32Part], u64XPow2112, u64XPow2048),
                                                wideBlock(pu8Data + u32Offset + 64 * u32Part, zmmReverse));
    // The four registers into the last, then 64 bytes a step.
    __m512i zmmRemainders = _mm512_xor_si512(
        _mm512_xor_si512(zmmPart[3], wideFold(zmmPart[0], u64XPow1600, u64XPow1536)),
        _mm512_xor_si512(wideFold(zmmPart[1], u64XPow1088, u64XPow1024), wideFold(zmmPart[2], u64XPow576, u64XPow512)));
    for (; u32Offset + 64 <= u32Length; u32Offset += 64)
        zmmRemainders =
            _mm512_xor_si512(wideFold(zmmRemainders, u64XPow576, u64XPow512), wideBlock(pu8Data + u32Offset, zmmReverse));
    // The four lanes into the last: R_0 * x^384 + R_1 * x^256 + R_2 * x^128 + R_3. (The masked
    // extracts: the plain ones start from an undefined register, which some compilers warn of.)
    const __m128i xmmShift[3] = {
        _mm_set_epi64x(static_cast<long long>(u64XPow448), static_cast<long long>(u64XPow384)),
        _mm_set_epi64x(static_cast<long long>(u64XPow320), static_cast<long long>(u64XPow256)),
        _mm_set_epi64x(static_cast<long long>(u64XPow192), static_cast<long long>(u64XPow128))};
    __m128i xmmRemainder = _mm512_maskz_extracti32x4_epi32(0xF, zmmRemainders, 3);
    const __m128i xmmLane[3] = {_mm512_maskz_extracti32x4_epi32(0xF, zmmRemainders, 0),
                                _mm512_maskz_extracti32x4_epi32(0xF, zmmRemainders, 1),
                                _mm512_maskz_extracti32x4_epi32(0xF, zmmRemainders, 2)};
    for (uint32_t u32Lane = 0; u32Lane < 3; u32Lane++)
        xmmRemainder =
            _mm_xor_si128(xmmRemainder, _mm_xor_si128(_mm_clmulepi64_si128(xmmLane[u32Lane], xmmShift[u32Lane], 0x11),
                                                      _mm_clmulepi64_si128(xmmLane[u32Lane], xmmShift[u32Lane], 0x00)));
    return crcFoldRest(xmmRemainder, pu8Data, u32Offset, u32Length);
}
#endif

Crc16Function crc16Clmul() { return MHX_X86_PATH(CpuFeature::ClmulSsse3, crc16ClmulBody); }
Crc16Function crc16Vpclmul512() { return MHX_X86_PATH(CpuFeature::Vpclmul512, crc16Vpclmul512Body); }

static const Crc16Function pfnCrc16 = fastestOf(fastestOf(crc16Vpclmul512(), crc16Clmul()), crc16Table);

uint16_t crc16Update(uint16_t u16Crc, const uint8_t* pu8Data, uint32_t u32Length) {
    return pfnCrc16(u16Crc, pu8Data, u32Length);
}
