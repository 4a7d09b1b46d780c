// SPDX-License-Identifier: MIT
// procedureFile.h -- the debugger procedure file that sets the check word in target memory.
#pragma once

#include <cstdint>

// Creates or empties the file at pcPath and writes the one command
// "set memory /word <address> = <value>", both in upper-case hex without leading zeros and with
// no line end. Returns 0, or 1 when the file cannot be created, written or closed.
// Prints nothing; the caller reports it.
// Whether writeProcedureFile could create the file at pcPath, told by access rights alone, creating
// and changing nothing: an existing file that may be written, or a new one in a folder that may
// be. A full disk, or a device that refuses the bytes, shows only when writing.
bool canCreateProcedureFile(const char* pcPath);

int writeProcedureFile(const char* pcPath, uint32_t u32CheckAddress, uint16_t u16CheckValue);
