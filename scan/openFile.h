// SPDX-License-Identifier: MIT
// openFile.h -- the only calls outside standard C++ that the tool makes: what kind of file an open
// stream is, and positioning it at a 64-bit offset. A port to another platform starts here.
#pragma once

#include <cstdint>
#include <cstdio>  // FILE

enum class FileKind { Regular, Directory, Other };

// What pfFile, open, refers to: a regular file, a directory, or anything else (a pipe, a device,
// or a file whose kind cannot be told).
FileKind fileKind(FILE* pfFile);

// Positions pfFile at a 64-bit offset. Returns 0, or 1 on failure.
int seekFile(FILE* pfFile, uint64_t u64Offset);
