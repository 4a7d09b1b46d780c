// SPDX-License-Identifier: MIT
// jsonReport.cpp -- the report as one JSON object, from the facts and the warnings.
#include "info/reportPrinters.h"  // own header first: it must compile on its own

#include <cstdio>

#include "info/reportWords.h"

// Writes the report to standard output as one JSON object, piece by piece, without building it in
// memory first. printJsonReport fixes the order of the sections and calls one static printer for
// each. Those printers write whole members with their trailing commas, so each relies on something
// following it, and printWarnings has to come last because it closes the object. All values are
// read from the const facts and warnings, and nothing is stored back. File names, the header and
// warning texts go through printJsonString, while fixed words are printed directly between quotes.
// The casts to unsigned long long match the %llu in the formats.
static unsigned long long ull(uint64_t u64Value) { return static_cast<unsigned long long>(u64Value); }

static const char* boolean(bool bValue) { return bValue ? "true" : "false"; }

// Ends with a comma, so another member has to follow in the same object. A fact that never
// occurred is still printed, with count 0, so the key is present in every report.
static void printLineFact(const char* pcName, const LineFact& fact) {
    printf("    \"%s\": {\"count\": %u, \"first_line\": %llu},\n", pcName, fact.u32Count, ull(fact.u64FirstLine));
}

// u32Block is 0-based and indexes both the block reports and the survey's blocks, so the two
// arrays must be in the same order. The closing brace is left without comma or newline, because
// only the caller knows whether another block follows.
static void printBlock(const InfoFacts& facts, uint32_t u32Block) {
    const BlockReport& block = facts.block[u32Block];
    const BlockCover& cover = block.cover;
    const BlockFacts& lines = facts.pSurvey->block[u32Block];
    // Both ends are inclusive, hence the + 1 in the size: a block from 4096 to 8191 has 8191 -
    // 4096 + 1 = 4096 addresses.
    printf("    {\"first\": %u, \"last\": %u, \"size\": %u, \"counted\": %u, \"check_word\": %u,\n", block.u32First,
           block.u32Last, block.u32Last - block.u32First + 1, addressesIn(cover, Cover::Counted),
           addressesIn(cover, Cover::CheckWord));
    printf("     \"held_not_counted\": {\"total\": %u", heldNotCounted(cover.u32Addresses));
    // The reasons are taken as consecutive Cover values starting at u32FirstReason, and each
    // supplies its own JSON key through coverWords. A reason placed outside that run of values
    // would be missing here.
    for (uint32_t u32Reason = u32FirstReason; u32Reason < u32FirstReason + u32Reasons; u32Reason++)
        printf(", \"%s\": %u", coverWords(static_cast<Cover>(u32Reason)).pcKey, cover.u32Addresses[u32Reason]);
    printf("},\n     \"holes\": {\"bytes\": %u, \"runs\": %u, \"first_runs\": [", addressesIn(cover, Cover::Hole),
           cover.u32HoleRuns);
    for (uint32_t u32Run = 0; u32Run < block.u32ListedRuns; u32Run++)
        printf("%s[%u, %u]", u32Run == 0 ? "" : ", ", block.u32RunFirst[u32Run], block.u32RunLast[u32Run]);
    // The block may have more hole runs than the report lists: with 20 runs and 8 listed,
    // first_runs_cut is true, telling a script that the list is incomplete. The picture is printed
    // without escaping, so it must hold no quote or backslash.
    printf("], \"first_runs_cut\": %s},\n     \"held_by_s2\": %u, \"bytes_fed\": %llu, \"entered_line\": %llu, "
           "\"completed_line\": %llu, \"picture\": \"%s\"}",
           boolean(block.u32ListedRuns < cover.u32HoleRuns), block.u32HeldByS2, ull(lines.u64BytesFed),
           ull(lines.u64EnteredLine), ull(lines.u64CompletedLine), cover.u8Picture);
}

