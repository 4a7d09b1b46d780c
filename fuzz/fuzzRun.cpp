// SPDX-License-Identifier: MIT
// fuzzRun.cpp -- a whole run on a generated MHX file, from the input that runInput.h describes.
// Whatever the bytes, the run ends with 0 or 1; a failed run leaves the file as it was; a patch
// changes at most eight bytes, each into an upper-case hex digit, and a second patch changes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cli/runDriver.h"
#include "fuzz/runInput.h"

static char u8MhxPath[64];
static char u8ProcedurePath[64];
static uint8_t u8Before[1 << 20];
static uint8_t u8After[1 << 20];

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    snprintf(u8MhxPath, sizeof(u8MhxPath), "/tmp/mhxsum-fuzz-run-%d.mhx", static_cast<int>(getpid()));
    snprintf(u8ProcedurePath, sizeof(u8ProcedurePath), "/tmp/mhxsum-fuzz-run-%d.pro", static_cast<int>(getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pu8Data, size_t szSize) {
    RunInput run;
    if (!takeRunInput(pu8Data, szSize, sizeof(u8Before), run)) return 0;
    const uint8_t u8Mode = run.u8Mode;
    const uint8_t* pu8Image = run.pu8Image;
    const size_t szImage = run.szImage;

    writeRunImage(run, u8MhxPath);
    memcpy(u8Before, pu8Image, szImage);

    const char* ppcVector[16] = {"mhxsum", "-mhx", u8MhxPath};
    int s32Count = addRunOptions(run, ppcVector, 3);
    if (u8Mode & 4) {
        ppcVector[s32Count++] = "-d";
        ppcVector[s32Count++] = u8ProcedurePath;
    }
    ppcVector[s32Count] = nullptr;

    const int s32Status = runMain(s32Count, ppcVector);
    if (s32Status != 0 && s32Status != 1) __builtin_trap();
    const size_t szAfter = readFileBytes(u8MhxPath, u8After, sizeof(u8After));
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
        if (readFileBytes(u8MhxPath, u8After, sizeof(u8After)) != szAfter || memcmp(u8Before, u8After, szAfter) != 0)
            __builtin_trap();
    }
    return 0;
}
