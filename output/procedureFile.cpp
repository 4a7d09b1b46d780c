// SPDX-License-Identifier: MIT
// procedureFile.cpp -- writes the one-line debugger command.
#include "output/procedureFile.h"

#include <cstdio>

int writeProcedureFile(const char* pcPath, uint32_t u32CheckAddress, uint16_t u16CheckValue) {
    if (pcPath == nullptr) return 1;
    // Binary mode: the command has no line end, and no byte of it may be translated.
    FILE* pfProcedureFile = fopen(pcPath, "wb");
    if (pfProcedureFile == nullptr) return 1;
    const int s32Written = fprintf(pfProcedureFile, "set memory /word %X = %X", static_cast<unsigned>(u32CheckAddress),
                                   static_cast<unsigned>(u16CheckValue));
    const int s32Closed = fclose(pfProcedureFile);
    return (s32Written < 0 || s32Closed != 0) ? 1 : 0;
}
