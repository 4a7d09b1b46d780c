// SPDX-License-Identifier: MIT
// main.cpp -- mhxinfo's entry point: what a check value covers, and what to fix before it ships.
#include "info/infoDriver.h"

int main(int argc, char** argv) { return runInfo(argc, argv); }
