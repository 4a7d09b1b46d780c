// SPDX-License-Identifier: MIT
// infoDriver.cpp -- mhxinfo's run sequence: its own options, then mhxsum's, the walk and the survey
// over the whole image, the patch plan, the report and the exit status.
#include "info/infoDriver.h"  // own header first: it must compile on its own

#include <cstdio>
#include <cstring>

#include "cli/optionsFile.h"
#include "cli/runDriver.h"
#include "info/coverageMap.h"
#include "info/imageSurvey.h"
#include "info/infoReport.h"
#include "info/s2DataMap.h"
#include "output/mhxPatcher.h"
#include "output/procedureFile.h"
#include "scan/blockWalk.h"
#include "scan/mhxReader.h"
#include "scan/openFile.h"

#ifndef MHXSUM_VERSION
#define MHXSUM_VERSION "unknown"
#endif

constexpr uint32_t u32MaxArguments = 1024;

// The run's records exist once and live for the whole run.
static RunSettings settings;
static ScanState scanState;
static FileOptions fileOptions;
static ImageSurvey survey;
static PatchPlan plan;
static InfoResult result;
static const char* pcArguments[u32MaxArguments + 1];

static void printHelp() {
    fputs("usage: mhxinfo [--json | --html] [--allow KIND[,KIND...]] <mhxsum's options, or an options file>\n"
          "       mhxinfo --help | --version\n"
          "\n"
          "Reports what mhxsum's check value covers for the same options: the value, each block's bytes\n"
          "(counted, check word, held but not counted and why, holes), the check word's records, the file's\n"
          "records and line ends, and a warning with its fix for each pitfall found; --json prints it as\n"
          "one JSON object, --html as one self-contained HTML page. Reads the image to its end and writes\n"
          "no file. Exit status: 0 nothing to warn about, 1 an error (mhxsum's message),\n"
          "2 warnings, 3 with -p: the image does not hold its value. --allow keeps warnings of the\n"
          "kinds named in the report but out of the exit status. See mhxinfo(1).\n",
          stdout);
}

// Notes where the walk entered and completed the block it was at before the next u32Lines lines:
// entered by the first of them when they were fed, completed by the last when the block moved on.
static void noteBlockProgress(const WalkView& view, uint32_t u32Lines) {
    if (!view.bWalking) return;
    BlockFacts& block = survey.block[view.u8BlockBefore / 2];
    if (view.bFed && block.u64EnteredLine == 0) block.u64EnteredLine = survey.u64Lines + 1;
    if (view.u8BlockAfter != view.u8BlockBefore) block.u64CompletedLine = survey.u64Lines + u32Lines;
}

// mhxinfo listens to the walk: every line it reads, to the end of the file, goes into the survey
// with what the walk did with it. The context is the walk's input.
static void onRun(void* pContext, const RecordBatch& batch, const uint8_t* /*pu8Buffer*/, uint32_t u32First, uint32_t u32Count,
                  const WalkView& view) {
    noteBlockProgress(view, u32Count);
    surveyPlainRun(survey, batch, u32First, u32Count, view, *static_cast<const WalkInput*>(pContext));
}

static void onLine(void* pContext, const LineSpan& span, uint32_t u32RawBytes, const S2Record& line, const WalkView& view) {
    noteBlockProgress(view, 1);
    surveyLine(survey, span, u32RawBytes, line, view, *static_cast<const WalkInput*>(pContext));
}

static void onEnd(void* pContext, const WalkEndFacts& facts) {
    endSurvey(survey, *static_cast<const WalkInput*>(pContext));
    if (facts.end == WalkEnd::ShortRecord || facts.end == WalkEnd::ReadError) {
        // The line that failed is the one after those the survey heard.
        result.u64FailedLine = survey.u64Lines + 1;
        result.readFailure = facts.end == WalkEnd::ReadError                 ? ReadFailure::ReadError
                             : facts.u32DataCount > u32MaxRecordDataBytes ? ReadFailure::LongRecord
                                                                           : ReadFailure::ShortRecord;
        result.u32FailedDataCount = facts.u32DataCount;
    }
    if (facts.end != WalkEnd::CtrlZ) return;
    survey.u8CtrlZ = 1;
    survey.u64CtrlZOffset = facts.u64Offset;
    survey.u8AfterCtrlZ = facts.bBytesAfter;
}

