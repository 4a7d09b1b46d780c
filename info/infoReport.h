// SPDX-License-Identifier: MIT
// infoReport.h -- mhxinfo's report: what the value covers, as text for people or as one JSON
// object for scripts, and the warnings, each naming a pitfall and its fix.
#pragma once

#include <cstdint>

#include "cli/runSettings.h"
#include "info/coverageMap.h"
#include "info/imageSurvey.h"
#include "output/mhxPatcher.h"

// Why reading the image failed (mhxsum's ERROR#103).
enum class ReadFailure : uint8_t { None, ShortRecord, LongRecord, ReadError };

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
    uint32_t u32Warnings;         // set by the report
};

// Prints the report on standard output, as text or as JSON, and counts its warnings.
void printReport(InfoResult& result, bool bJson);
