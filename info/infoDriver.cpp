// SPDX-License-Identifier: MIT
// infoDriver.cpp -- mhxinfo's run sequence: its own options, then mhxsum's, the walk and the survey
// over the whole image, the patch plan, the report and the exit status.
#include "info/infoDriver.h"  // own header first: it must compile on its own

#include <cstdio>
#include <cstring>

#include "cli/runDriver.h"
#include "info/computeFacts.h"
#include "info/imageFix.h"
#include "info/reportPrinters.h"
#include "info/warningRules.h"
#include "output/procedureFile.h"
#include "scan/hexText.h"
#include "scan/openFile.h"

#ifndef MHXSUM_VERSION
#define MHXSUM_VERSION "unknown"
#endif

static void printHelp() {
    fputs("usage: mhxinfo [--json | --html] [--allow KIND[,KIND...]] [--fill HH] [--big-endian]\n"
          "               [--explain VALUE | --fix OUT] <mhxsum's options, or an options file>\n"
          "       mhxinfo --help | --version\n"
          "\n"
          "Reports what mhxsum's check value covers for the same options: the value, and beside it what a\n"
          "target computes over its Flash after a loader wrote the image (0xFF, or --fill's byte, where\n"
          "nothing is written); each block's bytes (counted, check word, held but not counted and why,\n"
          "holes), the check word's records, the file's records and line ends, and a warning with its fix\n"
          "for each pitfall found; --json prints it as one JSON object, --html as one self-contained HTML\n"
          "page. Reads the image to its end and writes no file. Exit status: 3 with -p: the check word\n"
          "does not hold the target's value (high byte first with --big-endian), before anything else;\n"
          "1 an error (mhxsum's message); 2 warnings; 0 none. --allow keeps warnings of the kinds named in\n"
          "the report but out of the exit status 2. --explain VALUE (hex, 16 bits) tries every reading of the\n"
          "image (mhxsum's walk or the loader's image with each fill, other ranges, the check word included,\n"
          "the catalogue's CRC-16 models and common sums, the bytes swapped) and lists those that give VALUE,\n"
          "fewest differences first; its exit status is 0 when one does, 2 when none does. --fix OUT writes\n"
          "a new image OUT that a target accepts (the loader's image, filled, sorted S2 records, the target's\n"
          "value in the check word with -p), never the image read, then reports on OUT: 0 when it has no\n"
          "warning; 1, writing nothing, when it refuses. See mhxinfo(1).\n",
          stdout);
}

// Notes where the walk entered and completed the block it was at before the next u32Lines lines:
// entered by the first of them when they were fed, completed by the last when the block moved on.
static void noteBlockProgress(ImageSurvey& survey, const WalkView& view, uint32_t u32Lines) {
    if (!view.bWalking) return;
    BlockFacts& block = survey.block[view.u8BlockBefore / 2];
    if (view.bFed && block.u64EnteredLine == 0) block.u64EnteredLine = nextLineNumber(survey);
    if (view.u8BlockBefore != view.u8BlockAfter) block.u64CompletedLine = nextLineNumber(survey) + u32Lines - 1;
}

// mhxinfo listens to the walk: every line it reads, to the end of the file, goes into the survey
// with what the walk did with it. The context is the run.
static void onRun(void* pContext, const RecordBatch& batch, uint32_t u32First, uint32_t u32Count, const WalkView& view) {
    InfoRun& run = *static_cast<InfoRun*>(pContext);
    noteBlockProgress(run.survey, view, u32Count);
    surveyPlainRun(run.survey, batch, u32First, u32Count, view, run.listened);
}

static void onLine(void* pContext, const LineSpan& span, uint32_t u32RawBytes, const S2Record& line, const WalkView& view) {
    InfoRun& run = *static_cast<InfoRun*>(pContext);
    noteBlockProgress(run.survey, view, 1);
    surveyLine(run.survey, span, u32RawBytes, line, view, run.listened);
}

