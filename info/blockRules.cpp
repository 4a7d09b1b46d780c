// SPDX-License-Identifier: MIT
// blockRules.cpp -- the rules of each block: holes, bytes held and not counted and why, bytes
// counted twice, a block without data or from address 0, and the read failure that leaves the
// blocks unknown.
#include "info/ruleContext.h"

#include <cstdio>

// A span of addresses as text into a buffer, empty for an empty span.
static const char* spanText(uint64_t u64First, uint64_t u64Last, char (&u8Span)[48]) {
    u8Span[0] = '\0';
    if (u64First <= u64Last)
        snprintf(u8Span, sizeof(u8Span), "0x%llX-0x%llX", static_cast<unsigned long long>(u64First),
                 static_cast<unsigned long long>(u64Last));
    return u8Span;
}

static void ruleReadFailure(RuleContext& rules) {
    const RunOutcome& outcome = rules.facts.outcome;
    char u8Text[512];
    const unsigned long long uLine = static_cast<unsigned long long>(outcome.u64FailedLine);
    if (outcome.readFailure == ReadFailure::LongRecord) {
        snprintf(u8Text, sizeof(u8Text),
                 "line %llu holds a record of %u data bytes, more than mhxsum reads from a line (%u); write records "
                 "of at most 32 bytes",
                 uLine, outcome.u32FailedDataCount, u32MaxRecordDataBytes);
        addWarning(rules, WarningKind::ReadFailure, u8Text, &rewriteOnly);
    } else if (outcome.readFailure == ReadFailure::ShortRecord) {
        snprintf(u8Text, sizeof(u8Text),
                 "line %llu holds an S2 record shorter than its count says, so mhxsum stops there; no command: "
                 "rebuild the image with the tool that wrote it",
                 uLine);
        addWarning(rules, WarningKind::ReadFailure, u8Text, nullptr);
    } else {
        snprintf(u8Text, sizeof(u8Text), "the file cannot be read after line %llu; read it again or copy it",
                 uLine - 1);
        addWarning(rules, WarningKind::ReadFailure, u8Text, nullptr);
    }
}

// A block the image holds no byte of is in the wrong place, not full of holes: a fill would
// checksum filler.
static void ruleBlockWithoutData(RuleContext& rules, uint32_t u32Block) {
    const ImageSurvey& survey = rules.survey;
    const BlockReport& block = rules.facts.block[u32Block];
    const bool bS2 = survey.u64S2First <= survey.u64S2Last;
    const bool bOther = survey.u64OtherFirst <= survey.u64OtherLast;
    char u8Where[160] = "no data at all";
    char u8S2Span[48];
    char u8OtherSpan[48];
    if (bS2 || bOther)
        snprintf(u8Where, sizeof(u8Where), "%s%s%s%s%s", bS2 ? "S2 data at " : "",
                 spanText(survey.u64S2First, survey.u64S2Last, u8S2Span), bS2 && bOther ? " and " : "",
                 bOther ? "S1 and S3 data at " : "", spanText(survey.u64OtherFirst, survey.u64OtherLast, u8OtherSpan));
    char u8Text[512];
    if (linesEndInCrAlone(survey)) {
        snprintf(u8Text, sizeof(u8Text),
                 "block %u (0x%X-0x%X) holds no byte of the image that mhxsum reads: the file's lines end in a CR "
                 "alone (the first on line %llu), which mhxsum reads as an ordinary character, not a line end; no "
                 "command: save the file with CR LF or LF line ends",
                 u32Block + 1, block.u32First, block.u32Last, static_cast<unsigned long long>(survey.loneCr.u64FirstLine));
        addWarning(rules, WarningKind::BlockWithoutData, u8Text, nullptr);
        return;
    }
    snprintf(u8Text, sizeof(u8Text),
             "block %u (0x%X-0x%X) holds no byte of the image, which has %s; no command: decide which addresses are "
             "right (banked addresses against an image of global ones, or the other way round) and change the "
             "block or the image; a fill would only checksum 0x%02X filler",
             u32Block + 1, block.u32First, block.u32Last, u8Where, rules.facts.u8Fill);
    addWarning(rules, WarningKind::BlockWithoutData, u8Text, nullptr);
}

