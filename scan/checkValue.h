// SPDX-License-Identifier: MIT
// checkValue.h -- the two check algorithms over a run of bytes: CRC-16/CCITT-FALSE (polynomial
// 0x1021, start 0xFFFF, no reflection, no final XOR) and the 16-bit byte sum.
#pragma once

#include <cstdint>

enum class CheckAlgorithm : uint8_t { Crc16 = 0, Checksum = 1 };

// Both algorithms start from this value.
constexpr uint16_t u16CheckStart = 0xFFFF;
constexpr uint16_t u16CrcPolynomial = 0x1021;

// CRC-16/CCITT-FALSE update over u32Length bytes, from register u16Crc. All versions equal
// crc16Bitwise; crc16Update is the fastest this processor offers, chosen once at start-up.
uint16_t crc16Update(uint16_t u16Crc, const uint8_t* pu8Data, uint32_t u32Length);
// Table-driven, eight bytes at a time: the portable version.
uint16_t crc16Table(uint16_t u16Crc, const uint8_t* pu8Data, uint32_t u32Length);
// The carry-less-multiply version, or null when this processor or build has none. For tests;
// crc16Update picks it.
using Crc16Function = uint16_t (*)(uint16_t, const uint8_t*, uint32_t);
Crc16Function crc16Clmul();
// The same on 64-byte registers (AVX-512 with VPCLMULQDQ) for runs of 512 bytes and more.
Crc16Function crc16Vpclmul512();

// The CRC straight from its definition, one bit at a time; the reference for crc16Update.
uint16_t crc16Bitwise(uint16_t u16Crc, const uint8_t* pu8Data, uint32_t u32Length);

// Checksum update: the byte sum modulo 2^16.
uint16_t checksumUpdate(uint16_t u16Sum, const uint8_t* pu8Data, uint32_t u32Length);

// The CRC register u16Crc after u64Zeros zero bytes, in a few dozen steps whatever their number
// (the register times x^(8 * u64Zeros), modulo the polynomial). Two registers fed the same bytes
// differ afterwards by their difference before, so shifted: a value can follow another's without
// the bytes being fed twice.
uint16_t crc16AfterZeros(uint16_t u16Crc, uint64_t u64Zeros);

// One update of the run's algorithm over u64Count copies of u8Byte (a fill), in a few dozen steps
// whatever their number; the same as feeding them one by one.
uint16_t feedRepeated(uint16_t u16Value, CheckAlgorithm u8Algorithm, uint8_t u8Byte, uint64_t u64Count);

// One update of the run's algorithm over u32Length bytes: the walk's and the target's one feed.
inline uint16_t feedCheck(uint16_t u16Value, CheckAlgorithm u8Algorithm, const uint8_t* pu8Data, uint32_t u32Length) {
    return u8Algorithm == CheckAlgorithm::Crc16 ? crc16Update(u16Value, pu8Data, u32Length)
                                                : checksumUpdate(u16Value, pu8Data, u32Length);
}
