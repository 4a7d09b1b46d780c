// SPDX-License-Identifier: MIT
// checkValueTest.cpp -- the CRC and checksum against the catalogue and the bit-by-bit definition.
#include "scan/checkValue.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(Check, CatalogueValues) {
    const uint8_t* pu8Text = reinterpret_cast<const uint8_t*>("123456789");
    EXPECT_EQ(crc16Update(0xFFFF, pu8Text, 9), 0x29B1);
    EXPECT_EQ(crc16Table(0xFFFF, pu8Text, 9), 0x29B1);
    EXPECT_EQ(crc16Bitwise(0xFFFF, pu8Text, 9), 0x29B1);
    EXPECT_EQ(checksumUpdate(0xFFFF, pu8Text, 9), 0x01DC);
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