// Reads the whole image: the walk, with the survey listening to the end. Returns 0, or 1 after
// printing ERROR#103 (the file cannot be read or shrinks, or a data record is shorter than its
// count); the survey then holds the lines read before.
static int readImage(FILE* pfMhxFile, const WalkInput& input, bool bTrackLines) {
    startSurvey(survey, bTrackLines ? &input : nullptr);
    for (uint32_t u32Index = 0; u32Index < input.u8AddressCount; u32Index += 2) {
        prepareAddresses(input.pu32AddressList[u32Index], input.pu32AddressList[u32Index + 1]);
        prepareS2Data(input.pu32AddressList[u32Index], input.pu32AddressList[u32Index + 1]);
    }
    static WalkInput listened;
    listened = input;
    const WalkListener listener{&listened, true, onRun, onLine, onEnd};
    const int s32Failed = scanBlocks(pfMhxFile, input, scanState, &listener);
    if (s32Failed != 0) fputs(pcMhxFileErrorMessage, stderr);
    return s32Failed;
}

// The check word inside the blocks is left out; then every block is counted up.
static void describeBlocks() {
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const uint32_t u32Check = settings.u32CheckAddress + u32Byte;
        for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index += 2)
            if (u32Check >= settings.u32AddressList[u32Index] && u32Check <= settings.u32AddressList[u32Index + 1])
                markCheckWord(u32Check);
    }
    for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index += 2) {
        describeBlock(settings.u32AddressList[u32Index], settings.u32AddressList[u32Index + 1],
                      result.blockCover[u32Index / 2]);
        survey.block[u32Index / 2].u32HeldByS2 =
            s2DataIn(settings.u32AddressList[u32Index], settings.u32AddressList[u32Index + 1]);
    }
}

// Adds the kinds of a --allow list to the allowed ones. False, after a message, for a name that is
// no kind.
static bool allowKinds(const char* pcList) {
    const char* pcName = pcList;
    for (;;) {
        const char* pcEnd = strchr(pcName, ',');
        const uint32_t u32Length = static_cast<uint32_t>(pcEnd != nullptr ? pcEnd - pcName : strlen(pcName));
        WarningKind kind{};
        if (!findWarningKind(pcName, u32Length, kind)) {
            fprintf(stderr, "mhxinfo: --allow: no warning kind is called \"%.*s\"\n", static_cast<int>(u32Length), pcName);
            return false;
        }
        result.u32AllowedKinds |= 1u << static_cast<uint32_t>(kind);
        if (pcEnd == nullptr) return true;
        pcName = pcEnd + 1;
    }
}

// mhxsum as the reader has it: mhxinfo's own name with "mhxinfo" in its last part made "mhxsum"
// (build/mhxinfo gives build/mhxsum, mhxinfo.exe gives mhxsum.exe), or mhxsum from the path.
static const char* mhxsumName(const char* pcInfo) {
    static char u8Name[4096];
    const char* pcBase = pcInfo;
    for (const char* pcChar = pcInfo; *pcChar != '\0'; pcChar++)
        if (*pcChar == '/' || *pcChar == '\\') pcBase = pcChar + 1;
    const char* pcInfoName = strstr(pcBase, "mhxinfo");
    if (pcInfoName == nullptr) return "mhxsum";
    const int s32Written = snprintf(u8Name, sizeof(u8Name), "%.*smhxsum%s", static_cast<int>(pcInfoName - pcInfo),
                                    pcInfo, pcInfoName + 7);
    return s32Written > 0 && static_cast<size_t>(s32Written) < sizeof(u8Name) ? u8Name : "mhxsum";
}

// Takes out mhxinfo's own options. Returns 0 to go on, or the run's exit status + 1 when done.
static int takeOwnOptions(int& s32Count, const char* const* ppcVector, ReportFormat& format) {
    if (s32Count > static_cast<int>(u32MaxArguments)) {
        fputs("mhxinfo: too many arguments\n", stderr);
        return 2;
    }
    int s32Kept = 0;
    for (int s32Index = 0; s32Index < s32Count; s32Index++) {
        const char* pcArgument = ppcVector[s32Index];
        if (s32Index > 0 && strcmp(pcArgument, "--json") == 0) {
            format = ReportFormat::Json;
        } else if (s32Index > 0 && strcmp(pcArgument, "--html") == 0) {
            format = ReportFormat::Html;
        } else if (s32Index > 0 && strncmp(pcArgument, "--allow=", 8) == 0) {
            if (!allowKinds(pcArgument + 8)) return 2;
        } else if (s32Index > 0 && strcmp(pcArgument, "--allow") == 0) {
            if (s32Index + 1 >= s32Count) {
                fputs("mhxinfo: --allow needs a list of warning kinds\n", stderr);
                return 2;
            }
            if (!allowKinds(ppcVector[++s32Index])) return 2;
        } else if (s32Index > 0 && strcmp(pcArgument, "--help") == 0) {
            printHelp();
            return 1;
        } else if (s32Index > 0 && strcmp(pcArgument, "--version") == 0) {
            printf("mhxinfo %s\n", MHXSUM_VERSION);
            return 1;
        } else {
            pcArguments[s32Kept++] = pcArgument;
        }
    }
    pcArguments[s32Kept] = nullptr;
    s32Count = s32Kept;
    return 0;
}

