// SPDX-License-Identifier: MIT
// infoReport.cpp -- the report, as text and as JSON, from the same facts and the same warnings.
#include "info/infoReport.h"  // own header first: it must compile on its own

#include <cstdio>
#include <cstring>

#include "info/htmlReport.h"
#include "info/s2DataMap.h"
#include "scan/hexText.h"

// The check word's value as the file holds it now, when both bytes are there: from the records a
// patch would change, else from the first records that hold them.
bool valueInFile(const InfoResult& result, uint16_t& u16Value) {
    // The plan, where there is one, decides which records are read, so the answer is about the
    // bytes a patch would replace and not about the first copy in the file. The survey is the
    // fallback when no plan is known.
    const uint32_t u32Check = result.pSettings->u32CheckAddress;
    if (result.u8PlanKnown) {
        const PatchPlan& plan = *result.pPlan;
        const S2Record& holder = plan.holderLine.record;
        // The offset is the check word's place in the record's data. For a check address of 0x1010
        // and a record at 0x1000 it is 0x10, so the low byte is data byte 16 and the high byte is
        // data byte 17.
        const uint32_t u32Offset = u32Check - holder.u32S2Address;
        const uint8_t u8Low = holder.u8S2Data[u32Offset];
        // A check word that straddles has its low byte at the end of one record, so the high byte
        // is the first data byte of the next. Indexing one further in the holder would leave that
        // record's data.
        const uint8_t u8High = plan.u8Straddles ? plan.nextLine.record.u8S2Data[0] : holder.u8S2Data[u32Offset + 1];
        // The lower address holds the low byte: 0x34 followed by 0x12 gives 0x1234.
        u16Value = static_cast<uint16_t>(u8High << 8 | u8Low);
        return true;
    }
    const ImageSurvey& survey = *result.pSurvey;
    // One missing byte is enough to give no value. u16Value is then left as the caller set it, so
    // callers look at the result before they use it.
    if (survey.checkByte[0].u32Holders == 0 || survey.checkByte[1].u32Holders == 0) return false;
    u16Value = static_cast<uint16_t>(survey.checkByte[1].u8FirstValue << 8 | survey.checkByte[0].u8FirstValue);
    return true;
}

// What a loader that writes the records in file order leaves at the check word: the last holders'
// bytes. False when a byte is in no data record.
bool loaderValue(const InfoResult& result, uint16_t& u16Value) {
    const ImageSurvey& survey = *result.pSurvey;
    // This asks for the same two bytes as the fallback of valueInFile but takes their last
    // holders. The two functions disagree when a later record writes other bytes over the check
    // word.
    if (survey.checkByte[0].u32Holders == 0 || survey.checkByte[1].u32Holders == 0) return false;
    u16Value = static_cast<uint16_t>(survey.checkByte[1].u8LastValue << 8 | survey.checkByte[0].u8LastValue);
    return true;
}

// Whether the image holds its value: the records mhxsum patches hold it, and so does what a loader
// leaves at the check word.
bool holdsValue(const InfoResult& result) {
    uint16_t u16Now = 0;
    uint16_t u16Loaded = 0;
    // The known flag comes first, so the state's check value is compared only once the walk has
    // completed. Both readings must match: with a value of 0x1234, a patched record holding 0x1234
    // and a later record holding 0xFFFF, the answer is false and the exit status with -p becomes
    // 3.
    return result.u8ValueKnown && valueInFile(result, u16Now) && u16Now == result.pState->u16CheckValue &&
           loaderValue(result, u16Loaded) && u16Loaded == result.pState->u16CheckValue;
}

// The check word straddles two records: those mhxsum patches, where it knows them.
bool straddles(const InfoResult& result) {
    // A known plan settles the question, because its records are the ones a patch would change.
    if (result.u8PlanKnown) return result.pPlan->u8Straddles != 0;
    const ImageSurvey& survey = *result.pSurvey;
    // Without a plan the first holder of the low byte decides alone, and a low byte held by no
    // record gives false.
    return survey.checkByte[0].u32Holders != 0 && survey.checkByte[0].u8FirstIsLast;
}

// The block (1-based) that holds u32Address, or 0.
uint32_t blockOf(const RunSettings& settings, uint32_t u32Address) {
    // The list is flat: the first and last address of block 1, then those of block 2, so the index
    // goes up by two. Both ends belong to the block. A match at index 2 returns 2 / 2 + 1 = 2, and
    // counting from 1 leaves 0 free to mean no block.
    for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index += 2)
        if (u32Address >= settings.u32AddressList[u32Index] && u32Address <= settings.u32AddressList[u32Index + 1])
            return u32Index / 2 + 1;
    return 0;
}

// The low byte's block wins, and the high byte is tried when the low byte is in none. With a block
// 0x1000-0x1FFF and the check word at 0x0FFF, the low byte is outside but 0x1000 is inside, so the
// result is 1.
uint32_t checkWordBlock(const RunSettings& settings) {
    const uint32_t u32Block = blockOf(settings, settings.u32CheckAddress);
    return u32Block != 0 ? u32Block : blockOf(settings, settings.u32CheckAddress + 1u);
}

// Whatever is not Crc16 is reported as Checksum, so a further algorithm would need its own case
// here. The word goes into the value line and the JSON "algorithm" member.
const char* algorithmName(const RunSettings& settings) {
    return settings.u8Algorithm == CheckAlgorithm::Crc16 ? "CRC16" : "Checksum";
}

// Addresses of the block that S2 data records hold, from the S2 data map: also those a record at
// load address 0 held first, and the check word's bytes where a data record holds them.
uint32_t heldByS2(const InfoResult& result, uint32_t u32Block) { return result.pSurvey->block[u32Block].u32HeldByS2; }

// The S2 data outside every block: the addresses S2 data records hold that no block holds, their
// stretches, and the first stretch (first > last for none): between the blocks from the S2 data
// map, then above the 24-bit space.
struct OutsideData {
    // The figures are 64 bits wide because the ranges added last lie above the 24-bit space and a
    // sum of address counts must not wrap.
    uint64_t u64Addresses;
    uint32_t u32Stretches;
    // These two describe the first stretch only. Later stretches show up in the count and the
    // address total but not here.
    uint64_t u64First, u64Last;
    uint64_t u64End;  // the address after the last stretch
};

// Adds addresses above those added before: a stretch of its own, or the last one going on.
static void addOutside(OutsideData& outside, uint64_t u64First, uint64_t u64Last) {
    // Both ends belong to the range, hence the 1. Calls must come in ascending order without
    // overlap, because a range is compared only with the end of the one before it.
    outside.u64Addresses += u64Last - u64First + 1;
    // A range opens a new stretch when it is the first or does not start at u64End. The count goes
    // up inside the condition, and its old value of 0 marks the stretch that sets u64First. Adding
    // 0x100-0x1FF, 0x200-0x2FF and 0x400-0x4FF gives two stretches, the first being 0x100-0x2FF.
    if ((outside.u32Stretches == 0 || u64First != outside.u64End) && outside.u32Stretches++ == 0)
        outside.u64First = u64First;
    // While the count is still 1, the range just added belongs to the first stretch, so its end
    // moves along. From the second stretch on it stays fixed.
    if (outside.u32Stretches == 1) outside.u64Last = u64Last;
    outside.u64End = u64Last + 1;
}

// Collects the gaps around the blocks in ascending order and hands each run in them to addOutside,
// which joins runs that touch. This relies on the blocks standing in ascending order in the
// settings.
static OutsideData s2OutsideBlocks(const InfoResult& result) {
    const RunSettings& settings = *result.pSettings;
    // The third and fourth values set first to 1 and last to 0, the mark of an empty span that
    // stays if nothing is added.
    OutsideData outside{0, 0, 1, 0, 0};
    // The loop runs once more than there are blocks, since n blocks have n + 1 gaps. Four
    // addresses give the indexes 0, 2 and 4: before block 1, between the blocks, and after block
    // 2. With no blocks the single pass covers the whole 24-bit space.
    for (uint32_t u32Index = 0; u32Index <= settings.u8AddressCount; u32Index += 2) {
        // The addresses before this block (after the last block: up to 0xFFFFFF).
        const uint64_t u64From = u32Index == 0 ? 0 : uint64_t{settings.u32AddressList[u32Index - 1]} + 1;
        // u64To is the address after the gap: the next block's first address, or 0x1000000 behind
        // the last block. The 64-bit type keeps the 1 added to a block's last address from
        // wrapping at 0xFFFFFFFF.
        const uint64_t u64To = u32Index < settings.u8AddressCount ? uint64_t{settings.u32AddressList[u32Index]} : 0x1000000;
        uint64_t u64At = u64From;
        uint32_t u32RunFirst = 0;
        uint32_t u32RunLast = 0;
        // The comparison skips empty gaps, such as the one between adjoining blocks. It also
        // covers a block that starts at address 0, where u64To - 1 would wrap. u64At is not
        // changed here, so the loop ends because nextS2DataRun moves it past the run it returned.
        while (u64To > u64From && nextS2DataRun(u64At, static_cast<uint32_t>(u64To - 1), u32RunFirst, u32RunLast))
            addOutside(outside, u32RunFirst, u32RunLast);
    }
    // The ranges above the 24-bit space must be added after the map's runs to keep the order
    // ascending. Data that end at 0xFFFFFF and go on at 0x1000000 are then counted as one stretch.
    const ExactRanges& beyond = result.pSurvey->s2Beyond;
    for (uint32_t u32Range = 0; u32Range < beyond.u32Count; u32Range++)
        addOutside(outside, beyond.u64First[u32Range], beyond.u64Last[u32Range]);
    return outside;
}

