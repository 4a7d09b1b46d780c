// SPDX-License-Identifier: MIT
// textReport.cpp -- the report for people, from the facts and the warnings.
#include "info/reportPrinters.h"  // own header first: it must compile on its own

#include <cstdio>

#include "info/reportWords.h"

// The %llu conversions need exactly unsigned long long, while uint64_t is unsigned long on some
// platforms; passing it uncast through printf's variable arguments would mismatch the format
// there.
static unsigned long long ull(uint64_t u64Value) { return static_cast<unsigned long long>(u64Value); }

// Joins two tables by the same index: facts.block holds how the block's addresses are covered,
// pSurvey->block the lines where its data began and was complete. u32Block counts from 0 and is
// not checked here, so the caller keeps it below facts.u32Blocks; the reader sees it counted from
// 1.
static void printBlock(const InfoFacts& facts, uint32_t u32Block) {
    const BlockReport& block = facts.block[u32Block];
    const BlockCover& cover = block.cover;
    const BlockFacts& lines = facts.pSurvey->block[u32Block];
    // Both ends belong to the block, hence the + 1 in the size: 0x1000-0x1FFF gives 0xFFF + 1 =
    // 4096 bytes.
    printf("block %u: 0x%06X-0x%06X, %u bytes\n", u32Block + 1, block.u32First, block.u32Last,
           block.u32Last - block.u32First + 1);
    printf("  counted            %9u\n", addressesIn(cover, Cover::Counted));
    printf("  check word         %9u (left out)\n", addressesIn(cover, Cover::CheckWord));
    printf("  held, not counted  %9u\n", heldNotCounted(cover.u32Addresses));
    // Splits the total above by reason. Each number serves as an index into u32Addresses and,
    // cast, as a Cover value, so the reasons must stay consecutive from u32FirstReason. Reasons
    // with no address get no line.
    for (uint32_t u32Reason = u32FirstReason; u32Reason < u32FirstReason + u32Reasons; u32Reason++)
        if (cover.u32Addresses[u32Reason] != 0)
            printf("    %9u %s\n", cover.u32Addresses[u32Reason], coverWords(static_cast<Cover>(u32Reason)).pcWords);
    // The line is left open here: the hole ranges may follow on it, and the newline comes at the
    // start of the "held by S2 records" text below, with or without holes.
    printf("  holes              %9u", addressesIn(cover, Cover::Hole));
    if (cover.u32HoleRuns != 0) {
        printf(" in %u run%s:", cover.u32HoleRuns, plural(cover.u32HoleRuns));
        // u32HoleRuns can be larger than the number of ranges listed, so both bounds are needed to
        // stay within u32HoleFirst and u32HoleLast. The dots after the loop tell the reader that
        // more runs exist than are shown.
        for (uint32_t u32Run = 0; u32Run < cover.u32HoleRuns && u32Run < u32MaxHoleRanges; u32Run++)
            printf(" 0x%06X-0x%06X", cover.u32HoleFirst[u32Run], cover.u32HoleLast[u32Run]);
        if (cover.u32HoleRuns > u32MaxHoleRanges) printf(" ...");
    }
    printf("\n  held by S2 records %9u\n", block.u32HeldByS2);
    if (lines.u64EnteredLine == 0) {
        printf("  never entered\n");
    } else if (lines.u64CompletedLine == 0) {
        printf("  entered at line %llu, never completed\n", ull(lines.u64EnteredLine));
    } else {
        printf("  entered at line %llu, completed at line %llu\n", ull(lines.u64EnteredLine), ull(lines.u64CompletedLine));
    }
    printf("  [%s]\n", cover.u8Picture);
    // The legend is fixed text. The characters it explains are put into u8Picture elsewhere, so a
    // change to them has to be made here as well.
    printf("   # counted  . hole  : counted with holes  ! held, not counted  c check word\n");
}