// Prints text on standard error with each byte that is not printable ASCII as \xNN.
static void printVisible(const char* pcText) {
    for (const unsigned char* pcChar = reinterpret_cast<const unsigned char*>(pcText); *pcChar != '\0'; pcChar++) {
        if (*pcChar >= 0x20 && *pcChar < 0x7F) {
            fputc(*pcChar, stderr);
        } else {
            fprintf(stderr, "\\x%02X", *pcChar);
        }
    }
}

// Where mhxsum ends with status 1 and no message, says why on standard error.
static void explainSilentStop(const SilentStop& stop) {
    fputs(stop.bFromOptionsFile ? "mhxinfo: mhxsum ends here with status 1 and no message: the first word of the options "
                                  "file, \""
                                : "mhxinfo: mhxsum ends here with status 1 and no message: the first argument, \"",
          stderr);
    printVisible(stop.pcArgument);
    fputs("\", is not an option", stderr);
    if (!stop.bFromOptionsFile) {
        fputs(", and more arguments follow it (a single argument that is not an option names an options file)", stderr);
    } else if (strncmp(stop.pcArgument, "\xEF\xBB\xBF", 3) == 0) {
        fputs(" (the file starts with a UTF-8 byte order mark: save it without one)", stderr);
    }
    fputs("\n", stderr);
}

int runInfo(int s32Count, const char* const* ppcVector) {
    settings = RunSettings{};
    initScanState(scanState);
    result = InfoResult{};
    result.pcMhxsum = mhxsumName(s32Count > 0 && ppcVector[0] != nullptr ? ppcVector[0] : "mhxinfo");
    result.s32Arguments = s32Count;
    result.ppcArguments = ppcVector;
    ReportFormat format = ReportFormat::Text;
    const int s32Done = takeOwnOptions(s32Count, ppcVector, format);
    if (s32Done != 0) return s32Done - 1;

    // mhxsum's run sequence up to the walk, with its messages; where mhxsum ends with none, why.
    SilentStop stop{nullptr, false};
    if (prepareRun(s32Count, pcArguments, settings, fileOptions, &stop) != 0) {
        if (stop.pcArgument != nullptr) explainSilentStop(stop);
        return 1;
    }
    result.pcIgnoredLastToken = ignoredLastToken(fileOptions);
    FILE* pfMhxFile = openMhxFile(settings.pcMhxFile);
    if (pfMhxFile == nullptr) return 1;

    // The walk and the survey, over the whole image.
    const WalkInput input{settings.u32AddressList, settings.u8AddressCount, settings.u8Algorithm,
                          settings.u32CheckAddress};
    // A failed reading ends mhxsum with ERROR#103; the report tells the lines read before it.
    const bool bReadFailed = readImage(pfMhxFile, input, format == ReportFormat::Html) != 0;

    // Whether mhxsum would print or patch the value, or stop with a message.
    const char* pcIncomplete = incompleteBlocksMessage(scanState, settings);
    const char* pcRefusal = settings.u8PatchRequested ? updateRefusal(settings.pcMhxFile, pfMhxFile) : nullptr;
    result.u8ValueKnown = !bReadFailed && pcIncomplete == nullptr;
    if (bReadFailed) {
        result.pcMessage = pcMhxFileErrorMessage;
    } else if (pcIncomplete != nullptr) {
        result.pcMessage = pcIncomplete;
        fputs(result.pcMessage, stderr);
    } else if (pcRefusal != nullptr) {
        result.pcMessage = pcRefusal;
        fputs(result.pcMessage, stderr);
    } else if (settings.u8PatchRequested) {
        result.u8PlanKnown = planPatch(pfMhxFile, settings.u32CheckAddress, scanState.u16CheckValue, scanState, plan) == 0;
        result.pcMessage = plan.pcFailure;
    }
    fclose(pfMhxFile);
    // After the value, mhxsum writes the procedure file.
    if (result.pcMessage == nullptr && settings.u8ProcedureRequested && !canCreateProcedureFile(settings.pcProcedureFile)) {
        result.pcProcedureMessage = pcProcedureFileErrorMessage;
        fputs(result.pcProcedureMessage, stderr);
    }

    // The report.
    describeBlocks();
    result.pSettings = &settings;
    result.pSurvey = &survey;
    result.pState = &scanState;
    result.pPlan = &plan;
    printReport(result, format);
    if (fflush(stdout) != 0) return 1;
    return result.s32ExitStatus;
}
