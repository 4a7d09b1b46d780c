// SPDX-License-Identifier: MIT
// checkValueTest.cpp -- the CRC and checksum against the catalogue and the bit-by-bit definition.
#include "scan/checkValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

TEST(Check, CatalogueValues) {
    const uint8_t* pu8Text = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(crc16Update(0xFFFF, pu8Text, 9), 0x29B1);
    EXPECT_EQ(crc16Table(0xFFFF, pu8Text, 9), 0x29B1);
    EXPECT_EQ(crc16Bitwise(0xFFFF, pu8Text, 9), 0x29B1);
    EXPECT_EQ(checksumUpdate(0xFFFF, pu8Text, 9), 0x01DC);
}

// A register after zero bytes, by powers of x: the same as feeding them, for counts of every size
// up to a few thousand and for counts far beyond; and two registers fed the same bytes differ by
// their difference before, shifted so.
TEST(Check, RegisterAfterZerosEqualsFeedingThem) {
    std::mt19937 random(2026);
    static const uint8_t u8Zeros[70000] = {};
    for (uint32_t u32Zeros : {0u, 1u, 2u, 3u, 7u, 8u, 255u, 256u, 4097u, 65536u, 69999u}) {
        const uint16_t u16Start = static_cast<uint16_t>(random());
        EXPECT_EQ(crc16AfterZeros(u16Start, u32Zeros), crc16Bitwise(u16Start, u8Zeros, u32Zeros)) << u32Zeros;
    }
    // 2^24 + 5 zero bytes: 256 steps of 2^16, then 5 fed.
    uint16_t u16Fed = 0x1D0F;
    for (uint32_t u32Chunk = 0; u32Chunk < 256; u32Chunk++) u16Fed = crc16AfterZeros(u16Fed, 65536);
    EXPECT_EQ(crc16Bitwise(u16Fed, u8Zeros, 5), crc16AfterZeros(0x1D0F, (1u << 24) + 5));
    uint8_t u8Data[300];
    for (auto& u8Byte : u8Data) u8Byte = static_cast<uint8_t>(random());
    const uint16_t u16A = 0xFFFF, u16B = 0x1234;
    EXPECT_EQ(static_cast<uint16_t>(crc16Bitwise(u16A, u8Data, 300) ^ crc16Bitwise(u16B, u8Data, 300)),
              crc16AfterZeros(u16A ^ u16B, 300));
}

// A fill fed at once equals its bytes fed one by one, for both algorithms and counts of every size.
TEST(Check, RepeatedByteEqualsFeedingIt) {
    static uint8_t u8Fill[70000];
    for (uint8_t u8Byte : {0x00, 0xFF, 0x5A}) {
        memset(u8Fill, u8Byte, sizeof(u8Fill));
        for (uint32_t u32Count : {0u, 1u, 2u, 3u, 31u, 256u, 4097u, 65535u, 65536u, 69999u}) {
            EXPECT_EQ(feedRepeated(0xFFFF, CheckAlgorithm::Crc16, u8Byte, u32Count), crc16Bitwise(0xFFFF, u8Fill, u32Count))
                << u32Count;
            EXPECT_EQ(feedRepeated(0x1234, CheckAlgorithm::Checksum, u8Byte, u32Count), checksumUpdate(0x1234, u8Fill, u32Count))
                << u32Count;
        }
    }
}

// The sliced and the carry-less-multiply CRCs equal the bit-by-bit definition for every length and
// alignment: up to 1300 bytes, which takes the 64-byte-register version through its steps of 256
// bytes, of 64 and of 16, and its table head.
TEST(Check, TableCrcEqualsBitwiseOnRandomData) {
    std::mt19937 random(12345);
    uint8_t u8Data[1300 + 8];
    for (auto& u8Byte : u8Data) u8Byte = static_cast<uint8_t>(random());
    for (uint32_t u32Align = 0; u32Align < 8; u32Align++)
        for (uint32_t u32Length = 0; u32Length <= 1300; u32Length++) {
            const uint16_t u16Start = static_cast<uint16_t>(random());
            const uint16_t u16Want = crc16Bitwise(u16Start, u8Data + u32Align, u32Length);
            ASSERT_EQ(crc16Table(u16Start, u8Data + u32Align, u32Length), u16Want)
                << "length " << u32Length << " alignment " << u32Align;
            ASSERT_EQ(crc16Update(u16Start, u8Data + u32Align, u32Length), u16Want)
                << "length " << u32Length << " alignment " << u32Align;
            for (Crc16Function pfnCrc : {crc16Clmul(), crc16Vpclmul512()}) {
                if (pfnCrc == nullptr) continue;
                ASSERT_EQ(pfnCrc(u16Start, u8Data + u32Align, u32Length), u16Want)
                    << "length " << u32Length << " alignment " << u32Align
                    << (pfnCrc == crc16Clmul() ? " (16-byte registers)" : " (64-byte registers)");
            }
        }
}

}  // namespace
