// checkValue.cpp -- the two check algorithms: CRC-16/CCITT-FALSE and the 16-bit byte sum.
#include "scan/checkValue.h"  // own header first: it must compile on its own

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

uint16_t crc16Bitwise(uint16_t u16Crc, const uint8_t* pu8Data, uint32_t u32Length) {
    for (uint32_t u32Index = 0; u32Index < u32Length; u32Index++) u16Crc = crc16BitStep(u16Crc, pu8Data[u32Index]);
    return u16Crc;
}

uint16_t crc16Update(uint16_t u16Crc, const uint8_t* pu8Data, uint32_t u32Length) {
    const auto& t = crcTables.u16Slice;
    // Eight bytes at a time: the register folds into the first two, the rest only add their
    // table entries, so the eight lookups do not wait on each other.
    while (u32Length >= 8) {
        u16Crc = static_cast<uint16_t>(
            t[7][pu8Data[0] ^ (u16Crc >> 8)] ^ t[6][pu8Data[1] ^ (u16Crc & 0xFF)] ^ t[5][pu8Data[2]] ^
            t[4][pu8Data[3]] ^ t[3][pu8Data[4]] ^ t[2][pu8Data[5]] ^ t[1][pu8Data[6]] ^ t[0][pu8Data[7]]);
        pu8Data += 8;
        u32Length -= 8;
    }
    for (uint32_t u32Index = 0; u32Index < u32Length; u32Index++)
        u16Crc = static_cast<uint16_t>((u16Crc << 8) ^ t[0][(u16Crc >> 8) ^ pu8Data[u32Index]]);
    return u16Crc;
}

uint16_t checksumUpdate(uint16_t u16Sum, const uint8_t* pu8Data, uint32_t u32Length) {
    uint32_t u32Sum = u16Sum;
    for (uint32_t u32Index = 0; u32Index < u32Length; u32Index++) u32Sum += pu8Data[u32Index];
    return static_cast<uint16_t>(u32Sum);
}
