// SPDX-License-Identifier: MIT
// recordBatch.h -- common record lines read and parsed in batches, straight from the reader's
// bytes: the portable parser and the AVX2 kernel, which give exactly what the line rule and
// parseRecordLine give, line by line.
#pragma once

#include <cstdint>

#include "scan/mhxReader.h"
#include "scan/s2Record.h"

// Up to this many common record lines are read at once.
constexpr uint32_t u32BatchRecords = 64;

// Common record lines read in one go: their fields, and their data bytes one after the other.
struct RecordBatch {
    uint32_t u32Count;
    uint64_t u64BufferOffset;  // file offset of the reader's position 0 while the batch was read
    uint32_t u32Address[u32BatchRecords];
    uint8_t u8DataCount[u32BatchRecords];
    uint32_t u32DataAt[u32BatchRecords];  // where the record's data bytes start in u8Data
    // The reader's position at the start of each record's line; one more entry after the last line,
    // so that record r's line ends where the entry r + 1 says.
    uint32_t u32LineAt[u32BatchRecords + 1];
    uint8_t u8Data[u32BatchRecords * u32MaxRecordDataBytes + 64];  // slack for whole-vector stores
    // Set by the caller before a read: note for each record whether its checksum is right (the
    // walk itself never looks at checksums; a listener may).
    uint8_t u8WantSound;
    uint8_t u8Sound[u32BatchRecords];  // with u8WantSound: 1 when the record's checksum is right
};

// File offset of the line of record u32Record of the batch.
inline uint64_t batchLineOffset(const RecordBatch& batch, uint32_t u32Record) {
    return batch.u64BufferOffset + batch.u32LineAt[u32Record];
}

// Reads the common record lines that follow ("S2", count and address, 1 to 43 data pairs and a
// checksum pair, all plain hex digits, then LF or CR LF), as long as each has 100 bytes after its
// start in the buffer, up to u32BatchRecords of them: each exactly as readRecordSpan would read it.
// Returns their number (0 when the next line is no common record line); the reader is past them.
// Portable and AVX2 versions (null when this processor or build has none) are there for tests.
uint32_t readPlainBatch(MhxReader& reader, RecordBatch& batch);
uint32_t readPlainBatchPortable(MhxReader& reader, RecordBatch& batch);
using PlainBatchFunction = uint32_t (*)(MhxReader&, RecordBatch&);
PlainBatchFunction readPlainBatchAvx2();
// The AVX2 version that also notes each record's checksum (u8Sound), whatever u8WantSound says.
PlainBatchFunction readPlainBatchAvx2Sound();
// The same two on 64-byte registers (AVX-512 with its byte permutes).
PlainBatchFunction readPlainBatchAvx512();
PlainBatchFunction readPlainBatchAvx512Sound();

// Puts the reader back right after the line of record u32Record of the last batch, so that the
// lines after it are read again.
void rewindToBatchRecordEnd(MhxReader& reader, const RecordBatch& batch, uint32_t u32Record);
