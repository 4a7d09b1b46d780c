// SPDX-License-Identifier: MIT
// infoDriver.h -- mhxinfo's run: mhxsum's options, the same reader and walk, read to the end of the
// image, then the report. Nothing is ever written to a file.
#pragma once

#include "info/infoRun.h"

// Runs mhxinfo on the argument vector, with run as its record (whatever a run before left in it). Returns the exit status: 0 when the run would succeed and
// nothing was warned about, 1 on an error (with the message mhxsum gives), 2 when warnings not
// allowed were printed, 3 with -p when the image does not hold its value as a loader leaves it.
int runInfo(InfoRun& run, int s32Count, const char* const* ppcVector);