// --- warnings ------------------------------------------------------------------------------------

// The kinds, in the order of WarningKind.
static const char* const pcKindNames[u32WarningKinds] = {
    "holes",         "after_complete",      "completing_record", "address_zero",       "s1_s3_records",
    "counted_twice", "out_of_order",        "bad_checksum",      "check_word_twice",   "value_not_held",
    "check_word_not_blank", "no_final_line_end", "ctrl_z",       "skipped_lines",      "read_failure",
    "block_without_data", "no_s2_records",  "data_after_termination", "options_file_last_token"};

// The enum value is the index, so the table must gain an entry at the same place when a kind is
// added. A kind without a name would leave a null pointer at the end of the table, and
// findWarningKind passes the entries to strlen.
const char* warningKindName(WarningKind kind) { return pcKindNames[static_cast<uint32_t>(kind)]; }

// Looks up a name given by pointer and length, so it may be a slice of a longer text without a
// terminator. On false, kind is left unchanged.
bool findWarningKind(const char* pcName, uint32_t u32Length, WarningKind& kind) {
    for (uint32_t u32Kind = 0; u32Kind < u32WarningKinds; u32Kind++) {
        // The lengths are compared first, because strncmp alone would accept a prefix: "hole" with
        // length 4 agrees with the first four characters of "holes" but is not that kind.
        if (strlen(pcKindNames[u32Kind]) == u32Length && strncmp(pcKindNames[u32Kind], pcName, u32Length) == 0) {
            kind = static_cast<WarningKind>(u32Kind);
            return true;
        }
    }
    return false;
}

// The kind's number is its bit. "holes" has index 0 and "ctrl_z" index 12, so a mask of 0x1001
// allows these two. The shift binds tighter than the &, and a 32-bit mask has room for kinds 0 to
// 31.
static bool isAllowed(const InfoResult& result, WarningKind kind) {
    return (result.u32AllowedKinds >> static_cast<uint32_t>(kind) & 1u) != 0;
}

// "s" for a count other than 1.
static const char* plural(uint64_t u64Count) { return u64Count == 1 ? "" : "s"; }

// Why an S2 line is no record, in words.
static const char* skippedWhy(LineVerdict verdict) {
    switch (verdict) {
        case LineVerdict::Length: return "a length no record has";
        case LineVerdict::CountCharacters: return "a count that is not two hex digits";
        case LineVerdict::SmallCount: return "a count of 4 or less";
        default: return "none";
    }
}

// The same, as a JSON word.
static const char* skippedWhyJson(LineVerdict verdict) {
    // These words are values in the JSON report, so changing one changes what a program reading
    // the report has to match. The phrases in skippedWhy go only into sentences.
    switch (verdict) {
        case LineVerdict::Length: return "length";
        case LineVerdict::CountCharacters: return "characters";
        case LineVerdict::SmallCount: return "count";
        default: return "none";
    }
}

// The state that the warn calls of one report share. printWarnings clears it, sets the format, the
// context and bSrecReadable, lets the warning functions run, and then reads the counts and the
// combined recipe for the closing part and the exit status.
struct WarningSink {
    ReportFormat format;
    uint32_t u32Printed;    // every warning printed
    uint32_t u32Counted;    // those not allowed: they make the exit status 2
    uint32_t u32Fixable;    // those not allowed that have a fix
    FixContext context;
    bool bSrecReadable;     // srec_cat can read the image: a rewrite can run
    FixRecipe combined;     // every fix of a warning not allowed
};

// A fix as one shell line, its commands joined by "&&"; bHtml: as HTML text.
static void printFixLine(const FixRecipe& recipe, const FixContext& context, bool bHtml) {
    // The array is static, so its content lasts until the next call. buildFix fills it anew and
    // returns how many commands are in use, at most the two that fit.
    static FixCommand commands[2];
    const uint32_t u32Commands = buildFix(recipe, context, commands);
    for (uint32_t u32Command = 0; u32Command < u32Commands; u32Command++) {
        // The separator goes before each command but the first, so a fix of one command has none.
        // In HTML the ampersands must be written as entities.
        if (u32Command != 0) fputs(bHtml ? " &amp;&amp; " : " && ", stdout);
        printShellCommand(commands[u32Command], bHtml);
    }
}

// "fix": the first command, "fix_then": the one that follows it, each null when absent.
static void printFixJson(const FixRecipe* pRecipe, const FixContext& context) {
    static FixCommand commands[2];
    // A null recipe counts as no commands, so callers can pass null for a warning without a
    // remedy. Both members are printed even then, which gives the JSON the same shape for each
    // warning.
    const uint32_t u32Commands = pRecipe != nullptr ? buildFix(*pRecipe, context, commands) : 0;
    fputs("\"fix\": ", stdout);
    if (u32Commands > 0) {
        printJsonCommand(commands[0]);
    } else {
        fputs("null", stdout);
    }
    fputs(", \"fix_then\": ", stdout);
    if (u32Commands > 1) {
        printJsonCommand(commands[1]);
    } else {
        fputs("null", stdout);
    }
}

// One warning: its kind, its text, and its fix, or null where the remedy is a decision the text
// names. Text: a "warning: TEXT" line and a "  fix: COMMAND" line; JSON: a member of "warnings".
static void warn(const InfoResult& result, WarningSink& sink, WarningKind kind, const char* pcText,
                 const FixRecipe* pRecipe) {
    // An allowed warning is still printed, with a mark. What it loses is its part in the exit
    // status and in the combined fix, further down.
    const bool bAllowed = isAllowed(result, kind);
    // A fix that rewrites needs srec_cat to read the image. A recipe that only patches is not
    // affected.
    const bool bUnreadable = pRecipe != nullptr && pRecipe->u8Rewrite && !sink.bSrecReadable;
    // Clearing the pointer here does three things at once: no command is printed, the warning does
    // not count as fixable, and its recipe stays out of the combined fix.
    if (bUnreadable) pRecipe = nullptr;
    static const char* const pcUnreadable =
        " (no command: srec_cat cannot read the image while it holds S2 lines that are no record)";
    // Nothing is printed in this mode, but control still reaches the counters below, so the exit
    // status comes out as it would with a printed report.
    if (sink.format == ReportFormat::Count) {
        // Counted only.
    } else if (sink.format == ReportFormat::Html) {
        // The list is opened by the first warning, so a report without warnings holds no empty
        // list. printWarnings looks at the same counter to decide whether to close it.
        if (sink.u32Printed == 0) fputs("<ol>\n", stdout);
        printf("<li class=\"warning%s\" data-kind=\"%s\"><p>%s", bAllowed ? " allowed" : "", warningKindName(kind),
               bAllowed ? "(allowed) " : "");
        printHtmlText(pcText);
        if (bUnreadable) printHtmlText(pcUnreadable);
        fputs("</p>", stdout);
        if (pRecipe != nullptr) {
            fputs("<pre class=\"fix\"><code>", stdout);
            printFixLine(*pRecipe, sink.context, true);
            fputs("</code></pre>", stdout);
        }
        fputs("</li>\n", stdout);
    } else if (sink.format == ReportFormat::Json) {
        // The comma is printed before a member and not after it, which leaves none behind the last
        // one whichever warning that turns out to be.
        printf("%s\n    {\"kind\": \"%s\", \"allowed\": %s, \"text\": ", sink.u32Printed == 0 ? "" : ",",
               warningKindName(kind), bAllowed ? "true" : "false");
        // The buffer has room for both parts: the texts built in this code come from buffers of
        // 512 bytes, and the added sentence is shorter than 100 characters. They are joined first
        // because the JSON string must be written in one call.
        static char u8Joined[1024];
        snprintf(u8Joined, sizeof(u8Joined), "%s%s", pcText, bUnreadable ? pcUnreadable : "");
        printJsonString(u8Joined);
        fputs(", ", stdout);
        printFixJson(pRecipe, sink.context);
        fputs("}", stdout);
    } else {
        // The text is an argument and not the format, so a percent sign in it, perhaps from a word
        // of the options file, is printed as it stands.
        printf("warning%s: %s%s\n", bAllowed ? " (allowed)" : "", pcText, bUnreadable ? pcUnreadable : "");
        if (pRecipe != nullptr) {
            fputs("  fix: ", stdout);
            printFixLine(*pRecipe, sink.context, false);
            fputs("\n", stdout);
        }
    }
    // The order of these steps defines the three counts. Allowed warnings stop after the first,
    // warnings without a command after the second, and only the rest add their recipe to the
    // combined fix. So u32Fixable is at most u32Counted, and that is at most u32Printed.
    sink.u32Printed++;
    if (bAllowed) return;
    sink.u32Counted++;
    if (pRecipe == nullptr) return;
    sink.u32Fixable++;
    mergeRecipe(sink.combined, *pRecipe);
}

