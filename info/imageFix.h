// SPDX-License-Identifier: MIT
// imageFix.h -- mhxinfo --fix: a new image that a target accepts, made from the loader's image of the
// one read. Every data record in file order, the last write winning; every block address the fill
// byte where nothing was written; S2 records in address order, each address once, none across a
// block boundary, the byte at address 0 in a record of its own; data outside the blocks kept; the
// header, the termination and the line ends as they were; with -p the target's value in the check
// word. It is written beside OUT under another name and renamed, so that OUT is either as it was or
// whole. The image read is never written.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cli/runSettings.h"
#include "info/imageSurvey.h"
#include "info/targetImage.h"

// S0 lines kept while reading; an image with more has them read again as it is written.
constexpr uint32_t u32KeptHeaders = 4;
// Data above 0xFFFFFF is written a 16 MiB window at a time, in the loader's image's place.
constexpr uint32_t u32Windows = 256;

// What a loader's reading of the whole file tells the fix, besides the loader's image itself.
struct FixScan {
    uint64_t u64Line;          // lines read
    LoaderLineEnd lineEnd;     // the first line end: the one the new image's lines take
    uint32_t u32Headers;       // S0 lines: the first of them are kept here as they stand
    uint32_t u32HeaderChars[u32KeptHeaders];
    char u8Header[u32KeptHeaders][u32MaxLoaderLineChars];
    char cTermination;         // '7', '8' or '9': the first termination record; 0 for none
    uint32_t u32StartAddress;  // its start address
    uint8_t u8HasCount;        // an S5 or S6 record: the new image gets one with its own count
    uint64_t u64OfLength[256];  // data records loaded, by data length
    uint64_t u64Reordered;     // data records that start below the end of the one before them
    uint64_t u64PreviousEnd;
    uint64_t u64Beyond;        // data records holding addresses above 0xFFFFFF
    uint64_t u64BeyondWindows[u32Windows / 64];  // bit w: addresses w * 16 MiB on hold data (w from 1)
    LineFact badDataSum;       // data records with a wrong checksum
    LineFact pastEnd;          // data records reaching beyond 0xFFFFFFFF
    LineFact unread;           // lines that would be data records but for a byte order mark, blanks or case
    UnreadWhy unreadWhy;       // why the first of them is none
    uint8_t u8Known;           // the whole file was read
};

// The facts that decide whether --fix writes an image, from wherever they are known.
struct FixFacts {
    LineFact pastEnd;              // data beyond 0xFFFFFFFF
    LineFact unread;               // lines that look like data records and are not read
    LineFact badDataSums;          // data records with a wrong checksum
    uint8_t u8BadSumsAllowed;
    uint8_t u8CheckWordHoldsData;  // program data the fix would write over, and not allowed
    uint32_t u32EmptyBlock;        // 1-based: the first block no record writes a byte of (not allowed); 0 none
};

// Why --fix would write nothing, as the message it prints (without "mhxinfo: --fix: " and the
// line end), into u8Text; false when it would write.
bool fixRefusal(const FixFacts& facts, const RunSettings& settings, char* pcText, uint32_t u32TextBytes);

// What the fix wrote.
struct FixSummary {
    const char* pcOut;
    uint64_t u64Records;       // data records, S2 and S3
    uint32_t u32RecordBytes;   // the data bytes of a whole record
    uint8_t u8AddressZero;     // the byte at address 0 is a one-byte record of its own
    uint64_t u64KeptBeyond;    // S3 records written above 0xFFFFFF
    uint64_t u64Filled;        // block addresses no record wrote, now the fill byte
    uint64_t u64Reordered;     // records of the image read that were out of address order
    uint64_t u64Replaced;      // bytes whose earlier value a later record replaced
    uint8_t u8Fill;
    uint8_t u8Patched;         // with -p: the check word holds the value
    uint32_t u32CheckAddress;
    uint16_t u16Value;         // the target's value of the image read
    uint8_t u8BigEndian;
};

