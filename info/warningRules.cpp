// SPDX-License-Identifier: MIT
// warningRules.cpp -- one rule per kind of warning, each appending a warning record; the fix for
// all and the exit status follow from the list.
#include "info/warningRules.h"  // own header first: it must compile on its own

#include "info/ruleContext.h"

#include <cstdio>
#include <cstring>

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

// The check word as a loader leaves it holds program data: a byte some record writes is not the
// fill byte, and the word is neither the target's value (in the order the target reads it) nor
// mhxsum's (low byte first, as mhxsum patches it).
static bool checkWordHoldsData(const RuleContext& rules) {
    const InfoFacts& facts = rules.facts;
    bool bWritten = false;
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++)
        bWritten = bWritten || (facts.target.u8ByteLoaded[u32Byte] && facts.target.u8Byte[u32Byte] != facts.u8Fill);
    if (!bWritten || !facts.target.u8Known || facts.target.u8Accepts) return false;
    const uint16_t u16LowFirst = facts.u8BigEndian ? static_cast<uint16_t>(facts.target.u16Word >> 8 | facts.target.u16Word << 8)
                                                   : facts.target.u16Word;
    return !(facts.outcome.u8ValueKnown && u16LowFirst == facts.outcome.u16Value);
}

// Whether the fills of recipe write u32First..u32Last (a fill never starts at address 0).
static bool filled(const FixRecipe& recipe, uint32_t u32First, uint32_t u32Last) {
    for (uint32_t u32Fill = 0; u32Fill < recipe.u32Fills; u32Fill++)
        if (u32First >= recipe.u32FillFirst[u32Fill] && u32Last < recipe.u32FillEnd[u32Fill]) return true;
    return false;
}

// Why a fix that rewrites the image with recipe's fills cannot patch it after, or null. After its rewrite (every data record as a
// loader writes it, sorted, each address once, its fills), mhxsum's value is the target's when
// srec_cat reads what the loader reads, every block address but the check word is written, and no
// block holds address 0; the patch then writes the value where the target reads it, over no
// program data.
static const char* patchHeldBack(const RuleContext& rules, const FixRecipe& recipe) {
    const InfoFacts& facts = rules.facts;
    const ImageSurvey& survey = rules.survey;
    if (facts.u8BigEndian) return "mhxsum patches low byte first, and the target reads the check word high byte first";
    if (checkWordHoldsData(rules) && !isAllowed(facts, WarningKind::CheckWordNotBlank))
        return "the check word holds what may be program data (check_word_not_blank)";
    if (!rules.bSrecReadable || facts.outcome.readFailure != ReadFailure::None || survey.loneCr.u32Count != 0 ||
        survey.u8AfterCtrlZ)
        return "srec_cat would not read the records a loader reads";
    const uint32_t u32Check = rules.settings.u32CheckAddress;
    if (u32Check == 0 || u32Check == 0xFFFFFFFF)
        return "the check word holds address 0, where a record starts at load address 0, which mhxsum never patches";
    if (u32Check >= 0xFFFFFF)
        return "the check word's high byte lies above 0xFFFFFF, where no S2 record reaches, so mhxsum cannot patch it";
    for (uint32_t u32Block = 0; u32Block < facts.u32Blocks; u32Block++) {
        const BlockReport& block = facts.block[u32Block];
        if (block.u32First == 0 && u32Check != 0 && u32Check != 0xFFFFFFFF)
            return "a block holds address 0, which mhxsum never counts (address_zero_in_block)";
        uint32_t u32From = block.u32First;
        uint32_t u32RunFirst = 0;
        uint32_t u32RunLast = 0;
        while (nextHoleRun(rules.map, u32From, block.u32Last, u32RunFirst, u32RunLast))
            if (!filled(recipe, u32RunFirst, u32RunLast)) return "holes would be left, which mhxsum skips and a target reads";
    }
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++)
        if (!facts.target.u8ByteLoaded[u32Byte] && !filled(recipe, u32Check + u32Byte, u32Check + u32Byte))
            return "the check word would be in no record, so mhxsum could not patch it";
    return nullptr;
}

