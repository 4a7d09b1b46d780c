// SPDX-License-Identifier: MIT
// procedureFile.h -- the debugger procedure file that sets the check word in target memory.
#pragma once

#include <cstdint>

// Creates or empties the file at pcPath and writes the one command
// "set memory /word <address> = <value>", both in upper-case hex without leading zeros and with
// no line end. Returns 0, or 1 when the file cannot be created, written or closed.
// Prints nothing; the caller reports it.
int writeProcedureFile(const char* pcPath, uint32_t u32CheckAddress, uint16_t u16CheckValue);
