// SPDX-License-Identifier: MIT
// computeFacts.h -- the facts of a run, from its survey and coverage map, once the image is read.
#pragma once

#include "info/infoRun.h"

// Fills run.facts from the walk's outcome (already in run.facts.outcome), the survey and the map:
// each block's states and runs of holes, and its drawing when the format is HTML; the check word's
// values; the data outside the blocks.
void computeFacts(InfoRun& run);
