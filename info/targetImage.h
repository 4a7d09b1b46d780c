// SPDX-License-Identifier: MIT
// targetImage.h -- what a target computes over its own Flash: the image a loader leaves (every data
// record of any type in file order, the last write wins), read block by block in address order,
// the fill byte where nothing was written, the check word (with -p) left out, with mhxsum's
// algorithm from its start value once.
//
// Most images need no copy of their bytes: while the records come in ascending address order, block
// after block, the value is fed as they come, holes as the fill byte. Where the target reads
// exactly the bytes the walk fed, in the same order, nothing is fed twice: the target's value
// follows the walk's, from the difference between them where they met, shifted by the bytes fed
// since (for the CRC; the checksum's difference stays as it is). An image whose records go
// back over addresses already passed is read a second time, its bytes kept in the image below (only
// the blocks' pages are ever touched), and the value read from there.
#pragma once

#include <cstdint>
#include <cstdio>

#include "info/coverageMap.h"
#include "scan/blockWalk.h"

// The longest line read whole: a record (2 + 2 * 256 characters) with a byte order mark or blanks
// before it. A longer line is no record, nor one that only looks like one.
constexpr uint32_t u32MaxLoaderLineChars = 1024;

enum class TargetPass : uint8_t {
    Stream,  // the value fed as the records come
    Load,    // the records written into the image, the value read from it at the end
};

struct TargetImage {
    // Set by startTarget.
    TargetPass pass;
    uint8_t u8Fill;            // the byte a target reads where nothing was written
    uint8_t u8LeaveOut;        // the check word is left out (with -p)
    uint32_t u32CheckAddress;
    CheckAlgorithm u8Algorithm;
    uint8_t u8BlockCount;
    uint32_t u32First[u32MaxAddresses / 2], u32Last[u32MaxAddresses / 2];
    // The stream: the block it is at (in the order given) and its next address.
    uint8_t u8InOrder;         // every record so far came in order: the stream's value holds
    uint8_t u8Shared;          // the target reads what the walk feeds: its value follows the walk's
    uint16_t u16Difference;    // then: the two values' difference where they met
    uint64_t u64SharedBytes;   // and the bytes both fed since
    uint32_t u32Block;
    uint64_t u64Next;
    uint16_t u16Value;
    // The load: bytes mhxsum counted that a later record wrote again with other bytes.
    uint64_t u64Overwritten;
    uint64_t u64Replaced;           // with a kept span: bytes a record wrote again with another value
    uint32_t u32OverwriteRecords;   // the records that did
    uint64_t u64OverwriteLine;      // the first of them
    uint32_t u32OverwriteFirst;     // the first such byte it wrote
    // The check word's bytes as the loader leaves them, wherever they lie.
    uint8_t u8CheckLoaded[2];
    uint8_t u8CheckByte[2];
    // The result.
    uint8_t u8Known;
    uint16_t u16Target;
    // Kept beyond the blocks when asked before a load pass (keepLoaderSpan): the loader's bytes
    // of every address from u32KeepFirst to u32KeepLast, and which of them a record wrote.
    uint8_t u8KeepSpan;
    uint32_t u32KeepFirst, u32KeepLast;
    // While the loader's records come in ascending address order over the span in a stream pass,
    // each record's bytes there go to pfnSpanBytes as they come, and no copy is needed.
    void (*pfnSpanBytes)(void* pContext, uint32_t u32First, const uint8_t* pu8Data, uint32_t u32Count);
    void* pSpanContext;
    uint8_t u8SpanInOrder;
    uint64_t u64SpanNext;
    char u8Read[1u << 17];                          // the loader's reading of lines: what it read
    char u8Line[u32MaxLoaderLineChars + 1];               // and the line it gathers, and the CR of its line end
    alignas(uPlaneAlignment) uint8_t u8Byte[u32CoverAddressSpace];  // the load's image, by address
    alignas(64) uint64_t u64Written[u32CoverWords];   // with a kept span: bit a, a record wrote address a
};

// The next load pass keeps the loader's bytes of u32First to u32Last (at most 0xFFFFFF, a span
// that holds every block), the fill byte where nothing was written, and which addresses a record
// wrote; the blocks' value is read as before. A stream pass hands them to pfnSpanBytes while they
// come in ascending order (u8SpanInOrder). Stays for every later pass until keepNoSpan.
void keepLoaderSpan(TargetImage& target, uint32_t u32First, uint32_t u32Last,
                    void (*pfnSpanBytes)(void*, uint32_t, const uint8_t*, uint32_t), void* pSpanContext);
void keepNoSpan(TargetImage& target);

// Whether a record wrote address u32Address of the kept span.
inline bool loaderWrote(const TargetImage& target, uint32_t u32Address) {
    return (target.u64Written[u32Address / 64] >> (u32Address % 64) & 1u) != 0;
}

// Starts a pass over the blocks of input: the fill byte, whether -p leaves the check word out.
void startTarget(TargetImage& target, TargetPass pass, const WalkInput& input, uint8_t u8Fill, bool bLeaveOut);

// The walk's value before a record: its value before the record's line (or run of lines), then
// the bytes the walk fed since from the same run, which is fed in one go.
struct WalkBefore {
    uint16_t u16Value;
    const uint8_t* pu8Fed;
    uint32_t u32Fed;
};

// A data record as a loader writes it: u32Count bytes from u64First, from line u64Line, in file
// order. pMap holds what the walk counted before this record (the load compares with it; null:
// nothing to compare with). For the stream: the walk's value before it, and whether the walk fed
// all of its block bytes (those of the block it was at, and no other).
void loadRecord(TargetImage& target, const CoverageMap* pMap, uint64_t u64First, uint32_t u32Count,
                const uint8_t* pu8Data, uint64_t u64Line, const WalkBefore& before, bool bFedWhole);

// How a line ends as a loader reads lines: at LF, a CR before it part of the line end.
enum class LoaderLineEnd : uint8_t { None, Lf, CrLf };

// A data record as a loader reads it from one line: an S1, S2 or S3 line of hex pairs (either
// case) whose count agrees, its load address, its data, and whether its checksum is right. An S2
// line that mhxsum reads as a record is read by its count, as mhxsum reads it: characters after
// the record (blanks, say) are no part of it.
struct LoaderRecord {
    char cType;  // '1', '2' or '3'
    uint64_t u64First;
    uint32_t u32Count;
    const uint8_t* pu8Data;  // in u8Bytes
    uint8_t u8Sound;
    uint8_t u8Bytes[256];
};
bool readLoaderRecord(const char* pcLine, uint32_t u32Chars, LoaderLineEnd end, LoaderRecord& record);


// Reads pfFile from its start (a pipe: from where it stands) as a loader does: lines end in LF (a
// CR before it is part of the line end) and a 0x1A ends the file. Each line goes to pfnLine with its text (no line end), its
// end, and whether it was whole: a line longer than any record is cut, and no record. Uses the
// target's buffers. Returns 0, or 1 when the file cannot be read.
using LoaderLineFunction = void (*)(void* pContext, const char* pcLine, uint32_t u32Chars, bool bWhole, LoaderLineEnd end);
int readLoaderLines(TargetImage& target, FILE* pfFile, LoaderLineFunction pfnLine, void* pContext);

// Ends the pass, u16WalkValue the walk's value at the end: the value, where the pass could tell it
// (u8Known); a stream whose records did not come in order cannot, and the image is then read
// again with a load pass.
void endTarget(TargetImage& target, uint16_t u16WalkValue);