static void onEnd(void* pContext, const WalkEndFacts& end) {
    InfoRun& run = *static_cast<InfoRun*>(pContext);
    ImageSurvey& survey = run.survey;
    RunOutcome& outcome = run.facts.outcome;
    endSurvey(survey, run.listened, run.scanState.u16CheckValue);
    if (end.end == WalkEnd::ShortRecord || end.end == WalkEnd::ReadError) {
        // The line that failed is the one after those the survey heard.
        outcome.u64FailedLine = nextLineNumber(survey);
        outcome.readFailure = end.end == WalkEnd::ReadError                 ? ReadFailure::ReadError
                              : end.u32DataCount > u32MaxRecordDataBytes ? ReadFailure::LongRecord
                                                                          : ReadFailure::ShortRecord;
        outcome.u32FailedDataCount = end.u32DataCount;
    }
    if (end.end != WalkEnd::CtrlZ) return;
    survey.u8CtrlZ = 1;
    survey.u64CtrlZOffset = end.u64Offset;
    survey.u8AfterCtrlZ = end.bBytesAfter;
}

// Reads the whole image: the walk, with the survey listening to the end and handing every data
// record to the target's pass. Returns 0, or 1 (ERROR#103: the file cannot be read or shrinks, or a
// data record is shorter than its count; the survey then holds the lines read before).
static int readImage(InfoRun& run, FILE* pfMhxFile, TargetPass pass) {
    const RunSettings& settings = run.settings;
    run.listened = WalkInput{settings.u32AddressList, settings.u8AddressCount, settings.u8Algorithm,
                             settings.u32CheckAddress};
    startTarget(run.target, pass, run.listened, run.facts.u8Fill, settings.u8PatchRequested != 0);
    startSurvey(run.survey, run.map, run.s2Data, run.target,
                run.facts.format == ReportFormat::Html ? &run.listened : nullptr);
    for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index += 2) {
        prepareAddresses(run.map, settings.u32AddressList[u32Index], settings.u32AddressList[u32Index + 1]);
        prepareS2Data(run.s2Data, settings.u32AddressList[u32Index], settings.u32AddressList[u32Index + 1]);
    }
    const WalkListener listener{&run, true, onRun, onLine, onEnd};
    const int s32Failed = scanBlocks(pfMhxFile, run.listened, run.scanState, &listener);
    endTarget(run.target, run.scanState.u16CheckValue);
    return s32Failed;
}

// Reads the image, and once more with the loader's image kept when its records go back over
// addresses (the target's value needs them in address order). Where the walk ended early at a
// record it cannot read, a loader reads on: the loader's pass alone reads the whole file for the
// target's value. A file that cannot be read from its start again (a pipe), or not at all, leaves
// the target's value unknown. Returns what the first reading returned.
static int readWholeImage(InfoRun& run, FILE* pfMhxFile) {
    const int s32Failed = readImage(run, pfMhxFile, TargetPass::Stream);
    if (s32Failed != 0 && !run.u8Quiet) fputs(pcMhxFileErrorMessage, stderr);
    const ReadFailure failure = run.facts.outcome.readFailure;
    if (failure == ReadFailure::ReadError) run.target.u8Known = 0;
    // --explain reads the loader's image again where its records did not come in order over the span.
    const bool bExplainNeedsLoad = run.explain.u8Asked && !run.target.u8SpanInOrder;
    if (failure == ReadFailure::ReadError || (run.target.u8Known && failure == ReadFailure::None && !bExplainNeedsLoad) ||
        seekFile(pfMhxFile, 0) != 0)
        return s32Failed;
    clearerr(pfMhxFile);
    if (failure != ReadFailure::None) {
        // The loader's reading of the whole file, as --fix would read it.
        scanForFix(run.fix, run.target, pfMhxFile, run.listened, run.facts.u8Fill, run.settings.u8PatchRequested != 0);
        return s32Failed;
    }
    clearCoverageMap(run.map);
    clearS2Data(run.s2Data);
    initScanState(run.scanState);
    readImage(run, pfMhxFile, TargetPass::Load);
    return s32Failed;
}