static void ruleCheckWordNotBlank(RuleContext& rules) {
    if (!checkWordHoldsData(rules)) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "the check word at 0x%X holds 0x%04X as a loader leaves it, neither blank (0x%02X%02X) nor the target's "
             "value 0x%04X nor mhxsum's: either program data that patching would overwrite, or the image changed "
             "since it was patched; no command: decide which before patching",
             rules.settings.u32CheckAddress, static_cast<unsigned>(rules.facts.target.u16Word), rules.facts.u8Fill,
             rules.facts.u8Fill, static_cast<unsigned>(rules.facts.target.u16Value));
    addWarning(rules, WarningKind::CheckWordNotBlank, u8Text, nullptr);
}

// With -p: the check word a target finds does not hold its value, so the target rejects the image.
static void ruleValueNotHeld(RuleContext& rules) {
    const InfoFacts& facts = rules.facts;
    const TargetReport& target = facts.target;
    if (!target.u8Known || target.u8Accepts) return;
    // The patch goes into a copy that holds each address once, so that no later record holds
    // other bytes there.
    FixRecipe recipe{};
    recipe.u8Rewrite = 1;
    recipe.u8Patch = 1;
    const char* pcRefusal = patchHeldBack(rules, recipe);
    char u8Text[640];
    snprintf(u8Text, sizeof(u8Text),
             "the check word at 0x%X holds 0x%04X as a loader leaves it (%s), not the target's value 0x%04X: a target "
             "rejects the image; %s%s",
             rules.settings.u32CheckAddress, static_cast<unsigned>(target.u16Word),
             facts.u8BigEndian ? "high byte first" : "low byte first", static_cast<unsigned>(target.u16Value),
             pcRefusal == nullptr ? "patch a copy" : "no command: ", pcRefusal == nullptr ? "" : pcRefusal);
    addWarning(rules, WarningKind::ValueNotHeld, u8Text, pcRefusal == nullptr ? &recipe : nullptr);
}

// The check word holds the target's value with its bytes the other way round: the byte order the
// target reads it in is not the one asked for.
static void ruleCheckWordByteOrder(RuleContext& rules) {
    const InfoFacts& facts = rules.facts;
    if (!facts.target.u8Known || !facts.target.u8Swapped) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "the check word at 0x%X holds the target's value 0x%04X %s: a target that reads it %s accepts it; no "
             "command: %s",
             rules.settings.u32CheckAddress, static_cast<unsigned>(facts.target.u16Value),
             facts.u8BigEndian ? "low byte first" : "high byte first", facts.u8BigEndian ? "so" : "as a big-endian word",
             facts.u8BigEndian ? "leave out --big-endian if the target reads it low byte first"
                               : "give --big-endian if the target reads it high byte first (HCS12, S12Z, 68k)");
    addWarning(rules, WarningKind::CheckWordByteOrder, u8Text, nullptr);
}

// A byte of the check word in no data record of any type: mhxsum cannot patch it (the walk never
// completes a block whose last address it is, or the patch finds no record), and a loader writes
// nothing there. The fill writes it, and the patch follows.
static void ruleCheckWordNotHeld(RuleContext& rules) {
    const bool bLow = !rules.facts.target.u8ByteLoaded[0];
    const bool bHigh = !rules.facts.target.u8ByteLoaded[1];
    if ((!bLow && !bHigh) || !rules.facts.target.u8Known || rules.facts.outcome.readFailure != ReadFailure::None) return;
    const uint32_t u32Check = rules.settings.u32CheckAddress;
    FixRecipe recipe{};
    addFill(recipe, bLow ? u32Check : u32Check + 1u, bHigh ? u32Check + 2u : u32Check + 1u);
    const char* pcRefusal = patchHeldBack(rules, recipe);
    char u8Ends[64] = "";
    if (rules.facts.pcEndMessage != nullptr)
        snprintf(u8Ends, sizeof(u8Ends), ", so mhxsum ends with %.9s", rules.facts.pcEndMessage);
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "the check word's %s at 0x%X %s in no data record (a slot the linker does not write)%s; fill it%s%s%s",
             bLow && bHigh ? "bytes" : bLow ? "low byte" : "high byte", bLow ? u32Check : u32Check + 1u,
             bLow && bHigh ? "are" : "is", u8Ends, pcRefusal == nullptr ? ", then patch" : " (no patch after it: ",
             pcRefusal == nullptr ? "" : pcRefusal, pcRefusal == nullptr ? "" : ")");
    recipe.u8Patch = pcRefusal == nullptr;
    addWarning(rules, WarningKind::CheckWordNotHeld, u8Text, &recipe);
}