static void printCheckWord(const InfoFacts& facts) {
    const RunSettings& settings = *facts.pSettings;
    const CheckWordReport& word = facts.checkWord;
    printf("  \"check_word\": {\"address\": %u, \"patch\": %s, \"block\": %u, \"straddles\": %s,\n",
           settings.u32CheckAddress, boolean(settings.u8PatchRequested), word.u32Block, boolean(word.u8Straddles));
    // Index 0 is the low byte and index 1 the high byte of the check word.
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const CheckByteFacts& holders = facts.pSurvey->checkByte[u32Byte];
        printf("    \"%s\": {\"holders\": %u, \"lines\": [", u32Byte == 0 ? "low" : "high", holders.u32Holders);
        // u32Holders may be larger than the number of lines kept, so the second bound stops the
        // loop before the end of the array. A script must therefore not take the length of the
        // list for the number of holders.
        for (uint32_t u32Holder = 0; u32Holder < holders.u32Holders && u32Holder < u32MaxHolderLines; u32Holder++)
            printf("%s%llu", u32Holder == 0 ? "" : ", ", ull(holders.u64HolderLine[u32Holder]));
        printf("], \"values\": [");
        // Same bounds as the loop above, so the nth value belongs to the nth line.
        for (uint32_t u32Holder = 0; u32Holder < holders.u32Holders && u32Holder < u32MaxHolderLines; u32Holder++)
            printf("%s%u", u32Holder == 0 ? "" : ", ", holders.u8HolderValue[u32Holder]);
        printf("]},\n");
    }
    // A flag decides, not the value itself, since 0 is a valid check word and must stay distinct
    // from null.
    if (word.u8InFile) {
        printf("    \"value_in_file\": %u, ", word.u16InFile);
    } else {
        printf("    \"value_in_file\": null, ");
    }
    if (word.u8Loaded) {
        printf("\"loader_value\": %u, ", word.u16Loaded);
    } else {
        printf("\"loader_value\": null, ");
    }
    printf("\"holds_value\": %s},\n", boolean(word.u8HoldsValue));
}

// Where the image's data lie: the spans and the ranges of S2 and of S1 and S3 data, and the S2
// data outside the blocks.
static void printDataPlaces(const InfoFacts& facts) {
    const ImageSurvey& survey = *facts.pSurvey;
    const struct {
        const char* pcName;
        uint64_t u64First, u64Last;
    } spans[] = {{"s2_data", survey.u64S2First, survey.u64S2Last}, {"s1_s3_data", survey.u64OtherFirst, survey.u64OtherLast}};
    for (const auto& span : spans) {
        // A span whose first address lies above its last is empty and becomes null. A single byte
        // has first equal to last and is still printed.
        if (span.u64First <= span.u64Last) {
            printf("    \"%s\": {\"first\": %llu, \"last\": %llu},\n", span.pcName, ull(span.u64First), ull(span.u64Last));
        } else {
            printf("    \"%s\": null,\n", span.pcName);
        }
    }
    const struct {
        const char* pcName;
        const DataRanges* pRanges;
    } lists[] = {{"s2_ranges", &survey.s2Ranges}, {"s1_s3_ranges", &survey.otherRanges}};
    // Unlike the spans above, a list without ranges stays an object with an empty array.
    for (const auto& list : lists) {
        printf("    \"%s\": {\"bytes\": %llu, \"joined\": %s, \"ranges\": [", list.pcName, ull(list.pRanges->u64Bytes),
               boolean(list.pRanges->u8Joined));
        for (uint32_t u32Range = 0; u32Range < list.pRanges->u32Count; u32Range++)
            printf("%s[%llu, %llu]", u32Range == 0 ? "" : ", ", ull(list.pRanges->u64First[u32Range]),
                   ull(list.pRanges->u64Last[u32Range]));
        printf("]},\n");
    }
    const OutsideData& outside = facts.s2Outside;
    printf("    \"s2_outside_blocks\": {\"bytes\": %llu, \"stretches\": %u, \"first\": ", ull(outside.u64Addresses),
           outside.u32Stretches);
    // Without a stretch there are no meaningful ends to print, so null stands in for the pair.
    // Otherwise the pair gives the ends of one stretch, while bytes and stretches count them all.
    if (outside.u32Stretches != 0) {
        printf("[%llu, %llu]},\n", ull(outside.u64First), ull(outside.u64Last));
    } else {
        printf("null},\n");
    }
}