// The fill of every block whose holes a fill completes: the fix of every holes warning, so that
// one ends them all.
static FixRecipe holesRecipe(const InfoFacts& facts) {
    FixRecipe recipe{};
    for (uint32_t u32Block = 0; u32Block < facts.u32Blocks; u32Block++)
        if (facts.block[u32Block].u8HolesToFill)
            addFill(recipe, facts.block[u32Block].u32First, facts.block[u32Block].u32Last + 1);
    return recipe;
}

static void ruleHoles(RuleContext& rules, uint32_t u32Block, const FixRecipe& recipe) {
    const BlockReport& block = rules.facts.block[u32Block];
    if (!block.u8HolesToFill) return;
    const uint32_t u32Holes = addressesIn(block.cover, Cover::Hole);
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "block %u: %u byte%s in %u hole%s, which mhxsum skips and a target reads as 0x%02X; fill them", u32Block + 1,
             u32Holes, plural(u32Holes), block.cover.u32HoleRuns, plural(block.cover.u32HoleRuns), rules.facts.u8Fill);
    addWarning(rules, WarningKind::Holes, u8Text, &recipe);
}

static void ruleAfterComplete(RuleContext& rules, uint32_t u32Block) {
    const uint32_t u32After = addressesIn(rules.facts.block[u32Block].cover, Cover::AfterComplete);
    if (u32After == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "block %u: %u byte%s read after the block was complete %s not counted (records out of order or "
             "repeated); sort the image",
             u32Block + 1, u32After, plural(u32After), u32After == 1 ? "is" : "are");
    addWarning(rules, WarningKind::AfterComplete, u8Text, &rewriteOnly);
}

// Whether the last address of the block before block u32Block is to be filled: no record mhxsum
// reads holds it, and block u32Block holds data. Once the image is sorted, a record beyond that
// address completes the earlier block and loses its bytes in this one, wherever it stands now.
static bool lastAddressToFill(const InfoFacts& facts, uint32_t u32Block) {
    return u32Block > 0 && !facts.block[u32Block].u8WithoutData && !facts.block[u32Block - 1].u8LastAddressHeld;
}

// The fix of every completing-record warning: the image sorted, records cut at block boundaries,
// and each such last address filled, so that the fix leaves no completing record of its own.
static FixRecipe completingRecipe(const InfoFacts& facts) {
    FixRecipe recipe{};
    recipe.u8Rewrite = 1;
    for (uint32_t u32Block = 1; u32Block < facts.u32Blocks; u32Block++)
        if (lastAddressToFill(facts, u32Block))
            addFill(recipe, facts.block[u32Block - 1].u32Last, facts.block[u32Block - 1].u32Last + 1);
    return recipe;
}

// Bytes of block u32Block held by the record that completed the block before it.
static void ruleCompletingRecord(RuleContext& rules, uint32_t u32Block, const FixRecipe& recipe) {
    const InfoFacts& facts = rules.facts;
    const uint32_t u32Bytes = addressesIn(facts.block[u32Block].cover, Cover::CompletingRecord);
    if (u32Bytes == 0 || u32Block == 0) return;
    // The walk enters a block only after the one before it is complete: that block was completed
    // by the record that holds these bytes.
    const uint32_t u32Earlier = u32Block - 1;
    const uint32_t u32EarlierLast = facts.block[u32Earlier].u32Last;
    const unsigned long long uLine = static_cast<unsigned long long>(rules.survey.block[u32Earlier].u64CompletedLine);
    char u8Text[512];
    const Cover last = facts.block[u32Earlier].lastState;
    if (last == Cover::OtherRecordType || last == Cover::AddressZero) {
        snprintf(u8Text, sizeof(u8Text),
                 "block %u: %u byte%s not counted: block %u's last address 0x%X is held only by an S1 or S3 record "
                 "or one at load address 0, which mhxsum does not read, so line %llu, a record beyond it, completed "
                 "it, and a record completes one block only; write that address as S2 and cut the records at block "
                 "boundaries",
                 u32Block + 1, u32Bytes, plural(u32Bytes), u32Earlier + 1, u32EarlierLast, uLine);
    } else if (last == Cover::AfterComplete) {
        snprintf(u8Text, sizeof(u8Text),
                 "block %u: %u byte%s not counted: block %u's last address 0x%X is held only by a record read after "
                 "that block was complete, so line %llu, a record beyond it, completed it, and a record completes one "
                 "block only; sort the image and cut the records at block boundaries",
                 u32Block + 1, u32Bytes, plural(u32Bytes), u32Earlier + 1, u32EarlierLast, uLine);
    } else if (!facts.block[u32Earlier].u8LastAddressHeld) {
        snprintf(u8Text, sizeof(u8Text),
                 "block %u: %u byte%s not counted: block %u holds no byte at its last address 0x%X, so line %llu, a "
                 "record beyond it, completed it, and a record completes one block only; fill that address",
                 u32Block + 1, u32Bytes, plural(u32Bytes), u32Earlier + 1, u32EarlierLast, uLine);
    } else {
        snprintf(u8Text, sizeof(u8Text),
                 "block %u: %u byte%s not counted: line %llu holds the last address of block %u and reaches into "
                 "block %u, and a record completes one block only; cut the records at block boundaries",
                 u32Block + 1, u32Bytes, plural(u32Bytes), uLine, u32Earlier + 1, u32Block + 1);
    }
    addWarning(rules, WarningKind::CompletingRecord, u8Text, &recipe);
}

