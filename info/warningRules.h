// SPDX-License-Identifier: MIT
// warningRules.h -- the rules: each kind of pitfall, decided from the facts into a warning with its
// text and its fix; then the fix for all and the exit status, from the list alone.
#pragma once

#include "info/infoRun.h"

// Fills run.warnings from run.facts and run.survey, and sets its exit status.
void applyRules(InfoRun& run);