// Opens the "file" object, which printDataPlaces also adds members to. It is closed by the second
// brace in either branch of ctrl_z, so that member must stay last.
static void printFile(const InfoFacts& facts) {
    const ImageSurvey& survey = *facts.pSurvey;
    printf("  \"file\": {\"lines\": %llu, \"lf_lines\": %llu, \"crlf_lines\": %llu, \"records\": {", ull(survey.u64Lines),
           ull(survey.u64LfLines), ull(survey.u64CrLfLines));
    // One key for each type from S0 to S9, printed even when its count is 0.
    for (uint32_t u32Type = 0; u32Type < 10; u32Type++)
        printf("%s\"S%u\": %llu", u32Type == 0 ? "" : ", ", u32Type, ull(survey.u64RecordsOfType[u32Type]));
    printf("}, \"other_lines\": %llu,\n    \"header\": ", ull(survey.u64OtherLines));
    // The flag separates an image without a header, null, from one whose header is an empty
    // string.
    if (survey.u8HasHeader) {
        printJsonString(survey.u8Header);
    } else {
        printf("null");
    }
    printf(",\n");
    printLineFact("bad_checksums", survey.badChecksum);
    printLineFact("out_of_order", survey.outOfOrder);
    printLineFact("long_lines", survey.longLine);
    printLineFact("lone_cr", survey.loneCr);
    // The reason for the first skipped line is looked up only when there is one; otherwise the
    // word is "none".
    printf("    \"skipped_lines\": {\"count\": %u, \"first_line\": %llu, \"why\": \"%s\"},\n", survey.skippedLines.u32Count,
           ull(survey.skippedLines.u64FirstLine),
           survey.skippedLines.u32Count != 0 ? skippedKey(survey.firstSkippedWhy) : "none");
    // Here unreadKey is called even when the count is 0, so it needs a word for that state too.
    printf("    \"unread_record_lines\": {\"count\": %u, \"first_line\": %llu, \"why\": \"%s\", \"first\": ",
           survey.unreadRecordLine.u32Count, ull(survey.unreadRecordLine.u64FirstLine), unreadKey(survey.firstUnreadWhy));
    if (survey.unreadRecordLine.u32Count != 0) {
        printf("[%llu, %llu]},\n", ull(survey.u64UnreadFirst), ull(survey.u64UnreadLast));
    } else {
        printf("null},\n");
    }
    if (survey.u64TerminationLine != 0) {
        printf("    \"termination\": {\"line\": %llu, \"start_address\": %u},\n", ull(survey.u64TerminationLine),
               survey.u32StartAddress);
    } else {
        printf("    \"termination\": null,\n");
    }
    printLineFact("data_after_termination", survey.dataAfterTermination);
    printDataPlaces(facts);
    printf("    \"final_line_end\": %s,\n", boolean(!survey.u8NoFinalLineEnd));
    if (survey.u8CtrlZ) {
        printf("    \"ctrl_z\": {\"offset\": %llu, \"bytes_follow\": %s}},\n", ull(survey.u64CtrlZOffset),
               boolean(survey.u8AfterCtrlZ));
    } else {
        printf("    \"ctrl_z\": null},\n");
    }
}

// "fix": the first command, "fix_then": the one that follows it, each null when absent.
static void printFix(const FixCommand* pCommands, uint32_t u32Commands) {
    // Writes two members with no comma after them, so the caller can either continue or close the
    // object. It serves both the single warnings and the fix for all. With a count of 0 pCommands
    // is not read.
    fputs("\"fix\": ", stdout);
    if (u32Commands > 0) {
        printJsonCommand(pCommands[0]);
    } else {
        fputs("null", stdout);
    }
    fputs(", \"fix_then\": ", stdout);
    if (u32Commands > 1) {
        printJsonCommand(pCommands[1]);
    } else {
        fputs("null", stdout);
    }
}

