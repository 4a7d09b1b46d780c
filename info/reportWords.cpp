// SPDX-License-Identifier: MIT
// reportWords.cpp -- the names and phrases of the report, each in one table.
#include "info/reportWords.h"  // own header first: it must compile on its own

#include <cstring>

// The kinds, in the order of WarningKind.
static const char* const pcKindNames[u32WarningKinds] = {
    "holes",         "after_complete",      "completing_record", "address_zero",       "s1_s3_records",
    "counted_twice", "out_of_order",        "bad_checksum",      "check_word_twice",   "value_not_held",
    "check_word_not_blank", "no_final_line_end", "ctrl_z",       "skipped_lines",      "read_failure",
    "block_without_data", "no_s2_records",  "data_after_termination", "options_file_last_token",
    "option_value_cut", "check_word_not_held", "unread_record_line", "address_zero_in_block",
    "target_differs", "overwritten", "check_word_byte_order"};

// The kind's numeric value is the index, with no range check, so a new kind needs its name at the
// same position in the table. A missing name at the end still compiles and leaves a null pointer,
// which the strlen in findWarningKind would then read.
const char* warningKindName(WarningKind kind) { return pcKindNames[static_cast<uint32_t>(kind)]; }

// Searches the same table that warningKindName indexes, so a name printed in a report reads back
// as its kind. pcName needs no terminating zero, and kind keeps its old value when the result is
// false.
bool findWarningKind(const char* pcName, uint32_t u32Length, WarningKind& kind) {
    for (uint32_t u32Kind = 0; u32Kind < u32WarningKinds; u32Kind++) {
        // Equal lengths are required first because strncmp alone would accept a prefix: "hole"
        // with length 4 would match "holes", whose length is 5.
        if (strlen(pcKindNames[u32Kind]) == u32Length && strncmp(pcKindNames[u32Kind], pcName, u32Length) == 0) {
            kind = static_cast<WarningKind>(u32Kind);
            return true;
        }
    }
    return false;
}

const char* applicabilityName(Applicability applicability) {
    switch (applicability) {
        case Applicability::Runs: return "runs";
        case Applicability::Decision: return "decision";
        case Applicability::Blocked: return "blocked";
    }
    // Reached only by a value that has no case above; it then reads as a decision, not as a fix
    // that can run.
    return "decision";
}

// Each value other than SrecCatCannotRead reads "none", so a further reason needs its own test
// here.
const char* blockedByName(BlockedBy blockedBy) {
    return blockedBy == BlockedBy::SrecCatCannotRead ? "srec_cat_cannot_read" : "none";
}

// In the order of Cover; a reason's key is the name of its warning kind.
static const CoverWords coverWordTable[u32CoverKinds] = {
    {"holes", "hole", "hole (no record holds it)"},
    {"counted", "counted", "counted"},
    {"after_complete", "after-complete", "read after the block was complete"},
    {"completing_record", "completing-record", "in the record that completed an earlier block"},
    {"address_zero", "address-zero", "in a record at load address 0"},
    {"s1_s3_records", "s1-s3-records", "in S1 or S3 records"},
    {"check_word", "check-word", "the check word (left out of its own value)"},
};

// The reference is to a static table row and stays valid for the whole run. The state is an
// unchecked index, so rows must keep the order of Cover.
const CoverWords& coverWords(Cover state) { return coverWordTable[static_cast<uint32_t>(state)]; }

// Rows are found by their verdict, not by position, so their order is free. Key and words share a
// row, which keeps skippedKey and skippedWords in step.
static const struct {
    LineVerdict verdict;
    const char* pcKey;
    const char* pcWords;
} skippedTable[] = {
    {LineVerdict::Length, "length", "a length no record has"},
    {LineVerdict::CountCharacters, "characters", "a count that is not two hex digits"},
    {LineVerdict::SmallCount, "count", "a count of 4 or less"},
};

const char* skippedKey(LineVerdict verdict) {
    for (const auto& entry : skippedTable)
        if (entry.verdict == verdict) return entry.pcKey;
    // A verdict without a row, such as Record, ends here.
    return "none";
}

const char* skippedWords(LineVerdict verdict) {
    for (const auto& entry : skippedTable)
        if (entry.verdict == verdict) return entry.pcWords;
    return "none";
}

// Searched by value like skippedTable; a new UnreadWhy without a row reads "none" in both forms.
static const struct {
    UnreadWhy why;
    const char* pcKey;
    const char* pcWords;
} unreadTable[] = {
    {UnreadWhy::ByteOrderMark, "byte_order_mark", "a UTF-8 byte order mark before it"},
    {UnreadWhy::Blanks, "blanks", "blanks before it"},
    {UnreadWhy::LowerCase, "lower_case", "a lower-case s"},
};

const char* unreadKey(UnreadWhy why) {
    for (const auto& entry : unreadTable)
        if (entry.why == why) return entry.pcKey;
    return "none";
}

const char* unreadWords(UnreadWhy why) {
    for (const auto& entry : unreadTable)
        if (entry.why == why) return entry.pcWords;
    return "none";
}

const char* readFailureKey(ReadFailure failure) {
    switch (failure) {
        case ReadFailure::ShortRecord: return "short_record";
        case ReadFailure::LongRecord: return "long_record";
        case ReadFailure::ReadError: return "read_error";
        case ReadFailure::None: break;
    }
    // ReadFailure::None leaves the switch and arrives here, as would a value with no case.
    return "none";
}

const char* exitMeaning(int s32Status) {
    switch (s32Status) {
        case 0: return "nothing to report";
        case 1: return "an error: mhxsum would stop with a message";
        case 2: return "warnings";
        // Takes every status other than 0, 1 and 2, negative ones included, so a new status needs
        // its own case above.
        default: return "a target rejects the image: its check word does not hold the target's value";
    }
}