// Goes from where the check word lies, to the lines that hold each of its two bytes, to the value
// they make up. The address is printed without -p too, marked as such; the value is only compared
// with mhxsum's when -p is given and mhxsum has a value.
static void printCheckWord(const InfoFacts& facts) {
    const RunSettings& settings = *facts.pSettings;
    const CheckWordReport& word = facts.checkWord;
    const uint32_t u32Check = settings.u32CheckAddress;
    printf("check word: 0x%06X-0x%06X%s", u32Check, u32Check + 1u, settings.u8PatchRequested ? "" : " (no -p)");
    // This block number already counts from 1, with 0 for "in no block", so it is printed without
    // the + 1 that printBlock adds to its index.
    if (word.u32Block != 0) printf(", inside block %u (left out)", word.u32Block);
    printf("\n");
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const CheckByteFacts& holders = facts.pSurvey->checkByte[u32Byte];
        printf("  %s byte: ", u32Byte == 0 ? "low " : "high");
        if (holders.u32Holders == 0) {
            printf("in no data record\n");
            continue;
        }
        printf("line");
        // The byte values are shown only when several lines hold the byte, as they may then
        // differ: " 12 (0x34) 40 (0x56)" against a plain " 12". The short format has no conversion
        // for the value argument; printf evaluates and ignores it, which C allows. Holders can
        // outnumber the lines kept, hence the second bound.
        for (uint32_t u32Holder = 0; u32Holder < holders.u32Holders && u32Holder < u32MaxHolderLines; u32Holder++)
            printf(holders.u32Holders > 1 ? " %llu (0x%02X)" : " %llu", ull(holders.u64HolderLine[u32Holder]),
                   holders.u8HolderValue[u32Holder]);
        if (holders.u32Holders > u32MaxHolderLines) printf(" ...");
        printf("%s\n", holders.u32Holders > 1 ? " (held again later)" : "");
    }
    if (word.u8Straddles) printf("  straddles two records\n");
    // Without a value in the file there is nothing to compare, and the lines below would print a
    // meaningless u16InFile.
    if (!word.u8InFile) return;
    printf("  value in the file: 0x%04X", static_cast<unsigned>(word.u16InFile));
    // Finishes the line begun above: the verdict carries its own newline, and the else branch
    // supplies it where no comparison is possible.
    if (settings.u8PatchRequested && facts.outcome.u8ValueKnown)
        printf(word.u8FileHoldsValue ? ", already mhxsum's value\n" : ", not mhxsum's value\n");
    else
        printf("\n");
    // Printed only when the loader's result differs, which happens when records hold the word more
    // than once with different bytes; repeating an equal value would say nothing new.
    if (word.u8Loaded && word.u16Loaded != word.u16InFile)
        printf("  a loader writing the records in file order leaves 0x%04X (the last records that hold it)\n",
               static_cast<unsigned>(word.u16Loaded));
}

// With -p: the check word the target finds, and whether it holds the target's value.
static void printTargetCheckWord(const InfoFacts& facts) {
    const TargetReport& target = facts.target;
    // Silent when the target's value is unknown, since printTarget has already said so by way of
    // printValue, which prints it whether or not mhxsum gives a value.
    if (!facts.pSettings->u8PatchRequested || !target.u8Known) return;
    printf("  the target finds 0x%04X (%s, 0x%02X where no record writes): %s\n", static_cast<unsigned>(target.u16Word),
           facts.u8BigEndian ? "high byte first" : "low byte first", facts.u8Fill,
           target.u8Accepts ? "its value, so it accepts the image" : "not its value, so it rejects the image");
}

// The line ends, the record types, the header and the facts of the lines.
static void printLines(const ImageSurvey& survey) {
    // Both counts are tested together first; otherwise a file with both kinds of line end would be
    // reported as CR LF. "none" is left for a file in which neither kind was counted.
    const char* pcEnds = survey.u64CrLfLines != 0 && survey.u64LfLines != 0 ? "mixed"
                         : survey.u64CrLfLines != 0                         ? "CR LF"
                         : survey.u64LfLines != 0                           ? "LF"
                                                                            : "none";
    // The line stays open after the semicolon so that the counts by type can be added, as in
    // "file: 12 lines, line ends: LF; S0 1 S2 10 S8 1".
    printf("file: %llu line%s, line ends: %s;", ull(survey.u64Lines), plural(survey.u64Lines), pcEnds);
    for (uint32_t u32Type = 0; u32Type < 10; u32Type++)
        if (survey.u64RecordsOfType[u32Type] != 0) printf(" S%u %llu", u32Type, ull(survey.u64RecordsOfType[u32Type]));
    if (survey.u64OtherLines != 0) printf(" other %llu", ull(survey.u64OtherLines));
    printf("\n");
    if (survey.u8HasHeader) printf("  header: \"%s\"\n", survey.u8Header);
    // Each row pairs a text with a pointer into survey, so one loop prints them all and leaves out
    // facts with a count of 0. A further fact of this kind needs only a row.
    const struct {
        const char* pcName;
        const LineFact* pFact;
    } lineFacts[] = {{"wrong checksums", &survey.badChecksum},
                     {"records out of address order", &survey.outOfOrder},
                     {"lines over 98 characters", &survey.longLine},
                     {"lines with a CR alone, no line end to mhxsum", &survey.loneCr}};
    for (const auto& fact : lineFacts)
        if (fact.pFact->u32Count != 0)
            printf("  %s: %u, the first at line %llu\n", fact.pcName, fact.pFact->u32Count, ull(fact.pFact->u64FirstLine));
}