// Adds the kinds of a --allow list to the allowed ones. False, after a message, for a name that is
// no kind.
static bool allowKinds(InfoFacts& facts, const char* pcList) {
    const char* pcName = pcList;
    for (;;) {
        const char* pcEnd = strchr(pcName, ',');
        const uint32_t u32Length = static_cast<uint32_t>(pcEnd != nullptr ? pcEnd - pcName : strlen(pcName));
        WarningKind kind{};
        if (!findWarningKind(pcName, u32Length, kind)) {
            fprintf(stderr, "mhxinfo: --allow: no warning kind is called \"%.*s\"\n", static_cast<int>(u32Length), pcName);
            return false;
        }
        facts.u32AllowedKinds |= 1u << static_cast<uint32_t>(kind);
        if (pcEnd == nullptr) return true;
        pcName = pcEnd + 1;
    }
}

static void printVisible(const char* pcText);

// Reads --fill's value: one byte in hex, one or two digits, 0x in front or not. False, after a
// message, for anything else.
static bool takeFill(InfoFacts& facts, const char* pcValue) {
    const char* pcDigits = pcValue[0] == '0' && (pcValue[1] == 'x' || pcValue[1] == 'X') ? pcValue + 2 : pcValue;
    const size_t uDigits = strlen(pcDigits);
    bool bHex = uDigits == 1 || uDigits == 2;
    for (size_t uChar = 0; bHex && uChar < uDigits; uChar++) bHex = hexDigitValue(pcDigits[uChar]) != 0xFF;
    if (!bHex) {
        fputs("mhxinfo: --fill: \"", stderr);
        printVisible(pcValue);
        fputs("\" is no byte in hex (00 to FF)\n", stderr);
        return false;
    }
    facts.u8Fill = static_cast<uint8_t>(uDigits == 1 ? hexDigitValue(pcDigits[0])
                                                     : hexDigitValue(pcDigits[0]) << 4 | hexDigitValue(pcDigits[1]));
    return true;
}

// Reads --explain's value: 16 bits in hex, one to four digits, 0x in front or not. False, after a
// message, for anything else.
static bool takeExplain(ExplainRun& explain, const char* pcValue) {
    const char* pcDigits = pcValue[0] == '0' && (pcValue[1] == 'x' || pcValue[1] == 'X') ? pcValue + 2 : pcValue;
    const size_t uDigits = strlen(pcDigits);
    bool bHex = uDigits >= 1 && uDigits <= 4;
    uint32_t u32Value = 0;
    for (size_t uChar = 0; bHex && uChar < uDigits; uChar++) {
        bHex = hexDigitValue(pcDigits[uChar]) != 0xFF;
        u32Value = u32Value << 4 | (bHex ? hexDigitValue(pcDigits[uChar]) : 0u);
    }
    if (!bHex) {
        fputs("mhxinfo: --explain: \"", stderr);
        printVisible(pcValue);
        fputs("\" is no 16-bit value in hex (0 to FFFF)\n", stderr);
        return false;
    }
    explain.u8Asked = 1;
    explain.u16Value = static_cast<uint16_t>(u32Value);
    return true;
}

// mhxsum as the reader has it: mhxinfo's own name with "mhxinfo" in its last part made "mhxsum"
// (build/mhxinfo gives build/mhxsum, mhxinfo.exe gives mhxsum.exe), or mhxsum from the path.
static const char* mhxsumName(char (&u8Name)[u32MaxProgramName], const char* pcInfo) {
    const char* pcBase = pcInfo;
    for (const char* pcChar = pcInfo; *pcChar != '\0'; pcChar++)
        if (*pcChar == '/' || *pcChar == '\\') pcBase = pcChar + 1;
    const char* pcInfoName = strstr(pcBase, "mhxinfo");
    if (pcInfoName == nullptr) return "mhxsum";
    const int s32Written = snprintf(u8Name, sizeof(u8Name), "%.*smhxsum%s", static_cast<int>(pcInfoName - pcInfo),
                                    pcInfo, pcInfoName + 7);
    return s32Written > 0 && static_cast<size_t>(s32Written) < sizeof(u8Name) ? u8Name : "mhxsum";
}

