// SPDX-License-Identifier: MIT
// reportWords.h -- the one home of every name and phrase the report forms share: warning kinds,
// address states, why a line was skipped, why reading failed, what an exit status means.
#pragma once

#include <cstdint>

#include "info/coverState.h"
#include "info/imageSurvey.h"
#include "info/warningList.h"
#include "scan/s2Record.h"

// Why reading the image failed (mhxsum's ERROR#103).
enum class ReadFailure : uint8_t { None, ShortRecord, LongRecord, ReadError };

const char* warningKindName(WarningKind kind);
// The kind named by the u32Length characters at pcName; false for no kind.
bool findWarningKind(const char* pcName, uint32_t u32Length, WarningKind& kind);

const char* applicabilityName(Applicability applicability);
const char* blockedByName(BlockedBy blockedBy);

// An address state: its key (JSON, and the kind of its warning for a reason), its class on the
// page, and its words ("read after the block was complete").
struct CoverWords {
    const char* pcKey;
    const char* pcClass;
    const char* pcWords;
};
const CoverWords& coverWords(Cover state);

// Why an S2 line is no record: a JSON word, and in words.
const char* skippedKey(LineVerdict verdict);
const char* skippedWords(LineVerdict verdict);

// Why a line that would be a data record is none: a JSON word, and in words.
const char* unreadKey(UnreadWhy why);
const char* unreadWords(UnreadWhy why);

// Why reading failed: a JSON word.
const char* readFailureKey(ReadFailure failure);

// What an exit status of mhxinfo means, in words.
const char* exitMeaning(int s32Status);

// "s" for a count other than 1.
inline const char* plural(uint64_t u64Count) { return u64Count == 1 ? "" : "s"; }
