// SPDX-License-Identifier: MIT
// computeFacts.cpp -- every figure of the report, once: the blocks from the coverage map, the
// check word from the survey and the patch plan, the data outside the blocks.
#include "info/computeFacts.h"  // own header first: it must compile on its own

#include "info/drawBlock.h"
#include "scan/hexText.h"

// The block (1-based) that holds u32Address, or 0.
static uint32_t blockOf(const RunSettings& settings, uint32_t u32Address) {
    for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index += 2)
        if (u32Address >= settings.u32AddressList[u32Index] && u32Address <= settings.u32AddressList[u32Index + 1])
            return u32Index / 2 + 1;
    return 0;
}

// Where an address comes in the target's reading: its block first, then the address.
static uint64_t blockOrder(const RunSettings& settings, uint32_t u32Address) {
    return uint64_t{blockOf(settings, u32Address)} << 32 | u32Address;
}

// The check word inside the blocks is left out; then every block is counted up.
static void describeBlocks(InfoRun& run) {
    const RunSettings& settings = run.settings;
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const uint32_t u32Check = settings.u32CheckAddress + u32Byte;
        if (blockOf(settings, u32Check) != 0) markCheckWord(run.map, u32Check);
    }
    for (uint32_t u32Block = 0; u32Block < run.facts.u32Blocks; u32Block++) {
        BlockReport& block = run.facts.block[u32Block];
        block.u32First = settings.u32AddressList[2 * u32Block];
        block.u32Last = settings.u32AddressList[2 * u32Block + 1];
        describeBlock(run.map, block.u32First, block.u32Last, block.cover);
    }
}


// What a block holds besides its counts: whether it holds any byte of the image, whether a fill
// completes it, whether a record holds its last address; and the first runs of its holes.
static void blockFacts(InfoRun& run, uint32_t u32Block) {
    BlockReport& block = run.facts.block[u32Block];
    const BlockCover& cover = block.cover;
    // From the S2 data map: also the addresses a record at load address 0 held first, and the check
    // word's bytes where a data record holds them.
    block.u32HeldByS2 = s2DataIn(run.s2Data, block.u32First, block.u32Last);
    block.u8WithoutData = block.u32HeldByS2 == 0 && heldNotCounted(cover.u32Addresses) == 0;
    // A fill completes S2 data, or S1 and S3 data once they are written as S2; a block with
    // neither has nothing to complete.
    block.u8HolesToFill = !block.u8WithoutData && addressesIn(cover, Cover::Hole) != 0 &&
                          (run.survey.u64S2RecordLines != 0 || addressesIn(cover, Cover::OtherRecordType) != 0);
    // Whether an S2 data record that mhxsum reads holds the last address: the check word's bytes
    // are left out of the map, so the survey says whether a record holds them.
    const uint64_t u64Fed = run.survey.block[u32Block].u64BytesFed;
    block.u64CountedAgain = u64Fed > addressesIn(cover, Cover::Counted) ? u64Fed - addressesIn(cover, Cover::Counted) : 0;
    block.lastState = coverAt(run.map, block.u32Last);
    block.u8LastAddressHeld =
        block.lastState == Cover::CheckWord
            ? run.survey.checkByte[block.u32Last - run.settings.u32CheckAddress].u32Holders != 0
            : block.lastState == Cover::Counted || block.lastState == Cover::AfterComplete ||
                  block.lastState == Cover::CompletingRecord;
    block.u32ListedRuns = 0;
    if (run.facts.format != ReportFormat::Json) return;
    // The runs from the map itself, as many as a report should carry.
    uint32_t u32From = block.u32First;
    while (block.u32ListedRuns < u32MaxListedHoleRuns &&
           nextHoleRun(run.map, u32From, block.u32Last, block.u32RunFirst[block.u32ListedRuns],
                       block.u32RunLast[block.u32ListedRuns]))
        block.u32ListedRuns++;
}