// A span of addresses as text, empty for an empty span; u32Slot picks one of two buffers, so that
// two spans fit one message.
static const char* spanText(uint64_t u64First, uint64_t u64Last, uint32_t u32Slot) {
    // The result points into a static buffer and holds until the next call with the same slot. The
    // slot must be 0 or 1.
    static char u8Span[2][48];
    // Spans with first above last mean no data, so the caller can put the result into a message
    // without a test of its own.
    if (u64First > u64Last) return "";
    snprintf(u8Span[u32Slot], sizeof(u8Span[u32Slot]), "0x%llX-0x%llX", static_cast<unsigned long long>(u64First),
             static_cast<unsigned long long>(u64Last));
    return u8Span[u32Slot];
}

// Whether some data record holds the address: the check word's bytes are left out of the map, so
// the survey says whether a record holds them.
static bool heldByRecord(const InfoResult& result, uint32_t u32Address) {
    const Cover cover = coverAt(u32Address);
    // Apart from the check word, any state but Hole means that a record holds the address, even if
    // mhxsum does not count it.
    if (cover != Cover::CheckWord) return cover != Cover::Hole;
    // The map gives no answer for the check word's two bytes. Their distance from the check
    // address, 0 or 1, picks the low or the high byte in the survey.
    return result.pSurvey->checkByte[u32Address - result.pSettings->u32CheckAddress].u32Holders != 0;
}

// One recipe shared by the warnings that writing the image anew puts right, such as records out of
// order or wrong checksums. With the same recipe and context they all print the same command.
static const FixRecipe rewriteOnly{1, 0, 0, {}, {}};

// Gives a failed reading its own warning, in place of those about blocks. Only the record that is
// too long gets a command, since its bytes can be written again in shorter records. For the other
// two the text says what to do.
static void warnReadFailure(const InfoResult& result, WarningSink& sink) {
    char u8Text[512];
    const unsigned long long uLine = static_cast<unsigned long long>(result.u64FailedLine);
    if (result.readFailure == ReadFailure::LongRecord) {
        snprintf(u8Text, sizeof(u8Text),
                 "line %llu holds a record of %u data bytes, more than mhxsum reads from a line (%u); write records "
                 "of at most 32 bytes",
                 uLine, result.u32FailedDataCount, u32MaxRecordDataBytes);
        warn(result, sink, WarningKind::ReadFailure, u8Text, &rewriteOnly);
    } else if (result.readFailure == ReadFailure::ShortRecord) {
        snprintf(u8Text, sizeof(u8Text),
                 "line %llu holds an S2 record shorter than its count says, so mhxsum stops there; no command: "
                 "rebuild the image with the tool that wrote it",
                 uLine);
        warn(result, sink, WarningKind::ReadFailure, u8Text, nullptr);
    } else {
        snprintf(u8Text, sizeof(u8Text), "the file cannot be read after line %llu; read it again or copy it",
                 uLine - 1);
        warn(result, sink, WarningKind::ReadFailure, u8Text, nullptr);
    }
}

// A block the image holds no byte of is in the wrong place, not full of holes: a fill would
// checksum filler.
static void warnBlockWithoutData(const InfoResult& result, WarningSink& sink, uint32_t u32Block) {
    const RunSettings& settings = *result.pSettings;
    const ImageSurvey& survey = *result.pSurvey;
    // The survey marks an absent kind of data by a first address above the last one, so these
    // comparisons tell whether there is a span to name.
    const bool bS2 = survey.u64S2First <= survey.u64S2Last;
    const bool bOther = survey.u64OtherFirst <= survey.u64OtherLast;
    // This text stays when the image has neither kind of data. Otherwise it is replaced, for
    // example by "S2 data at 0x8000-0xBFFF".
    char u8Where[160] = "no data at all";
    if (bS2 || bOther)
        snprintf(u8Where, sizeof(u8Where), "%s%s%s%s%s", bS2 ? "S2 data at " : "",
                 spanText(survey.u64S2First, survey.u64S2Last, 0), bS2 && bOther ? " and " : "",
                 bOther ? "S1 and S3 data at " : "", spanText(survey.u64OtherFirst, survey.u64OtherLast, 1));
    char u8Text[512];
    snprintf(u8Text, sizeof(u8Text),
             "block %u (0x%X-0x%X) holds no byte of the image, which has %s; no command: decide which addresses are "
             "right (banked addresses against an image of global ones, or the other way round) and change the "
             "block or the image; a fill would only checksum 0xFF filler",
             u32Block + 1, settings.u32AddressList[2 * u32Block], settings.u32AddressList[2 * u32Block + 1], u8Where);
    // No recipe is passed, so this block adds nothing to the combined fix either.
    warn(result, sink, WarningKind::BlockWithoutData, u8Text, nullptr);
}

