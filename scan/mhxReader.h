// SPDX-License-Identifier: MIT
// mhxReader.h -- the buffered reader of MHX files. It applies the line-reading rule itself, so
// that every platform sees the same lines: CR LF reads as LF, a lone CR is an ordinary character,
// 0x1A ends the file, and a line longer than 99 characters comes back in pieces of 99.
#pragma once

#include <cstdint>
#include <cstdio>  // FILE

#include "scan/s2Record.h"

// Bytes the reader fetches from the file at a time. Each page of the buffer costs a first write;
// each read a call into the kernel: 128 KiB weighs the two best where a first write is dear.
constexpr uint32_t u32ReadBufferSize = 128u * 1024u;

// A buffered binary reader of one open file, or of a mapping of it.
struct MhxReader {
    FILE* pfFile;
    const uint8_t* pu8Data;    // the bytes: u8Buffer, or the mapped file
    uint64_t u64BufferOffset;  // file offset of pu8Data[0]
    uint32_t u32Pos;           // next unread byte in pu8Data
    uint32_t u32Fill;          // bytes there to read
    uint8_t u8FileEnded;       // the file has no more bytes to give
    uint8_t u8Stopped;         // a 0x1A was met: nothing after it is read
    uint8_t u8Mapped;          // pu8Data is the mapping
    uint8_t u8SizeKnown;       // a regular file: u64SizeAtOpen holds its size
    uint64_t u64SizeAtOpen;    // an end of file before this offset means the file shrank under the reader
    const uint8_t* pu8Map;     // the mapping, or null
    uint64_t u64MapSize;
    uint64_t u64MapReleased;   // the mapping's bytes before this offset were let go
    uint8_t u8Buffer[u32ReadBufferSize + 32];  // slack for whole-vector loads near the end; never used as data
};

// Where the next line lies in the reader's buffer, without copying it.
struct LineSpan {
    const char* pcText;   // the line's characters before its line end
    uint32_t u32Text;     // their number
    uint8_t u8LineEnd;    // the line ended in LF or CR LF, which reads as one LF
    uint64_t u64Offset;   // file offset of the line's first byte
};

enum class LineStatus { Line, End, Error };

// Starts reading pfFile at byte offset u64Offset. Returns 0, or 1 when the file cannot be positioned.
int openReaderAt(MhxReader& reader, FILE* pfFile, uint64_t u64Offset);

// Starts reading pfFile at its start, the way the tools read a whole image: with buffered reads of
// u32ReadBufferSize bytes. These cost the same kernel copy as any reader of the file on every
// processor, where a mapping costs a page fault per few pages, which on some processors and
// virtual machines takes more than twice the time of the whole run (see the README's benchmark).
// A build with MHXSUM_MAPPED_READ takes openReaderMapped instead, for the benchmark's comparison.
// Read under runGuarded, and end with closeReader. Returns 0, or 1 as openReaderAt.
int openReader(MhxReader& reader, FILE* pfFile);

// Files at least this large are mapped by openReaderMapped, where the platform can.
constexpr uint64_t u64MapAtLeast = 1u << 20;

// Starts reading pfFile, at its start, from a mapping of it when it is a large regular file: the
// same lines as openReaderAt gives. A file that shrinks while it is mapped raises a bus error: read
// a mapped file only under runGuarded. End with closeReader. Returns 0, or 1 as openReaderAt.
int openReaderMapped(MhxReader& reader, FILE* pfFile);

// Ends the reader's mapping, if it has one.
void closeReader(MhxReader& reader);

// Reads the next line into record.u8MhxLine (NUL-terminated), with its length and file offset.
// Returns Line, End at the end of the file or at a 0x1A, or Error when the file cannot be read or
// ends before the size it had when the reader started (another program shrank it).
LineStatus readMhxLine(MhxReader& reader, S2Record& record);

// Takes the next line as a span of the reader's buffer, valid until the next read. Same rule and
// results as readMhxLine.
LineStatus nextLineSpan(MhxReader& reader, LineSpan& span);

// Lets the mapped pages behind the reader go, a stretch at a time, so that memory stays flat
// however large the file. refill calls it, and so does every batch reader.
void releaseBehind(MhxReader& reader);

// nextLineSpan and parseRecordText in one: the next line where it lies, and its record.
LineStatus readRecordSpan(MhxReader& reader, LineSpan& span, S2Record& record);

// File offset of the byte after the last line read.
uint64_t readerOffset(const MhxReader& reader);

// How the reader takes up to u32Size bytes from the file: returns the number read, 0 at its end,
// and sets *pu8Failed on a read error. Tests replace it to make reads fail; null restores the real one.
using ReadFunction = uint32_t (*)(FILE* pfFile, uint8_t* pu8Buffer, uint32_t u32Size, uint8_t* pu8Failed);
void setReadFunction(ReadFunction pfnRead);