// The check word's values: in the file as mhxsum patches it (else as its first holders have it),
// as a loader leaves it, and whether both are the value.
static void checkWordFacts(InfoRun& run) {
    const RunOutcome& outcome = run.facts.outcome;
    const ImageSurvey& survey = run.survey;
    CheckWordReport& word = run.facts.checkWord;
    word = CheckWordReport{};
    const uint32_t u32Block = blockOf(run.settings, run.settings.u32CheckAddress);
    word.u32Block = u32Block != 0 ? u32Block : blockOf(run.settings, run.settings.u32CheckAddress + 1u);
    const bool bBothHeld = survey.checkByte[0].u32Holders != 0 && survey.checkByte[1].u32Holders != 0;
    if (outcome.u8PlanKnown) {
        word.u8Straddles = outcome.u8PlanStraddles;
        word.u8InFile = 1;
        word.u16InFile = outcome.u16PlannedValue;
    } else {
        word.u8Straddles = bBothHeld && survey.checkByte[0].u8FirstIsLast;
        word.u8InFile = bBothHeld;
        word.u16InFile = static_cast<uint16_t>(survey.checkByte[1].u8FirstValue << 8 | survey.checkByte[0].u8FirstValue);
    }
    word.u8Loaded = run.target.u8CheckLoaded[0] && run.target.u8CheckLoaded[1];
    word.u16Loaded = static_cast<uint16_t>(run.target.u8CheckByte[1] << 8 | run.target.u8CheckByte[0]);
    word.u8FileHoldsValue = outcome.u8ValueKnown && word.u8InFile && word.u16InFile == outcome.u16Value;
    word.u8HoldsValue = word.u8FileHoldsValue && word.u8Loaded && word.u16Loaded == outcome.u16Value;
}

// Adds addresses above those added before: a stretch of its own, or the last one going on.
static void addOutside(OutsideData& outside, uint64_t u64First, uint64_t u64Last) {
    outside.u64Addresses += u64Last - u64First + 1;
    if ((outside.u32Stretches == 0 || u64First != outside.u64End) && outside.u32Stretches++ == 0)
        outside.u64First = u64First;
    if (outside.u32Stretches == 1) outside.u64Last = u64Last;
    outside.u64End = u64Last + 1;
}

// The addresses S2 data records hold that no block holds, their stretches, and the first stretch:
// between the blocks from the S2 data map, then above the 24-bit space.
static OutsideData s2OutsideBlocks(const InfoRun& run) {
    const RunSettings& settings = run.settings;
    OutsideData outside{0, 0, 1, 0, 0};
    for (uint32_t u32Index = 0; u32Index <= settings.u8AddressCount; u32Index += 2) {
        // The addresses before this block (after the last block: up to 0xFFFFFF).
        const uint64_t u64From = u32Index == 0 ? 0 : uint64_t{settings.u32AddressList[u32Index - 1]} + 1;
        const uint64_t u64To = u32Index < settings.u8AddressCount ? uint64_t{settings.u32AddressList[u32Index]} : 0x1000000;
        uint64_t u64At = u64From;
        uint32_t u32RunFirst = 0;
        uint32_t u32RunLast = 0;
        while (u64To > u64From && nextS2DataRun(run.s2Data, u64At, static_cast<uint32_t>(u64To - 1), u32RunFirst, u32RunLast))
            addOutside(outside, u32RunFirst, u32RunLast);
    }
    const ExactRanges& beyond = run.survey.s2Beyond;
    for (uint32_t u32Range = 0; u32Range < beyond.u32Count; u32Range++)
        addOutside(outside, beyond.u64First[u32Range], beyond.u64Last[u32Range]);
    return outside;
}

// The first address of the blocks, in order, that the target reads and mhxsum does not count (the
// check word with -p aside), and how many there are.
static void notCounted(const InfoRun& run, TargetReport& target) {
    const bool bLeaveOut = run.settings.u8PatchRequested != 0;
    for (uint32_t u32Block = 0; u32Block < run.facts.u32Blocks; u32Block++) {
        const BlockReport& block = run.facts.block[u32Block];
        uint32_t u32From = block.u32First;
        for (;;) {
            Cover state{};
            uint32_t u32RunLast = 0;
            coverRunAt(run.map, u32From, block.u32Last, state, u32RunLast);
            if (state != Cover::Counted && !(bLeaveOut && state == Cover::CheckWord)) {
                if (!target.u8HasFirstDiffering) {
                    target.u8HasFirstDiffering = 1;
                    target.u32FirstDiffering = u32From;
                }
                target.u64NotCounted += u32RunLast - u32From + 1;
            }
            if (u32RunLast >= block.u32Last) break;
            u32From = u32RunLast + 1;
        }
    }
}

