// SPDX-License-Identifier: MIT
// coverageMap.cpp -- the three bit planes of the address space and what they add up to.
#include "info/coverageMap.h"  // own header first: it must compile on its own
#include "scan/cpuPaths.h"

#include <cstring>  // memset

constexpr uint32_t u32AddressSpace = u32CoverAddressSpace;
constexpr uint32_t u32Words = u32CoverWords;
constexpr uint32_t u32RegionWords = u32CoverRegionWords;
static_assert(sizeof(CoverageMap::u64Plane[0]) == u64LargePageBytes, "a plane is one large page");

static inline bool regionOpen(const uint64_t* pu64Regions, uint32_t u32Word) {
    const uint32_t u32Region = u32Word / u32RegionWords;
    return ((pu64Regions[u32Region / 64] >> (u32Region % 64)) & 1u) != 0;
}

// Planes 1 and 2 may hold a bit in the word.
static inline bool otherStatesIn(const CoverageMap& map, uint32_t u32Word) { return regionOpen(map.u64OtherRegions, u32Word); }

// The word after the last of u32Word's region, or u32Limit if that comes first.
static inline uint32_t regionEndBefore(uint32_t u32Word, uint32_t u32Limit) {
    const uint32_t u32RegionEnd = (u32Word / u32RegionWords + 1) * u32RegionWords;
    return u32RegionEnd < u32Limit ? u32RegionEnd : u32Limit;
}

// Word u32Word of plane u32Plane as it is; a word of plane 1 or 2 outside their regions is 0, and
// is not read.
static inline uint64_t planeWord(const CoverageMap& map, uint32_t u32Plane, uint32_t u32Word) {
    if (u32Plane == 0) return map.u64Plane[0][u32Word];
    if (!regionOpen(u32Plane == 1 ? map.u64OtherRegions : map.u64Plane2Regions, u32Word)) return 0;
    return map.u64Plane[u32Plane][u32Word];
}

// Notes regions of words u32FirstWord to u32LastWord in a bitmap of regions.
static inline void noteRegions(uint64_t* pu64Regions, uint32_t u32FirstWord, uint32_t u32LastWord) {
    for (uint32_t u32Region = u32FirstWord / u32RegionWords; u32Region <= u32LastWord / u32RegionWords; u32Region++)
        pu64Regions[u32Region / 64] |= uint64_t{1} << (u32Region % 64);
}

// Zeroes the words of a plane in every region of the bitmap that are not zero: a page that was
// never written is only read.
static void clearRegions(uint64_t (&u64Words)[u32Words], const uint64_t (&u64Regions)[u32CoverRegionBitmapWords]) {
    for (uint32_t u32Bits = 0; u32Bits < u32CoverRegionBitmapWords; u32Bits++) {
        for (uint64_t u64Open = u64Regions[u32Bits]; u64Open != 0; u64Open &= u64Open - 1) {
            const uint32_t u32Region = u32Bits * 64 + static_cast<uint32_t>(__builtin_ctzll(u64Open));
            for (uint32_t u32Word = u32Region * u32RegionWords; u32Word < (u32Region + 1) * u32RegionWords; u32Word++)
                if (u64Words[u32Word] != 0) u64Words[u32Word] = 0;
        }
    }
}

void clearCoverageMap(CoverageMap& map) {
    // Plane 0 is written where addresses were counted and where they took another state; planes 1
    // and 2 only in their own regions.
    clearRegions(map.u64Plane[0], map.u64CountedRegions);
    clearRegions(map.u64Plane[0], map.u64OtherRegions);
    clearRegions(map.u64Plane[1], map.u64OtherRegions);
    clearRegions(map.u64Plane[2], map.u64Plane2Regions);
    memset(map.u64CountedRegions, 0, sizeof(map.u64CountedRegions));
    memset(map.u64OtherRegions, 0, sizeof(map.u64OtherRegions));
    memset(map.u64Plane2Regions, 0, sizeof(map.u64Plane2Regions));
    map.u32Prepared = 0;
    map.u32HeldMarked = 0;
}

// Planes 1 and 2 (with bPlane2, plane 2 too) may hold bits in words u32FirstWord to u32LastWord
// from now on.
static void openOtherRegions(CoverageMap& map, uint32_t u32FirstWord, uint32_t u32LastWord, bool bPlane2) {
    noteRegions(map.u64OtherRegions, u32FirstWord, u32LastWord);
    if (bPlane2) noteRegions(map.u64Plane2Regions, u32FirstWord, u32LastWord);
}

