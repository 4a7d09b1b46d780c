// SPDX-License-Identifier: MIT
// coverageMap.h -- what each address of the 24-bit space is to the check value: counted, left out
// as the check word, held by the image but not counted (and why), or a hole. Three bit planes of
// 2 MiB each, indexed by address, in one run's record; only the pages that blocks touch are ever
// written, and clearing the map for the next run touches only those.
#pragma once

#include <cstddef>
#include <cstdint>

#include "info/coverState.h"
#include "scan/openFile.h"

constexpr uint32_t u32CoverAddressSpace = 1u << 24;
constexpr uint32_t u32CoverWords = u32CoverAddressSpace / 64;
// Regions of 64 words (4096 addresses): the map notes which of them were written.
constexpr uint32_t u32CoverRegionWords = 64;
constexpr uint32_t u32CoverRegionBitmapWords = u32CoverWords / u32CoverRegionWords / 64;
constexpr uint32_t u32MaxPreparedRanges = 16;

// Plane p holds bit p of each address's Cover. Each plane is one large page where the platform
// aligns it so (Windows object files cannot align so far, and it takes no such advice anyway).
#ifdef _WIN32
constexpr size_t uPlaneAlignment = 64;
#else
constexpr size_t uPlaneAlignment = u64LargePageBytes;
#endif

// One run's map. It is large (6 MiB of planes): a run keeps it in static storage and clears it
// with clearCoverageMap before each use; pages never written are never touched.
struct CoverageMap {
    alignas(uPlaneAlignment) uint64_t u64Plane[3][u32CoverWords];
    // The regions where some address was ever held and not counted, or is the check word: only
    // there may planes 1 and 2 hold a bit, and only there are they read.
    uint64_t u64OtherRegions[u32CoverRegionBitmapWords];
    // The same for plane 2 alone, which only the rarer states use (load address 0, S1 or S3, the
    // check word): the commonest reasons never touch its pages.
    uint64_t u64Plane2Regions[u32CoverRegionBitmapWords];
    // The regions where plane 0 was written: those a clearing must zero.
    uint64_t u64CountedRegions[u32CoverRegionBitmapWords];
    // The blocks' address ranges, whose pages of planes 1 and 2 are made ready once many addresses
    // are held and not counted.
    uint32_t u32Prepared;
    uint32_t u32PreparedFirst[u32MaxPreparedRanges];
    uint32_t u32PreparedLast[u32MaxPreparedRanges];
    uint32_t u32HeldMarked;  // addresses marked held and not counted, up to a threshold
};

// Every address becomes a hole again: the words the last run wrote are zeroed, no other.
void clearCoverageMap(CoverageMap& map);

// Makes ready, in one go, the pages of the planes that addresses u32First to u32Last use: the pages
// a block's marks would fault in one at a time.
void prepareAddresses(CoverageMap& map, uint32_t u32First, uint32_t u32Last);

// Addresses u32First to u32Last (both included, at most 0xFFFFFF) become Counted.
void markCounted(CoverageMap& map, uint32_t u32First, uint32_t u32Last);

// Those of u32First to u32Last that are holes take the state cover. An S2 record's reason also
// replaces OtherRecordType: an address is S1 or S3 data only where no S2 record holds it.
void markHeld(CoverageMap& map, uint32_t u32First, uint32_t u32Last, Cover cover);

// The address becomes the check word, whatever it was.
void markCheckWord(CoverageMap& map, uint32_t u32Address);

// Counts the states of u32First to u32Last and draws the block: '#' counted, '.' hole, ':' counted
// with holes, '!' held but not counted, 'c' the check word (when nothing is held and not counted).
void describeBlock(const CoverageMap& map, uint32_t u32First, uint32_t u32Last, BlockCover& cover);

// The state of one address (at most 0xFFFFFF).
Cover coverAt(const CoverageMap& map, uint32_t u32Address);

// The next run of holes at or after u32From and at most u32Last: true with the run in
// u32RunFirst..u32RunLast, and u32From moved past it; false when there is none.
bool nextHoleRun(const CoverageMap& map, uint32_t& u32From, uint32_t u32Last, uint32_t& u32RunFirst, uint32_t& u32RunLast);

// The run of addresses that share the state of u32From, up to u32Last at most: its state and its
// last address.
void coverRunAt(const CoverageMap& map, uint32_t u32From, uint32_t u32Last, Cover& state, uint32_t& u32RunLast);