// The target's value beside mhxsum's, what differs, and the check word the target finds.
static void targetFacts(InfoRun& run) {
    const TargetImage& image = run.target;
    TargetReport& target = run.facts.target;
    target = TargetReport{};
    target.u8Known = image.u8Known;
    if (!target.u8Known) return;
    target.u16Value = image.u16Target;
    target.u8Agrees = run.facts.outcome.u8ValueKnown && run.facts.outcome.u16Value == target.u16Value;
    target.u64Overwritten = image.u64Overwritten;
    target.u32OverwriteRecords = image.u32OverwriteRecords;
    target.u64OverwriteLine = image.u64OverwriteLine;
    target.u32OverwriteFirst = image.u32OverwriteFirst;
    notCounted(run, target);
    for (uint32_t u32Block = 0; u32Block < run.facts.u32Blocks; u32Block++)
        target.u64CountedAgain += run.facts.block[u32Block].u64CountedAgain;
    if (target.u64Overwritten != 0 && (!target.u8HasFirstDiffering || blockOrder(run.settings, target.u32OverwriteFirst) <
                                                                          blockOrder(run.settings, target.u32FirstDiffering))) {
        target.u8HasFirstDiffering = 1;
        target.u32FirstDiffering = target.u32OverwriteFirst;
    }
    if (!run.settings.u8PatchRequested) return;
    uint8_t u8Byte[2];
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        target.u8ByteLoaded[u32Byte] = image.u8CheckLoaded[u32Byte];
        target.u8Byte[u32Byte] = image.u8CheckByte[u32Byte];
        u8Byte[u32Byte] = image.u8CheckLoaded[u32Byte] ? image.u8CheckByte[u32Byte] : run.facts.u8Fill;
    }
    const uint16_t u16LowFirst = static_cast<uint16_t>(u8Byte[1] << 8 | u8Byte[0]);
    const uint16_t u16HighFirst = static_cast<uint16_t>(u8Byte[0] << 8 | u8Byte[1]);
    target.u16Word = run.facts.u8BigEndian ? u16HighFirst : u16LowFirst;
    target.u8Accepts = target.u16Word == target.u16Value;
    target.u8Swapped = !target.u8Accepts && (run.facts.u8BigEndian ? u16LowFirst : u16HighFirst) == target.u16Value;
}

void computeFacts(InfoRun& run) {
    InfoFacts& facts = run.facts;
    facts.pSettings = &run.settings;
    facts.pSurvey = &run.survey;
    facts.u32Blocks = run.settings.u8AddressCount / 2u;
    const RunOutcome& outcome = facts.outcome;
    facts.pcEndMessage = outcome.pcMessage != nullptr ? outcome.pcMessage : outcome.pcProcedureMessage;
    // mhxsum reads the -p value as far as readHex goes, and ignores the rest without a word.
    facts.pcCheckAddressRest = nullptr;
    if (run.settings.u8PatchRequested && run.settings.pcCheckAddressText != nullptr) {
        const char* pcStop = nullptr;
        readHex(run.settings.pcCheckAddressText, &pcStop);
        if (*pcStop != '\0') facts.pcCheckAddressRest = pcStop;
    }
    describeBlocks(run);
    for (uint32_t u32Block = 0; u32Block < facts.u32Blocks; u32Block++) {
        blockFacts(run, u32Block);
        facts.block[u32Block].u32Segments = 0;
        if (facts.format == ReportFormat::Html) drawBlock(run, u32Block);
    }
    checkWordFacts(run);
    targetFacts(run);
    facts.s2Outside = s2OutsideBlocks(run);
}