// Bytes of block u32Block held by the record that completed the block before it.
static void warnCompletingRecord(const InfoResult& result, WarningSink& sink, uint32_t u32Block,
                                 const FixRecipe& recipe) {
    // The block must not be the first, because the one before it is looked up by index. warnBlocks
    // makes sure of that before it calls.
    const RunSettings& settings = *result.pSettings;
    // An example: with blocks 0x1000-0x1FFF and 0x2000-0x2FFF, a record of 16 bytes at 0x1FF8
    // holds 0x1FFF and completes block 1. Its 8 bytes from 0x2000 to 0x2007 then count for neither
    // block and are reported for block 2.
    const uint32_t u32Bytes = addressesIn(result.blockCover[u32Block], Cover::CompletingRecord);
    // The walk enters a block only after the one before it is complete: that block was completed
    // by the record that holds these bytes.
    const uint32_t u32Earlier = u32Block - 1;
    const uint32_t u32EarlierLast = settings.u32AddressList[2 * u32Earlier + 1];
    const unsigned long long uLine = static_cast<unsigned long long>(result.pSurvey->block[u32Earlier].u64CompletedLine);
    char u8Text[512];
    // The two messages follow the cause. If no record holds the earlier block's last address, a
    // record beyond it ended that block, and filling the address cures it. If one does, that
    // record itself crosses the boundary and has to be cut. kindRecipes makes the same test when
    // it chooses the fills.
    if (!heldByRecord(result, u32EarlierLast)) {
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
    warn(result, sink, WarningKind::CompletingRecord, u8Text, &recipe);
}

// The block holds no byte of the image: it is in the wrong place, and no fill helps.
static bool withoutData(const InfoResult& result, uint32_t u32Block) {
    // Two figures are needed: the S2 count covers counted bytes and the check word's, and
    // heldNotCounted brings in data from S1 and S3 records. A block that holds nothing but the
    // check word is therefore not without data.
    return heldByS2(result, u32Block) == 0 && heldNotCounted(result.blockCover[u32Block].u32Addresses) == 0;
}

// A fill completes S2 data, or S1 and S3 data once they are written as S2; a block with neither
// has nothing to complete (no_s2_records says what to do).
static bool holesToFill(const InfoResult& result, uint32_t u32Block) {
    const BlockCover& cover = result.blockCover[u32Block];
    // All three conditions must hold: the block has some data, it has holes, and there is
    // something a fill would complete. In an image of S1 records alone, a block with S1 bytes
    // qualifies, because converting them to S2 and filling go together.
    return !withoutData(result, u32Block) && addressesIn(cover, Cover::Hole) != 0 &&
           (result.pSurvey->u64S2RecordLines != 0 || addressesIn(cover, Cover::OtherRecordType) != 0);
}

// The fix of a kind is the same for each of its warnings, and ends them all: every block's holes
// filled; every block whose last address no record holds, where the next block lost bytes to the
// record that completed it, filled at that address.
static void kindRecipes(const InfoResult& result, FixRecipe& holes, FixRecipe& completing) {
    const RunSettings& settings = *result.pSettings;
    // The caller's recipes are static and keep what an earlier run put there, so both are emptied
    // before anything is added.
    holes = FixRecipe{};
    completing = FixRecipe{};
    // Set even if no address needs a fill, because records that cross a block boundary are cut by
    // the rewrite itself.
    completing.u8Rewrite = 1;
    for (uint32_t u32Block = 0; u32Block < settings.u8AddressCount / 2u; u32Block++) {
        // addFill is given the address after the last one, as the 1 shows: block 0x1000-0x1FFF is
        // passed as 0x1000 and 0x2000.
        if (holesToFill(result, u32Block))
            addFill(holes, settings.u32AddressList[2 * u32Block], settings.u32AddressList[2 * u32Block + 1] + 1);
        // Entry 2 * block - 1 is the last address of the block before: for block index 1 it is
        // entry 1. The first block has none, and the 0 put there is not used, because the
        // condition below tests the index again.
        const uint32_t u32EarlierLast = u32Block > 0 ? settings.u32AddressList[2 * u32Block - 1] : 0;
        // The same conditions under which warnBlocks warns with the first message of
        // warnCompletingRecord. The fill covers one address: for an earlier block ending at 0x1FFF
        // it is 0x1FFF up to 0x2000.
        if (u32Block > 0 && !withoutData(result, u32Block) &&
            addressesIn(result.blockCover[u32Block], Cover::CompletingRecord) != 0 && !heldByRecord(result, u32EarlierLast))
            addFill(completing, u32EarlierLast, u32EarlierLast + 1);
    }
}

// Warns block by block, in a fixed order of kinds. The fixes are worked out for the whole image
// beforehand, so two blocks with holes show the same command and running it once ends both
// warnings.
static void warnBlocks(const InfoResult& result, WarningSink& sink) {
    const RunSettings& settings = *result.pSettings;
    // After a failed reading the blocks hold only what was read before it: the failure is the
    // warning, and a fill would hide it.
    if (result.readFailure != ReadFailure::None) {
        // Leaving here also keeps the fills of half-read blocks out of the combined fix.
        warnReadFailure(result, sink);
        return;
    }
    static FixRecipe holesRecipe;
    static FixRecipe completingRecipe;
    kindRecipes(result, holesRecipe, completingRecipe);
    char u8Text[512];
    for (uint32_t u32Block = 0; u32Block < settings.u8AddressCount / 2u; u32Block++) {
        const BlockCover& cover = result.blockCover[u32Block];
        if (withoutData(result, u32Block)) {
            warnBlockWithoutData(result, sink, u32Block);
            // The other warnings would describe the same misplaced block again, its holes above
            // all, so one is enough.
            continue;
        }
        const uint32_t u32Holes = addressesIn(cover, Cover::Hole);
        // Holes that a fill would not complete are passed over here. They still appear in the
        // block's figures, and warnImage reports an image without S2 records.
        if (holesToFill(result, u32Block)) {
            snprintf(u8Text, sizeof(u8Text),
                     "block %u: %u byte%s in %u hole%s, which mhxsum skips and a target reads as 0xFF; fill them",
                     u32Block + 1, u32Holes, plural(u32Holes), cover.u32HoleRuns, plural(cover.u32HoleRuns));
            warn(result, sink, WarningKind::Holes, u8Text, &holesRecipe);
        }
        // These bytes came too late in the file, which is why sorting the records is enough and no
        // fill is needed.
        const uint32_t u32After = addressesIn(cover, Cover::AfterComplete);
        if (u32After != 0) {
            snprintf(u8Text, sizeof(u8Text),
                     "block %u: %u byte%s read after the block was complete %s not counted (records out of order or "
                     "repeated); sort the image",
                     u32Block + 1, u32After, plural(u32After), u32After == 1 ? "is" : "are");
            warn(result, sink, WarningKind::AfterComplete, u8Text, &rewriteOnly);
        }
        if (addressesIn(cover, Cover::CompletingRecord) != 0 && u32Block > 0)
            warnCompletingRecord(result, sink, u32Block, completingRecipe);
        const uint32_t u32Zero = addressesIn(cover, Cover::AddressZero);
        if (u32Zero != 0) {
            snprintf(u8Text, sizeof(u8Text),
                     "block %u: %u byte%s in a record at load address 0, which mhxsum never reads; no command: decide "
                     "whether the block starts after that record or the data move",
                     u32Block + 1, u32Zero, plural(u32Zero));
            // No command goes with this one: whether the block or the data are in the wrong place
            // cannot be told from the image.
            warn(result, sink, WarningKind::AddressZero, u8Text, nullptr);
        }
        const uint32_t u32Other = addressesIn(cover, Cover::OtherRecordType);
        if (u32Other != 0) {
            snprintf(u8Text, sizeof(u8Text),
                     "block %u: %u byte%s in S1 or S3 records, which mhxsum does not read; convert them to S2",
                     u32Block + 1, u32Other, plural(u32Other));
            warn(result, sink, WarningKind::S1S3Records, u8Text, &rewriteOnly);
        }
        const uint64_t u64Distinct = addressesIn(cover, Cover::Counted);
        const uint64_t u64Fed = result.pSurvey->block[u32Block].u64BytesFed;
        // Equal figures mean that each counted address was fed once. With 256 distinct addresses
        // and 272 bytes fed, 16 were counted again. The comparison comes first because the
        // difference is unsigned and would wrap if it were negative.
        if (u64Fed > u64Distinct) {
            snprintf(u8Text, sizeof(u8Text),
                     "block %u: %llu byte%s counted more than once (records that overlap); a loader keeps the bytes "
                     "of the last record in file order, and so does the fix, which writes each address once",
                     u32Block + 1, static_cast<unsigned long long>(u64Fed - u64Distinct), plural(u64Fed - u64Distinct));
            warn(result, sink, WarningKind::CountedTwice, u8Text, &rewriteOnly);
        }
    }
}

// Compares the check word in the image with the computed value. The test for repeated holders
// needs no value and comes first; the others wait until both the value and the records to patch
// are known.
static void warnCheckWord(const InfoResult& result, WarningSink& sink) {
    const RunSettings& settings = *result.pSettings;
    const ImageSurvey& survey = *result.pSurvey;
    // Without -p nothing will be patched, so whatever stands at the check address gives no reason
    // to warn.
    if (!settings.u8PatchRequested) return;
    char u8Text[512];
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const CheckByteFacts& facts = survey.checkByte[u32Byte];
        // Two holders are the least that make a repetition, and the message reads the lines of the
        // first two.
        if (facts.u32Holders < 2) continue;
        snprintf(u8Text, sizeof(u8Text),
                 "the check word's %s byte is held by %u records, the first at lines %llu and %llu; mhxsum patches "
                 "only one, and a loader writing in file order keeps the last; the fix keeps the last and writes "
                 "each address once",
                 u32Byte == 0 ? "low" : "high", facts.u32Holders, static_cast<unsigned long long>(facts.u64HolderLine[0]),
                 static_cast<unsigned long long>(facts.u64HolderLine[1]));
        warn(result, sink, WarningKind::CheckWordTwice, u8Text, &rewriteOnly);
        // One warning is enough for the word, since the rewrite treats both bytes. The low byte is
        // looked at first, so its lines are named when both are repeated.
        break;
    }
    // Past this point valueInFile reads the records of the plan, so the comparisons below are
    // about the bytes a patch would overwrite.
    if (!result.u8ValueKnown || !result.u8PlanKnown) return;
    const unsigned uValue = result.pState->u16CheckValue;
    uint16_t u16Now = 0;
    uint16_t u16Loaded = 0;
    const bool bNow = valueInFile(result, u16Now);
    // A blank word is the normal state before patching and gets just the warning below. With a
    // value of 0x1234, a word of 0xFFFF gives one warning, 0xABCD gives this one and the next, and
    // 0x1234 gives neither.
    if (bNow && u16Now != 0xFFFF && u16Now != uValue) {
        snprintf(u8Text, sizeof(u8Text),
                 "the check word at 0x%X holds 0x%04X, neither blank (0xFFFF) nor the value 0x%04X: either program "
                 "data that patching would overwrite, or the image changed since it was patched; no command: "
                 "decide which before patching",
                 settings.u32CheckAddress, static_cast<unsigned>(u16Now), uValue);
        warn(result, sink, WarningKind::CheckWordNotBlank, u8Text, nullptr);
    }
    if (bNow && u16Now != uValue) {
        snprintf(u8Text, sizeof(u8Text),
                 "the image does not hold its value: 0x%04X at 0x%X, where the file holds 0x%04X; patch it", uValue,
                 settings.u32CheckAddress, static_cast<unsigned>(u16Now));
        // Where a later record holds the check word too, a loader keeps that one: the patch goes
        // into an image that holds each address once.
        FixRecipe recipe{};
        // One byte held twice is enough to need the rewrite before the patch.
        recipe.u8Rewrite = survey.checkByte[0].u32Holders > 1 || survey.checkByte[1].u32Holders > 1;
        recipe.u8Patch = 1;
        warn(result, sink, WarningKind::ValueNotHeld, u8Text, &recipe);
    } else if (loaderValue(result, u16Loaded) && u16Loaded != uValue) {
        // Reached when the patched records already hold the value but the last holders do not.
        // Patching alone would change nothing that a loader keeps, so the recipe removes the
        // repeated addresses as well.
        snprintf(u8Text, sizeof(u8Text),
                 "the image does not hold its value as a loader writes it: the record mhxsum patches holds 0x%04X at "
                 "0x%X, but a later record holds 0x%04X there, which a loader writing in file order keeps; write "
                 "each address once, then patch",
                 uValue, settings.u32CheckAddress, static_cast<unsigned>(u16Loaded));
        FixRecipe recipe{};
        recipe.u8Rewrite = 1;
        recipe.u8Patch = 1;
        warn(result, sink, WarningKind::ValueNotHeld, u8Text, &recipe);
    }
}

