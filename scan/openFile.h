// SPDX-License-Identifier: MIT
// openFile.h -- the only calls outside standard C++ that the tool makes: what kind of file an open
// stream is, and positioning it at a 64-bit offset. A port to another platform starts here.
#pragma once

#include <cstdint>
#include <cstdio>  // FILE

enum class FileKind { Regular, Directory, Other, Missing };

// What pfFile, open, refers to: a regular file, a directory, or anything else (a pipe, a device,
// or a file whose kind cannot be told).
FileKind fileKind(FILE* pfFile);

// The size of pfFile when it is a regular file. Returns 0, or 1 for any other kind of file.
int regularFileSize(FILE* pfFile, uint64_t& u64Size);

// What the path names: a regular file, a directory, anything else, or nothing (Missing).
FileKind pathKind(const char* pcPath);

// Whether the file at pcPath may be opened for writing, by its access rights; opens nothing.
bool mayWrite(const char* pcPath);

// Whether the path names the very file pfFile has open (the same file however named: a link, another
// spelling of its folder). False when the path names nothing or cannot be told.
bool isSameFile(const char* pcPath, FILE* pfFile);

// Creates a new file at pcPath for writing bytes as they are (no line-end translation), failing when
// anything is there already. Returns the stream, or null.
FILE* createNewFile(const char* pcPath);

// Puts the file at pcFrom in the place of pcTo in one step, replacing whatever pcTo was (both in
// the same folder). Returns 0, or 1 when it cannot (pcFrom is then still there).
int replaceFile(const char* pcFrom, const char* pcTo);

// This process's number, to name a temporary file no other run uses at the same time.
uint32_t processNumber();

// Positions pfFile at a 64-bit offset. Returns 0, or 1 on failure.
int seekFile(FILE* pfFile, uint64_t u64Offset);

// Maps the open regular file pfFile for reading, where the platform can, when it holds from
// u64AtLeast to u64AtMost bytes, and gives its size. Returns the bytes, or null (then the file is
// read as usual).
const uint8_t* mapFile(FILE* pfFile, uint64_t u64AtLeast, uint64_t u64AtMost, uint64_t& u64Size);

// Lets the pages of u64Length bytes at pu8From (a whole number of pages of a mapping) go: they
// are read again from the file if they are touched again. Keeps a long read's memory flat.
void releaseMappedPages(const uint8_t* pu8From, uint64_t u64Length);

// Has the pages of u64Length bytes at pFrom (page-aligned) made ready for writing in one call,
// rather than one page fault at a time as they are first written: on some virtual machines a
// fault costs as much as reading 10 KiB of text. Does nothing where the platform cannot.
void prefaultPages(void* pFrom, uint64_t u64Length);

// Large pages: the size of one, and asking for them over u64Length bytes at pFrom (aligned to
// that size) before their first use. On some virtual machines the first write to each small page
// costs several microseconds even once it is made ready, so a region of 2 MiB written all over
// is ready sooner as one large page. Does nothing where the platform cannot.
constexpr uint64_t u64LargePageBytes = uint64_t{1} << 21;
void preferLargePages(void* pFrom, uint64_t u64Length);

// Ends a mapping that mapFile made.
void unmapFile(const uint8_t* pu8Map, uint64_t u64Size);

// Runs pfnWork (pContext) so that a mapped file that another program shrinks under it ends the work
// with 1, instead of the bus error that would kill the process. Returns what pfnWork returns, or 1.
// Work that is cut short leaves no cleanup undone but the mapping, which the caller ends.
int runGuarded(int (*pfnWork)(void* pContext), void* pContext);
