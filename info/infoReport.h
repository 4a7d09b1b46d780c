// SPDX-License-Identifier: MIT
// infoReport.h -- mhxinfo's report: what the value covers, as text for people or as one JSON
// object for scripts, and the warnings, each naming a pitfall and its fix.
#pragma once

#include <cstdint>

#include "cli/runSettings.h"
#include "info/coverageMap.h"
#include "info/fixCommand.h"
#include "info/imageSurvey.h"
#include "output/mhxPatcher.h"

// Why reading the image failed (mhxsum's ERROR#103).
enum class ReadFailure : uint8_t { None, ShortRecord, LongRecord, ReadError };

// The pitfalls mhxinfo warns about, each with its name in the report.
enum class WarningKind : uint8_t {
    Holes, AfterComplete, CompletingRecord, AddressZero, S1S3Records, CountedTwice, OutOfOrder, BadChecksum,
    CheckWordTwice, ValueNotHeld, CheckWordNotBlank, NoFinalLineEnd, CtrlZ, SkippedLines, ReadFailure,
    BlockWithoutData, NoS2Records, DataAfterTermination, OptionsFileLastToken
};
constexpr uint32_t u32WarningKinds = 19;

const char* warningKindName(WarningKind kind);

// The kind named by the u32Length characters at pcName; false for no kind.
bool findWarningKind(const char* pcName, uint32_t u32Length, WarningKind& kind);

// Everything the report draws on.
struct InfoResult {
    const RunSettings* pSettings;
    const ImageSurvey* pSurvey;
    const ScanState* pState;
    BlockCover blockCover[u32MaxAddresses / 2];
    uint8_t u8ValueKnown;         // the walk completed every block: the value is known
    const char* pcMessage;        // the message mhxsum would end with, or null
    uint8_t u8PlanKnown;          // with -p: the records the patch would change are known
    const PatchPlan* pPlan;
    ReadFailure readFailure;
    uint64_t u64FailedLine;        // the line where reading failed
    uint32_t u32FailedDataCount;   // the data bytes the failed record's count claims
    const char* pcProcedureMessage;  // ERROR#105 when the procedure file cannot be created, or null
    const char* pcIgnoredLastToken;  // the options file's last token when it is an option, or null
    int s32Arguments;             // the command line, as given
    const char* const* ppcArguments;
    uint32_t u32AllowedKinds;     // bit k: warnings of kind k are reported but leave the exit status alone
    const char* pcMhxsum;         // mhxsum as the reader has it, for the fixes that patch
    uint32_t u32Warnings;         // set by the report: the warnings not allowed
    int s32ExitStatus;            // set by the report: 0, 1 an error, 2 warnings, 3 the value not held
};

enum class ReportFormat : uint8_t { Text, Json, Html, Count };

// Prints the report on standard output, as text, JSON or an HTML page, counts its warnings and sets
// the exit status.
void printReport(InfoResult& result, ReportFormat format);

// --- the facts every form of the report shares ----------------------------------------------------

// The check word's value as the records mhxsum patches hold it (else the first that hold it); false
// when a byte is in no data record.
bool valueInFile(const InfoResult& result, uint16_t& u16Value);
// What a loader that writes the records in file order leaves at the check word.
bool loaderValue(const InfoResult& result, uint16_t& u16Value);
// The image holds its value: in the records mhxsum patches and as a loader leaves it.
bool holdsValue(const InfoResult& result);
// The check word straddles two records (those mhxsum patches, where it knows them).
bool straddles(const InfoResult& result);
// The block (1-based) that holds u32Address, or 0.
uint32_t blockOf(const RunSettings& settings, uint32_t u32Address);
// The block (1-based) that holds the check word's first byte, else its second, or 0.
uint32_t checkWordBlock(const RunSettings& settings);
const char* algorithmName(const RunSettings& settings);
// Addresses of the block (0-based) that S2 data records hold.
uint32_t heldByS2(const InfoResult& result, uint32_t u32Block);
// Every warning in the form asked for (Count prints nothing), then the fix for all; sets the
// warning count and the exit status. HTML: the items of a list, then the fix for all.
void printWarnings(InfoResult& result, ReportFormat format);
