// SPDX-License-Identifier: MIT
// runDriver.cpp -- the run sequence: options, walk, result, patch, procedure file, exit status.
#include "cli/runDriver.h"  // own header first: it must compile on its own

#include <cstdio>

#include "cli/optionsFile.h"
#include "output/mhxPatcher.h"
#include "output/procedureFile.h"
#include "scan/blockWalk.h"
#include "scan/openFile.h"

// The run's records exist once and live for the whole run.
static RunSettings settings;
static ScanState scanState;
static FileOptions fileOptions;

FILE* openMhxFile(const char* pcMhxFile) {
    // Binary: the line-reading rule handles CR LF and 0x1A the same on every platform.
    FILE* pfMhxFile = fopen(pcMhxFile, "rb");
    if (pfMhxFile != nullptr && fileKind(pfMhxFile) == FileKind::Directory) {
        fclose(pfMhxFile);
        pfMhxFile = nullptr;
    }
    if (pfMhxFile == nullptr) fprintf(stderr, "ERROR#102: MHX file not found: %s\n", pcMhxFile);
    return pfMhxFile;
}

const char* const pcProcedureFileErrorMessage = "ERROR#105: Cannot create procedure file\n";

const char* incompleteBlocksMessage(const ScanState& state, const RunSettings& runSettings) {
    return state.u8BlockIndex != runSettings.u8AddressCount ? "ERROR#104: MHX file does not contain all Flash block data\n"
                                                            : nullptr;
}

// Opens the MHX file and walks it. Returns 0, or 1 after printing the message.
static int walkMhxFile() {
    FILE* pfMhxFile = openMhxFile(settings.pcMhxFile);
    if (pfMhxFile == nullptr) return 1;
    const WalkInput input{settings.u32AddressList, settings.u8AddressCount, settings.u8Algorithm,
                          settings.u32CheckAddress};
    const int s32Failed = scanBlocks(pfMhxFile, input, scanState);
    fclose(pfMhxFile);
    if (s32Failed != 0) {
        fputs(pcMhxFileErrorMessage, stderr);
        return 1;
    }
    return 0;
}

const char* ignoredLastToken(const FileOptions& options) {
    if (options.s32TokenCount < 1) return nullptr;
    const char* pcLast = options.pu8ParsedFileOptions[options.s32TokenCount];
    return isOption(pcLast) ? pcLast : nullptr;
}

int prepareRun(int s32Count, const char* const* ppcVector, RunSettings& runSettings, FileOptions& options,
               SilentStop* pStop) {
    // An empty command line asks for the usage text.
    if (s32Count < 2) {
        printUsage(s32Count > 0 && ppcVector[0] != nullptr ? ppcVector[0] : "");
        return 1;
    }

    // A single argument that is no option names an options file, whose first line stands in
    // for the command line. Its last token is reached only as the value of the option before it.
    // Tokens are there exactly when the options came from a file.
    options.s32TokenCount = 0;
    const bool bFromOptionsFile = s32Count == 2 && !isOption(ppcVector[1]);
    if (bFromOptionsFile) {
        if (readOptionsFile(ppcVector[1], options) != 0) return 1;
        s32Count = options.s32TokenCount;
        ppcVector = options.pu8ParsedFileOptions;
    }

    // Parse. A non-option at position 1 cannot be told from failure and ends the run silently.
    if (parseArguments(s32Count, ppcVector, runSettings) == 1) {
        if (pStop != nullptr && s32Count > 1 && !isOption(ppcVector[1])) *pStop = SilentStop{ppcVector[1], bFromOptionsFile};
        return 1;
    }

    // The file names must be there before any file is opened.
    if (runSettings.u8ProcedureRequested && runSettings.pcProcedureFile == nullptr) {
        fputs("ERROR#100: Procedure file name missing\n", stderr);
        return 1;
    }
    if (runSettings.pcMhxFile == nullptr) {
        fputs("ERROR#101: MHX file name missing\n", stderr);
        return 1;
    }
    return 0;
}

int runMain(int s32Count, const char* const* ppcVector) {
    settings = RunSettings{};
    initScanState(scanState);

    if (prepareRun(s32Count, ppcVector, settings, fileOptions) != 0) return 1;

    // Walk the image and check that every block was reached.
    if (walkMhxFile() != 0) return 1;
    if (const char* pcIncomplete = incompleteBlocksMessage(scanState, settings)) {
        fputs(pcIncomplete, stderr);
        return 1;
    }

    // Patch the value into the image, or print it.
    const uint16_t u16CheckValue = scanState.u16CheckValue;
    if (settings.u8PatchRequested) {
        if (patchMhxFile(settings.pcMhxFile, settings.u32CheckAddress, u16CheckValue, scanState) != 0) return 1;
        fprintf(stderr, "\n'0x%04X' patched in MHX file: %s\n", static_cast<unsigned>(u16CheckValue),
                settings.pcMhxFile);
    } else if (settings.u8Algorithm == CheckAlgorithm::Crc16) {
        fprintf(stderr, "\nGenerated CRC16: 0x%04X\n", static_cast<unsigned>(u16CheckValue));
    } else {
        fprintf(stderr, "\nGenerated Checksum: 0x%04X\n", static_cast<unsigned>(u16CheckValue));
    }

    // Hand the value to the debugger.
    if (settings.u8ProcedureRequested &&
        writeProcedureFile(settings.pcProcedureFile, settings.u32CheckAddress, u16CheckValue) != 0) {
        fputs(pcProcedureFileErrorMessage, stderr);
        return 1;
    }
    return 0;
}
