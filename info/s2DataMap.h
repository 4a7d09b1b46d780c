// SPDX-License-Identifier: MIT
// s2DataMap.h -- the addresses that S2 data records hold, one bit each over the 24-bit space:
// where an image's S2 data lie, exactly, whatever the order of its records and however often they
// repeat. The map is part of one run's record; only the pages where data lie are ever written,
// only the regions written are read, and clearing it for the next run touches only those.
#pragma once

#include <cstddef>
#include <cstdint>

#include "info/coverageMap.h"  // the address space, its regions, and the planes' alignment

struct S2DataMap {
    alignas(uPlaneAlignment) uint64_t u64Held[u32CoverWords];
    // The regions of 64 words (4096 addresses) where an address was ever marked: only those are read.
    uint64_t u64Regions[u32CoverRegionBitmapWords];
};

// No address is held any more: the regions the last run marked are cleared, no other.
void clearS2Data(S2DataMap& map);

// Makes ready, in one go, the pages that addresses u32First to u32Last use: those of a block,
// which most of an image's data fill.
void prepareS2Data(S2DataMap& map, uint32_t u32First, uint32_t u32Last);

// Addresses u32First to u32Last (both included, at most 0xFFFFFF) are held by an S2 data record.
void markS2Data(S2DataMap& map, uint32_t u32First, uint32_t u32Last);

// How many of the addresses u32First to u32Last S2 data records hold.
uint32_t s2DataIn(const S2DataMap& map, uint32_t u32First, uint32_t u32Last);

// The next run of addresses that S2 data records hold, at or after u64From and at most u32Last:
// true with the run in u32RunFirst..u32RunLast and u64From moved past it; false when there is none.
bool nextS2DataRun(const S2DataMap& map, uint64_t& u64From, uint32_t u32Last, uint32_t& u32RunFirst,
                   uint32_t& u32RunLast);