static void ruleAddressZero(RuleContext& rules, uint32_t u32Block) {
    const uint32_t u32Zero = addressesIn(rules.facts.block[u32Block].cover, Cover::AddressZero);
    if (u32Zero == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "block %u: %u byte%s in a record at load address 0, which mhxsum never reads; no command: decide "
             "whether the block starts after that record or the data move",
             u32Block + 1, u32Zero, plural(u32Zero));
    addWarning(rules, WarningKind::AddressZero, u8Text, nullptr);
}

static void ruleS1S3Records(RuleContext& rules, uint32_t u32Block) {
    const uint32_t u32Other = addressesIn(rules.facts.block[u32Block].cover, Cover::OtherRecordType);
    if (u32Other == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text), "block %u: %u byte%s in S1 or S3 records, which mhxsum does not read; convert them to S2",
             u32Block + 1, u32Other, plural(u32Other));
    addWarning(rules, WarningKind::S1S3Records, u8Text, &rewriteOnly);
}

static void ruleCountedTwice(RuleContext& rules, uint32_t u32Block) {
    const uint64_t u64Again = rules.facts.block[u32Block].u64CountedAgain;
    if (u64Again == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "block %u: %llu byte%s counted more than once (records that overlap); a loader keeps the bytes of the "
             "last record in file order, and so does the fix, which writes each address once",
             u32Block + 1, static_cast<unsigned long long>(u64Again), plural(u64Again));
    addWarning(rules, WarningKind::CountedTwice, u8Text, &rewriteOnly);
}

// A block that holds address 0: mhxsum never counts the byte there (a record that holds it starts
// at load address 0, and is never read), a target does. Where address 0 is the check word, both
// leave it out.
static void ruleAddressZeroInBlock(RuleContext& rules, uint32_t u32Block) {
    if (rules.facts.block[u32Block].u32First != 0 || rules.settings.u32CheckAddress == 0) return;
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "block %u starts at address 0, whose byte mhxsum never counts (a record that holds it starts at load "
             "address 0, which mhxsum never reads), while a target does; no command: start the block at 1, for "
             "mhxsum and for the target alike",
             u32Block + 1);
    addWarning(rules, WarningKind::AddressZeroInBlock, u8Text, nullptr);
}

// After a failed reading the blocks hold only what was read before it: the failure is the
// warning, and a fill would hide it.
void blockRules(RuleContext& rules) {
    if (rules.facts.outcome.readFailure != ReadFailure::None) {
        ruleReadFailure(rules);
        return;
    }
    // The fix of a kind is the same for each of its warnings, and ends them all.
    const FixRecipe holes = holesRecipe(rules.facts);
    const FixRecipe completing = completingRecipe(rules.facts);
    for (uint32_t u32Block = 0; u32Block < rules.facts.u32Blocks; u32Block++) {
        ruleAddressZeroInBlock(rules, u32Block);
        if (rules.facts.block[u32Block].u8WithoutData) {
            ruleBlockWithoutData(rules, u32Block);
            continue;
        }
        ruleHoles(rules, u32Block, holes);
        ruleAfterComplete(rules, u32Block);
        ruleCompletingRecord(rules, u32Block, completing);
        ruleAddressZero(rules, u32Block);
        ruleS1S3Records(rules, u32Block);
        ruleCountedTwice(rules, u32Block);
    }
}