// The span test takes the first and last entries of u32AddressList as the lowest and highest block
// addresses, so the list must be in ascending order; the count is tested for 0 first because count
// - 1 would otherwise index out of the list. With blocks from 0x1000 to 0x1FFF, S2 data from
// 0x0800 is printed. Data in a gap between blocks does not trip that test and shows up through
// s2Outside instead.
static void printFile(const InfoFacts& facts) {
    const ImageSurvey& survey = *facts.pSurvey;
    const RunSettings& settings = *facts.pSettings;
    printLines(survey);
    // The S2 data's span in text where it reaches beyond the blocks; JSON has it always.
    if (survey.u64S2First <= survey.u64S2Last && (settings.u8AddressCount == 0 ||
                                                  survey.u64S2First < settings.u32AddressList[0] ||
                                                  survey.u64S2Last > settings.u32AddressList[settings.u8AddressCount - 1]))
        printf("  S2 data: 0x%06llX-0x%06llX\n", ull(survey.u64S2First), ull(survey.u64S2Last));
    const OutsideData& outside = facts.s2Outside;
    if (outside.u32Stretches != 0)
        printf("  S2 data outside the blocks: %llu byte%s in %u stretch%s, the first 0x%06llX-0x%06llX\n",
               ull(outside.u64Addresses), plural(outside.u64Addresses), outside.u32Stretches,
               outside.u32Stretches == 1 ? "" : "es", ull(outside.u64First), ull(outside.u64Last));
    // A first address above the last means that no such data was seen; the S2 span above uses the
    // same convention.
    if (survey.u64OtherFirst <= survey.u64OtherLast)
        printf("  S1 and S3 data: 0x%06llX-0x%06llX\n", ull(survey.u64OtherFirst), ull(survey.u64OtherLast));
    // The count covers all such lines, but the reason in brackets is that of the first one only.
    // The same holds for the unread lines below.
    if (survey.skippedLines.u32Count != 0)
        printf("  S2 lines that are no record: %u, the first at line %llu (%s)\n", survey.skippedLines.u32Count,
               ull(survey.skippedLines.u64FirstLine), skippedWords(survey.firstSkippedWhy));
    if (survey.unreadRecordLine.u32Count != 0)
        printf("  lines that look like data records, not read: %u, the first at line %llu (it has %s)\n",
               survey.unreadRecordLine.u32Count, ull(survey.unreadRecordLine.u64FirstLine),
               unreadWords(survey.firstUnreadWhy));
    // The termination record in text only where it says something: a start address, or data after it.
    if (survey.u64TerminationLine != 0 && (survey.u32StartAddress != 0 || survey.dataAfterTermination.u32Count != 0))
        printf("  termination record: line %llu, start address 0x%X\n", ull(survey.u64TerminationLine),
               survey.u32StartAddress);
    // "After it" refers to the termination record line, which the condition above prints as well
    // whenever this count is not 0 and a termination line is known.
    if (survey.dataAfterTermination.u32Count != 0)
        printf("  data records after it: %u, the first at line %llu\n", survey.dataAfterTermination.u32Count,
               ull(survey.dataAfterTermination.u64FirstLine));
    if (survey.u8NoFinalLineEnd) printf("  the last line has no line end\n");
    if (survey.u8CtrlZ)
        printf("  0x1A at offset %llu ends the file%s\n", ull(survey.u64CtrlZOffset),
               survey.u8AfterCtrlZ ? "; bytes follow it" : "");
}

