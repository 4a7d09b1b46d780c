// SPDX-License-Identifier: MIT
// coverageMap.cpp -- the three bit planes of the address space and what they add up to.
#include "info/coverageMap.h"  // own header first: it must compile on its own

#include <cstring>  // memset

constexpr uint32_t u32AddressSpace = 1u << 24;
constexpr uint32_t u32Words = u32AddressSpace / 64;

// Plane p holds bit p of each address's Cover.
static uint64_t u64Plane[3][u32Words];

// The bits of word u32Word that lie in u32First..u32Last.
static uint64_t wordMask(uint32_t u32Word, uint32_t u32First, uint32_t u32Last) {
    const uint32_t u32WordFirst = u32Word * 64;
    const uint32_t u32From = u32First > u32WordFirst ? u32First - u32WordFirst : 0;
    const uint32_t u32To = u32Last < u32WordFirst + 63 ? u32Last - u32WordFirst : 63;
    const uint64_t u64Upper = u32To == 63 ? ~uint64_t{0} : (uint64_t{1} << (u32To + 1)) - 1;
    return u64Upper & ~((uint64_t{1} << u32From) - 1);
}

static uint64_t holes(uint32_t u32Word) {
    return ~(u64Plane[0][u32Word] | u64Plane[1][u32Word] | u64Plane[2][u32Word]);
}

// The addresses of the word in state cover.
static uint64_t inState(uint32_t u32Word, Cover cover) {
    uint64_t u64Bits = ~uint64_t{0};
    for (uint32_t u32Plane = 0; u32Plane < 3; u32Plane++)
        u64Bits &= (static_cast<uint32_t>(cover) >> u32Plane) & 1u ? u64Plane[u32Plane][u32Word] : ~u64Plane[u32Plane][u32Word];
    return u64Bits;
}

// Writes only words that change, so that a plane's pages are touched only where it holds a bit:
// an image whose block bytes are all counted costs one plane's pages, not three.
static void setState(uint32_t u32Word, uint64_t u64Bits, Cover cover) {
    for (uint32_t u32Plane = 0; u32Plane < 3; u32Plane++) {
        uint64_t& u64Word = u64Plane[u32Plane][u32Word];
        const uint64_t u64New = (static_cast<uint32_t>(cover) >> u32Plane) & 1u ? u64Word | u64Bits : u64Word & ~u64Bits;
        if (u64New != u64Word) u64Word = u64New;
    }
}

void markCounted(uint32_t u32First, uint32_t u32Last) {
    for (uint32_t u32Word = u32First / 64; u32Word <= u32Last / 64; u32Word++) {
        const uint64_t u64Bits = wordMask(u32Word, u32First, u32Last) & ~inState(u32Word, Cover::CheckWord);
        setState(u32Word, u64Bits, Cover::Counted);
    }
}

void markHeld(uint32_t u32First, uint32_t u32Last, Cover cover) {
    for (uint32_t u32Word = u32First / 64; u32Word <= u32Last / 64; u32Word++)
        setState(u32Word, wordMask(u32Word, u32First, u32Last) & holes(u32Word), cover);
}

void markCheckWord(uint32_t u32Address) {
    if (u32Address >= u32AddressSpace) return;
    setState(u32Address / 64, uint64_t{1} << (u32Address % 64), Cover::CheckWord);
}

// Notes a run of holes from u32RunFirst to u32RunLast.
static void addHoleRun(BlockCover& cover, uint32_t u32RunFirst, uint32_t u32RunLast) {
    if (cover.u32HoleRuns < u32MaxHoleRanges) {
        cover.u32HoleFirst[cover.u32HoleRuns] = u32RunFirst;
        cover.u32HoleLast[cover.u32HoleRuns] = u32RunLast;
    }
    cover.u32HoleRuns++;
}

// Counts and hole runs of u32First..u32Last.
static void countStates(uint32_t u32First, uint32_t u32Last, BlockCover& cover) {
    uint64_t u64PreviousHole = 0;  // the address before the current word is a hole of the block
    bool bInRun = false;
    uint32_t u32RunFirst = 0;
    for (uint32_t u32Word = u32First / 64; u32Word <= u32Last / 64; u32Word++) {
        const uint64_t u64Mask = wordMask(u32Word, u32First, u32Last);
        for (uint32_t u32Kind = 0; u32Kind < u32CoverKinds; u32Kind++)
            cover.u32Addresses[u32Kind] +=
                static_cast<uint32_t>(__builtin_popcountll(inState(u32Word, static_cast<Cover>(u32Kind)) & u64Mask));
        // Each change between hole and no hole is the start of a run, or the address after its end.
        const uint64_t u64Holes = holes(u32Word) & u64Mask;
        uint64_t u64Changes = u64Holes ^ ((u64Holes << 1) | u64PreviousHole);
        while (u64Changes != 0) {
            const uint32_t u32Bit = static_cast<uint32_t>(__builtin_ctzll(u64Changes));
            const uint32_t u32Address = u32Word * 64 + u32Bit;
            if ((u64Holes >> u32Bit) & 1u) {
                bInRun = true;
                u32RunFirst = u32Address;
            } else {
                bInRun = false;
                addHoleRun(cover, u32RunFirst, u32Address - 1);
            }
            u64Changes &= u64Changes - 1;
        }
        u64PreviousHole = u64Holes >> 63;
    }
    if (bInRun) addHoleRun(cover, u32RunFirst, u32Last);
}

// The picture's cell for u32First..u32Last.
static char cellOf(uint32_t u32First, uint32_t u32Last) {
    BlockCover part;
    memset(&part, 0, sizeof(part));
    for (uint32_t u32Word = u32First / 64; u32Word <= u32Last / 64; u32Word++) {
        const uint64_t u64Mask = wordMask(u32Word, u32First, u32Last);
        for (uint32_t u32Kind = 0; u32Kind < u32CoverKinds; u32Kind++)
            part.u32Addresses[u32Kind] +=
                static_cast<uint32_t>(__builtin_popcountll(inState(u32Word, static_cast<Cover>(u32Kind)) & u64Mask));
    }
    const uint32_t* pu32 = part.u32Addresses;
    const uint32_t u32Held = pu32[2] + pu32[3] + pu32[4] + pu32[5];
    if (u32Held != 0) return '!';
    if (pu32[static_cast<uint32_t>(Cover::CheckWord)] != 0) return 'c';
    if (pu32[static_cast<uint32_t>(Cover::Counted)] == 0) return '.';
    return pu32[static_cast<uint32_t>(Cover::Hole)] == 0 ? '#' : ':';
}

void describeBlock(uint32_t u32First, uint32_t u32Last, BlockCover& cover) {
    memset(&cover, 0, sizeof(cover));
    countStates(u32First, u32Last, cover);
    const uint64_t u64Size = uint64_t{u32Last} - u32First + 1;
    const uint32_t u32Cells = u64Size < u32PictureCells ? static_cast<uint32_t>(u64Size) : u32PictureCells;
    for (uint32_t u32Cell = 0; u32Cell < u32Cells; u32Cell++) {
        const uint32_t u32CellFirst = u32First + static_cast<uint32_t>(u64Size * u32Cell / u32Cells);
        const uint32_t u32CellLast = u32First + static_cast<uint32_t>(u64Size * (u32Cell + 1) / u32Cells) - 1;
        cover.u8Picture[u32Cell] = cellOf(u32CellFirst, u32CellLast);
    }
    cover.u8Picture[u32Cells] = '\0';
}
