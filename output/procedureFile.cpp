// SPDX-License-Identifier: MIT
// procedureFile.cpp -- writes the one-line debugger command.
#include "output/procedureFile.h"

#include <cstdio>
#include <cstring>

#include "scan/openFile.h"

bool canCreateProcedureFile(const char* pcPath) {
    if (pcPath == nullptr || pcPath[0] == '\0') return false;
    const FileKind kind = pathKind(pcPath);
    if (kind == FileKind::Directory) return false;
    if (kind != FileKind::Missing) return mayWrite(pcPath);
    // A new file: its folder, the path up to its last separator, must take it.
    static char u8Folder[4096];
    const char* pcSlash = strrchr(pcPath, '/');
#ifdef _WIN32
    const char* pcBackslash = strrchr(pcPath, '\\');
    if (pcBackslash != nullptr && (pcSlash == nullptr || pcBackslash > pcSlash)) pcSlash = pcBackslash;
#endif
    if (pcSlash == nullptr) return mayWrite(".");
    const size_t szFolder = pcSlash == pcPath ? 1 : static_cast<size_t>(pcSlash - pcPath);
    if (szFolder >= sizeof(u8Folder)) return true;  // too long to tell: writing will
    memcpy(u8Folder, pcPath, szFolder);
    u8Folder[szFolder] = '\0';
    return pathKind(u8Folder) == FileKind::Directory && mayWrite(u8Folder);
}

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
