// SPDX-License-Identifier: MIT
// fuzzOptionsFile.cpp -- any bytes as an options file: the reader keeps to its vector, and the
// parser given its tokens reads no position past them.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cli/optionsFile.h"
#include "cli/runSettings.h"

static char u8Path[64];
static FileOptions options;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    snprintf(u8Path, sizeof(u8Path), "/tmp/mhxsum-fuzz-options-%d", static_cast<int>(getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pu8Data, size_t szSize) {
    FILE* pfFile = fopen(u8Path, "wb");
    if (pfFile == nullptr) __builtin_trap();
    fwrite(pu8Data, 1, szSize, pfFile);
    fclose(pfFile);
    const int s32Failed = readOptionsFile(u8Path, options);
    if (s32Failed != 0) return 0;
    if (options.s32TokenCount < 3 || options.s32TokenCount > 15) __builtin_trap();
    for (int s32Token = 1; s32Token <= options.s32TokenCount; s32Token++)
        if (strlen(options.pu8ParsedFileOptions[s32Token]) > 255) __builtin_trap();
    RunSettings settings{};
    (void)parseArguments(options.s32TokenCount, options.pu8ParsedFileOptions, settings);
    return 0;
}
