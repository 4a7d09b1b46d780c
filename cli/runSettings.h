// SPDX-License-Identifier: MIT
// runSettings.h -- the validated options of one run, and the option parser that fills them.
#pragma once

#include <cstdint>

#include "scan/blockWalk.h"  // CheckAlgorithm, u32MaxAddresses

// The options of the run. Filled once by parseArguments; nothing changes it afterwards.
struct RunSettings {
    uint32_t u32AddressList[u32MaxAddresses];  // block k: entries 2k (first) and 2k+1 (last)
    uint8_t u8AddressCount;
    CheckAlgorithm u8Algorithm;
    uint32_t u32CheckAddress;
    const char* pcCheckAddressText;  // the -p value as given, of which u32CheckAddress was read
    uint8_t u8PatchRequested;
    uint8_t u8ProcedureRequested;
    const char* pcProcedureFile;  // null when -d had no argument after it
    const char* pcMhxFile;        // null without -mhx, or when -mhx had no argument after it
};

// An argument that starts with "-" or "/" is an option; parsing ends at the first that does not.
bool isOption(const char* pcArgument);

// Examines ppcVector[1] to ppcVector[s32Count-1]. An option's value is the entry after it, and
// ppcVector[s32Count] must be readable: null on the command line, the last token of an options file.
// Returns 0 when every position was examined; the position of the first argument that is no
// option; or 1 after printing a failure message.
int parseArguments(int s32Count, const char* const* ppcVector, RunSettings& settings);

// Reads the -ran value into the address list. Returns 0, or 1 after printing a message.
int parseAddressList(const char* pcText, RunSettings& settings);

// Prints the usage text on standard error with pcProgramName.
void printUsage(const char* pcProgramName);
