// SPDX-License-Identifier: MIT
// blockWalk.h -- the block walk: one pass over the MHX file that feeds every block byte into
// the check value and notes where the check address lies.
#pragma once

#include <cstdint>
#include <cstdio>

#include "scan/checkValue.h"
#include "scan/mhxReader.h"
#include "scan/recordBatch.h"

// At most 10 blocks, as pairs of first and last address.
constexpr uint32_t u32MaxAddresses = 20;

// What the walk leaves behind for the driver and the patcher. One instance per run.
struct ScanState {
    uint16_t u16CheckValue;  // the check value so far; after the walk, the result
    uint8_t u8BlockIndex;    // index of the current block's first address: 0, 2, 4, ...
    uint8_t u8InBlock;       // the walk has reached the current block
    int32_t s32LineCounter;  // lines read so far: the 1-based number of the current line
    int32_t s32CheckLine;    // line of the first fed record holding the check address; -1 for none
    // Where those lines are, so that the patcher need not read the file a second time.
    uint64_t u64CheckLineOffset;  // file offset of line s32CheckLine
    int64_t s64HolderOffset;      // offset of the first data record read that holds the check address; -1 for none
    uint64_t u64WalkEndOffset;    // offset right after the last line the walk read
    uint8_t u8WalkAtEnd;          // the walk met the end of the file (or a 0x1A)
};

// The message of a walk, or of a later reading of the image for the patch, that fails on the file:
// it cannot be read (or shrinks under the reader), or a data record is shorter than its count. The
// walk prints nothing; whoever runs it prints this.
extern const char* const pcMhxFileErrorMessage;

// The inputs of the walk, read only.
struct WalkInput {
    const uint32_t* pu32AddressList;  // u32MaxAddresses entries; unused ones read as 0
    uint8_t u8AddressCount;
    CheckAlgorithm u8Algorithm;
    uint32_t u32CheckAddress;
};

// The state a run starts with: value 0xFFFF, no block, no line, no check line.
void initScanState(ScanState& state);

// Feeds the bytes of one data record that lie in the current block, leaving out the check word,
// and notes s32Line as the check line when the record holds the check address.
void accumulateRecord(const S2Record& record, int32_t s32Line, ScanState& state, const WalkInput& input);

// Starts a walk: the check value at its start value, no block entered, the first block current.
void startWalk(ScanState& state);

enum class WalkStep { Next, Done, Failed };

// Whether the walk's next step feeds this record: a data record with the current block entered, or
// entered by it. Reads the state before walkRecord takes the record.
bool walkFeeds(const S2Record& record, const ScanState& state, const WalkInput& input);

// One line of the walk: counts it and, when it is a data record, enters, feeds and completes blocks
// by the walk's rules (record.u64LineOffset must hold the line's file offset). Returns Done once
// the last block is complete, Failed for a data record shorter than its count, otherwise Next.
WalkStep walkRecord(const S2Record& record, ScanState& state, const WalkInput& input);

// What the walk did with a line, or with a run of lines of a batch, in its own terms.
struct WalkView {
    bool bWalking;          // false: the walk was over, and the listener reads on to the end of the file
    uint8_t u8BlockBefore;  // the block the walk was at before the line(s), as u8BlockIndex
    uint8_t u8BlockAfter;   // and after them: it moved on when the last of them completed that block
    bool bFed;              // the record(s) were fed: the walk had entered the block, or entered it with them
    uint16_t u16ValueBefore;  // the check value before the line(s)
};

// Where and why reading ended.
enum class WalkEnd {
    Done,         // the last block was complete (a listener that reads to the end hears EndOfFile or CtrlZ)
    EndOfFile,
    CtrlZ,        // a 0x1A, which ends the file where it stands
    ShortRecord,  // a data record shorter than its count
    ReadError,    // the file could not be read, or shrank under the reader
};

// Where and why reading ended, as a listener hears it.
struct WalkEndFacts {
    WalkEnd end;
    uint64_t u64Offset;     // the file offset where reading ended
    bool bBytesAfter;       // CtrlZ: bytes follow the 0x1A
    uint32_t u32DataCount;  // ShortRecord: the data bytes the record's count claims
};

// Who hears the walk: a struct of functions and the context they are given. scanBlocks calls them
// in file order, for every line it reads; any of them may be null.
struct WalkListener {
    void* pContext;
    // After the last block is complete, read on to the end of the file (lines with bWalking false).
    bool bReadToEnd;
    // Records u32First to u32First + u32Count - 1 of a batch of common record lines. A run of more
    // than one fed record lies inside the block, short of its end, and holds no byte of the check
    // word: all of it was fed. The batch's u8Sound says whether each record's checksum is right.
    void (*pfnRun)(void* pContext, const RecordBatch& batch, uint32_t u32First, uint32_t u32Count,
                   const WalkView& view);
    // Any other line, as the line rule gives it (a 99-character piece of a longer line is a line),
    // with the bytes it took in the file and its record as parsed.
    void (*pfnLine)(void* pContext, const LineSpan& span, uint32_t u32RawBytes, const S2Record& record,
                    const WalkView& view);
    // Reading ended: where and why.
    void (*pfnEnd)(void* pContext, const WalkEndFacts& facts);
};

// The part of a fed data record (u32Address, u32Count bytes) that went into the check: its addresses
// inside the block at u8Block (u32First > u32Last when none), and how many bytes were fed there,
// the check word left out.
struct FedPart {
    uint32_t u32First;
    uint32_t u32Last;
    uint32_t u32Bytes;
};
FedPart fedPart(uint32_t u32Address, uint32_t u32Count, uint8_t u8Block, const WalkInput& input);

// Why a data record's bytes in block u8Block (an index like u8BlockIndex) were read and not fed,
// for a record the walk took with view: that block was complete before it (or the walk was over),
// or the record completed an earlier block, and the next block starts with the following record.
enum class NotFed { AfterComplete, CompletingRecord };
NotFed notFedReason(uint8_t u8Block, const WalkView& view);

// The inner records of a batch for a block from u32First to u32Last and check address u32Check, as
// bits (bit i for record i): those that lie wholly inside the block, short of u32Last, hold no byte
// of the check word, and are data records. The portable and the AVX2 versions (null when this
// processor or build has none) give the same; walkBatch uses the fastest. For tests.
uint64_t innerRecordsPortable(const RecordBatch& batch, uint32_t u32First, uint32_t u32Last, uint32_t u32Check);
using InnerRecordsFunction = uint64_t (*)(const RecordBatch&, uint32_t, uint32_t, uint32_t);
InnerRecordsFunction innerRecordsAvx2();

// Walks a batch of common record lines exactly as walkRecord would one by one: runs of records
// that lie inside the current block short of its end, without the check word, are fed at once;
// every other record takes walkRecord. When the walk is Done (or Failed) at a record, the reader
// goes back to the line after it, where the walk stopped. pListener, when not null, hears of each
// record the walk took, in order (its pfnRun). Returns Next, Done or Failed as walkRecord does.
WalkStep walkBatch(MhxReader& reader, const RecordBatch& batch, S2Record& record, ScanState& state,
                   const WalkInput& input, const WalkListener* pListener);

// The walk over pfFile, open for reading at its start. Stops at the end of the file or once the
// last block is complete (or, for a listener that asks, reads on to the end). Returns 0, or 1 on a
// read error or a data record shorter than its count. Prints nothing. pListener, when not null,
// hears every line; without one the walk pays nothing for it.
int scanBlocks(FILE* pfFile, const WalkInput& input, ScanState& state, const WalkListener* pListener = nullptr);
