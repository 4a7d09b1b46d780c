// SPDX-License-Identifier: MIT
// openFile.cpp -- the kind of an open file and 64-bit positioning, for POSIX systems and Windows.
#include "scan/openFile.h"  // own header first: it must compile on its own

#include <sys/stat.h>  // fstat; MinGW and MSVC provide it as well

#include <fcntl.h>  // open's flags

#ifdef _WIN32
#include <io.h>       // _access, _open, _get_osfhandle
#include <process.h>  // _getpid
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>  // GetFileInformationByHandle, MoveFileExA
#else
#include <unistd.h>  // access, getpid
#endif

#ifndef _WIN32
#include <csetjmp>     // sigsetjmp, siglongjmp
#include <csignal>     // sigaction, SIGBUS
#include <sys/mman.h>  // mmap, munmap
#endif

#ifdef _WIN32
// The function and the struct form a pair: _fstat64 fills struct _stat64, whose st_size has 64
// bits, so files past 2 GiB keep their true size.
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
    // The type bits are one number, not separate flags, so they are masked and compared whole: on
    // Linux a socket is 0140000, which contains the bit of a regular file, 0100000.
    if ((fileStatus.st_mode & S_IFMT) == S_IFREG) return FileKind::Regular;
    if ((fileStatus.st_mode & S_IFMT) == S_IFDIR) return FileKind::Directory;
    return FileKind::Other;
}

// Leaves u64Size untouched when it returns 1.
int regularFileSize(FILE* pfFile, uint64_t& u64Size) {
    MHX_STAT_TYPE fileStatus;
    if (MHX_FSTAT(MHX_FILENO(pfFile), &fileStatus) != 0 || (fileStatus.st_mode & S_IFMT) != S_IFREG) return 1;
    u64Size = static_cast<uint64_t>(fileStatus.st_size);
    return 0;
}

// Follows symbolic links, so a link reports its target's kind. Whatever makes the lookup fail
// counts as Missing, a dangling link or a folder that may not be searched included.
FileKind pathKind(const char* pcPath) {
#ifdef _WIN32
    struct _stat64 pathStatus;
    if (_stat64(pcPath, &pathStatus) != 0) return FileKind::Missing;
#else
    struct stat pathStatus;
    if (stat(pcPath, &pathStatus) != 0) return FileKind::Missing;
#endif
    if ((pathStatus.st_mode & S_IFMT) == S_IFREG) return FileKind::Regular;
    if ((pathStatus.st_mode & S_IFMT) == S_IFDIR) return FileKind::Directory;
    return FileKind::Other;
}

bool mayWrite(const char* pcPath) {
#ifdef _WIN32
    return _access(pcPath, 2) == 0;
#else
    return access(pcPath, W_OK) == 0;
#endif
}

#ifdef _WIN32
// A file's identity: its volume and its index on it.
static bool fileIdentity(HANDLE hFile, BY_HANDLE_FILE_INFORMATION& info) {
    return hFile != INVALID_HANDLE_VALUE && GetFileInformationByHandle(hFile, &info) != 0;
}

bool isSameFile(const char* pcPath, FILE* pfFile) {
    BY_HANDLE_FILE_INFORMATION opened{}, named{};
    // This handle still belongs to pfFile's descriptor, so only hNamed is closed below.
    if (!fileIdentity(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(pfFile))), opened)) return false;
    // Access 0 asks for attributes only, and sharing everything lets the open succeed beside other
    // users of the file. Without the backup flag a directory could not be opened.
    const HANDLE hNamed = CreateFileA(pcPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool bKnown = fileIdentity(hNamed, named);
    if (hNamed != INVALID_HANDLE_VALUE) CloseHandle(hNamed);
    // An index is unique only within its volume, so the serial number has to match as well as both
    // halves of the index.
    return bKnown && opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           opened.nFileIndexHigh == named.nFileIndexHigh && opened.nFileIndexLow == named.nFileIndexLow;
}