// Warns about the file as a whole, where a fact is reported once with its count and first line
// instead of per block. It runs after a failed reading too, unlike the block warnings.
static void warnImage(const InfoResult& result, WarningSink& sink) {
    const ImageSurvey& survey = *result.pSurvey;
    char u8Text[512];
    if (survey.outOfOrder.u32Count != 0) {
        snprintf(u8Text, sizeof(u8Text),
                 "%u record%s out of ascending address order, the first at line %llu; the walk counts in file order: "
                 "sort them",
                 survey.outOfOrder.u32Count, plural(survey.outOfOrder.u32Count),
                 static_cast<unsigned long long>(survey.outOfOrder.u64FirstLine));
        warn(result, sink, WarningKind::OutOfOrder, u8Text, &rewriteOnly);
    }
    if (survey.skippedLines.u32Count != 0) {
        snprintf(u8Text, sizeof(u8Text),
                 "%u S2 line%s that mhxsum reads as no record (the first, at line %llu, has %s): mhxsum skips them "
                 "without a word, and their bytes are not in the value; no command: mend them with the tool that "
                 "wrote the image",
                 survey.skippedLines.u32Count, plural(survey.skippedLines.u32Count),
                 static_cast<unsigned long long>(survey.skippedLines.u64FirstLine), skippedWhy(survey.firstSkippedWhy));
        // When there are such lines, bSrecReadable is false as well, so other warnings whose fix
        // is a rewrite come without a command until the lines are mended.
        warn(result, sink, WarningKind::SkippedLines, u8Text, nullptr);
    }
    if (survey.u64S2RecordLines == 0) {
        // Types 1 and 3 are the data records mhxsum does not read. Their presence alone does not
        // make a fix possible; their addresses are looked at next.
        const bool bOther = survey.u64RecordsOfType[1] + survey.u64RecordsOfType[3] != 0;
        // srec_cat writes S1 and S3 data as S2 only within 24-bit addresses.
        const bool bConvertible = survey.u64OtherFirst <= survey.u64OtherLast && survey.u64OtherFirst <= 0xFFFFFF;
        // The order of the cases matters. An empty file has 0 lines and 0 other lines, so it must
        // be caught before the test that compares these two. The last case is left for files with
        // S-records but no data records of type 1, 2 or 3.
        const char* pcHolds = survey.u64Lines == 0 ? "nothing: the file is empty"
                              : bOther && bConvertible
                                  ? "S1 or S3 records, which mhxsum does not read; convert them to S2"
                              : bOther ? "S1 or S3 records above 0xFFFFFF, beyond what an S2 record addresses; no "
                                         "command: decide where the data belong"
                              : survey.u64Lines == survey.u64OtherLines ? "no line that starts with S and a digit"
                                                                         : "only S-record lines without data for it";
        snprintf(u8Text, sizeof(u8Text), "the image holds no S2 record, so mhxsum counts nothing of it; it holds %s",
                 pcHolds);
        // The command goes with the one case whose text tells the reader to convert. In the others
        // a rewrite would have no S2 data to write.
        warn(result, sink, WarningKind::NoS2Records, u8Text, bOther && bConvertible ? &rewriteOnly : nullptr);
    }
    if (survey.dataAfterTermination.u32Count != 0) {
        snprintf(u8Text, sizeof(u8Text),
                 "%u data record%s after the termination record at line %llu, the first at line %llu: mhxsum reads "
                 "them, but a loader may stop at the termination record; put it last",
                 survey.dataAfterTermination.u32Count, plural(survey.dataAfterTermination.u32Count),
                 static_cast<unsigned long long>(survey.u64TerminationLine),
                 static_cast<unsigned long long>(survey.dataAfterTermination.u64FirstLine));
        // Writing the image anew puts the termination record behind the data, so the general
        // recipe fits here.
        warn(result, sink, WarningKind::DataAfterTermination, u8Text, &rewriteOnly);
    }
    if (result.pcIgnoredLastToken != nullptr) {
        snprintf(u8Text, sizeof(u8Text),
                 "the options file's last word, %s, is read only as the value of the option before it, never as an "
                 "option; no command: give it a value or move it before another option",
                 result.pcIgnoredLastToken);
        warn(result, sink, WarningKind::OptionsFileLastToken, u8Text, nullptr);
    }
    if (survey.badChecksum.u32Count != 0) {
        snprintf(u8Text, sizeof(u8Text),
                 "%u record%s with a wrong checksum, the first at line %llu; mhxsum does not check them, but a loader "
                 "rejects them: if the data are right, the fix writes fresh checksums; if not, rebuild the image",
                 survey.badChecksum.u32Count, plural(survey.badChecksum.u32Count),
                 static_cast<unsigned long long>(survey.badChecksum.u64FirstLine));
        warn(result, sink, WarningKind::BadChecksum, u8Text, &rewriteOnly);
    }
    // The check word's warnings stand at this place in the report, between those about records and
    // those about the end of the file.
    warnCheckWord(result, sink);
    // A missing line end alone is no reason to warn. It matters when the unread last line is an S2
    // record, whose bytes are then absent from the value.
    if (survey.u8NoFinalLineEnd && survey.u8UnreadS2) {
        warn(result, sink, WarningKind::NoFinalLineEnd,
             "the last line, an S2 record, has no line end, so mhxsum does not read it; rewrite the image",
             &rewriteOnly);
    }
    // A 0x1A as the last byte cuts nothing off and gives no warning. The file section of the text
    // report mentions it in both cases.
    if (survey.u8CtrlZ && survey.u8AfterCtrlZ) {
        snprintf(u8Text, sizeof(u8Text),
                 "a 0x1A at offset %llu ends the file for mhxsum; what follows it is not read; no command: decide "
                 "whether what follows belongs to the image",
                 static_cast<unsigned long long>(survey.u64CtrlZOffset));
        warn(result, sink, WarningKind::CtrlZ, u8Text, nullptr);
    }
}

// Every warning, then the one fix for all of them; sets the warning counts and the exit status.
void printWarnings(InfoResult& result, ReportFormat format) {
    static WarningSink sink;
    // The sink is static, so it must be cleared here. Counts or recipes from an earlier call would
    // otherwise end up in this report.
    sink = WarningSink{};
    sink.format = format;
    // Besides the settings and the program's name, the context tells buildFix whether there are
    // records out of order and whether there are wrong checksums.
    sink.context = FixContext{result.pSettings, result.pcMhxsum, result.pSurvey->outOfOrder.u32Count != 0,
                              result.pSurvey->badChecksum.u32Count != 0};
    // Must be set before the first warning, because warn reads it to decide whether a rewrite can
    // be offered.
    sink.bSrecReadable = result.pSurvey->skippedLines.u32Count == 0 && result.readFailure != ReadFailure::ShortRecord;
    warnBlocks(result, sink);
    warnImage(result, sink);
    // A rewrite changes the value wherever it fills: with -p the value is patched afterwards.
    if (sink.combined.u8Rewrite && result.pSettings->u8PatchRequested) sink.combined.u8Patch = 1;
    // Allowed warnings are not in this number, though they were printed.
    result.u32Warnings = sink.u32Counted;
    const bool bError = result.pcMessage != nullptr || result.pcProcedureMessage != nullptr;
    // The first condition that holds decides: an error, then with -p an image that does not hold
    // its value, then warnings. An image with holes and an unpatched check word gives 3 and not 2.
    // Allowing value_not_held does not change that, since holdsValue looks at the bytes and not at
    // the warnings.
    result.s32ExitStatus = bError                                                            ? 1
                           : result.pSettings->u8PatchRequested && !holdsValue(result) ? 3
                           : sink.u32Counted != 0                                            ? 2
                                                                                             : 0;
    // Leaves only after the counts and the exit status are set, which is all this mode is for.
    if (format == ReportFormat::Count) return;
    if (format == ReportFormat::Html) {
        // Closes the list that warn opened with the first warning. Without a warning no list was
        // opened, and a short paragraph stands in its place.
        fputs(sink.u32Printed == 0 ? "<p>None.</p>\n" : "</ol>\n<h3>Fix all</h3>\n", stdout);
        if (sink.u32Printed == 0) return;
        if (sink.u32Fixable == 0) {
            fputs("<p class=\"fix-all\">No warning left has a command.</p>\n", stdout);
        } else {
            fputs("<pre class=\"fix-all\"><code>", stdout);
            printFixLine(sink.combined, sink.context, true);
            fputs("</code></pre>\n", stdout);
        }
    } else if (format == ReportFormat::Json) {
        // The array was opened by printJsonReport before it called. The line break is added only
        // after a member, so an empty list is printed as [].
        printf("%s],\n  ", sink.u32Printed == 0 ? "" : "\n  ");
        printFixJson(sink.u32Fixable != 0 ? &sink.combined : nullptr, sink.context);
        // The last brace closes the whole report, so a caller must have printed its own members
        // before calling.
        printf(",\n  \"exit_status\": %d\n}\n", result.s32ExitStatus);
    } else if (sink.u32Printed == 0) {
        printf("warnings: none\n");
    } else if (sink.u32Fixable == 0) {
        printf("fix all: none (no warning left has a command)\n");
    } else {
        // One line that ends every warning not allowed that has a command. Warnings without one
        // remain for the reader to decide.
        fputs("fix all: ", stdout);
        printFixLine(sink.combined, sink.context, false);
        fputs("\n", stdout);
    }
}

