// SPDX-License-Identifier: MIT
// warningRules.cpp -- one rule per kind of warning, each appending a warning record; the fix for
// all and the exit status follow from the list.
#include "info/warningRules.h"  // own header first: it must compile on its own

#include "info/ruleContext.h"

#include <cstdio>

const FixRecipe rewriteOnly{1, 0, 0, {}, {}};
static const char* const pcUnreadable =
    " (no command: srec_cat cannot read the image while it holds S2 lines that are no record)";

void addWarning(RuleContext& rules, WarningKind kind, const char* pcText, const FixRecipe* pRecipe) {
    WarningList& list = rules.list;
    if (list.u32Count == u32MaxWarnings) return;
    Warning& warning = list.warning[list.u32Count++];
    warning.kind = kind;
    warning.u8Allowed = isAllowed(rules.facts, kind);
    warning.blockedBy = BlockedBy::None;
    warning.u32Commands = 0;
    const bool bBlocked = pRecipe != nullptr && pRecipe->u8Rewrite && !rules.bSrecReadable;
    snprintf(warning.u8Text, sizeof(warning.u8Text), "%s%s", pcText, bBlocked ? pcUnreadable : "");
    if (bBlocked) {
        warning.applicability = Applicability::Blocked;
        warning.blockedBy = BlockedBy::SrecCatCannotRead;
        pRecipe = nullptr;
    } else if (pRecipe == nullptr) {
        warning.applicability = Applicability::Decision;
    } else {
        warning.applicability = Applicability::Runs;
        warning.u32Commands = buildFix(*pRecipe, rules.fixContext, warning.commands);
    }
    if (warning.u8Allowed) return;
    list.u32NotAllowed++;
    if (pRecipe == nullptr) return;
    list.u32Fixable++;
    mergeRecipe(list.combined, *pRecipe);
}

// --- the check word ------------------------------------------------------------------------------

static void ruleCheckWordTwice(RuleContext& rules) {
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const CheckByteFacts& facts = rules.survey.checkByte[u32Byte];
        if (facts.u32Holders < 2) continue;
        char u8Text[512];
        snprintf(u8Text, sizeof(u8Text),
                 "the check word's %s byte is held by %u records, the first at lines %llu and %llu; mhxsum patches "
                 "only one, and a loader writing in file order keeps the last; the fix keeps the last and writes "
                 "each address once",
                 u32Byte == 0 ? "low" : "high", facts.u32Holders, static_cast<unsigned long long>(facts.u64HolderLine[0]),
                 static_cast<unsigned long long>(facts.u64HolderLine[1]));
        addWarning(rules, WarningKind::CheckWordTwice, u8Text, &rewriteOnly);
        return;
    }
}

static void ruleCheckWordNotBlank(RuleContext& rules) {
    const CheckWordReport& word = rules.facts.checkWord;
    const unsigned uValue = rules.facts.outcome.u16Value;
    if (!word.u8InFile || word.u16InFile == 0xFFFF || word.u16InFile == uValue) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "the check word at 0x%X holds 0x%04X, neither blank (0xFFFF) nor the value 0x%04X: either program data "
             "that patching would overwrite, or the image changed since it was patched; no command: decide which "
             "before patching",
             rules.settings.u32CheckAddress, static_cast<unsigned>(word.u16InFile), uValue);
    addWarning(rules, WarningKind::CheckWordNotBlank, u8Text, nullptr);
}

