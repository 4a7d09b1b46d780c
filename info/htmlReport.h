// SPDX-License-Identifier: MIT
// htmlReport.h -- mhxinfo's report as one self-contained HTML page: the verdict, each block drawn to
// scale, the image's data against the blocks, the check word, the warnings with their fixes, and the
// file's facts. No script, no file or address outside the page; everything from the image or the
// command line is text, never markup.
#pragma once

#include "info/infoReport.h"

// Prints the page on standard output, with the same figures as the JSON report; sets the warning
// count and the exit status.
void printHtmlReport(InfoResult& result);
