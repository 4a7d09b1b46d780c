// SPDX-License-Identifier: MIT
// runInput.h -- the input of the fuzz targets that make a whole run: a header, then the file's
// bytes. Byte 0: mode bits (1 patch, 2 checksum, 4 procedure file); byte 1: number of addresses
// (mod 21); then 3 bytes per address and 3 bytes of check address, big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

struct RunInput {
    uint8_t u8Mode;
    const uint8_t* pu8Image;
    size_t szImage;
    uint32_t u32Addresses;
    char u8List[20 * 7 + 1];  // the -ran value
    char u8Check[16];         // the -p value
};

inline uint32_t bigEndian24(const uint8_t* pu8Bytes) {
    return (static_cast<uint32_t>(pu8Bytes[0]) << 16) | (static_cast<uint32_t>(pu8Bytes[1]) << 8) | pu8Bytes[2];
}

// Splits the fuzzer's bytes into the run's options and the image. Returns false when they are too
// few, or the image is larger than szMaxImage.
inline bool takeRunInput(const uint8_t* pu8Data, size_t szSize, size_t szMaxImage, RunInput& input) {
    if (szSize < 2) return false;
    input.u8Mode = pu8Data[0];
    input.u32Addresses = pu8Data[1] % 21;
    const size_t szHeader = 2 + 3 * input.u32Addresses + 3;
    if (szSize < szHeader || szSize - szHeader > szMaxImage) return false;
    input.pu8Image = pu8Data + szHeader;
    input.szImage = szSize - szHeader;
    input.u8List[0] = '\0';
    for (uint32_t u32Index = 0; u32Index < input.u32Addresses; u32Index++)
        snprintf(input.u8List + strlen(input.u8List), sizeof(input.u8List) - strlen(input.u8List), "%s%X",
                 u32Index ? "," : "", bigEndian24(pu8Data + 2 + 3 * u32Index));
    snprintf(input.u8Check, sizeof(input.u8Check), "%X", bigEndian24(pu8Data + 2 + 3 * input.u32Addresses));
    return true;
}

// Writes the input's image to the file at pcPath.
inline void writeRunImage(const RunInput& input, const char* pcPath) {
    FILE* pfFile = fopen(pcPath, "wb");
    if (pfFile == nullptr) __builtin_trap();
    fwrite(input.pu8Image, 1, input.szImage, pfFile);
    fclose(pfFile);
}

// Reads up to szRoom bytes of the file at pcPath. Returns their number.
inline size_t readFileBytes(const char* pcPath, uint8_t* pu8Bytes, size_t szRoom) {
    FILE* pfFile = fopen(pcPath, "rb");
    if (pfFile == nullptr) __builtin_trap();
    const size_t szSize = fread(pu8Bytes, 1, szRoom, pfFile);
    fclose(pfFile);
    return szSize;
}

// Appends the options the input asks for (-ran, -p, -a checksum) to the vector from position
// s32Count on. Returns the new count.
inline int addRunOptions(const RunInput& input, const char** ppcVector, int s32Count) {
    if (input.u32Addresses > 0) {
        ppcVector[s32Count++] = "-ran";
        ppcVector[s32Count++] = input.u8List;
    }
    if (input.u8Mode & 1) {
        ppcVector[s32Count++] = "-p";
        ppcVector[s32Count++] = input.u8Check;
    }
    if (input.u8Mode & 2) {
        ppcVector[s32Count++] = "-a";
        ppcVector[s32Count++] = "checksum";
    }
    return s32Count;
}
