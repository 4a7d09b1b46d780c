// SPDX-License-Identifier: MIT
// reportPrinters.h -- the three forms of mhxinfo's report, siblings that only print: each reads
// the run's facts and warnings, decides nothing, and writes on standard output.
#pragma once

#include "info/infoFacts.h"
#include "info/warningList.h"

// For people: the value, each block, the check word, the file, the warnings with their fixes.
void printTextReport(const InfoFacts& facts, const WarningList& warnings);

// One JSON object with the same figures, each warning with its fix as arguments and its
// applicability.
void printJsonReport(const InfoFacts& facts, const WarningList& warnings);

// One self-contained HTML page: the verdict, each block drawn to scale, the image's data against
// the blocks, the check word, the warnings with their fixes, and the file's facts. No script, no
// file or address outside the page; everything from the image or the command line is text, never
// markup.
void printHtmlReport(const InfoFacts& facts, const WarningList& warnings);
