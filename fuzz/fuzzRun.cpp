// SPDX-License-Identifier: MIT
// fuzzRun.cpp -- a whole run on a generated MHX file. The input is a header, then the file's bytes:
//   byte 0: mode bits (1 patch, 2 checksum, 4 procedure file); byte 1: number of addresses (mod 21);
//   then 3 bytes per address and 3 bytes of check address, big-endian.
// Whatever the bytes, the run ends with 0 or 1; a failed run leaves the file as it was; a patch
// changes at most eight bytes, each into an upper-case hex digit, and a second patch changes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cli/runSettings.h"

static char u8MhxPath[64];
static char u8ProcedurePath[64];
static uint8_t u8Before[1 << 20];
static uint8_t u8After[1 << 20];

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    snprintf(u8MhxPath, sizeof(u8MhxPath), "/tmp/mhxsum-fuzz-run-%d.mhx", static_cast<int>(getpid()));
    snprintf(u8ProcedurePath, sizeof(u8ProcedurePath), "/tmp/mhxsum-fuzz-run-%d.pro", static_cast<int>(getpid()));
    return 0;
}

static size_t readBack(uint8_t* pu8Bytes) {
    FILE* pfFile = fopen(u8MhxPath, "rb");
    if (pfFile == nullptr) __builtin_trap();
    const size_t szSize = fread(pu8Bytes, 1, sizeof(u8After), pfFile);
    fclose(pfFile);
    return szSize;
}

static uint32_t bigEndian24(const uint8_t* pu8Bytes) {
    return (static_cast<uint32_t>(pu8Bytes[0]) << 16) | (static_cast<uint32_t>(pu8Bytes[1]) << 8) | pu8Bytes[2];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pu8Data, size_t szSize) {
    if (szSize < 2) return 0;
    const uint8_t u8Mode = pu8Data[0];
    const uint32_t u32Addresses = pu8Data[1] % 21;
    const size_t szHeader = 2 + 3 * u32Addresses + 3;
    if (szSize < szHeader || szSize - szHeader > sizeof(u8Before)) return 0;
    const uint8_t* pu8Image = pu8Data + szHeader;
    const size_t szImage = szSize - szHeader;

    char u8List[20 * 7 + 1] = "";
    for (uint32_t u32Index = 0; u32Index < u32Addresses; u32Index++)
        snprintf(u8List + strlen(u8List), sizeof(u8List) - strlen(u8List), "%s%X", u32Index ? "," : "",
                 bigEndian24(pu8Data + 2 + 3 * u32Index));
    char u8Check[16];
    snprintf(u8Check, sizeof(u8Check), "%X", bigEndian24(pu8Data + 2 + 3 * u32Addresses));

    FILE* pfFile = fopen(u8MhxPath, "wb");
    if (pfFile == nullptr) __builtin_trap();
    fwrite(pu8Image, 1, szImage, pfFile);
    fclose(pfFile);
    memcpy(u8Before, pu8Image, szImage);

    const char* ppcVector[16] = {"mhxsum", "-mhx", u8MhxPath};
    int s32Count = 3;
    if (u32Addresses > 0) {
        ppcVector[s32Count++] = "-ran";
        ppcVector[s32Count++] = u8List;
    }
    if (u8Mode & 1) {
        ppcVector[s32Count++] = "-p";
        ppcVector[s32Count++] = u8Check;
    }
    if (u8Mode & 2) {
        ppcVector[s32Count++] = "-a";
        ppcVector[s32Count++] = "checksum";
    }
    if (u8Mode & 4) {
        ppcVector[s32Count++] = "-d";
        ppcVector[s32Count++] = u8ProcedurePath;
    }
    ppcVector[s32Count] = nullptr;

    const int s32Status = runMain(s32Count, ppcVector);
    if (s32Status != 0 && s32Status != 1) __builtin_trap();
    const size_t szAfter = readBack(u8After);
    if (szAfter != szImage) __builtin_trap();
    uint32_t u32Changed = 0;
    for (size_t szAt = 0; szAt < szImage; szAt++) {
        if (u8After[szAt] == u8Before[szAt]) continue;
        u32Changed++;
        if (!((u8After[szAt] >= '0' && u8After[szAt] <= '9') || (u8After[szAt] >= 'A' && u8After[szAt] <= 'F')))
            __builtin_trap();
    }
    if (u32Changed > 0 && (s32Status != 0 || !(u8Mode & 1))) __builtin_trap();
    if (u32Changed > 8) __builtin_trap();
    if (s32Status == 0 && (u8Mode & 1)) {
        // The check word is not part of its own value: patching again changes nothing.
        memcpy(u8Before, u8After, szAfter);
        if (runMain(s32Count, ppcVector) != 0) __builtin_trap();
        if (readBack(u8After) != szAfter || memcmp(u8Before, u8After, szAfter) != 0) __builtin_trap();
    }
    return 0;
}
