// SPDX-License-Identifier: MIT
// openFile.cpp -- the kind of an open file and 64-bit positioning, for POSIX systems and Windows.
#include "scan/openFile.h"  // own header first: it must compile on its own

#include <sys/stat.h>  // fstat; MinGW and MSVC provide it as well

#ifdef _WIN32
#define MHX_FSTAT _fstat64
#define MHX_STAT_TYPE struct _stat64
#define MHX_FILENO _fileno
#else
#define MHX_FSTAT fstat
#define MHX_STAT_TYPE struct stat
#define MHX_FILENO fileno
#endif

FileKind fileKind(FILE* pfFile) {
    MHX_STAT_TYPE fileStatus;
    if (MHX_FSTAT(MHX_FILENO(pfFile), &fileStatus) != 0) return FileKind::Other;
    if ((fileStatus.st_mode & S_IFMT) == S_IFREG) return FileKind::Regular;
    if ((fileStatus.st_mode & S_IFMT) == S_IFDIR) return FileKind::Directory;
    return FileKind::Other;
}

int seekFile(FILE* pfFile, uint64_t u64Offset) {
#ifdef _WIN32
    return _fseeki64(pfFile, static_cast<long long>(u64Offset), SEEK_SET) == 0 ? 0 : 1;
#else
    return fseeko(pfFile, static_cast<off_t>(u64Offset), SEEK_SET) == 0 ? 0 : 1;
#endif
}
