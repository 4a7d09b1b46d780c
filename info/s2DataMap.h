// SPDX-License-Identifier: MIT
// s2DataMap.h -- the addresses that S2 data records hold, one bit each over the 24-bit space:
// where an image's S2 data lie, exactly, whatever the order of its records and however often they
// repeat. Only the pages where data lie are ever written, and only the regions written are read.
#pragma once

#include <cstdint>

// Makes ready, in one go, the pages that addresses u32First to u32Last use: those of a block,
// which most of an image's data fill.
void prepareS2Data(uint32_t u32First, uint32_t u32Last);

// Addresses u32First to u32Last (both included, at most 0xFFFFFF) are held by an S2 data record.
void markS2Data(uint32_t u32First, uint32_t u32Last);

// How many of the addresses u32First to u32Last S2 data records hold.
uint32_t s2DataIn(uint32_t u32First, uint32_t u32Last);

// The next run of addresses that S2 data records hold, at or after u64From and at most u32Last:
// true with the run in u32RunFirst..u32RunLast and u64From moved past it; false when there is none.
bool nextS2DataRun(uint64_t& u64From, uint32_t u32Last, uint32_t& u32RunFirst, uint32_t& u32RunLast);
