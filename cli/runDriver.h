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
// pStop, when not null, learns why a run ends with no message (see SilentStop).
struct SilentStop;
int prepareRun(int s32Count, const char* const* ppcVector, RunSettings& runSettings, FileOptions& options,
               SilentStop* pStop = nullptr);

// Why prepareRun ended a run with status 1 and no message: the argument at position 1 (of the
// command line, or the options file's first token) is no option, and more follow it.
struct SilentStop {
    const char* pcArgument;  // null when the run did not end so
    bool bFromOptionsFile;
};

// The message the run ends with when the procedure file cannot be written (ERROR#105).
extern const char* const pcProcedureFileErrorMessage;

// After prepareRun, in options-file mode: the options file's last token when it is an option,
// reached only as the value of the option before it and never acted on. Null otherwise.
const char* ignoredLastToken(const FileOptions& options);

// Opens the MHX file for reading, in binary. Returns it, or null after printing ERROR#102 (a
// directory counts as a file that cannot be opened).
FILE* openMhxFile(const char* pcMhxFile);

// After the walk: the message the run ends with when the walk did not complete every block
// (ERROR#104), or null when it did. Prints nothing.
const char* incompleteBlocksMessage(const ScanState& state, const RunSettings& runSettings);