// Writes the last members of the report and the brace that closes the whole object.
static void printWarnings(const InfoFacts& facts, const WarningList& warnings) {
    printf("  \"allowed\": [");
    // The comma depends on the kinds already listed, not on u32Kind: if only kinds 2 and 5 are
    // allowed, kind 2 gets no comma and kind 5 gets one.
    for (uint32_t u32Kind = 0, u32Listed = 0; u32Kind < u32WarningKinds; u32Kind++)
        if (isAllowed(facts, static_cast<WarningKind>(u32Kind)))
            printf("%s\"%s\"", u32Listed++ == 0 ? "" : ", ", warningKindName(static_cast<WarningKind>(u32Kind)));
    printf("],\n  \"warnings\": [");
    for (uint32_t u32Warning = 0; u32Warning < warnings.u32Count; u32Warning++) {
        const Warning& warning = warnings.warning[u32Warning];
        printf("%s\n    {\"kind\": \"%s\", \"allowed\": %s, \"text\": ", u32Warning == 0 ? "" : ",",
               warningKindName(warning.kind), boolean(warning.u8Allowed));
        printJsonString(warning.u8Text);
        fputs(", ", stdout);
        printFix(warning.commands, warning.u32Commands);
        printf(", \"applicability\": \"%s\"", applicabilityName(warning.applicability));
        // This key is left out, not set to null, unless the fix is blocked.
        if (warning.applicability == Applicability::Blocked)
            printf(", \"blocked_by\": \"%s\"", blockedByName(warning.blockedBy));
        fputs("}", stdout);
    }
    // With no warnings the bracket closes on the same line, giving []; otherwise it goes on a line
    // of its own. The two spaces at the end indent the "fix" that follows.
    printf("%s],\n  ", warnings.u32Count == 0 ? "" : "\n  ");
    // At the top level the same two keys hold the commands that fix all warnings together.
    printFix(warnings.fixAll, warnings.u32FixAllCommands);
    printf(",\n  \"fix_held_back\": ");
    if (warnings.pcFixAllHeldBack != nullptr) {
        printJsonString(warnings.pcFixAllHeldBack);
    } else {
        fputs("null", stdout);
    }
    printf(",\n  \"exit_status\": %d\n}\n", warnings.s32ExitStatus);
}

static void printProcedureFile(const InfoFacts& facts) {
    const RunSettings& settings = *facts.pSettings;
    printf("  \"procedure_file\": ");
    // Null covers both cases: no procedure file asked for, and no name known for it.
    if (!settings.u8ProcedureRequested || settings.pcProcedureFile == nullptr) {
        printf("null,\n");
        return;
    }
    printf("{\"name\": ");
    printJsonString(settings.pcProcedureFile);
    if (facts.outcome.u8ValueKnown) {
        // The command takes address and value in hexadecimal, unlike the decimal numbers elsewhere
        // in the report. Address 4096 with value 48879 gives "set memory /word 1000 = BEEF".
        printf(", \"command\": \"set memory /word %X = %X\"},\n", settings.u32CheckAddress,
               static_cast<unsigned>(facts.outcome.u16Value));
    } else {
        printf(", \"command\": null},\n");
    }
}

// What a target computes over its Flash, and with -p the check word it finds there.
static void printTarget(const InfoFacts& facts) {
    const TargetReport& target = facts.target;
    if (!target.u8Known) {
        printf("  \"target\": null,\n");
        return;
    }
    // "differing" adds the addresses not counted and those overwritten: 3 and 2 give 5.
    printf("  \"target\": {\"value\": %u, \"fill\": %u, \"agrees\": %s, \"big_endian\": %s, \"differing\": %llu, "
           "\"first_differing\": ",
           static_cast<unsigned>(target.u16Value), facts.u8Fill, target.u8Agrees ? "true" : "false",
           facts.u8BigEndian ? "true" : "false", ull(target.u64NotCounted + target.u64Overwritten));
    if (target.u8HasFirstDiffering) {
        printf("%u", target.u32FirstDiffering);
    } else {
        printf("null");
    }
    // Without -p both keys are still written, as null, so that null for "accepts" is not mistaken
    // for a refusal.
    if (facts.pSettings->u8PatchRequested) {
        printf(", \"check_word\": %u, \"accepts\": %s},\n", static_cast<unsigned>(target.u16Word),
               target.u8Accepts ? "true" : "false");
    } else {
        printf(", \"check_word\": null, \"accepts\": null},\n");
    }
}