static void ruleValueNotHeld(RuleContext& rules) {
    const CheckWordReport& word = rules.facts.checkWord;
    const unsigned uValue = rules.facts.outcome.u16Value;
    char u8Text[512];
    FixRecipe recipe{};
    recipe.u8Patch = 1;
    if (word.u8InFile && word.u16InFile != uValue) {
        snprintf(u8Text, sizeof(u8Text),
                 "the image does not hold its value: 0x%04X at 0x%X, where the file holds 0x%04X; patch it", uValue,
                 rules.settings.u32CheckAddress, static_cast<unsigned>(word.u16InFile));
        // Where a later record holds the check word too, a loader keeps that one: the patch goes
        // into an image that holds each address once.
        recipe.u8Rewrite = rules.survey.checkByte[0].u32Holders > 1 || rules.survey.checkByte[1].u32Holders > 1;
    } else if (word.u8Loaded && word.u16Loaded != uValue) {
        snprintf(u8Text, sizeof(u8Text),
                 "the image does not hold its value as a loader writes it: the record mhxsum patches holds 0x%04X at "
                 "0x%X, but a later record holds 0x%04X there, which a loader writing in file order keeps; write each "
                 "address once, then patch",
                 uValue, rules.settings.u32CheckAddress, static_cast<unsigned>(word.u16Loaded));
        recipe.u8Rewrite = 1;
    } else {
        return;
    }
    addWarning(rules, WarningKind::ValueNotHeld, u8Text, &recipe);
}

// A byte of the check word in no data record of any type: mhxsum cannot patch it (the walk never
// completes a block whose last address it is, or the patch finds no record), and a loader writes
// nothing there. The fill writes it, and the patch follows.
static void ruleCheckWordNotHeld(RuleContext& rules) {
    const CheckByteFacts* pBytes = rules.survey.checkByte;
    const bool bLow = pBytes[0].u32Holders + pBytes[0].u32OtherHolders == 0;
    const bool bHigh = pBytes[1].u32Holders + pBytes[1].u32OtherHolders == 0;
    if ((!bLow && !bHigh) || rules.facts.outcome.readFailure != ReadFailure::None) return;
    const uint32_t u32Check = rules.settings.u32CheckAddress;
    char u8Ends[64] = "";
    if (rules.facts.pcEndMessage != nullptr)
        snprintf(u8Ends, sizeof(u8Ends), ", so mhxsum ends with %.9s", rules.facts.pcEndMessage);
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "the check word's %s at 0x%X %s in no data record (a slot the linker does not write)%s; fill it, then "
             "patch",
             bLow && bHigh ? "bytes" : bLow ? "low byte" : "high byte", bLow ? u32Check : u32Check + 1u,
             bLow && bHigh ? "are" : "is", u8Ends);
    FixRecipe recipe{};
    addFill(recipe, bLow ? u32Check : u32Check + 1u, bHigh ? u32Check + 2u : u32Check + 1u);
    recipe.u8Patch = 1;
    addWarning(rules, WarningKind::CheckWordNotHeld, u8Text, &recipe);
}

static void checkWordRules(RuleContext& rules) {
    if (!rules.settings.u8PatchRequested) return;
    ruleCheckWordNotHeld(rules);
    ruleCheckWordTwice(rules);
    if (!rules.facts.outcome.u8ValueKnown || !rules.facts.outcome.u8PlanKnown) return;
    ruleCheckWordNotBlank(rules);
    ruleValueNotHeld(rules);
}

// --- the image -----------------------------------------------------------------------------------

static void ruleOutOfOrder(RuleContext& rules) {
    const LineFact& fact = rules.survey.outOfOrder;
    if (fact.u32Count == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "%u record%s out of ascending address order, the first at line %llu; the walk counts in file order: sort "
             "them",
             fact.u32Count, plural(fact.u32Count), static_cast<unsigned long long>(fact.u64FirstLine));
    addWarning(rules, WarningKind::OutOfOrder, u8Text, &rewriteOnly);
}

static void ruleSkippedLines(RuleContext& rules) {
    const ImageSurvey& survey = rules.survey;
    if (survey.skippedLines.u32Count == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "%u S2 line%s that mhxsum reads as no record (the first, at line %llu, has %s): mhxsum skips them "
             "without a word, and their bytes are not in the value; no command: mend them with the tool that wrote "
             "the image",
             survey.skippedLines.u32Count, plural(survey.skippedLines.u32Count),
             static_cast<unsigned long long>(survey.skippedLines.u64FirstLine), skippedWords(survey.firstSkippedWhy));
    addWarning(rules, WarningKind::SkippedLines, u8Text, nullptr);
}

