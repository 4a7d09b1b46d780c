// SPDX-License-Identifier: MIT
// optionParser.cpp -- the option parser, the address list and the usage text.
#include "cli/runSettings.h"

#include <cstdio>
#include <cstring>

#include "scan/hexText.h"  // readHex

// Turns an argument vector into RunSettings, writing only the fields that the given options name,
// so defaults must be in place before the call. parseArguments steps through the vector, takes
// each option's value from the next entry and hands the -ran value to parseAddressList. File names
// and the check address text are kept as pointers, so the vector's strings must outlive the
// settings. A failure prints its message and returns 1, with the settings possibly half filled.
constexpr uint32_t u32MaxAddress = 0xFFFFFF;

// Compares without regard to ASCII letter case.
static bool equalsIgnoringCase(const char* pcText, const char* pcName) {
    for (; *pcText != '\0' && *pcName != '\0'; pcText++, pcName++) {
        char cText = *pcText;
        char cName = *pcName;
        if (cText >= 'A' && cText <= 'Z') cText = static_cast<char>(cText - 'A' + 'a');
        if (cName >= 'A' && cName <= 'Z') cName = static_cast<char>(cName - 'A' + 'a');
        if (cText != cName) return false;
    }
    // The loop stops at the shorter text, so both must have ended here: "hel" does not match
    // "help".
    return *pcText == *pcName;
}

bool isOption(const char* pcArgument) { return pcArgument[0] == '-' || pcArgument[0] == '/'; }

void printUsage(const char* pcProgramName) {
    fprintf(stderr, "\n%s usage:\n\n", pcProgramName);
    fprintf(stderr, "%s \\\n", pcProgramName);
    fputs("  -ran <Flash Block 1 Start Address>,<Flash Block 1 End Address>\\\n", stderr);
    fputs("       [,<Flash Block 2 Start Address>,<Flash Block 2 End Address>\\\n", stderr);
    fputs("       [,<...>,<...>]]\\\n", stderr);
    fputs("  -mhx [Path]<MHX File Name>\\\n", stderr);
    fputs(" [-p   <CRC16/Checksum Address>]\\\n", stderr);
    fputs(" [-d   [Path]<Procedure File Name>]\\\n", stderr);
    fputs(" [-a   <Check Algorithm: (default:CRC16/CHECKSUM)>]\\\n", stderr);
    fputs("\nor:\n\n", stderr);
    fprintf(stderr, "%s <Options File Name>\n", pcProgramName);
}

int parseAddressList(const char* pcText, RunSettings& settings) {
    uint32_t u32Stored = 0;
    // Clears the whole list, so a second -ran replaces the first instead of adding to it.
    memset(settings.u32AddressList, 0, sizeof(settings.u32AddressList));
    const char* pcAddress = pcText;
    for (;;) {
        const char* pcEndAddress = nullptr;
        const uint32_t u32Address = readHex(pcAddress, &pcEndAddress);
        if (u32Address > u32MaxAddress) {
            fputs("ERROR#201: Address range error\n", stderr);
            return 1;
        }
        if (*pcEndAddress != ',' && *pcEndAddress != '\0') {
            fputs("ERROR#202: Wrong address separator in '-ran' option\n", stderr);
            return 1;
        }
        // Tested before the store, so a surplus address is refused without being written.
        if (u32Stored == u32MaxAddresses) {
            fputs("ERROR#203: Too many Flash blocks specified\n", stderr);
            return 1;
        }
        settings.u32AddressList[u32Stored++] = u32Address;
        if (*pcEndAddress == '\0') break;
        pcAddress = pcEndAddress + 1;
    }
    settings.u8AddressCount = static_cast<uint8_t>(u32Stored);
    if (u32Stored % 2 != 0) {
        fputs("ERROR#204: To few Flash address blocks\n", stderr);
        return 1;
    }
    // One strictly rising sequence covers two rules: each block ends after it starts, and blocks
    // neither touch on an address nor overlap. 1000,1FFF,1FFF,2FFF fails at index 2, and a block
    // of one byte, 1000,1000, fails at index 1.
    for (uint32_t u32Index = 1; u32Index < u32Stored; u32Index++) {
        if (settings.u32AddressList[u32Index] <= settings.u32AddressList[u32Index - 1]) {
            fputs("ERROR#205: Addresses range error\n", stderr);
            return 1;
        }
    }
    return 0;
}

