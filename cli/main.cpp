// SPDX-License-Identifier: MIT
// main.cpp -- entry point of mhxsum.
#include "cli/runDriver.h"

#ifdef _WIN32
// Arguments are taken as typed: the Windows C runtime must not expand "-?" or "*" into file names.
extern "C" {
int _dowildcard = 0;
}
#endif

int main(int argc, char** argv) { return runMain(argc, argv); }