// Where reading failed, the lines after it were never read: the failure is the warning.
static void ruleNoS2Records(RuleContext& rules) {
    const ImageSurvey& survey = rules.survey;
    if (survey.u64S2RecordLines != 0 || rules.facts.outcome.readFailure != ReadFailure::None) return;
    const bool bOther = survey.u64RecordsOfType[1] + survey.u64RecordsOfType[3] != 0;
    // srec_cat writes S1 and S3 data as S2 only within 24-bit addresses.
    const bool bConvertible = survey.u64OtherFirst <= survey.u64OtherLast && survey.u64OtherFirst <= 0xFFFFFF;
    const char* pcHolds = survey.u64Lines == 0 ? "nothing: the file is empty"
                          : linesEndInCrAlone(survey)
                              ? "lines that end in a CR alone, which mhxsum reads as an ordinary character, not a line "
                                "end; no command: save the file with CR LF or LF line ends"
                          : bOther && bConvertible
                              ? "S1 or S3 records, which mhxsum does not read; convert them to S2"
                          : bOther ? "S1 or S3 records above 0xFFFFFF, beyond what an S2 record addresses; no command: "
                                     "decide where the data belong"
                          : survey.u64Lines == survey.u64OtherLines ? "no line that starts with S and a digit"
                                                                     : "only S-record lines without data for it";
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text), "the image holds no S2 record, so mhxsum counts nothing of it; it holds %s", pcHolds);
    addWarning(rules, WarningKind::NoS2Records, u8Text,
               bOther && bConvertible && !linesEndInCrAlone(survey) ? &rewriteOnly : nullptr);
}

static void ruleDataAfterTermination(RuleContext& rules) {
    const ImageSurvey& survey = rules.survey;
    if (survey.dataAfterTermination.u32Count == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "%u data record%s after the termination record at line %llu, the first at line %llu: mhxsum reads them, "
             "but a loader may stop at the termination record; put it last",
             survey.dataAfterTermination.u32Count, plural(survey.dataAfterTermination.u32Count),
             static_cast<unsigned long long>(survey.u64TerminationLine),
             static_cast<unsigned long long>(survey.dataAfterTermination.u64FirstLine));
    addWarning(rules, WarningKind::DataAfterTermination, u8Text, &rewriteOnly);
}

static void ruleOptionsFileLastToken(RuleContext& rules) {
    const char* pcToken = rules.facts.outcome.pcIgnoredLastToken;
    if (pcToken == nullptr) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "the options file's last word, %s, is read only as the value of the option before it, never as an "
             "option; no command: give it a value or move it before another option",
             pcToken);
    addWarning(rules, WarningKind::OptionsFileLastToken, u8Text, nullptr);
}

// mhxsum reads the -p value only up to a character that is no hex digit: a typo patches another
// address without a word.
static void ruleOptionValueCut(RuleContext& rules) {
    const char* pcRest = rules.facts.pcCheckAddressRest;
    if (pcRest == nullptr) return;
    char u8Text[512];
    const char* pcValue = rules.settings.pcCheckAddressText;
    snprintf(u8Text, sizeof(u8Text),
             "the value of -p, \"%s\", is read only up to \"%s\": mhxsum takes the check address 0x%X and ignores "
             "\"%s\" without a word; no command: give the address in hex digits alone",
             pcValue, pcRest, rules.settings.u32CheckAddress, pcRest);
    addWarning(rules, WarningKind::OptionValueCut, u8Text, nullptr);
}

static void ruleBadChecksum(RuleContext& rules) {
    const LineFact& fact = rules.survey.badChecksum;
    if (fact.u32Count == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "%u record%s with a wrong checksum, the first at line %llu; mhxsum does not check them, but a loader "
             "rejects them: if the data are right, the fix writes fresh checksums; if not, rebuild the image",
             fact.u32Count, plural(fact.u32Count), static_cast<unsigned long long>(fact.u64FirstLine));
    addWarning(rules, WarningKind::BadChecksum, u8Text, &rewriteOnly);
}