// Takes out mhxinfo's own options into run.facts, the rest into run.pcArguments. Returns 0 to go
// on, or the run's exit status + 1 when done.
static int takeOwnOptions(InfoRun& run, int& s32Count, const char* const* ppcVector) {
    if (s32Count > static_cast<int>(u32MaxArguments)) {
        fputs("mhxinfo: too many arguments\n", stderr);
        return 2;
    }
    int s32Kept = 0;
    for (int s32Index = 0; s32Index < s32Count; s32Index++) {
        const char* pcArgument = ppcVector[s32Index];
        if (s32Index > 0 && strcmp(pcArgument, "--json") == 0) {
            run.facts.format = ReportFormat::Json;
        } else if (s32Index > 0 && strcmp(pcArgument, "--html") == 0) {
            run.facts.format = ReportFormat::Html;
        } else if (s32Index > 0 && strncmp(pcArgument, "--allow=", 8) == 0) {
            if (!allowKinds(run.facts, pcArgument + 8)) return 2;
        } else if (s32Index > 0 && strcmp(pcArgument, "--allow") == 0) {
            if (s32Index + 1 >= s32Count) {
                fputs("mhxinfo: --allow needs a list of warning kinds\n", stderr);
                return 2;
            }
            if (!allowKinds(run.facts, ppcVector[++s32Index])) return 2;
        } else if (s32Index > 0 && strncmp(pcArgument, "--fill=", 7) == 0) {
            if (!takeFill(run.facts, pcArgument + 7)) return 2;
        } else if (s32Index > 0 && strcmp(pcArgument, "--fill") == 0) {
            if (s32Index + 1 >= s32Count) {
                fputs("mhxinfo: --fill needs a byte in hex (00 to FF)\n", stderr);
                return 2;
            }
            if (!takeFill(run.facts, ppcVector[++s32Index])) return 2;
        } else if (s32Index > 0 && strncmp(pcArgument, "--explain=", 10) == 0) {
            if (!takeExplain(run.explain, pcArgument + 10)) return 2;
        } else if (s32Index > 0 && strcmp(pcArgument, "--explain") == 0) {
            if (s32Index + 1 >= s32Count) {
                fputs("mhxinfo: --explain needs a value in hex (0 to FFFF)\n", stderr);
                return 2;
            }
            if (!takeExplain(run.explain, ppcVector[++s32Index])) return 2;
        } else if (s32Index > 0 && strncmp(pcArgument, "--fix=", 6) == 0) {
            run.pcFixOut = pcArgument + 6;
        } else if (s32Index > 0 && strcmp(pcArgument, "--fix") == 0) {
            if (s32Index + 1 >= s32Count) {
                fputs("mhxinfo: --fix needs the name of the image to write\n", stderr);
                return 2;
            }
            run.pcFixOut = ppcVector[++s32Index];
        } else if (s32Index > 0 && strcmp(pcArgument, "--big-endian") == 0) {
            run.facts.u8BigEndian = 1;
        } else if (s32Index > 0 && strcmp(pcArgument, "--help") == 0) {
            printHelp();
            return 1;
        } else if (s32Index > 0 && strcmp(pcArgument, "--version") == 0) {
            printf("mhxinfo %s\n", MHXSUM_VERSION);
            return 1;
        } else {
            run.pcArguments[s32Kept++] = pcArgument;
        }
    }
    run.pcArguments[s32Kept] = nullptr;
    s32Count = s32Kept;
    if (run.pcFixOut != nullptr && (run.pcFixOut[0] == '\0' || run.explain.u8Asked || run.facts.format == ReportFormat::Html)) {
        fputs(run.pcFixOut[0] == '\0' ? "mhxinfo: --fix needs the name of the image to write\n"
                                       : "mhxinfo: --fix goes with the text or the JSON report, not with --explain or --html\n",
              stderr);
        return 2;
    }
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

// Clears what a run before left in the record: the map's marks, the settings, the outcome and
// the options. The survey, the facts and the warnings are written afresh as the run goes.
static void startRun(InfoRun& run, int s32Count, const char* const* ppcVector) {
    clearCoverageMap(run.map);
    clearS2Data(run.s2Data);
    run.settings = RunSettings{};
    run.fileOptions.s32TokenCount = 0;
    initScanState(run.scanState);
    InfoFacts& facts = run.facts;
    facts.format = ReportFormat::Text;
    facts.u32AllowedKinds = 0;
    facts.u8Fill = 0xFF;
    facts.u8BigEndian = 0;
    facts.s32Arguments = s32Count;
    facts.ppcArguments = ppcVector;
    facts.pcMhxsum = mhxsumName(run.u8MhxsumName, s32Count > 0 && ppcVector[0] != nullptr ? ppcVector[0] : "mhxinfo");
    facts.outcome = RunOutcome{};
    facts.pExplain = nullptr;
    run.explain.u8Asked = 0;
    run.pcFixOut = nullptr;
    run.u8Quiet = 0;
    run.fix.scan.u8Known = 0;
    facts.pWrote = nullptr;
    keepNoSpan(run.target);
}

// mhxsum's run after the walk: whether it would print or patch the value, or stop with a message,
// and whether it could write the procedure file; the records a patch would change.
static void followMhxsum(InfoRun& run, FILE* pfMhxFile, bool bReadFailed) {
    const RunSettings& settings = run.settings;
    RunOutcome& outcome = run.facts.outcome;
    const char* pcIncomplete = incompleteBlocksMessage(run.scanState, settings);
    const char* pcRefusal = settings.u8PatchRequested ? updateRefusal(settings.pcMhxFile, pfMhxFile) : nullptr;
    outcome.u8ValueKnown = !bReadFailed && pcIncomplete == nullptr;
    outcome.u16Value = run.scanState.u16CheckValue;
    if (bReadFailed) {
        outcome.pcMessage = pcMhxFileErrorMessage;
    } else if (pcIncomplete != nullptr) {
        outcome.pcMessage = pcIncomplete;
        if (!run.u8Quiet) fputs(outcome.pcMessage, stderr);
    } else if (pcRefusal != nullptr) {
        outcome.pcMessage = pcRefusal;
        if (!run.u8Quiet) fputs(outcome.pcMessage, stderr);
    } else if (settings.u8PatchRequested && !run.u8Quiet) {
        PatchPlan& plan = run.plan;
        outcome.u8PlanKnown = planPatch(pfMhxFile, settings.u32CheckAddress, outcome.u16Value, run.scanState, plan) == 0;
        outcome.pcMessage = plan.pcFailure;
        if (outcome.u8PlanKnown) {
            // The check word as the records the patch changes hold it now.
            const S2Record& holder = plan.holderLine.record;
            const uint32_t u32Offset = settings.u32CheckAddress - holder.u32S2Address;
            const uint8_t u8Low = holder.u8S2Data[u32Offset];
            const uint8_t u8High = plan.u8Straddles ? plan.nextLine.record.u8S2Data[0] : holder.u8S2Data[u32Offset + 1];
            outcome.u8PlanStraddles = plan.u8Straddles;
            outcome.u16PlannedValue = static_cast<uint16_t>(u8High << 8 | u8Low);
        }
    }
    // After the value, mhxsum writes the procedure file.
    if (outcome.pcMessage == nullptr && settings.u8ProcedureRequested && !canCreateProcedureFile(settings.pcProcedureFile)) {
        outcome.pcProcedureMessage = pcProcedureFileErrorMessage;
        if (!run.u8Quiet) fputs(outcome.pcProcedureMessage, stderr);
    }
}

// The report in the form asked for. Returns the run's exit status, or 1 when it could not be printed.
static int printReport(InfoRun& run) {
    switch (run.facts.format) {
        case ReportFormat::Json: printJsonReport(run.facts, run.warnings); break;
        case ReportFormat::Html: printHtmlReport(run.facts, run.warnings); break;
        case ReportFormat::Text: printTextReport(run.facts, run.warnings); break;
    }
    if (fflush(stdout) != 0) return 1;
    return run.warnings.s32ExitStatus;
}

// Reads the image named by the settings, to its end, and finds its facts and warnings. Returns 0,
// or 1 when it cannot be opened (after mhxsum's message).
static int surveyImage(InfoRun& run, FILE*& pfMhxFile) {
    pfMhxFile = openMhxFile(run.settings.pcMhxFile);
    if (pfMhxFile == nullptr) return 1;
    // The walk and the survey over the whole image; a failed reading ends mhxsum with ERROR#103,
    // and the report tells the lines read before it. --explain keeps the loader's image over every
    // range it tries, and tries them before mhxsum's run goes on.
    ExplainRun& explain = run.explain;
    if (explain.u8Asked && run.settings.u8AddressCount != 0) {
        uint32_t u32SpanFirst = 0, u32SpanLast = 0;
        explainSpan(run.settings, u32SpanFirst, u32SpanLast);
        startExplain(explain, run.settings, run.facts.u8Fill);
        keepLoaderSpan(run.target, u32SpanFirst, u32SpanLast, explainLoaderBytes, &explain);
    }
    const bool bReadFailed = readWholeImage(run, pfMhxFile) != 0;
    if (explain.u8Asked) {
        const TargetImage& target = run.target;
        const LoaderSource source = target.pass == TargetPass::Load
                                        ? (target.u8Known ? LoaderSource::Image : LoaderSource::None)
                                    : target.u8SpanInOrder && run.facts.outcome.readFailure == ReadFailure::None
                                        ? LoaderSource::Stream
                                        : LoaderSource::None;
        explainValue(explain, run.settings, target, source, run.facts.u8Fill, pfMhxFile);
        run.facts.pExplain = &explain;
    }
    followMhxsum(run, pfMhxFile, bReadFailed);
    // The facts, the warnings and the exit status.
    computeFacts(run);
    applyRules(run);
    return 0;
}

// Whether pcPath names the image read (open as pfMhxFile) or the image to write, pcOut.
static bool namesImage(const char* pcPath, const char* pcOut, FILE* pfMhxFile) {
    if (strcmp(pcPath, pcOut) == 0 || isSameFile(pcPath, pfMhxFile)) return true;
    FILE* pfOut = fopen(pcOut, "rb");
    if (pfOut == nullptr) return false;
    const bool bSame = isSameFile(pcPath, pfOut);
    fclose(pfOut);
    return bSame;
}

// --fix: the new image from the loader's reading of the image read, unless a fact forbids it; then
// the same survey on the new image, and its report. Returns the exit status.
static int runFix(InfoRun& run, FILE* pfMhxFile) {
    RunSettings& settings = run.settings;
    const char* pcOut = run.pcFixOut;
    char u8Why[768];
    int s32Written = 1;
    if (fileKind(pfMhxFile) != FileKind::Regular) {
        snprintf(u8Why, sizeof(u8Why), "%s is no regular file: the fix must read it again", settings.pcMhxFile);
    } else if (isSameFile(pcOut, pfMhxFile)) {
        snprintf(u8Why, sizeof(u8Why), "%s is the image read, which the fix never writes: name another file", pcOut);
    } else if (settings.u8ProcedureRequested && namesImage(settings.pcProcedureFile, pcOut, pfMhxFile)) {
        snprintf(u8Why, sizeof(u8Why), "the procedure file %s is the image read or the image to write", settings.pcProcedureFile);
    } else if (settings.u8ProcedureRequested && !canCreateProcedureFile(settings.pcProcedureFile)) {
        snprintf(u8Why, sizeof(u8Why), "the procedure file %s cannot be created", settings.pcProcedureFile);
    } else {
        // Most images hold their data records in ascending order, each address once: the survey
        // read them so, and the fix writes while it reads them again.
        const ImageSurvey& survey = run.survey;
        FixOptions options{};
        options.pcOut = pcOut;
        options.bBigEndian = run.facts.u8BigEndian != 0;
        options.u8Fill = run.facts.u8Fill;
        options.bAllowBadSums = isAllowed(run.facts, WarningKind::BadChecksum);
        options.bAllowEmptyBlocks = isAllowed(run.facts, WarningKind::BlockWithoutData);
        options.bCheckWordHoldsData = checkWordHoldsProgramData(run.warnings);
        options.bStream = survey.outOfOrder.u32Count == 0 && run.facts.outcome.readFailure == ReadFailure::None &&
                          run.target.u8Known && run.target.pass == TargetPass::Stream;
        options.u32Length = recordLength(survey.u64OfLength);
        options.u16Value = run.target.u16Target;
        s32Written = writeFixedImage(run.fix, run.target, pfMhxFile, settings, run.listened, options, u8Why, sizeof(u8Why));
    }
    fclose(pfMhxFile);
    if (s32Written == 1) fprintf(stderr, "mhxinfo: --fix: %s\n", u8Why);
    if (s32Written != 0) return 1;

    // The same survey on what was written, before it takes OUT's place: an image on which mhxsum
    // still ends with a message is no fix.
    clearCoverageMap(run.map);
    clearS2Data(run.s2Data);
    initScanState(run.scanState);
    keepNoSpan(run.target);
    run.facts.outcome = RunOutcome{};
    run.facts.outcome.pcIgnoredLastToken = ignoredLastToken(run.fileOptions);
    run.u8Quiet = 0;
    run.fix.scan.u8Known = 0;
    settings.pcMhxFile = run.fix.u8TempName;
    run.facts.pWrote = &run.fix.summary;
    FILE* pfFixed = nullptr;
    if (surveyImage(run, pfFixed) != 0) {
        discardFixedImage(run.fix);
        return 1;
    }
    fclose(pfFixed);
    if (run.facts.pcEndMessage != nullptr) {
        discardFixedImage(run.fix);
        fprintf(stderr, "mhxinfo: --fix: mhxsum would end with %.9s on the image written, which is then no fix: nothing written\n",
                run.facts.pcEndMessage);
        return 1;
    }
    if (commitFixedImage(run.fix, pcOut) != 0) return 1;
    settings.pcMhxFile = pcOut;
    // mhxsum's procedure file, as mhxsum writes it for the new image.
    const RunOutcome& outcome = run.facts.outcome;
    if (settings.u8ProcedureRequested && outcome.pcMessage == nullptr &&
        writeProcedureFile(settings.pcProcedureFile, settings.u32CheckAddress, outcome.u16Value) != 0) {
        fputs(pcProcedureFileErrorMessage, stderr);
        return 1;
    }
    return printReport(run);
}

int runInfo(InfoRun& run, int s32Count, const char* const* ppcVector) {
    startRun(run, s32Count, ppcVector);
    const int s32Done = takeOwnOptions(run, s32Count, ppcVector);
    if (s32Done != 0) return s32Done - 1;

    // mhxsum's run sequence up to the walk, with its messages; where mhxsum ends with none, why.
    SilentStop stop{nullptr, false};
    if (prepareRun(s32Count, run.pcArguments, run.settings, run.fileOptions, &stop) != 0) {
        if (stop.pcArgument != nullptr) explainSilentStop(stop);
        return 1;
    }
    run.facts.outcome.pcIgnoredLastToken = ignoredLastToken(run.fileOptions);
    run.u8Quiet = run.pcFixOut != nullptr;
    FILE* pfMhxFile = nullptr;
    if (surveyImage(run, pfMhxFile) != 0) return 1;
    if (run.pcFixOut != nullptr) return runFix(run, pfMhxFile);
    fclose(pfMhxFile);
    // With --explain, the exit status says whether a reading gives the value.
    if (run.explain.u8Asked) run.warnings.s32ExitStatus = run.explain.u32Matches != 0 ? 0 : 2;
    return printReport(run);
}
