// SPDX-License-Identifier: MIT
// fuzzArguments.cpp -- any argument vector (arguments separated by NUL bytes) through the option
// parser: it reads no position past the vector, and a successful parse leaves a valid block list.
#include <cstdio>
#include <cstring>

#include "cli/runSettings.h"

constexpr size_t szMaxArguments = 64;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pu8Data, size_t szSize) {
    static char u8Text[4096 + 1];
    if (szSize > sizeof(u8Text) - 1) return 0;
    memcpy(u8Text, pu8Data, szSize);
    u8Text[szSize] = '\0';
    const char* ppcVector[szMaxArguments + 2] = {"mhxsum"};
    int s32Count = 1;
    for (size_t szAt = 0; szAt <= szSize && s32Count <= static_cast<int>(szMaxArguments); s32Count++) {
        ppcVector[s32Count] = u8Text + szAt;
        szAt += strlen(u8Text + szAt) + 1;
    }
    ppcVector[s32Count] = nullptr;

    RunSettings settings{};
    const int s32Result = parseArguments(s32Count, ppcVector, settings);
    if (s32Result < 0 || s32Result >= s32Count) __builtin_trap();
    if (s32Result == 1) return 0;
    if (settings.u8AddressCount > 20 || settings.u8AddressCount % 2 != 0) __builtin_trap();
    for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index++) {
        if (settings.u32AddressList[u32Index] > 0xFFFFFF) __builtin_trap();
        if (u32Index > 0 && settings.u32AddressList[u32Index] <= settings.u32AddressList[u32Index - 1])
            __builtin_trap();
    }
    return 0;
}
