// SPDX-License-Identifier: MIT
// coverState.h -- what an address is to the check value, and what one block adds up to: the words
// every layer of mhxinfo shares, with no map behind them.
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
