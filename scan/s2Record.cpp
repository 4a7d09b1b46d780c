// SPDX-License-Identifier: MIT
// s2Record.cpp -- S2 record lines: parse a line into its fields, and the record checksum.
#include "scan/s2Record.h"  // own header first: it must compile on its own

#include <cstring>  // memcpy

#include "scan/hexText.h"

uint8_t recordChecksum(const char* pcLine, uint8_t u8DataCount) {
    uint32_t u32Sum = 0;
    const uint32_t u32Pairs = static_cast<uint32_t>(u8DataCount) + 4;  // count, 3 address bytes, data
    for (uint32_t u32Index = 0; u32Index < u32Pairs; u32Index++)
        u32Sum += hexPairAt(pcLine, u32CountPosition + 2 * u32Index);
    return checksumOfSum(u32Sum);
}

void parseRecordText(const char* pcLine, uint32_t u32Text, uint8_t u8LineEnd, S2Record& record) {
    record.u32S2Address = 0;
    record.u8S2DataCount = 0;
    record.u8Truncated = 0;
    const uint32_t u32Length = u32Text + (u8LineEnd ? 1u : 0u);

    // A complete record with its LF has the odd length 13 + 2n, so a record without a line end
    // at the end of the file is no record.
    if (u32Length < u32MinRecordChars || (u32Length % 2) == 0) return;
    if (pcLine[0] != 'S' || pcLine[1] != '2') return;
    uint8_t u8CountAndAddress[4];
    const bool bPlainDigits = decodeEightDigits(pcLine + u32CountPosition, u8CountAndAddress);
    const uint8_t u8Count = bPlainDigits ? u8CountAndAddress[0] : hexPairAt(pcLine, u32CountPosition);
    if (u8Count <= 4) return;
    record.u8S2DataCount = static_cast<uint8_t>(u8Count - 4);

    if (bPlainDigits) {
        record.u32S2Address = (static_cast<uint32_t>(u8CountAndAddress[1]) << 16) |
                              (static_cast<uint32_t>(u8CountAndAddress[2]) << 8) | u8CountAndAddress[3];
    } else {
        // Anything but six digits takes the general reading, never beyond the sixth character.
        char u8S2StartAddress[u32AddressDigits + 1];
        memcpy(u8S2StartAddress, pcLine + u32AddressPosition, u32AddressDigits);
        u8S2StartAddress[u32AddressDigits] = '\0';
        record.u32S2Address = readHex(u8S2StartAddress, nullptr);
    }

    // The count is trusted only as far as the line goes: data and checksum pairs must be there.
    const uint32_t u32DataCount = record.u8S2DataCount;
    if (u32Text < recordTextChars(u32DataCount)) {
        record.u8Truncated = 1;
        return;
    }
    // Two plain digits per byte is the rule's common case; anything else takes hexPairAt.
    const uint32_t u32Decoded = decodeHexPairs(pcLine + u32DataPosition, record.u8S2Data, u32DataCount);
    for (uint32_t u32Byte = u32Decoded; u32Byte < u32DataCount; u32Byte++)
        record.u8S2Data[u32Byte] = hexPairAt(pcLine, u32DataPosition + 2 * u32Byte);
}

LineVerdict lineVerdict(const char* pcText, uint32_t u32Text, uint8_t u8LineEnd) {
    const uint32_t u32Length = u32Text + (u8LineEnd ? 1u : 0u);
    if (u32Text < 2 || pcText[0] != 'S' || pcText[1] != '2') return LineVerdict::NotS2;
    if (u32Length < u32MinRecordChars || (u32Length % 2) == 0) return LineVerdict::Length;
    if (hexPairAt(pcText, u32CountPosition) > 4) return LineVerdict::Record;
    return hexDigitValue(pcText[u32CountPosition]) == 0xFF || hexDigitValue(pcText[u32CountPosition + 1]) == 0xFF
               ? LineVerdict::CountCharacters
               : LineVerdict::SmallCount;
}

void parseRecordLine(S2Record& record) {
    const uint32_t u32Length = record.u8LineLength;
    const uint8_t u8LineEnd = u32Length > 0 && record.u8MhxLine[u32Length - 1] == '\n' ? 1 : 0;
    parseRecordText(record.u8MhxLine, u32Length - u8LineEnd, u8LineEnd, record);
}