// A range of this many addresses or more makes its plane one large page: it is ready sooner than
// the small pages of a quarter of it. Smaller ranges keep small pages, and memory to their size.
constexpr uint32_t u32LargePageAddresses = u32AddressSpace / 4;

// Makes ready the whole pages of one plane that addresses u32First to u32Last use: the pages at
// either end fault as usual.
static void preparePlane(uint64_t (&u64Words)[u32Words], uint32_t u32First, uint32_t u32Last) {
    if (u32Last - u32First >= u32LargePageAddresses - 1 && reinterpret_cast<uintptr_t>(u64Words) % u64LargePageBytes == 0)
        preferLargePages(u64Words, sizeof(u64Words));
    constexpr uintptr_t uPage = 4096;
    const uintptr_t uFrom = (reinterpret_cast<uintptr_t>(&u64Words[u32First / 64]) + uPage - 1) & ~(uPage - 1);
    const uintptr_t uTo = reinterpret_cast<uintptr_t>(&u64Words[u32Last / 64] + 1) & ~(uPage - 1);
    if (uTo > uFrom) prefaultPages(reinterpret_cast<void*>(uFrom), uTo - uFrom);
}

void prepareAddresses(CoverageMap& map, uint32_t u32First, uint32_t u32Last) {
    // Plane 0 now: every counted address is written there. Planes 1 and 2 only once many addresses
    // are held and not counted, which most images never do.
    preparePlane(map.u64Plane[0], u32First, u32Last);
    if (map.u32Prepared < u32MaxPreparedRanges) {
        map.u32PreparedFirst[map.u32Prepared] = u32First;
        map.u32PreparedLast[map.u32Prepared] = u32Last;
        map.u32Prepared++;
    }
}

// Addresses marked held and not counted so far; past u32HeldBeforePreparing, the pages of plane 1
// are made ready in one go (an image that holds a few such addresses, as a record at load address
// 0, costs a page or two; one that holds many does not fault page by page). The commonest reasons,
// read after the block was complete and held by the completing record, are written to planes 0
// and 1 only: plane 2's pages fault as its rarer states are written.
constexpr uint32_t u32HeldBeforePreparing = 1u << 16;

static void noteHeldMarked(CoverageMap& map, uint32_t u32Addresses) {
    if (map.u32HeldMarked >= u32HeldBeforePreparing) return;
    map.u32HeldMarked += u32Addresses;
    if (map.u32HeldMarked < u32HeldBeforePreparing) return;
    for (uint32_t u32Range = 0; u32Range < map.u32Prepared; u32Range++)
        preparePlane(map.u64Plane[1], map.u32PreparedFirst[u32Range], map.u32PreparedLast[u32Range]);
}

// The bits of word u32Word that lie in u32First..u32Last.
static uint64_t wordMask(uint32_t u32Word, uint32_t u32First, uint32_t u32Last) {
    const uint32_t u32WordFirst = u32Word * 64;
    const uint32_t u32From = u32First > u32WordFirst ? u32First - u32WordFirst : 0;
    const uint32_t u32To = u32Last < u32WordFirst + 63 ? u32Last - u32WordFirst : 63;
    const uint64_t u64Upper = u32To == 63 ? ~uint64_t{0} : (uint64_t{1} << (u32To + 1)) - 1;
    return u64Upper & ~((uint64_t{1} << u32From) - 1);
}

static uint64_t holes(const CoverageMap& map, uint32_t u32Word) {
    if (!otherStatesIn(map, u32Word)) return ~map.u64Plane[0][u32Word];
    return ~(map.u64Plane[0][u32Word] | planeWord(map, 1, u32Word) | planeWord(map, 2, u32Word));
}

// The addresses of the word in state cover.
static uint64_t inState(const CoverageMap& map, uint32_t u32Word, Cover cover) {
    uint64_t u64Bits = ~uint64_t{0};
    for (uint32_t u32Plane = 0; u32Plane < 3; u32Plane++)
        u64Bits &= (static_cast<uint32_t>(cover) >> u32Plane) & 1u ? planeWord(map, u32Plane, u32Word) : ~planeWord(map, u32Plane, u32Word);
    return u64Bits;
}