// --- text ----------------------------------------------------------------------------------------

static void printBlockText(const InfoResult& result, uint32_t u32Block) {
    const RunSettings& settings = *result.pSettings;
    const BlockCover& cover = result.blockCover[u32Block];
    const BlockFacts& facts = result.pSurvey->block[u32Block];
    const uint32_t (&u32Addresses)[u32CoverKinds] = cover.u32Addresses;
    const uint32_t u32First = settings.u32AddressList[2 * u32Block];
    const uint32_t u32Last = settings.u32AddressList[2 * u32Block + 1];
    // The sum of the four reasons listed below it, so the indented lines add up to this figure.
    const uint32_t u32Held = heldNotCounted(u32Addresses);
    printf("block %u: 0x%06X-0x%06X, %u bytes\n", u32Block + 1, u32First, u32Last, u32Last - u32First + 1);
    printf("  counted            %9u\n", addressesIn(cover, Cover::Counted));
    printf("  check word         %9u (left out)\n", addressesIn(cover, Cover::CheckWord));
    printf("  held, not counted  %9u\n", u32Held);
    // The position is the link to the cover states: entry 0 belongs to the state numbered
    // u32FirstReason, and the others follow in order. A change in the order of those states must
    // be made here too.
    static const char* const pcReasons[] = {"read after the block was complete",
                                            "in the record that completed an earlier block",
                                            "in a record at load address 0", "in S1 or S3 records"};
    for (uint32_t u32Reason = 0; u32Reason < u32Reasons; u32Reason++)
        if (u32Addresses[u32FirstReason + u32Reason] != 0)
            printf("    %9u %s\n", u32Addresses[u32FirstReason + u32Reason], pcReasons[u32Reason]);
    printf("  holes              %9u", addressesIn(cover, Cover::Hole));
    if (cover.u32HoleRuns != 0) {
        printf(" in %u run%s:", cover.u32HoleRuns, cover.u32HoleRuns == 1 ? "" : "s");
        // The number of runs can exceed the number stored, so the loop stops at whichever is
        // smaller. The dots after it show that some were left out.
        for (uint32_t u32Run = 0; u32Run < cover.u32HoleRuns && u32Run < u32MaxHoleRanges; u32Run++)
            printf(" 0x%06X-0x%06X", cover.u32HoleFirst[u32Run], cover.u32HoleLast[u32Run]);
        if (cover.u32HoleRuns > u32MaxHoleRanges) printf(" ...");
    }
    printf("\n  held by S2 records %9u\n", heldByS2(result, u32Block));
    if (facts.u64EnteredLine == 0) {
        printf("  never entered\n");
    } else if (facts.u64CompletedLine == 0) {
        printf("  entered at line %llu, never completed\n", static_cast<unsigned long long>(facts.u64EnteredLine));
    } else {
        printf("  entered at line %llu, completed at line %llu\n", static_cast<unsigned long long>(facts.u64EnteredLine),
               static_cast<unsigned long long>(facts.u64CompletedLine));
    }
    printf("  [%s]\n", cover.u8Picture);
    printf("   # counted  . hole  : counted with holes  ! held, not counted  c check word\n");
}

static void printCheckWordText(const InfoResult& result) {
    const RunSettings& settings = *result.pSettings;
    const ImageSurvey& survey = *result.pSurvey;
    const uint32_t u32Check = settings.u32CheckAddress;
    // The address is shown without -p as well, and marked, because the word is left out of the
    // value in either case.
    printf("check word: 0x%06X-0x%06X%s", u32Check, u32Check + 1u, settings.u8PatchRequested ? "" : " (no -p)");
    const uint32_t u32Block = checkWordBlock(settings);
    if (u32Block != 0) printf(", inside block %u (left out)", u32Block);
    printf("\n");
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const CheckByteFacts& facts = survey.checkByte[u32Byte];
        printf("  %s byte: ", u32Byte == 0 ? "low " : "high");
        if (facts.u32Holders == 0) {
            printf("in no data record\n");
            continue;
        }
        printf("line");
        // The number of holders can be larger than the number of lines kept, hence both limits.
        // With a single holder the shorter format is used, and printf ignores the extra argument.
        for (uint32_t u32Holder = 0; u32Holder < facts.u32Holders && u32Holder < u32MaxHolderLines; u32Holder++)
            printf(facts.u32Holders > 1 ? " %llu (0x%02X)" : " %llu", static_cast<unsigned long long>(facts.u64HolderLine[u32Holder]),
                   facts.u8HolderValue[u32Holder]);
        if (facts.u32Holders > u32MaxHolderLines) printf(" ...");
        printf("%s\n", facts.u32Holders > 1 ? " (held again later)" : "");
    }
    if (straddles(result)) printf("  straddles two records\n");
    uint16_t u16Now = 0;
    // When a byte is in no record there is no word to show, and the part about the loader is
    // dropped with it.
    if (valueInFile(result, u16Now)) {
        printf("  value in the file: 0x%04X", static_cast<unsigned>(u16Now));
        if (settings.u8PatchRequested && result.u8ValueKnown)
            printf(u16Now == result.pState->u16CheckValue ? ", already the value\n" : ", not the value\n");
        else
            printf("\n");
        uint16_t u16Loaded = 0;
        // Printed only when the two readings differ, so an ordinary image has one line for its
        // check word.
        if (loaderValue(result, u16Loaded) && u16Loaded != u16Now)
            printf("  a loader writing the records in file order leaves 0x%04X (the last records that hold it)\n",
                   static_cast<unsigned>(u16Loaded));
    }
}

static void printFileText(const InfoResult& result) {
    const ImageSurvey& survey = *result.pSurvey;
    const RunSettings& settings = *result.pSettings;
    // Files with both kinds of line end are tested first, because either of the later tests would
    // also be true for them.
    const char* pcEnds = survey.u64CrLfLines != 0 && survey.u64LfLines != 0 ? "mixed"
                         : survey.u64CrLfLines != 0                         ? "CR LF"
                         : survey.u64LfLines != 0                           ? "LF"
                                                                            : "none";
    printf("file: %llu line%s, line ends: %s;", static_cast<unsigned long long>(survey.u64Lines),
           survey.u64Lines == 1 ? "" : "s", pcEnds);
    // Record types are a single digit, 0 to 9. The text leaves out types that do not occur,
    // whereas the JSON lists all ten.
    for (uint32_t u32Type = 0; u32Type < 10; u32Type++)
        if (survey.u64RecordsOfType[u32Type] != 0)
            printf(" S%u %llu", u32Type, static_cast<unsigned long long>(survey.u64RecordsOfType[u32Type]));
    if (survey.u64OtherLines != 0) printf(" other %llu", static_cast<unsigned long long>(survey.u64OtherLines));
    printf("\n");
    if (survey.u8HasHeader) printf("  header: \"%s\"\n", survey.u8Header);
    // The three facts have the same form, so one loop prints them. A further count of this form
    // needs only a row here.
    const struct {
        const char* pcName;
        const LineFact* pFact;
    } facts[] = {{"wrong checksums", &survey.badChecksum},
                 {"records out of address order", &survey.outOfOrder},
                 {"lines over 98 characters", &survey.longLine}};
    for (const auto& fact : facts)
        if (fact.pFact->u32Count != 0)
            printf("  %s: %u, the first at line %llu\n", fact.pcName, fact.pFact->u32Count,
                   static_cast<unsigned long long>(fact.pFact->u64FirstLine));
    // The S2 data's span in text where it reaches beyond the blocks; JSON has it always.
    if (survey.u64S2First <= survey.u64S2Last && (settings.u8AddressCount == 0 ||
                                                  survey.u64S2First < settings.u32AddressList[0] ||
                                                  survey.u64S2Last > settings.u32AddressList[settings.u8AddressCount - 1]))
        printf("  S2 data: 0x%06llX-0x%06llX\n", static_cast<unsigned long long>(survey.u64S2First),
               static_cast<unsigned long long>(survey.u64S2Last));
    // The gaps are searched anew here and for the JSON by the same function, so both reports agree
    // on the figures.
    const OutsideData outside = s2OutsideBlocks(result);
    if (outside.u32Stretches != 0)
        printf("  S2 data outside the blocks: %llu byte%s in %u stretch%s, the first 0x%06llX-0x%06llX\n",
               static_cast<unsigned long long>(outside.u64Addresses), outside.u64Addresses == 1 ? "" : "s",
               outside.u32Stretches, outside.u32Stretches == 1 ? "" : "es", static_cast<unsigned long long>(outside.u64First),
               static_cast<unsigned long long>(outside.u64Last));
    if (survey.u64OtherFirst <= survey.u64OtherLast)
        printf("  S1 and S3 data: 0x%06llX-0x%06llX\n", static_cast<unsigned long long>(survey.u64OtherFirst),
               static_cast<unsigned long long>(survey.u64OtherLast));
    if (survey.skippedLines.u32Count != 0)
        printf("  S2 lines that are no record: %u, the first at line %llu (%s)\n", survey.skippedLines.u32Count,
               static_cast<unsigned long long>(survey.skippedLines.u64FirstLine), skippedWhy(survey.firstSkippedWhy));
    // The termination record in text only where it says something: a start address, or data after it.
    if (survey.u64TerminationLine != 0 && (survey.u32StartAddress != 0 || survey.dataAfterTermination.u32Count != 0))
        printf("  termination record: line %llu, start address 0x%X\n",
               static_cast<unsigned long long>(survey.u64TerminationLine), survey.u32StartAddress);
    if (survey.dataAfterTermination.u32Count != 0)
        printf("  data records after it: %u, the first at line %llu\n", survey.dataAfterTermination.u32Count,
               static_cast<unsigned long long>(survey.dataAfterTermination.u64FirstLine));
    if (survey.u8NoFinalLineEnd) printf("  the last line has no line end\n");
    if (survey.u8CtrlZ)
        printf("  0x1A at offset %llu ends the file%s\n", static_cast<unsigned long long>(survey.u64CtrlZOffset),
               survey.u8AfterCtrlZ ? "; bytes follow it" : "");
}