static void checkWordRules(RuleContext& rules) {
    if (!rules.settings.u8PatchRequested) return;
    ruleCheckWordNotHeld(rules);
    ruleCheckWordTwice(rules);
    ruleCheckWordNotBlank(rules);
    ruleCheckWordByteOrder(rules);
    ruleValueNotHeld(rules);
}

// --- the target ----------------------------------------------------------------------------------

// mhxsum's value is not what a target computes: where the first difference lies and how many
// addresses differ; the warnings of their causes say why.
static void ruleTargetDiffers(RuleContext& rules) {
    const InfoFacts& facts = rules.facts;
    const TargetReport& target = facts.target;
    if (!target.u8Known || !facts.outcome.u8ValueKnown || target.u8Agrees) return;
    const uint64_t u64Differing = target.u64NotCounted + target.u64Overwritten;
    char u8Where[256];
    if (target.u8HasFirstDiffering) {
        snprintf(u8Where, sizeof(u8Where),
                 "the target reads %llu byte%s that mhxsum counts otherwise or not at all, the first at 0x%X",
                 static_cast<unsigned long long>(u64Differing), plural(u64Differing), target.u32FirstDiffering);
    } else if (target.u64CountedAgain != 0) {
        snprintf(u8Where, sizeof(u8Where), "mhxsum counts %llu byte%s more than once, where records overlap",
                 static_cast<unsigned long long>(target.u64CountedAgain), plural(target.u64CountedAgain));
    } else {
        snprintf(u8Where, sizeof(u8Where),
                 "mhxsum counts the same bytes, but in the records' file order, not in address order");
    }
    char u8Text[640];
    snprintf(u8Text, sizeof(u8Text),
             "a target computes 0x%04X, not mhxsum's 0x%04X: %s; the warnings of the causes say what to change",
             static_cast<unsigned>(target.u16Value), static_cast<unsigned>(facts.outcome.u16Value), u8Where);
    addWarning(rules, WarningKind::TargetDiffers, u8Text, nullptr);
}