// Writes only words that change, so that a plane's pages are touched only where it holds a bit:
// an image whose block bytes are all counted costs one plane's pages, not three.
static void setState(CoverageMap& map, uint32_t u32Word, uint64_t u64Bits, Cover cover) {
    for (uint32_t u32Plane = 0; u32Plane < 3; u32Plane++) {
        const uint64_t u64Word = planeWord(map, u32Plane, u32Word);
        const uint64_t u64New = (static_cast<uint32_t>(cover) >> u32Plane) & 1u ? u64Word | u64Bits : u64Word & ~u64Bits;
        if (u64New != u64Word) map.u64Plane[u32Plane][u32Word] = u64New;
    }
}

// Makes the addresses of u64Bits in word u32Word Counted.
static inline void countWord(CoverageMap& map, uint32_t u32Word, uint64_t u64Bits) {
    map.u64Plane[0][u32Word] |= u64Bits;
    // Planes 1 and 2 are written only where an address was held before: most images never touch
    // their pages.
    if (otherStatesIn(map, u32Word) && ((planeWord(map, 1, u32Word) | planeWord(map, 2, u32Word)) & u64Bits) != 0) {
        map.u64Plane[1][u32Word] = planeWord(map, 1, u32Word) & ~u64Bits;
        if (planeWord(map, 2, u32Word) & u64Bits) map.u64Plane[2][u32Word] &= ~u64Bits;
    }
}

void markCounted(CoverageMap& map, uint32_t u32First, uint32_t u32Last) {
    const uint32_t u32FirstWord = u32First / 64;
    const uint32_t u32LastWord = u32Last / 64;
    noteRegions(map.u64CountedRegions, u32FirstWord, u32LastWord);
    countWord(map, u32FirstWord, wordMask(u32FirstWord, u32First, u32Last));
    // The whole words between, a region at a time: where planes 1 and 2 hold nothing, plane 0's
    // words are simply set.
    for (uint32_t u32Word = u32FirstWord + 1; u32Word < u32LastWord;) {
        const uint32_t u32End = regionEndBefore(u32Word, u32LastWord);
        if (otherStatesIn(map, u32Word)) {
            for (; u32Word < u32End; u32Word++) countWord(map, u32Word, ~uint64_t{0});
        } else {
            for (; u32Word < u32End; u32Word++) map.u64Plane[0][u32Word] = ~uint64_t{0};
        }
    }
    if (u32LastWord > u32FirstWord) countWord(map, u32LastWord, wordMask(u32LastWord, u32First, u32Last));
}

void markHeld(CoverageMap& map, uint32_t u32First, uint32_t u32Last, Cover cover) {
    openOtherRegions(map, u32First / 64, u32Last / 64, (static_cast<uint32_t>(cover) & 4u) != 0);
    noteHeldMarked(map, u32Last - u32First + 1);
    const bool bS2Reason = cover != Cover::OtherRecordType;
    for (uint32_t u32Word = u32First / 64; u32Word <= u32Last / 64; u32Word++) {
        uint64_t u64Open = holes(map, u32Word);
        if (bS2Reason) u64Open |= inState(map, u32Word, Cover::OtherRecordType);
        setState(map, u32Word, wordMask(u32Word, u32First, u32Last) & u64Open, cover);
    }
}

void markCheckWord(CoverageMap& map, uint32_t u32Address) {
    if (u32Address >= u32AddressSpace) return;
    openOtherRegions(map, u32Address / 64, u32Address / 64, true);
    setState(map, u32Address / 64, uint64_t{1} << (u32Address % 64), Cover::CheckWord);
}

// Notes a run of holes from u32RunFirst to u32RunLast.
static void addHoleRun(BlockCover& cover, uint32_t u32RunFirst, uint32_t u32RunLast) {
    if (cover.u32HoleRuns < u32MaxHoleRanges) {
        cover.u32HoleFirst[cover.u32HoleRuns] = u32RunFirst;
        cover.u32HoleLast[cover.u32HoleRuns] = u32RunLast;
    }
    cover.u32HoleRuns++;
}

// Where a description of a block stands: the hole run that may go on, and the last address seen.
struct HoleWalk {
    uint64_t u64PreviousHole;  // the address before the next one is a hole (bit 0)
    bool bInRun;
    uint32_t u32RunFirst;
};

