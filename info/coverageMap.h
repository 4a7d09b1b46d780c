// SPDX-License-Identifier: MIT
// coverageMap.h -- what each address of the 24-bit space is to the check value: counted, left out
// as the check word, held by the image but not counted (and why), or a hole. Three bit planes of
// 2 MiB each, indexed by address; only the pages that blocks touch are ever written.
#pragma once

#include <cstdint>

// An address's state, as the three bits it is stored in. A counted address stays counted; the
// first S2 record's reason an address was left out is the one kept, and an S1 or S3 record's
// only where no S2 record holds the address.
enum class Cover : uint8_t {
    Hole = 0,
    Counted = 1,
    AfterComplete = 2,   // held by an S2 record read after its block was complete
    CompletingRecord = 3,  // held by the record that completed an earlier block
    AddressZero = 4,     // held by an S2 record at load address 0, which is never read
    OtherRecordType = 5,  // held by an S1 or S3 record, which are not read
    CheckWord = 6,       // the check word: left out of its own value
};
constexpr uint32_t u32CoverKinds = 7;
// The reasons an address was held and not counted, AfterComplete to OtherRecordType, in order.
constexpr uint32_t u32FirstReason = static_cast<uint32_t>(Cover::AfterComplete);
constexpr uint32_t u32Reasons = static_cast<uint32_t>(Cover::OtherRecordType) - u32FirstReason + 1;

// Addresses held by the image and not counted, for any reason, of a count by Cover.
inline uint32_t heldNotCounted(const uint32_t (&u32Addresses)[u32CoverKinds]) {
    uint32_t u32Held = 0;
    for (uint32_t u32Reason = 0; u32Reason < u32Reasons; u32Reason++) u32Held += u32Addresses[u32FirstReason + u32Reason];
    return u32Held;
}

// Makes ready, in one go, the pages of the planes that addresses u32First to u32Last use: the pages
// a block's marks would fault in one at a time.
void prepareAddresses(uint32_t u32First, uint32_t u32Last);

// Addresses u32First to u32Last (both included, at most 0xFFFFFF) become Counted.
void markCounted(uint32_t u32First, uint32_t u32Last);

// Those of u32First to u32Last that are holes take the state cover. An S2 record's reason also
// replaces OtherRecordType: an address is S1 or S3 data only where no S2 record holds it.
void markHeld(uint32_t u32First, uint32_t u32Last, Cover cover);

// The address becomes the check word, whatever it was.
void markCheckWord(uint32_t u32Address);

// What one block holds: addresses of each state, and its holes as runs.
constexpr uint32_t u32MaxHoleRanges = 3;
constexpr uint32_t u32PictureCells = 64;
struct BlockCover {
    uint32_t u32Addresses[u32CoverKinds];  // by Cover
    uint32_t u32HoleRuns;
    uint32_t u32HoleFirst[u32MaxHoleRanges];  // the first runs of holes
    uint32_t u32HoleLast[u32MaxHoleRanges];
    char u8Picture[u32PictureCells + 1];      // one cell per 64th of the block, NUL-terminated
};

// The block's addresses in one state.
inline uint32_t addressesIn(const BlockCover& cover, Cover state) { return cover.u32Addresses[static_cast<uint32_t>(state)]; }

// Counts the states of u32First to u32Last and draws the block: '#' counted, '.' hole, ':' counted
// with holes, '!' held but not counted, 'c' the check word (when nothing is held and not counted).
void describeBlock(uint32_t u32First, uint32_t u32Last, BlockCover& cover);

// The state of one address (at most 0xFFFFFF).
Cover coverAt(uint32_t u32Address);

// The next run of holes at or after u32From and at most u32Last: true with the run in
// u32RunFirst..u32RunLast, and u32From moved past it; false when there is none.
bool nextHoleRun(uint32_t& u32From, uint32_t u32Last, uint32_t& u32RunFirst, uint32_t& u32RunLast);

// The run of addresses that share the state of u32From, up to u32Last at most: its state and its
// last address.
void coverRunAt(uint32_t u32From, uint32_t u32Last, Cover& state, uint32_t& u32RunLast);
