// SPDX-License-Identifier: MIT
// runDriver.h -- the run sequence, and the steps of it that mhxinfo takes as well.
#pragma once

#include <cstdio>  // FILE

#include "cli/runSettings.h"
#include "scan/blockWalk.h"

// The whole run, from the argument vector to the exit status (0 or 1).
int runMain(int s32Count, const char* const* ppcVector);

struct FileOptions;

// The run sequence up to the walk: the usage text for an empty command line, options-file mode,
// parsing, and the file names that must be there (ERROR#100, #101). Fills runSettings (and
// options, in options-file mode). Returns 0 to go on, or 1 when the run ends with status 1, after
// the message if there is one.
int prepareRun(int s32Count, const char* const* ppcVector, RunSettings& runSettings, FileOptions& options);

// Opens the MHX file for reading, in binary. Returns it, or null after printing ERROR#102 (a
// directory counts as a file that cannot be opened).
FILE* openMhxFile(const char* pcMhxFile);

// After the walk: the message the run ends with when the walk did not complete every block
// (ERROR#104), or null when it did. Prints nothing.
const char* incompleteBlocksMessage(const ScanState& state, const RunSettings& runSettings);
