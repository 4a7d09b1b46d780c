// main.cpp -- entry point of mhxsum.
#include "cli/runSettings.h"

int main(int argc, char** argv) { return runMain(argc, argv); }