// The value after an option that cannot do without one; prints the message when there is none.
static const char* requiredValue(const char* const* ppcVector, int s32Position) {
    // For an option in the last position this reads ppcVector[s32Count], which is why that entry
    // must exist. An empty string counts as a value; only null is missing.
    const char* pcValue = ppcVector[s32Position + 1];
    if (pcValue == nullptr) fprintf(stderr, "ERROR#208: Option value missing: %s\n", ppcVector[s32Position]);
    return pcValue;
}

int parseArguments(int s32Count, const char* const* ppcVector, RunSettings& settings) {
    const char* pcProgramName = ppcVector[0] != nullptr ? ppcVector[0] : "";
    for (int s32Position = 1; s32Position < s32Count; s32Position++) {
        const char* pcArgument = ppcVector[s32Position];
        // From position 2 on, prepareRun takes this result as success, so the rest is never read:
        // in "-mhx a.mhx extra -p 100" parsing stops at 3 and -p has no effect.
        if (!isOption(pcArgument)) return s32Position;
        const char* pcName = pcArgument + 1;
        const char* pcValue = nullptr;
        // In the cases below, break leads to ERROR#200 after the switch, while continue moves on
        // to the next argument. Apart from h, the first letter must be lower case: -rAN is
        // accepted, -RAN is not. For ?, p, d and a, the rest of the name is not looked at.
        switch (pcName[0]) {
            case '?':
                printUsage(pcProgramName);
                continue;
            case 'h':
            case 'H':
                if (!equalsIgnoringCase(pcName, "help")) break;
                printUsage(pcProgramName);
                continue;
            case 'r':
                if (!equalsIgnoringCase(pcName, "ran")) break;
                pcValue = requiredValue(ppcVector, s32Position);
                if (pcValue == nullptr || parseAddressList(pcValue, settings) != 0) return 1;
                s32Position++;
                continue;
            case 'm':
                if (!equalsIgnoringCase(pcName, "mhx")) break;
                // A missing name is stored as null without a message here; prepareRun reports it
                // as ERROR#101. Stepping past the end then simply ends the loop.
                settings.pcMhxFile = ppcVector[s32Position + 1];
                s32Position++;
                continue;
            case 'p':
                pcValue = requiredValue(ppcVector, s32Position);
                if (pcValue == nullptr) return 1;
                settings.u8PatchRequested = 1;
                settings.u32CheckAddress = readHex(pcValue, nullptr);
                settings.pcCheckAddressText = pcValue;
                s32Position++;
                continue;
            case 'd':
                // The flag is set even when no name follows, which lets prepareRun tell a -d
                // without a name (ERROR#100) from no -d at all.
                settings.u8ProcedureRequested = 1;
                settings.pcProcedureFile = ppcVector[s32Position + 1];
                s32Position++;
                continue;
            case 'a':
                pcValue = requiredValue(ppcVector, s32Position);
                if (pcValue == nullptr) return 1;
                if (equalsIgnoringCase(pcValue, "CRC16")) {
                    settings.u8Algorithm = CheckAlgorithm::Crc16;
                } else if (equalsIgnoringCase(pcValue, "CHECKSUM")) {
                    settings.u8Algorithm = CheckAlgorithm::Checksum;
                } else {
                    fprintf(stderr, "ERROR#206: Unknown check algorithm option: %s\n", pcValue);
                    return 1;
                }
                s32Position++;
                continue;
            default:
                break;
        }
        fprintf(stderr, "ERROR#200: Unknown option: %s\n", pcArgument);
        return 1;
    }
    return 0;
}