FILE* createNewFile(const char* pcPath) {
    // With _O_CREAT, _O_EXCL makes the test for an existing file and the creation one step, so two
    // runs cannot both create the same path.
    const int s32File = _open(pcPath, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (s32File < 0) return nullptr;
    FILE* pfFile = _fdopen(s32File, "wb");
    // Until a stream takes over the descriptor, closing it is this function's task; afterwards
    // fclose does it.
    if (pfFile == nullptr) _close(s32File);
    return pfFile;
}

int replaceFile(const char* pcFrom, const char* pcTo) {
    return MoveFileExA(pcFrom, pcTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ? 0 : 1;
}

uint32_t processNumber() { return static_cast<uint32_t>(_getpid()); }
#else
bool isSameFile(const char* pcPath, FILE* pfFile) {
    struct stat opened, named;
    if (fstat(fileno(pfFile), &opened) != 0 || stat(pcPath, &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

FILE* createNewFile(const char* pcPath) {
    // The process's umask reduces 0666: with 022 the new file gets 0644.
    const int s32File = ::open(pcPath, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (s32File < 0) return nullptr;
    FILE* pfFile = fdopen(s32File, "wb");
    if (pfFile == nullptr) close(s32File);
    return pfFile;
}

int replaceFile(const char* pcFrom, const char* pcTo) { return rename(pcFrom, pcTo) == 0 ? 0 : 1; }

uint32_t processNumber() { return static_cast<uint32_t>(getpid()); }
#endif

int seekFile(FILE* pfFile, uint64_t u64Offset) {
#ifdef _WIN32
    return _fseeki64(pfFile, static_cast<long long>(u64Offset), SEEK_SET) == 0 ? 0 : 1;
#else
    // An offset that turns negative in the signed type is refused by the seek, and the result is
    // 1.
    return fseeko(pfFile, static_cast<off_t>(u64Offset), SEEK_SET) == 0 ? 0 : 1;
#endif
}

#ifndef _WIN32
// The returned pointer alone tells success: u64Size is already set when the size falls outside the
// limits, which are both inclusive. A successful mapping outlives the closing of pfFile and lasts
// until unmapFile.
const uint8_t* mapFile(FILE* pfFile, uint64_t u64AtLeast, uint64_t u64AtMost, uint64_t& u64Size) {
    struct stat fileStatus;
    // An empty file is turned away here, since mmap refuses a length of 0.
    if (fstat(fileno(pfFile), &fileStatus) != 0 || !S_ISREG(fileStatus.st_mode) || fileStatus.st_size <= 0) return nullptr;
    u64Size = static_cast<uint64_t>(fileStatus.st_size);
    if (u64Size < u64AtLeast || u64Size > u64AtMost) return nullptr;
    void* pMap = mmap(nullptr, u64Size, PROT_READ, MAP_PRIVATE, fileno(pfFile), 0);
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated for callers that
    // test for null.
    if (pMap == MAP_FAILED) return nullptr;
    (void)madvise(pMap, u64Size, MADV_SEQUENTIAL);
    return static_cast<const uint8_t*>(pMap);
}

void releaseMappedPages(const uint8_t* pu8From, uint64_t u64Length) {
    (void)madvise(const_cast<uint8_t*>(pu8From), u64Length, MADV_DONTNEED);
}

void prefaultPages(void* pFrom, uint64_t u64Length) {
#ifdef MADV_POPULATE_WRITE
    (void)madvise(pFrom, u64Length, MADV_POPULATE_WRITE);  // older kernels refuse it: then pages fault as usual
#else
    (void)pFrom;
    (void)u64Length;
#endif
}

void preferLargePages(void* pFrom, uint64_t u64Length) {
#ifdef MADV_HUGEPAGE
    (void)madvise(pFrom, u64Length, MADV_HUGEPAGE);  // a kernel without them refuses: small pages then
#else
    (void)pFrom;
    (void)u64Length;
#endif
}

// Accepts the null of a failed mapFile; otherwise u64Size must be the size mapFile gave.
void unmapFile(const uint8_t* pu8Map, uint64_t u64Size) {
    if (pu8Map != nullptr) munmap(const_cast<uint8_t*>(pu8Map), u64Size);
}

// Where a bus error in guarded work goes back to.
static sigjmp_buf guardReturn;

static void onBusError(int) { siglongjmp(guardReturn, 1); }

// The jump target is a single static buffer, so one guarded run must end before another starts,
// nested or on another thread.
int runGuarded(int (*pfnWork)(void* pContext), void* pContext) {
    struct sigaction guard;
    struct sigaction previous;
    guard.sa_handler = onBusError;
    sigemptyset(&guard.sa_mask);
    guard.sa_flags = 0;
    // If the handler cannot be installed, the work still runs, only without the guard.
    if (sigaction(SIGBUS, &guard, &previous) != 0) return pfnWork(pContext);
    // Starts as the failure status: a jump out of pfnWork skips the assignment below, so 1
    // remains.
    int s32Status = 1;
    // The second argument saves the signal mask. SIGBUS is blocked while its handler runs, and the
    // jump never returns from the handler, so without restoring the mask it would stay blocked
    // afterwards.
    if (sigsetjmp(guardReturn, 1) == 0) s32Status = pfnWork(pContext);
    // Reached after a normal return and after a jump alike, so the previous handler comes back
    // either way.
    sigaction(SIGBUS, &previous, nullptr);
    return s32Status;
}
#else
// Windows: the file is read as usual, so nothing can shrink under a mapping.
const uint8_t* mapFile(FILE*, uint64_t, uint64_t, uint64_t& u64Size) {
    u64Size = 0;
    return nullptr;
}

void releaseMappedPages(const uint8_t*, uint64_t) {}

void prefaultPages(void*, uint64_t) {}

void preferLargePages(void*, uint64_t) {}

void unmapFile(const uint8_t*, uint64_t) {}

int runGuarded(int (*pfnWork)(void* pContext), void* pContext) { return pfnWork(pContext); }
#endif