// Where and why reading failed, in words.
static void printReadFailure(const RunOutcome& outcome) {
    const unsigned long long uLine = ull(outcome.u64FailedLine);
    // None prints nothing, so the function can be called for any run without a value. There is no
    // default, which lets compilers that check switches over enums point out an enumerator without
    // a case.
    switch (outcome.readFailure) {
        case ReadFailure::ShortRecord:
            printf("  reading ends at line %llu: an S2 record shorter than its count says\n", uLine);
            break;
        case ReadFailure::LongRecord:
            printf("  reading ends at line %llu: an S2 record whose count claims %u data bytes, more than a line holds "
                   "(%u)\n",
                   uLine, outcome.u32FailedDataCount, u32MaxRecordDataBytes);
            break;
        case ReadFailure::ReadError:
            printf("  reading ends at line %llu: the file cannot be read there (a read error, or it shrank)\n", uLine);
            break;
        case ReadFailure::None:
            break;
    }
}

// What a target computes, beside mhxsum's value.
static void printTarget(const InfoFacts& facts) {
    // An unknown value ends the function early, so u16Value and u8Agrees are read only when they
    // mean something. Agreement is tested first; only without it does the text distinguish a
    // different value from mhxsum having none.
    const TargetReport& target = facts.target;
    if (!target.u8Known) {
        printf("target: unknown (the image cannot be read from its start a second time, as a pipe cannot)\n");
        return;
    }
    printf("target: %s 0x%04X (what a target reading its Flash computes; 0x%02X where the image holds nothing): %s\n",
           algorithmName(*facts.pSettings), static_cast<unsigned>(target.u16Value), facts.u8Fill,
           target.u8Agrees                      ? "the same as mhxsum's value"
           : facts.outcome.u8ValueKnown ? "differs from mhxsum's value"
                                        : "mhxsum gives no value");
}

// Without a value, pcMessage is printed with no null test, so such a run must carry a message.
// %.9s prints at most its first nine characters. The target's line closes both paths, as a target
// may have a value where mhxsum has none.
static void printValue(const InfoFacts& facts) {
    const RunSettings& settings = *facts.pSettings;
    const RunOutcome& outcome = facts.outcome;
    if (!outcome.u8ValueKnown) {
        printf("value: none; mhxsum stops with %.9s (standard error)\n", outcome.pcMessage);
        printReadFailure(outcome);
        printTarget(facts);
        return;
    }
    const unsigned uValue = outcome.u16Value;
    printf("value: %s 0x%04X\n", algorithmName(settings), uValue);
    // A value and a message together mean that the sum was finished but patching was not. This
    // case must come before the plain -p case, which would otherwise announce a patch that mhxsum
    // never makes.
    if (settings.u8PatchRequested && outcome.pcMessage != nullptr) {
        printf("  mhxsum stops before patching it at 0x%X, with %.9s (standard error)\n", settings.u32CheckAddress,
               outcome.pcMessage);
    } else if (settings.u8PatchRequested) {
        printf("  mhxsum would patch it at 0x%X: '0x%04X' patched in MHX file: %s\n", settings.u32CheckAddress, uValue,
               settings.pcMhxFile);
    } else {
        printf("  mhxsum would print: Generated %s: 0x%04X\n", algorithmName(settings), uValue);
    }
    // Tested apart from the patching above, so a procedure file is reported with or without -p.
    // Address and value are both printed in hex without 0x, and "written" appears only when pWrote
    // is set.
    if (settings.u8ProcedureRequested && outcome.pcProcedureMessage != nullptr) {
        printf("  procedure file %s: mhxsum cannot create it, and ends with %.9s (standard error)\n",
               settings.pcProcedureFile, outcome.pcProcedureMessage);
    } else if (settings.u8ProcedureRequested) {
        printf("  procedure file %s: set memory /word %X = %X (%s)\n", settings.pcProcedureFile, settings.u32CheckAddress,
               uValue, facts.pWrote != nullptr ? "written" : "not written");
    }
    printTarget(facts);
}

static void printWarnings(const WarningList& warnings) {
    for (uint32_t u32Warning = 0; u32Warning < warnings.u32Count; u32Warning++) {
        const Warning& warning = warnings.warning[u32Warning];
        printf("warning%s: %s\n", warning.u8Allowed ? " (allowed)" : "", warning.u8Text);
        // A warning with no command ends after its text. For the others the "fix" line is put
        // together from three writes, with the newline added after printFixLine.
        if (warning.u32Commands == 0) continue;
        fputs("  fix: ", stdout);
        printFixLine(warning.commands, warning.u32Commands, false);
        fputs("\n", stdout);
    }
    // The order of the cases matters: a reason for holding the joint fix back is given even when
    // commands were collected, and the commands are printed only when none of the earlier cases
    // applies.
    if (warnings.u32Count == 0) {
        printf("warnings: none\n");
    } else if (warnings.pcFixAllHeldBack != nullptr) {
        printf("fix all: none (%s)\n", warnings.pcFixAllHeldBack);
    } else if (warnings.u32FixAllCommands == 0) {
        printf("fix all: none (no warning left has a command)\n");
    } else {
        fputs("fix all: ", stdout);
        printFixLine(warnings.fixAll, warnings.u32FixAllCommands, false);
        fputs("\n", stdout);
    }
}

