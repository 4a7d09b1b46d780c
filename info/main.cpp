// SPDX-License-Identifier: MIT
// main.cpp -- mhxinfo's entry point: what a check value covers, and what to fix before it ships.
#include "info/infoDriver.h"

#ifdef _WIN32
// Arguments are taken as typed, as mhxsum.exe takes them: the Windows C runtime must not expand
// "-?" or "*" into file names.
extern "C" {
int _dowildcard = 0;
}
#endif

int main(int argc, char** argv) {
    // The run's record is large (the coverage map alone is 6 MiB): static storage, whose pages are
    // touched only where the run writes.
    static InfoRun run;
    return runInfo(run, argc, argv);
}
