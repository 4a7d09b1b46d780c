// SPDX-License-Identifier: MIT
// warningRules.h -- the rules: each kind of pitfall, decided from the facts into a warning with its
// text and its fix; then the fix for all and the exit status, from the list alone.
#pragma once

#include "info/infoRun.h"

// Fills run.warnings from run.facts and run.survey, and sets its exit status.
void applyRules(InfoRun& run);

// Whether the warnings hold a check word over what may be program data, not allowed: --fix would
// not write over it.
bool checkWordHoldsProgramData(const WarningList& list);
