// SPDX-License-Identifier: MIT
// hexText.h -- hexadecimal text: the one reading rule by which option values and record fields
// become numbers, the two-character pairs of a record line, and the fast decoders that follow
// that rule for plain digits.
#pragma once

#include <cstdint>

// Digit value of every byte, or 0xFF for a byte that is no hexadecimal digit.
struct HexDigitTable {
    uint8_t u8Value[256];
};
constexpr HexDigitTable makeHexDigitTable() {
    HexDigitTable table{};
    for (uint32_t u32Index = 0; u32Index < 256; u32Index++) table.u8Value[u32Index] = 0xFF;
    for (uint32_t u32Digit = 0; u32Digit < 10; u32Digit++) table.u8Value['0' + u32Digit] = static_cast<uint8_t>(u32Digit);
    for (uint32_t u32Digit = 0; u32Digit < 6; u32Digit++) {
        table.u8Value['A' + u32Digit] = static_cast<uint8_t>(10 + u32Digit);
        table.u8Value['a' + u32Digit] = static_cast<uint8_t>(10 + u32Digit);
    }
    return table;
}
inline constexpr HexDigitTable hexDigits = makeHexDigitTable();

// The value of one hex digit of either case, or 0xFF when cChar is none.
inline uint8_t hexDigitValue(char cChar) { return hexDigits.u8Value[static_cast<uint8_t>(cChar)]; }

// The one hexadecimal reading: skips white space, takes one sign and a 0x prefix, reads hex digits.
// No digit gives 0 and stops at pcText[0]; beyond 32 bits gives 0xFFFFFFFF; a minus sign negates
// last. Returns the value and, through ppcStop when not null, the character where reading stopped.
uint32_t readHex(const char* pcText, const char** ppcStop);

// The byte written by the two characters at u32Position, read as their own text by readHex.
uint8_t hexPairAt(const char* pcLine, uint32_t u32Position);

// Writes u8Byte as two upper-case digits over the characters at u32Position.
void putHexPair(char* pcLine, uint32_t u32Position, uint8_t u8Byte);

// Decodes pairs of plain hex digits from pcText into pu8Out, up to u32Pairs of them, and stops at
// the first pair that is not two digits. Returns the number of bytes decoded. All versions give the
// same; decodeHexPairs is the fastest this processor offers, chosen once at start-up. None reads a
// character beyond pcText[2 * u32Pairs - 1], and none writes beyond pu8Out[u32Pairs - 1]; bytes past
// the count returned are of no meaning.
uint32_t decodeHexPairs(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs);
uint32_t decodeHexPairsPortable(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs);
// SSE2 where the build targets x86-64 (every such processor has it), else the portable version.
uint32_t decodeHexPairsSse2(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs);
// The AVX2 version, or null when this processor or build has none. For tests; decodeHexPairs picks it.
using DecodeHexPairsFunction = uint32_t (*)(const char*, uint8_t*, uint32_t);
DecodeHexPairsFunction decodeHexPairsAvx2();

// Eight plain hex digits (a record's count and address) into four bytes at once: the same as
// decodeHexPairsPortable (pcText, pu8Out, 4) == 4. Returns false when any of them is no digit,
// leaving pu8Out of no meaning. Reads exactly pcText[0] to pcText[7].
bool decodeEightDigits(const char* pcText, uint8_t* pu8Out);