// What the addresses of one cell hold, for its character in the picture.
struct CellFlags {
    uint64_t u64Counted, u64Hole, u64Held, u64Check;
};

static inline uint32_t popcountPortable(uint64_t u64Bits) {
    u64Bits = u64Bits - ((u64Bits >> 1) & 0x5555555555555555u);
    u64Bits = (u64Bits & 0x3333333333333333u) + ((u64Bits >> 2) & 0x3333333333333333u);
    u64Bits = (u64Bits + (u64Bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<uint32_t>((u64Bits * 0x0101010101010101u) >> 56);
}

static inline uint32_t countBits(uint64_t u64Bits, bool bHardware) {
    return bHardware ? static_cast<uint32_t>(__builtin_popcountll(u64Bits)) : popcountPortable(u64Bits);
}

// A word where planes 1 and 2 hold bits (u64Other, within u64Mask): every state counted apart.
__attribute__((always_inline)) static inline void describeOtherWord(const CoverageMap& map, uint32_t u32Word,
                                                                    uint64_t u64Mask, uint64_t u64Other,
                                                                    BlockCover& cover, CellFlags& flags, bool bHardware) {
    for (uint32_t u32Kind = 0; u32Kind < u32CoverKinds; u32Kind++)
        cover.u32Addresses[u32Kind] += countBits(inState(map, u32Word, static_cast<Cover>(u32Kind)) & u64Mask, bHardware);
    const uint64_t u64Check = inState(map, u32Word, Cover::CheckWord) & u64Mask;
    flags.u64Counted |= inState(map, u32Word, Cover::Counted) & u64Mask;
    flags.u64Check |= u64Check;
    flags.u64Held |= u64Other & ~u64Check;
}

// Each change between hole and no hole in a word (u64Changes) is the start of a run of holes, or
// the address after its end.
__attribute__((always_inline)) static inline void followHoleRuns(uint32_t u32Word, uint64_t u64Holes, uint64_t u64Changes,
                                                                 BlockCover& cover, HoleWalk& walk) {
    while (u64Changes != 0) {
        const uint32_t u32Bit = static_cast<uint32_t>(__builtin_ctzll(u64Changes));
        const uint32_t u32Address = u32Word * 64 + u32Bit;
        if ((u64Holes >> u32Bit) & 1u) {
            walk.bInRun = true;
            walk.u32RunFirst = u32Address;
        } else if (walk.bInRun) {
            walk.bInRun = false;
            addHoleRun(cover, walk.u32RunFirst, u32Address - 1);
        }
        u64Changes &= u64Changes - 1;
    }
}

// The commonest stretch, whole words of counted addresses after an address that is no hole, four
// words at a time where planes 1 and 2 hold nothing: moves u32Word past them, up to u32End.
__attribute__((always_inline)) static inline void skipCountedWords(const uint64_t* pu64Words, uint32_t& u32Word,
                                                                   uint32_t u32End, uint32_t& u32Counted,
                                                                   uint64_t& u64Counted) {
    while (u32Word + 4 <= u32End &&
           (pu64Words[u32Word] & pu64Words[u32Word + 1] & pu64Words[u32Word + 2] & pu64Words[u32Word + 3]) == ~uint64_t{0}) {
        u32Counted += 4 * 64;
        u64Counted = ~uint64_t{0};
        u32Word += 4;
    }
}

// Counts the states of u32First..u32Last (one cell of the picture, the cells in address order) into
// cover, follows the runs of holes, and notes what the cell holds. Inlined into a version with the
// processor's bit count and one without.
__attribute__((always_inline)) static inline void describeCellBody(const CoverageMap& map, uint32_t u32First, uint32_t u32Last,
                                                                   BlockCover& cover, HoleWalk& walk,
                                                                   CellFlags& flags, bool bHardware) {
    // The common words' figures add up in registers and go into cover and flags at the end.
    uint32_t u32Counted = 0;
    uint32_t u32Holes = 0;
    uint64_t u64Counted = 0;
    uint64_t u64HoleFlags = 0;
    uint64_t u64PreviousHole = walk.u64PreviousHole;
    // One word: the bits of u64Mask, from bit u32StartBit to bit u32EndBit.
    const auto describeWord = [&](uint32_t u32Word, uint64_t u64Mask, uint32_t u32StartBit, uint32_t u32EndBit)
                                  __attribute__((always_inline)) {
        const uint64_t u64P0 = map.u64Plane[0][u32Word] & u64Mask;
        const uint64_t u64Other = otherStatesIn(map, u32Word) ? (planeWord(map, 1, u32Word) | planeWord(map, 2, u32Word)) & u64Mask : 0;
        // The commonest word of all: every address counted, after one that was not a hole.
        if (u64P0 == ~uint64_t{0} && u64Other == 0 && u64PreviousHole == 0) {
            u32Counted += 64;
            u64Counted = ~uint64_t{0};
            return;
        }
        const uint64_t u64Holes = u64Mask & ~(u64P0 | u64Other);
        if (u64Other == 0) {
            // The common word: counted addresses and holes only.
            u32Counted += countBits(u64P0, bHardware);
            u32Holes += countBits(u64Holes, bHardware);
            u64Counted |= u64P0;
        } else {
            describeOtherWord(map, u32Word, u64Mask, u64Other, cover, flags, bHardware);
        }
        u64HoleFlags |= u64Holes;
        // The address before the cell's first is the last one of the cell before.
        followHoleRuns(u32Word, u64Holes, (u64Holes ^ ((u64Holes << 1) | (u64PreviousHole << u32StartBit))) & u64Mask,
                       cover, walk);
        u64PreviousHole = (u64Holes >> u32EndBit) & 1u;
    };
    // The first and last words may be cut; those between are whole.
    const uint32_t u32FirstWord = u32First / 64;
    const uint32_t u32LastWord = u32Last / 64;
    describeWord(u32FirstWord, wordMask(u32FirstWord, u32First, u32Last), u32First % 64,
                 u32FirstWord == u32LastWord ? u32Last % 64 : 63);
    for (uint32_t u32Word = u32FirstWord + 1; u32Word < u32LastWord;) {
        if (u64PreviousHole == 0 && !otherStatesIn(map, u32Word)) {
            skipCountedWords(map.u64Plane[0], u32Word, regionEndBefore(u32Word, u32LastWord), u32Counted, u64Counted);
            if (u32Word == u32LastWord) break;
        }
        describeWord(u32Word, ~uint64_t{0}, 0, 63);
        u32Word++;
    }
    if (u32LastWord > u32FirstWord) describeWord(u32LastWord, wordMask(u32LastWord, u32First, u32Last), 0, u32Last % 64);
    cover.u32Addresses[static_cast<uint32_t>(Cover::Counted)] += u32Counted;
    cover.u32Addresses[static_cast<uint32_t>(Cover::Hole)] += u32Holes;
    flags.u64Counted |= u64Counted;
    flags.u64Hole |= u64HoleFlags;
    walk.u64PreviousHole = u64PreviousHole;
}

static void describeCellPortable(const CoverageMap& map, uint32_t u32First, uint32_t u32Last, BlockCover& cover,
                                 HoleWalk& walk, CellFlags& flags) {
    describeCellBody(map, u32First, u32Last, cover, walk, flags, false);
}

#if MHX_X86_PATHS
__attribute__((target("popcnt"))) static void describeCellPopcnt(const CoverageMap& map, uint32_t u32First,
                                                                 uint32_t u32Last, BlockCover& cover, HoleWalk& walk,
                                                                 CellFlags& flags) {
    describeCellBody(map, u32First, u32Last, cover, walk, flags, true);
}
#endif

using DescribeCellFunction = void (*)(const CoverageMap&, uint32_t, uint32_t, BlockCover&, HoleWalk&, CellFlags&);
static DescribeCellFunction describeCellFunction() {
    return fastestOf<DescribeCellFunction>(MHX_X86_PATH(CpuFeature::Popcnt, describeCellPopcnt), describeCellPortable);
}

// The cell's character: '!' held but not counted, else 'c' the check word, else '.' all holes,
// '#' all counted, ':' both.
static char cellCharacter(const CellFlags& flags) {
    if (flags.u64Held != 0) return '!';
    if (flags.u64Check != 0) return 'c';
    if (flags.u64Counted == 0) return '.';
    return flags.u64Hole == 0 ? '#' : ':';
}

void describeBlock(const CoverageMap& map, uint32_t u32First, uint32_t u32Last, BlockCover& cover) {
    static const DescribeCellFunction pfnDescribeCell = describeCellFunction();
    memset(&cover, 0, sizeof(cover));
    HoleWalk walk{0, false, 0};
    const uint64_t u64Size = uint64_t{u32Last} - u32First + 1;
    const uint32_t u32Cells = u64Size < u32PictureCells ? static_cast<uint32_t>(u64Size) : u32PictureCells;
    for (uint32_t u32Cell = 0; u32Cell < u32Cells; u32Cell++) {
        const uint32_t u32CellFirst = u32First + static_cast<uint32_t>(u64Size * u32Cell / u32Cells);
        const uint32_t u32CellLast = u32First + static_cast<uint32_t>(u64Size * (u32Cell + 1) / u32Cells) - 1;
        CellFlags flags{0, 0, 0, 0};
        pfnDescribeCell(map, u32CellFirst, u32CellLast, cover, walk, flags);
        cover.u8Picture[u32Cell] = cellCharacter(flags);
    }
    cover.u8Picture[u32Cells] = '\0';
    if (walk.bInRun) addHoleRun(cover, walk.u32RunFirst, u32Last);
}

Cover coverAt(const CoverageMap& map, uint32_t u32Address) {
    if (!otherStatesIn(map, u32Address / 64))
        return (map.u64Plane[0][u32Address / 64] >> (u32Address % 64)) & 1u ? Cover::Counted : Cover::Hole;
    uint32_t u32State = 0;
    for (uint32_t u32Plane = 0; u32Plane < 3; u32Plane++)
        u32State |= static_cast<uint32_t>((planeWord(map, u32Plane, u32Address / 64) >> (u32Address % 64)) & 1u) << u32Plane;
    return static_cast<Cover>(u32State);
}

// The first address at or after u32From, at most u32Last, whose hole bit equals bHole; u32Last + 1
// (as 64 bits) when there is none.
static uint64_t nextWithHole(const CoverageMap& map, uint64_t u64From, uint32_t u32Last, bool bHole) {
    for (uint32_t u32Word = static_cast<uint32_t>(u64From / 64); u64From <= u32Last && u32Word <= u32Last / 64;
         u32Word++) {
        const uint64_t u64Bits = (bHole ? holes(map, u32Word) : ~holes(map, u32Word)) &
                                 wordMask(u32Word, static_cast<uint32_t>(u64From), u32Last);
        if (u64Bits != 0) return uint64_t{u32Word} * 64 + static_cast<uint32_t>(__builtin_ctzll(u64Bits));
        u64From = uint64_t{u32Word + 1} * 64;
    }
    return uint64_t{u32Last} + 1;
}

bool nextHoleRun(const CoverageMap& map, uint32_t& u32From, uint32_t u32Last, uint32_t& u32RunFirst, uint32_t& u32RunLast) {
    if (u32From > u32Last) return false;
    const uint64_t u64First = nextWithHole(map, u32From, u32Last, true);
    if (u64First > u32Last) {
        u32From = u32Last + 1;  // addresses end at 0xFFFFFF: no wrap
        return false;
    }
    const uint64_t u64End = nextWithHole(map, u64First, u32Last, false);
    u32RunFirst = static_cast<uint32_t>(u64First);
    u32RunLast = static_cast<uint32_t>(u64End - 1);
    u32From = static_cast<uint32_t>(u64End);
    return true;
}

void coverRunAt(const CoverageMap& map, uint32_t u32From, uint32_t u32Last, Cover& state, uint32_t& u32RunLast) {
    state = coverAt(map, u32From);
    for (uint32_t u32Word = u32From / 64; u32Word <= u32Last / 64; u32Word++) {
        // Outside the regions where planes 1 and 2 may hold a bit, plane 0 alone says counted or
        // hole, and their pages are never touched.
        const uint64_t u64Same = otherStatesIn(map, u32Word)    ? inState(map, u32Word, state)
                                 : state == Cover::Counted ? map.u64Plane[0][u32Word]
                                 : state == Cover::Hole    ? ~map.u64Plane[0][u32Word]
                                                           : 0;
        const uint64_t u64Other = ~u64Same & wordMask(u32Word, u32From, u32Last);
        if (u64Other != 0) {
            u32RunLast = u32Word * 64 + static_cast<uint32_t>(__builtin_ctzll(u64Other)) - 1;
            return;
        }
    }
    u32RunLast = u32Last;
}
