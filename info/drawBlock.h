// SPDX-License-Identifier: MIT
// drawBlock.h -- a block's drawing as facts: its runs of addresses in one state, to the scale of
// the page, runs too narrow to show gathered, and the lines of the records in each.
#pragma once

#include <cstdint>

#include "info/infoRun.h"

// Fills the segments of block u32Block (0-based) of run.facts from the coverage map.
void drawBlock(InfoRun& run, uint32_t u32Block);