// Bytes mhxsum counted that a later record writes again with other bytes: a loader keeps the
// later ones.
static void ruleOverwritten(RuleContext& rules) {
    const TargetReport& target = rules.facts.target;
    if (!target.u8Known || target.u32OverwriteRecords == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "%llu byte%s that mhxsum counted %s written again with other bytes by %u later record%s, the first at "
             "line %llu (0x%X); a loader keeps the later bytes, mhxsum counted the earlier: the fix keeps the last "
             "record's bytes and writes each address once",
             static_cast<unsigned long long>(target.u64Overwritten), plural(target.u64Overwritten),
             target.u64Overwritten == 1 ? "is" : "are", target.u32OverwriteRecords, plural(target.u32OverwriteRecords),
             static_cast<unsigned long long>(target.u64OverwriteLine), target.u32OverwriteFirst);
    addWarning(rules, WarningKind::Overwritten, u8Text, &rewriteOnly);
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
             "%llu, has %s and would hold 0x%llX-0x%llX): mhxsum does not read them, and a rewrite would lose their "
             "data; no command: correct them by hand",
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
    ruleTargetDiffers(rules);
    ruleOverwritten(rules);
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

// 3 with -p when a target rejects the check word (whatever is allowed, before anything else); 1
// for an error; 2 for warnings not allowed; else 0.
static int exitStatus(const InfoFacts& facts, const WarningList& list) {
    if (facts.pSettings->u8PatchRequested && facts.target.u8Known && !facts.target.u8Accepts) return 3;
    if (facts.pcEndMessage != nullptr) return 1;
    return list.u32NotAllowed != 0 ? 2 : 0;
}

bool checkWordHoldsProgramData(const WarningList& list) {
    for (uint32_t u32Warning = 0; u32Warning < list.u32Count; u32Warning++)
        if (list.warning[u32Warning].kind == WarningKind::CheckWordNotBlank && !list.warning[u32Warning].u8Allowed) return true;
    return false;
}

// The facts that decide whether mhxinfo --fix would write, as the survey has them; where mhxsum's
// walk ended early, as the loader's reading of the whole file has them.
static void fixFactsOfRun(const InfoRun& run, FixFacts& facts) {
    const InfoFacts& info = run.facts;
    const bool bAllowBadSums = isAllowed(info, WarningKind::BadChecksum);
    const bool bAllowEmpty = isAllowed(info, WarningKind::BlockWithoutData);
    if (run.fix.scan.u8Known) {
        fixFactsOfScan(run.fix, run.target, run.settings, bAllowBadSums, bAllowEmpty, facts);
    } else {
        const ImageSurvey& survey = run.survey;
        facts.pastEnd = survey.pastEnd;
        facts.unread = survey.unreadRecordLine;
        facts.badDataSums = survey.badDataChecksum;
        facts.u8BadSumsAllowed = bAllowBadSums;
        facts.u32EmptyBlock = 0;
        for (uint32_t u32Block = 0; u32Block < info.u32Blocks && !bAllowEmpty && facts.u32EmptyBlock == 0; u32Block++)
            if (info.block[u32Block].u8WithoutData) facts.u32EmptyBlock = u32Block + 1;
    }
    facts.u8CheckWordHoldsData = checkWordHoldsProgramData(run.warnings);
}

void applyRules(InfoRun& run) {
    WarningList& list = run.warnings;
    list.u32Count = 0;
    list.u32NotAllowed = 0;
    list.u32Fixable = 0;
    list.u32FixAllCommands = 0;
    list.pcFixAllHeldBack = nullptr;
    RuleContext rules{run.facts, run.survey, run.settings, run.map, list,
                      FixContext{&run.settings, run.facts.pcMhxsum, run.survey.outOfOrder.u32Count != 0,
                                 run.survey.badChecksum.u32Count != 0, run.facts.u8Fill},
                      run.survey.skippedLines.u32Count == 0 && run.facts.outcome.readFailure != ReadFailure::ShortRecord};
    blockRules(rules);
    imageRules(rules);
    list.s32ExitStatus = exitStatus(run.facts, list);
    // The fix for all is mhxinfo --fix with the same options, where it would write an image: it
    // reads what a loader reads, fills, sorts and patches in one go.
    const bool bRejected = list.s32ExitStatus == 3;
    if (list.u32Fixable == 0 && !bRejected) return;
    if (run.facts.pWrote != nullptr) {
        list.pcFixAllHeldBack = "this is the image mhxinfo --fix wrote: what is left, no rewrite ends";
        return;
    }
    FixFacts facts{};
    fixFactsOfRun(run, facts);
    if (!run.target.u8Known) {
        list.pcFixAllHeldBack = "mhxinfo --fix could not read the image as a loader does";
    } else if (fixRefusal(facts, run.settings, list.u8HeldBackText, sizeof(list.u8HeldBackText))) {
        list.pcFixAllHeldBack = list.u8HeldBackText;
    } else if (buildFixAll(run.facts, list.fixAll[0])) {
        list.u32FixAllCommands = 1;
    }
}
