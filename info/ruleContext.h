// SPDX-License-Identifier: MIT
// ruleContext.h -- what every rule of mhxinfo reads and where it writes, shared by the files of
// rules: the facts, the survey and the settings, the list of warnings, and how a fix is built.
#pragma once

#include "info/infoRun.h"

// What every rule reads, and where it writes.
struct RuleContext {
    const InfoFacts& facts;
    const ImageSurvey& survey;
    const RunSettings& settings;
    const CoverageMap& map;  // where a rule must know more than the counts: the runs of holes
    WarningList& list;
    FixContext fixContext;
    bool bSrecReadable;  // srec_cat can read the image: a rewrite can run
};

// The fix of the warnings whose remedy is a rewrite alone: sorted, each address once.
extern const FixRecipe rewriteOnly;

// Appends one warning: its kind, its text, and its fix, or none where the remedy is a decision the
// text names; a rewrite that srec_cat cannot carry out is blocked, and its text says so.
void addWarning(RuleContext& rules, WarningKind kind, const char* pcText, const FixRecipe* pRecipe);

// The rules of each block, or of the read failure that leaves the blocks unknown.
void blockRules(RuleContext& rules);

// The file's lines end in a CR alone: to mhxsum, whose lines end in LF, it is one long line.
inline bool linesEndInCrAlone(const ImageSurvey& survey) {
    return survey.loneCr.u32Count != 0 && survey.u64LfLines + survey.u64CrLfLines == 0;
}