// Where and why reading failed, in words.
static void printReadFailureText(const InfoResult& result) {
    const unsigned long long uLine = static_cast<unsigned long long>(result.u64FailedLine);
    // ReadFailure::None prints nothing, so the caller need not ask first. There is no default
    // case, which lets a compiler point out a reason added to the enum but not here.
    switch (result.readFailure) {
        case ReadFailure::ShortRecord:
            printf("  reading ends at line %llu: an S2 record shorter than its count says\n", uLine);
            break;
        case ReadFailure::LongRecord:
            printf("  reading ends at line %llu: an S2 record whose count claims %u data bytes, more than a line holds "
                   "(%u)\n",
                   uLine, result.u32FailedDataCount, u32MaxRecordDataBytes);
            break;
        case ReadFailure::ReadError:
            printf("  reading ends at line %llu: the file cannot be read there (a read error, or it shrank)\n", uLine);
            break;
        case ReadFailure::None:
            break;
    }
}

// Prints the sections from the value down to the details. The warnings come last, and result is
// not const because printWarnings stores the warning count and the exit status in it.
static void printTextReport(InfoResult& result) {
    const RunSettings& settings = *result.pSettings;
    printf("image: %s\n", settings.pcMhxFile);
    if (!result.u8ValueKnown) {
        // The precision of 9 keeps just the code at the start of the message: "ERROR#105" has nine
        // characters. A message must be set whenever the value is not known.
        printf("value: none; mhxsum stops with %.9s (standard error)\n", result.pcMessage);
        printReadFailureText(result);
    } else {
        const unsigned uValue = result.pState->u16CheckValue;
        printf("value: %s 0x%04X\n", algorithmName(settings), uValue);
        // A message can also stand beside a known value: the walk was complete, and it is the
        // patching that mhxsum cannot do.
        if (settings.u8PatchRequested && result.pcMessage != nullptr) {
            printf("  mhxsum stops before patching it at 0x%X, with %.9s (standard error)\n", settings.u32CheckAddress,
                   result.pcMessage);
        } else if (settings.u8PatchRequested) {
            printf("  mhxsum would patch it at 0x%X: '0x%04X' patched in MHX file: %s\n", settings.u32CheckAddress, uValue,
                   settings.pcMhxFile);
        } else {
            printf("  mhxsum would print: Generated %s: 0x%04X\n", algorithmName(settings), uValue);
        }
        if (settings.u8ProcedureRequested && result.pcProcedureMessage != nullptr) {
            printf("  procedure file %s: mhxsum cannot create it, and ends with %.9s (standard error)\n",
                   settings.pcProcedureFile, result.pcProcedureMessage);
        } else if (settings.u8ProcedureRequested) {
            // The command is shown as the procedure file would hold it, in hex digits without 0x.
            printf("  procedure file %s: set memory /word %X = %X (not written)\n", settings.pcProcedureFile,
                   settings.u32CheckAddress, uValue);
        }
    }
    for (uint32_t u32Block = 0; u32Block < settings.u8AddressCount / 2u; u32Block++) printBlockText(result, u32Block);
    printCheckWordText(result);
    printFileText(result);
    printWarnings(result, ReportFormat::Text);
}

// --- JSON ----------------------------------------------------------------------------------------

static void printLineFactJson(const char* pcName, const LineFact& fact) {
    // Prints a comma after the member, so it can be used only where another member follows.
    printf("    \"%s\": {\"count\": %u, \"first_line\": %llu},\n", pcName, fact.u32Count,
           static_cast<unsigned long long>(fact.u64FirstLine));
}

// Keeps a report on a very fragmented block to a reasonable size. The total number of runs is
// printed beside the list, so a cut list can be recognised.
constexpr uint32_t u32MaxListedHoleRuns = 10000;

static void printBlockJson(const InfoResult& result, uint32_t u32Block) {
    const RunSettings& settings = *result.pSettings;
    const BlockCover& cover = result.blockCover[u32Block];
    const BlockFacts& facts = result.pSurvey->block[u32Block];
    printf("    {\"first\": %u, \"last\": %u, \"size\": %u, \"counted\": %u, \"check_word\": %u,\n",
           settings.u32AddressList[2 * u32Block], settings.u32AddressList[2 * u32Block + 1],
           settings.u32AddressList[2 * u32Block + 1] - settings.u32AddressList[2 * u32Block] + 1,
           addressesIn(cover, Cover::Counted), addressesIn(cover, Cover::CheckWord));
    printf("     \"held_not_counted\": {\"total\": %u, \"after_complete\": %u, \"completing_record\": %u, "
           "\"address_zero\": %u, \"s1_s3_records\": %u},\n",
           heldNotCounted(cover.u32Addresses), addressesIn(cover, Cover::AfterComplete),
           addressesIn(cover, Cover::CompletingRecord), addressesIn(cover, Cover::AddressZero),
           addressesIn(cover, Cover::OtherRecordType));
    printf("     \"holes\": {\"bytes\": %u, \"runs\": %u, \"first_runs\": [", addressesIn(cover, Cover::Hole), cover.u32HoleRuns);
    // The runs from the map itself, as many as a report should carry.
    uint32_t u32From = settings.u32AddressList[2 * u32Block];
    uint32_t u32RunFirst = 0;
    uint32_t u32RunLast = 0;
    uint32_t u32Listed = 0;
    // The limit is tested before the map is searched. nextHoleRun has to move u32From on, since
    // the loop does not. A block with 10500 runs lists 10000 of them, and "first_runs_cut" becomes
    // true because 10000 is less than 10500.
    while (u32Listed < u32MaxListedHoleRuns &&
           nextHoleRun(u32From, settings.u32AddressList[2 * u32Block + 1], u32RunFirst, u32RunLast))
        printf("%s[%u, %u]", u32Listed++ == 0 ? "" : ", ", u32RunFirst, u32RunLast);
    printf("], \"first_runs_cut\": %s},\n     \"held_by_s2\": %u, \"bytes_fed\": %llu, \"entered_line\": %llu, \"completed_line\": %llu, "
           "\"picture\": \"%s\"}",
           u32Listed < cover.u32HoleRuns ? "true" : "false", heldByS2(result, u32Block), static_cast<unsigned long long>(facts.u64BytesFed),
           static_cast<unsigned long long>(facts.u64EnteredLine), static_cast<unsigned long long>(facts.u64CompletedLine),
           cover.u8Picture);
}

static void printCheckWordJson(const InfoResult& result) {
    const RunSettings& settings = *result.pSettings;
    const ImageSurvey& survey = *result.pSurvey;
    const uint32_t u32Check = settings.u32CheckAddress;
    const uint32_t u32Block = checkWordBlock(settings);
    printf("  \"check_word\": {\"address\": %u, \"patch\": %s, \"block\": %u, \"straddles\": %s,\n", u32Check,
           settings.u8PatchRequested ? "true" : "false", u32Block, straddles(result) ? "true" : "false");
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const CheckByteFacts& facts = survey.checkByte[u32Byte];
        printf("    \"%s\": {\"holders\": %u, \"lines\": [", u32Byte == 0 ? "low" : "high", facts.u32Holders);
        // This loop and the one for "values" use the same limits, so entry n of one list belongs
        // to entry n of the other. "holders" gives the full count even if the lists are shorter.
        for (uint32_t u32Holder = 0; u32Holder < facts.u32Holders && u32Holder < u32MaxHolderLines; u32Holder++)
            printf("%s%llu", u32Holder == 0 ? "" : ", ", static_cast<unsigned long long>(facts.u64HolderLine[u32Holder]));
        printf("], \"values\": [");
        for (uint32_t u32Holder = 0; u32Holder < facts.u32Holders && u32Holder < u32MaxHolderLines; u32Holder++)
            printf("%s%u", u32Holder == 0 ? "" : ", ", facts.u8HolderValue[u32Holder]);
        printf("]},\n");
    }
    uint16_t u16Now = 0;
    uint16_t u16Loaded = 0;
    // The value stays in its own member and becomes null when a byte is in no record, so a reader
    // can tell a missing word from one that holds 0.
    if (valueInFile(result, u16Now)) {
        printf("    \"value_in_file\": %u, ", u16Now);
    } else {
        printf("    \"value_in_file\": null, ");
    }
    if (loaderValue(result, u16Loaded)) {
        printf("\"loader_value\": %u, ", u16Loaded);
    } else {
        printf("\"loader_value\": null, ");
    }
    // Also false when the value is not known, so a false here does not by itself mean a wrong
    // word. The top-level "value" member tells the two cases apart.
    printf("\"holds_value\": %s},\n", holdsValue(result) ? "true" : "false");
}

