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

// The sliced and the carry-less-multiply CRC equal the bit-by-bit definition for every length and alignment.
TEST(Check, TableCrcEqualsBitwiseOnRandomData) {
    std::mt19937 random(12345);
    uint8_t u8Data[300 + 8];
    for (auto& u8Byte : u8Data) u8Byte = static_cast<uint8_t>(random());
    for (uint32_t u32Align = 0; u32Align < 8; u32Align++)
        for (uint32_t u32Length = 0; u32Length <= 300; u32Length++) {
            const uint16_t u16Start = static_cast<uint16_t>(random());
            const uint16_t u16Want = crc16Bitwise(u16Start, u8Data + u32Align, u32Length);
            ASSERT_EQ(crc16Table(u16Start, u8Data + u32Align, u32Length), u16Want)
                << "length " << u32Length << " alignment " << u32Align;
            ASSERT_EQ(crc16Update(u16Start, u8Data + u32Align, u32Length), u16Want)
                << "length " << u32Length << " alignment " << u32Align;
            if (crc16Clmul() != nullptr) {
                ASSERT_EQ(crc16Clmul()(u16Start, u8Data + u32Align, u32Length), u16Want)
                    << "length " << u32Length << " alignment " << u32Align;
            }
        }
}

}  // namespace