// --explain: the readings that give the value, fewest differences first, or what was tried.
static void printExplain(const ExplainRun& explain, const RunSettings& settings) {
    if (explain.u32Matches == 0) {
        char u8Tried[u32TriedWords];
        explainTriedWords(explain, settings, u8Tried);
        printf("0x%04X: no reading gives it\n%s\n", explain.u16Value, u8Tried);
        return;
    }
    printf("0x%04X: %u of %u variants tried give it, fewest differences from mhxsum's rule first:\n", explain.u16Value,
           explain.u32Matches, explain.u32Tried);
    // The matches are printed as stored; the order promised in the heading has to be in
    // explain.match already.
    for (uint32_t u32Match = 0; u32Match < explain.u32Matches; u32Match++) {
        char u8Words[u32MatchWords];
        explainMatchWords(explain.match[u32Match], settings, u8Words);
        printf("0x%04X = %s\n", explain.u16Value, u8Words);
    }
}

// --fix: what it wrote; then, where the new image has nothing left to warn about, that alone.
static bool printWrote(const InfoFacts& facts, const WarningList& warnings) {
    // pWrote must not be null, which printTextReport checks before the call. The return value
    // tells it whether the report is complete (true) or the full report on the new image must
    // follow (false).
    const FixSummary& wrote = *facts.pWrote;
    printf("wrote %s: %llu data records of up to %u bytes, in address order, each address once\n", wrote.pcOut,
           static_cast<unsigned long long>(wrote.u64Records), wrote.u32RecordBytes);
    printf("  records out of address order in the image read: %llu\n", static_cast<unsigned long long>(wrote.u64Reordered));
    printf("  block bytes no record wrote, now 0x%02X: %llu\n", wrote.u8Fill, static_cast<unsigned long long>(wrote.u64Filled));
    printf("  bytes a later record wrote again with another value (the last one kept): %llu\n",
           static_cast<unsigned long long>(wrote.u64Replaced));
    if (wrote.u8Patched)
        printf("  check word 0x%X: the target's value 0x%04X, %s\n", wrote.u32CheckAddress, static_cast<unsigned>(wrote.u16Value),
               wrote.u8BigEndian ? "high byte first" : "low byte first");
    if (wrote.u8AddressZero) printf("  address 0: its byte in a record of its own at load address 0, which mhxsum does not read\n");
    if (wrote.u64KeptBeyond != 0)
        printf("  above 0xFFFFFF: %llu S3 records, in address order, which mhxsum does not read\n",
               static_cast<unsigned long long>(wrote.u64KeptBeyond));
    // An allowed warning is still an entry in the list and counts here, so it too leads to the
    // full report.
    if (warnings.s32ExitStatus != 0 || warnings.u32Count != 0) return false;
    const RunSettings& settings = *facts.pSettings;
    printf("%s: no warnings; %s: %s 0x%04X\n", wrote.pcOut,
           settings.u8PatchRequested ? "mhxsum's value, the target's value and the check word agree"
                                     : "mhxsum's value and the target's agree",
           algorithmName(settings), static_cast<unsigned>(facts.target.u16Value));
    return true;
}

// Chooses one of three reports: --explain prints its readings and nothing else; a --fix whose new
// image has no warnings ends after the summary; all other runs get the full report. In the second
// test, && keeps printWrote from running without pWrote, and its summary stays on top of the full
// report when it returns false.
void printTextReport(const InfoFacts& facts, const WarningList& warnings) {
    if (facts.pExplain != nullptr) {
        printExplain(*facts.pExplain, *facts.pSettings);
        return;
    }
    if (facts.pWrote != nullptr && printWrote(facts, warnings)) return;
    printf("image: %s\n", facts.pSettings->pcMhxFile);
    printValue(facts);
    for (uint32_t u32Block = 0; u32Block < facts.u32Blocks; u32Block++) printBlock(facts, u32Block);
    printCheckWord(facts);
    printTargetCheckWord(facts);
    printFile(facts);
    printWarnings(warnings);
}
