// SPDX-License-Identifier: MIT
// s2DataMap.cpp -- one bit per address of the 24-bit space, set where an S2 data record holds it.
#include "info/s2DataMap.h"  // own header first: it must compile on its own

constexpr uint32_t u32AddressSpace = u32CoverAddressSpace;
constexpr uint32_t u32RegionWords = u32CoverRegionWords;

static inline bool regionOpen(const S2DataMap& map, uint32_t u32Word) {
    const uint32_t u32Region = u32Word / u32RegionWords;
    return ((map.u64Regions[u32Region / 64] >> (u32Region % 64)) & 1u) != 0;
}

// The bits of word u32Word that lie in u64From..u32Last (u64From not below the word's first).
static inline uint64_t wordMask(uint32_t u32Word, uint64_t u64From, uint32_t u32Last) {
    const uint64_t u64WordFirst = uint64_t{u32Word} * 64;
    const uint32_t u32From = static_cast<uint32_t>(u64From - u64WordFirst);
    const uint64_t u64Upper = u32Last >= u64WordFirst + 63 ? ~uint64_t{0} : (uint64_t{2} << (u32Last - u64WordFirst)) - 1;
    return u64Upper & (~uint64_t{0} << u32From);
}

static inline uint32_t bitCount(uint64_t u64Bits) {
    u64Bits = u64Bits - ((u64Bits >> 1) & 0x5555555555555555u);
    u64Bits = (u64Bits & 0x3333333333333333u) + ((u64Bits >> 2) & 0x3333333333333333u);
    u64Bits = (u64Bits + (u64Bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<uint32_t>((u64Bits * 0x0101010101010101u) >> 56);
}

void clearS2Data(S2DataMap& map) {
    for (uint32_t u32Bits = 0; u32Bits < u32CoverRegionBitmapWords; u32Bits++) {
        for (uint64_t u64Open = map.u64Regions[u32Bits]; u64Open != 0; u64Open &= u64Open - 1) {
            const uint32_t u32Region = u32Bits * 64 + static_cast<uint32_t>(__builtin_ctzll(u64Open));
            for (uint32_t u32Word = u32Region * u32RegionWords; u32Word < (u32Region + 1) * u32RegionWords; u32Word++)
                if (map.u64Held[u32Word] != 0) map.u64Held[u32Word] = 0;
        }
        map.u64Regions[u32Bits] = 0;
    }
}

// A range of this many addresses or more makes the map one large page, as for the coverage map.
constexpr uint32_t u32LargePageAddresses = u32AddressSpace / 4;

void prepareS2Data(S2DataMap& map, uint32_t u32First, uint32_t u32Last) {
    if (u32Last - u32First >= u32LargePageAddresses - 1 && reinterpret_cast<uintptr_t>(map.u64Held) % u64LargePageBytes == 0)
        preferLargePages(map.u64Held, sizeof(map.u64Held));
    constexpr uintptr_t uPage = 4096;
    const uintptr_t uFrom = (reinterpret_cast<uintptr_t>(&map.u64Held[u32First / 64]) + uPage - 1) & ~(uPage - 1);
    const uintptr_t uTo = reinterpret_cast<uintptr_t>(&map.u64Held[u32Last / 64] + 1) & ~(uPage - 1);
    if (uTo > uFrom) prefaultPages(reinterpret_cast<void*>(uFrom), uTo - uFrom);
}

void markS2Data(S2DataMap& map, uint32_t u32First, uint32_t u32Last) {
    const uint32_t u32FirstWord = u32First / 64;
    const uint32_t u32LastWord = u32Last / 64;
    for (uint32_t u32Region = u32FirstWord / u32RegionWords; u32Region <= u32LastWord / u32RegionWords; u32Region++)
        map.u64Regions[u32Region / 64] |= uint64_t{1} << (u32Region % 64);
    if (u32FirstWord == u32LastWord) {
        map.u64Held[u32FirstWord] |= wordMask(u32FirstWord, u32First, u32Last);
        return;
    }
    map.u64Held[u32FirstWord] |= ~uint64_t{0} << (u32First % 64);
    for (uint32_t u32Word = u32FirstWord + 1; u32Word < u32LastWord; u32Word++) map.u64Held[u32Word] = ~uint64_t{0};
    map.u64Held[u32LastWord] |= wordMask(u32LastWord, uint64_t{u32LastWord} * 64, u32Last);
}

// The word after the last of u32Word's region, or after u32LastWord if that comes first.
static inline uint32_t regionEndBefore(uint32_t u32Word, uint32_t u32LastWord) {
    const uint32_t u32RegionEnd = (u32Word / u32RegionWords + 1) * u32RegionWords;
    return u32RegionEnd < u32LastWord + 1 ? u32RegionEnd : u32LastWord + 1;
}

uint32_t s2DataIn(const S2DataMap& map, uint32_t u32First, uint32_t u32Last) {
    uint32_t u32Held = 0;
    uint64_t u64From = u32First;
    while (u64From <= u32Last) {
        uint32_t u32Word = static_cast<uint32_t>(u64From / 64);
        const uint32_t u32End = regionEndBefore(u32Word, u32Last / 64);
        if (regionOpen(map, u32Word)) {
            u32Held += bitCount(map.u64Held[u32Word] & wordMask(u32Word, u64From, u32Last));
            // The whole words after it in the region, but the last word of all, which may be cut.
            for (u32Word++; u32Word < u32End && u32Word < u32Last / 64; u32Word++)
                u32Held += map.u64Held[u32Word] == ~uint64_t{0} ? 64 : bitCount(map.u64Held[u32Word]);
        } else {
            u32Word = u32End;
        }
        u64From = uint64_t{u32Word} * 64;
    }
    return u32Held;
}

// The first address at or after u64From, at most u32Last, that is held (bHeld) or not; u32Last + 1
// when there is none.
static uint64_t nextWith(const S2DataMap& map, uint64_t u64From, uint32_t u32Last, bool bHeld) {
    const uint64_t u64Passed = bHeld ? 0 : ~uint64_t{0};  // a word with no address of those sought
    while (u64From <= u32Last) {
        uint32_t u32Word = static_cast<uint32_t>(u64From / 64);
        const uint32_t u32End = regionEndBefore(u32Word, u32Last / 64);
        if (!regionOpen(map, u32Word)) {
            if (!bHeld) return u64From;
            u64From = uint64_t{u32End} * 64;
            continue;
        }
        const uint64_t u64Bits = (bHeld ? map.u64Held[u32Word] : ~map.u64Held[u32Word]) & wordMask(u32Word, u64From, u32Last);
        if (u64Bits != 0) return uint64_t{u32Word} * 64 + static_cast<uint32_t>(__builtin_ctzll(u64Bits));
        // Whole words with none of those sought are passed at once.
        for (u32Word++; u32Word < u32End && map.u64Held[u32Word] == u64Passed; u32Word++) {
        }
        u64From = uint64_t{u32Word} * 64;
    }
    return uint64_t{u32Last} + 1;
}

bool nextS2DataRun(const S2DataMap& map, uint64_t& u64From, uint32_t u32Last, uint32_t& u32RunFirst, uint32_t& u32RunLast) {
    const uint64_t u64First = nextWith(map, u64From, u32Last, true);
    if (u64First > u32Last) {
        u64From = uint64_t{u32Last} + 1;
        return false;
    }
    const uint64_t u64End = nextWith(map, u64First, u32Last, false);
    u32RunFirst = static_cast<uint32_t>(u64First);
    u32RunLast = static_cast<uint32_t>(u64End - 1);
    u64From = u64End;
    return true;
}