// --explain: the value, the variants tried, and each match with its differences.
static void printExplain(const ExplainRun& explain) {
    printf("  \"explain\": {\"value\": %u, \"tried\": %u, \"matches\": [", static_cast<unsigned>(explain.u16Value),
           explain.u32Tried);
    for (uint32_t u32Match = 0; u32Match < explain.u32Matches; u32Match++) {
        const ExplainMatch& match = explain.match[u32Match];
        const ExplainReading& reading = match.reading;
        printf("%s\n    {\"algorithm\": \"%s\", \"data\": \"%s\", \"fill\": ", u32Match == 0 ? "" : ",",
               explainAlgorithmName(match.u8Algorithm), reading.u8Loader ? "loader" : "walk");
        // Only a loader reading with a byte fill has a number to show; a walk, or a loader reading
        // with another kind of fill, gets null.
        if (reading.u8Loader && reading.fill == ExplainFill::Byte) {
            printf("%u", static_cast<unsigned>(reading.u8Fill));
        } else {
            printf("null");
        }
        // The type of "ranges" varies: an object for a single block, a string for the other
        // choices. u8Block is 0-based, so block 0 is printed as 1, matching the numbering used in
        // the rest of the report.
        if (reading.ranges == ExplainRanges::Block) {
            printf(", \"ranges\": {\"block\": %u}", reading.u8Block + 1u);
        } else {
            printf(", \"ranges\": \"%s\"", explainRangesKey(reading.ranges));
        }
        printf(", \"check_word\": \"%s\", \"byte_order\": \"%s\", \"differences\": %u, \"target_view\": %s}",
               reading.u8CheckIncluded ? "included" : "left_out", match.u8Swapped ? "swapped" : "as_is",
               static_cast<unsigned>(match.u8Differences), match.u8TargetsView ? "true" : "false");
    }
    printf("%s]},\n", explain.u32Matches == 0 ? "" : "\n  ");
}

// --fix: what it wrote, the image the rest of the report is of.
static void printWrote(const FixSummary& wrote) {
    printf("  \"wrote\": {\"records\": %llu, \"record_bytes\": %u, \"out_of_order\": %llu, \"filled\": %llu, "
           "\"replaced\": %llu, \"check_word\": ",
           ull(wrote.u64Records), wrote.u32RecordBytes, ull(wrote.u64Reordered), ull(wrote.u64Filled), ull(wrote.u64Replaced));
    // "check_word" is the address here and "check_value" what was written there. Both branches
    // write both keys, since the format above ends with the first key already open.
    if (wrote.u8Patched) {
        printf("%u, \"check_value\": %u", wrote.u32CheckAddress, static_cast<unsigned>(wrote.u16Value));
    } else {
        printf("null, \"check_value\": null");
    }
    printf(", \"big_endian\": %s, \"address_zero_record\": %s, \"kept_above_24_bits\": %llu},\n",
           wrote.u8BigEndian ? "true" : "false", wrote.u8AddressZero ? "true" : "false", ull(wrote.u64KeptBeyond));
}

void printJsonReport(const InfoFacts& facts, const WarningList& warnings) {
    const RunSettings& settings = *facts.pSettings;
    const RunOutcome& outcome = facts.outcome;
    printf("{\n  \"image\": ");
    printJsonString(settings.pcMhxFile);
    printf(",\n  \"algorithm\": \"%s\",\n", algorithmName(settings));
    // Without --fix the key is absent rather than null; "explain" below is treated the same way.
    if (facts.pWrote != nullptr) printWrote(*facts.pWrote);
    if (outcome.u8ValueKnown) {
        printf("  \"value\": %u,", static_cast<unsigned>(outcome.u16Value));
    } else {
        printf("  \"value\": null,");
    }
    if (facts.pcEndMessage != nullptr) {
        // Keeps only the code at the start of the message: "ERROR#105" is exactly nine characters.
        printf(" \"error\": \"%.9s\",\n", facts.pcEndMessage);
    } else {
        printf(" \"error\": null,\n");
    }
    printTarget(facts);
    if (facts.pExplain != nullptr) printExplain(*facts.pExplain);
    printf("  \"blocks\": [\n");
    for (uint32_t u32Block = 0; u32Block < facts.u32Blocks; u32Block++) {
        printBlock(facts, u32Block);
        // JSON allows no comma after the last element, so only blocks with a successor get one.
        printf("%s\n", u32Block + 1 < facts.u32Blocks ? "," : "");
    }
    printf("  ],\n  \"read_failure\": ");
    if (outcome.readFailure == ReadFailure::None) {
        printf("null,\n");
    } else {
        printf("{\"line\": %llu, \"reason\": \"%s\"},\n", ull(outcome.u64FailedLine), readFailureKey(outcome.readFailure));
    }
    printProcedureFile(facts);
    printCheckWord(facts);
    printFile(facts);
    // Has to stay the last call: it ends the object opened at the top of this function.
    printWarnings(facts, warnings);
}