static void printFileJson(const InfoResult& result) {
    const ImageSurvey& survey = *result.pSurvey;
    printf("  \"file\": {\"lines\": %llu, \"lf_lines\": %llu, \"crlf_lines\": %llu, \"records\": {",
           static_cast<unsigned long long>(survey.u64Lines), static_cast<unsigned long long>(survey.u64LfLines),
           static_cast<unsigned long long>(survey.u64CrLfLines));
    for (uint32_t u32Type = 0; u32Type < 10; u32Type++)
        printf("%s\"S%u\": %llu", u32Type == 0 ? "" : ", ", u32Type,
               static_cast<unsigned long long>(survey.u64RecordsOfType[u32Type]));
    printf("}, \"other_lines\": %llu,\n    \"header\": ", static_cast<unsigned long long>(survey.u64OtherLines));
    if (survey.u8HasHeader) {
        printJsonString(survey.u8Header);
    } else {
        printf("null");
    }
    printf(",\n");
    printLineFactJson("bad_checksums", survey.badChecksum);
    printLineFactJson("out_of_order", survey.outOfOrder);
    printLineFactJson("long_lines", survey.longLine);
    // The reason is read only if such a line was found. With a count of 0 the word is "none",
    // whatever firstSkippedWhy holds.
    printf("    \"skipped_lines\": {\"count\": %u, \"first_line\": %llu, \"why\": \"%s\"},\n", survey.skippedLines.u32Count,
           static_cast<unsigned long long>(survey.skippedLines.u64FirstLine),
           survey.skippedLines.u32Count != 0 ? skippedWhyJson(survey.firstSkippedWhy) : "none");
    if (survey.u64TerminationLine != 0) {
        printf("    \"termination\": {\"line\": %llu, \"start_address\": %u},\n",
               static_cast<unsigned long long>(survey.u64TerminationLine), survey.u32StartAddress);
    } else {
        printf("    \"termination\": null,\n");
    }
    printLineFactJson("data_after_termination", survey.dataAfterTermination);
    const struct {
        const char* pcName;
        uint64_t u64First, u64Last;
    } spans[] = {{"s2_data", survey.u64S2First, survey.u64S2Last}, {"s1_s3_data", survey.u64OtherFirst, survey.u64OtherLast}};
    // An empty span has its first address above its last and becomes null, so no reader takes the
    // marker for real addresses.
    for (const auto& span : spans) {
        if (span.u64First <= span.u64Last) {
            printf("    \"%s\": {\"first\": %llu, \"last\": %llu},\n", span.pcName,
                   static_cast<unsigned long long>(span.u64First), static_cast<unsigned long long>(span.u64Last));
        } else {
            printf("    \"%s\": null,\n", span.pcName);
        }
    }
    const struct {
        const char* pcName;
        const DataRanges* pRanges;
    } lists[] = {{"s2_ranges", &survey.s2Ranges}, {"s1_s3_ranges", &survey.otherRanges}};
    for (const auto& list : lists) {
        printf("    \"%s\": {\"bytes\": %llu, \"joined\": %s, \"ranges\": [", list.pcName,
               static_cast<unsigned long long>(list.pRanges->u64Bytes), list.pRanges->u8Joined ? "true" : "false");
        for (uint32_t u32Range = 0; u32Range < list.pRanges->u32Count; u32Range++)
            printf("%s[%llu, %llu]", u32Range == 0 ? "" : ", ", static_cast<unsigned long long>(list.pRanges->u64First[u32Range]),
                   static_cast<unsigned long long>(list.pRanges->u64Last[u32Range]));
        printf("]},\n");
    }
    const OutsideData outside = s2OutsideBlocks(result);
    printf("    \"s2_outside_blocks\": {\"bytes\": %llu, \"stretches\": %u, \"first\": ",
           static_cast<unsigned long long>(outside.u64Addresses), outside.u32Stretches);
    // The same choice for the data outside the blocks, but the count of stretches decides it. The
    // closing brace belongs to "s2_outside_blocks".
    if (outside.u32Stretches != 0) {
        printf("[%llu, %llu]},\n", static_cast<unsigned long long>(outside.u64First),
               static_cast<unsigned long long>(outside.u64Last));
    } else {
        printf("null},\n");
    }
    // The survey records that the line end is missing, while the member says that it is there, so
    // the two are opposite.
    printf("    \"final_line_end\": %s,\n", survey.u8NoFinalLineEnd ? "false" : "true");
    // Both branches also close the "file" object, so a new member of it has to be printed before
    // this one.
    if (survey.u8CtrlZ) {
        printf("    \"ctrl_z\": {\"offset\": %llu, \"bytes_follow\": %s}},\n",
               static_cast<unsigned long long>(survey.u64CtrlZOffset), survey.u8AfterCtrlZ ? "true" : "false");
    } else {
        printf("    \"ctrl_z\": null},\n");
    }
}

static void printJsonReport(InfoResult& result) {
    const RunSettings& settings = *result.pSettings;
    printf("{\n  \"image\": ");
    printJsonString(settings.pcMhxFile);
    printf(",\n  \"algorithm\": \"%s\",\n", algorithmName(settings));
    if (result.u8ValueKnown) {
        printf("  \"value\": %u,", static_cast<unsigned>(result.pState->u16CheckValue));
    } else {
        printf("  \"value\": null,");
    }
    // If both messages are set, the one about the run is reported ahead of the one about the
    // procedure file, and as in the text only its first nine characters are used.
    if (result.pcMessage != nullptr || result.pcProcedureMessage != nullptr) {
        printf(" \"error\": \"%.9s\",\n", result.pcMessage != nullptr ? result.pcMessage : result.pcProcedureMessage);
    } else {
        printf(" \"error\": null,\n");
    }
    printf("  \"blocks\": [\n");
    for (uint32_t u32Block = 0; u32Block < settings.u8AddressCount / 2u; u32Block++) {
        printBlockJson(result, u32Block);
        // The comma depends on whether a block follows. Without blocks the loop does not run and
        // the array stays empty.
        printf("%s\n", u32Block + 1 < settings.u8AddressCount / 2u ? "," : "");
    }
    printf("  ],\n  \"read_failure\": ");
    if (result.readFailure == ReadFailure::None) {
        printf("null,\n");
    } else {
        printf("{\"line\": %llu, \"reason\": \"%s\"},\n", static_cast<unsigned long long>(result.u64FailedLine),
               result.readFailure == ReadFailure::ShortRecord  ? "short_record"
               : result.readFailure == ReadFailure::LongRecord ? "long_record"
                                                               : "read_error");
    }
    printf("  \"procedure_file\": ");
    // The name is tested for null as well, because it is printed as a string and the request alone
    // does not show that one is set.
    if (settings.u8ProcedureRequested && settings.pcProcedureFile != nullptr) {
        printf("{\"name\": ");
        printJsonString(settings.pcProcedureFile);
        // The command contains the value, so it is null until the value is known, though the name
        // is still given.
        if (result.u8ValueKnown) {
            printf(", \"command\": \"set memory /word %X = %X\"},\n", settings.u32CheckAddress,
                   static_cast<unsigned>(result.pState->u16CheckValue));
        } else {
            printf(", \"command\": null},\n");
        }
    } else {
        printf("null,\n");
    }
    printCheckWordJson(result);
    printFileJson(result);
    printf("  \"allowed\": [");
    // u32Listed counts the names printed, not the kinds passed, so the commas are right when the
    // allowed kinds do not start at 0.
    for (uint32_t u32Kind = 0, u32Listed = 0; u32Kind < u32WarningKinds; u32Kind++)
        if (isAllowed(result, static_cast<WarningKind>(u32Kind)))
            printf("%s\"%s\"", u32Listed++ == 0 ? "" : ", ", warningKindName(static_cast<WarningKind>(u32Kind)));
    printf("],\n  \"warnings\": [");
    // Must be the last call: it writes the members of the open array, then closes the array and
    // the whole object.
    printWarnings(result, ReportFormat::Json);
}

void printReport(InfoResult& result, ReportFormat format) {
    switch (format) {
        case ReportFormat::Json: printJsonReport(result); break;
        case ReportFormat::Html: printHtmlReport(result); break;
        case ReportFormat::Text: printTextReport(result); break;
        // Runs the same checks without output, for a caller that wants only the warning count and
        // the exit status in result.
        case ReportFormat::Count: printWarnings(result, ReportFormat::Count); break;
    }
}