// The data length of a whole record from the count of data records by length: the commonest, at
// most 32 (of lengths as common, the longer).
uint32_t recordLength(const uint64_t (&u64OfLength)[256]);

// How the fix writes: OUT, the target's byte order and fill, what is allowed, and what the survey
// of the image read tells.
struct FixOptions {
    const char* pcOut;
    bool bBigEndian;
    uint8_t u8Fill;
    bool bAllowBadSums;
    bool bAllowEmptyBlocks;
    bool bCheckWordHoldsData;  // program data under the check word, not allowed
    bool bStream;              // the data records came in ascending order: written as they are read
    uint32_t u32Length;        // then: the commonest data length (at most 32)
    uint16_t u16Value;         // then: the target's value
};

// The writer's state: where it is, the record it gathers, the blocks it fills.
struct FixWriter {
    uint64_t u64Next;          // the next address not written yet
    uint64_t u64PendingFirst;
    uint32_t u32Pending;
    uint8_t u8Pending[32];
    uint32_t u32Length;        // a whole record's data bytes
    uint8_t u8Fill;
    uint32_t u32Blocks;
    uint32_t u32First[u32MaxAddresses / 2], u32Last[u32MaxAddresses / 2];
    uint8_t u8BlockWritten[u32MaxAddresses / 2];  // a record wrote a byte of the block
    uint8_t u8Check;           // with -p: the check word takes the value
    uint32_t u32Check;
    uint8_t u8CheckByte[2];
    uint64_t u64Filled;
};

constexpr uint32_t u32MaxFixPath = 4096;
struct ImageFix {
    FixScan scan;
    FixWriter writer;
    uint8_t u8Fallback;        // writing while reading gave up: the image is written from the loader's image
    uint8_t u8DataWritten;
    uint64_t u64Window;        // the window a pass loads into the image: its first address
    FixSummary summary;
    LoaderRecord record;
    char u8TempName[u32MaxFixPath + 32];
    FILE* pfOut;
    uint8_t u8WriteFailed;
    uint32_t u32OutUsed;
    char u8Out[1u << 16];
};

// Reads pfFile from its start as a loader does: every data record into target (a load pass that
// keeps the loader's bytes of the whole 24-bit space), and the scan's facts. Ends the pass: the
// target's value is known when the file could be read. Returns 0, or 1 when it could not.
int scanForFix(ImageFix& fix, TargetImage& target, FILE* pfFile, const WalkInput& input, uint8_t u8Fill, bool bLeaveOut);

// The facts of a scan that decide whether the fix writes.
// The facts of a scan that decide whether the fix writes, but the check word's (the caller's).
void fixFactsOfScan(const ImageFix& fix, const TargetImage& target, const RunSettings& settings, bool bAllowBadSums,
                    bool bAllowEmptyBlocks, FixFacts& facts);

// Writes the new image beside options.pcOut (in fix.u8TempName) from pfFile (open, at any position):
// while reading it where options.bStream says its records come in ascending order, else from the
// loader's image (target's, a load pass); with -p the target's value in the check word. Leaves the
// summary. Returns 0, the image written whole beside OUT, for commitFixedImage or discardFixedImage;
// 1 when the fix refuses, with why in pcWhy and nothing written; 2 when it could not be written
// (after a message; nothing half-written is left).
int writeFixedImage(ImageFix& fix, TargetImage& target, FILE* pfFile, const RunSettings& settings, const WalkInput& input,
                    const FixOptions& options, char* pcWhy, uint32_t u32WhyBytes);

// The image written in OUT's place, in one step. Returns 0, or 1 after a message (it is then gone,
// and OUT as it was).
int commitFixedImage(ImageFix& fix, const char* pcOut);

// The image written removed: OUT stays as it was.
void discardFixedImage(ImageFix& fix);