// A line that would be a data record but for what stands before it or its case: mhxsum reads
// none of it, and a fill would write over its data.
static void ruleUnreadRecordLine(RuleContext& rules) {
    const ImageSurvey& survey = rules.survey;
    if (survey.unreadRecordLine.u32Count == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "%u line%s that would be data records but for what stands before them or their case (the first, line "
             "%llu, has %s and would hold 0x%llX-0x%llX): mhxsum does not read them, and the fix for all would fill "
             "over their data; no command: correct them by hand",
             survey.unreadRecordLine.u32Count, plural(survey.unreadRecordLine.u32Count),
             static_cast<unsigned long long>(survey.unreadRecordLine.u64FirstLine), unreadWords(survey.firstUnreadWhy),
             static_cast<unsigned long long>(survey.u64UnreadFirst), static_cast<unsigned long long>(survey.u64UnreadLast));
    addWarning(rules, WarningKind::UnreadRecordLine, u8Text, nullptr);
}

static void ruleNoFinalLineEnd(RuleContext& rules) {
    if (!rules.survey.u8NoFinalLineEnd || !rules.survey.u8UnreadS2) return;
    addWarning(rules, WarningKind::NoFinalLineEnd,
               "the last line, an S2 record, has no line end, so mhxsum does not read it; rewrite the image", &rewriteOnly);
}

static void ruleCtrlZ(RuleContext& rules) {
    if (!rules.survey.u8CtrlZ || !rules.survey.u8AfterCtrlZ) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "a 0x1A at offset %llu ends the file for mhxsum; what follows it is not read; no command: decide whether "
             "what follows belongs to the image",
             static_cast<unsigned long long>(rules.survey.u64CtrlZOffset));
    addWarning(rules, WarningKind::CtrlZ, u8Text, nullptr);
}

static void imageRules(RuleContext& rules) {
    ruleOutOfOrder(rules);
    ruleSkippedLines(rules);
    ruleUnreadRecordLine(rules);
    ruleNoS2Records(rules);
    ruleDataAfterTermination(rules);
    ruleOptionsFileLastToken(rules);
    ruleOptionValueCut(rules);
    ruleBadChecksum(rules);
    checkWordRules(rules);
    ruleNoFinalLineEnd(rules);
    ruleCtrlZ(rules);
}

// 1 for an error, 3 with -p when the image does not hold its value (whatever is allowed), 2 for
// warnings not allowed, else 0.
static int exitStatus(const InfoFacts& facts, const WarningList& list) {
    if (facts.pcEndMessage != nullptr) return 1;
    if (facts.pSettings->u8PatchRequested && !facts.checkWord.u8HoldsValue) return 3;
    return list.u32NotAllowed != 0 ? 2 : 0;
}

void applyRules(InfoRun& run) {
    WarningList& list = run.warnings;
    list.u32Count = 0;
    list.u32NotAllowed = 0;
    list.u32Fixable = 0;
    list.combined = FixRecipe{};
    list.u32FixAllCommands = 0;
    list.u8FixAllHeldBack = 0;
    RuleContext rules{run.facts, run.survey, run.settings, list,
                      FixContext{&run.settings, run.facts.pcMhxsum, run.survey.outOfOrder.u32Count != 0,
                                 run.survey.badChecksum.u32Count != 0},
                      run.survey.skippedLines.u32Count == 0 && run.facts.outcome.readFailure != ReadFailure::ShortRecord};
    blockRules(rules);
    imageRules(rules);
    // A rewrite changes the value wherever it fills: with -p the value is patched afterwards.
    if (list.combined.u8Rewrite && run.settings.u8PatchRequested) list.combined.u8Patch = 1;
    // While a line that looks like a record is unread, a rewrite would fill over its data.
    list.u8FixAllHeldBack = list.u32Fixable != 0 && run.survey.unreadRecordLine.u32Count != 0;
    if (list.u32Fixable != 0 && !list.u8FixAllHeldBack)
        list.u32FixAllCommands = buildFix(list.combined, rules.fixContext, list.fixAll);
    list.s32ExitStatus = exitStatus(run.facts, list);
}
