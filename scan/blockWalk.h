// SPDX-License-Identifier: MIT
// blockWalk.h -- the block walk: one pass over the MHX file that feeds every block byte into
// the check value and notes where the check address lies.
#pragma once

#include <cstdint>
#include <cstdio>

#include "scan/checkValue.h"
#include "scan/mhxReader.h"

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

// The inputs of the walk, read only.
struct WalkInput {
    const uint32_t* pu32AddressList;  // u32MaxAddresses entries; unused ones read as 0
    uint8_t u8AddressCount;
    CheckAlgorithm u8Algorithm;
    uint32_t u32CheckAddress;
};

// The state a run starts with: value 0xFFFF, no block, no line, no check line.
void initScanState(ScanState& state);

// Sets the check value to its start value 0xFFFF.
void resetCheck(ScanState& state);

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

// Who wants to hear of the records of a batch the walk takes, in order, a run at a time: the run's
// first record in the batch and its number of records, the block the walk was at before them, and
// whether they were fed (the walk had entered that block with them). A run of more than one
// record lies inside the block, short of its end, and holds no byte of the check word.
struct BatchObserver {
    void (*pfnRecords)(void* pContext, uint32_t u32First, uint32_t u32Count, uint8_t u8BlockBefore, bool bFed);
    void* pContext;
};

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
// goes back to the line after it, where the walk stopped. pObserver, when not null, hears of each
// record the walk took, in order. Returns Next, Done or Failed as walkRecord does.
WalkStep walkBatch(MhxReader& reader, const RecordBatch& batch, S2Record& record, ScanState& state,
                   const WalkInput& input, const BatchObserver* pObserver);

// The walk over pfFile, open for reading at its start. Stops at the end of the file or once the
// last block is complete. Returns 0, or 1 on a read error or a data record shorter than its count.
// Prints nothing.
int scanBlocks(FILE* pfFile, const WalkInput& input, ScanState& state);
