// SPDX-License-Identifier: MIT
// coverageMapTest.cpp -- mhxinfo's coverage map: marks by state, and what a block adds up to (the
// counts by state, the runs of holes, and the picture's cells).
#include "info/coverageMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Mark {
    enum { Counted, Held, CheckWord } kind;
    uint32_t u32First;  // offsets from the case's base address
    uint32_t u32Last;
    Cover cover;  // for Held
};

struct CoverCase {
    const char* pcName;
    uint32_t u32Size;  // the block: offsets 0 to u32Size - 1
    std::vector<Mark> marks;
    std::vector<uint32_t> counts;  // by Cover: Hole, Counted, AfterComplete, CompletingRecord, AddressZero, Other, CheckWord
    std::vector<std::pair<uint32_t, uint32_t>> holeRuns;  // the first runs of holes, as offsets
    uint32_t u32HoleRuns;
    std::string picture;
};

const CoverCase coverCases[] = {
    {"all_holes", 16, {}, {16, 0, 0, 0, 0, 0, 0}, {{0, 15}}, 1, "................"},
    {"all_counted", 16, {{Mark::Counted, 0, 15, Cover::Counted}}, {0, 16, 0, 0, 0, 0, 0}, {}, 0, "################"},
    // A counted address stays counted; a held one keeps the first reason it was given.
    {"counted_wins_and_first_reason_stays", 8,
     {{Mark::Counted, 0, 3, Cover::Counted}, {Mark::Held, 2, 5, Cover::AfterComplete},
      {Mark::Held, 4, 7, Cover::OtherRecordType}},
     {0, 4, 2, 0, 0, 2, 0}, {}, 0, "####!!!!"},
    // An S2 record's reason replaces an S1 or S3 record's, never the other way round.
    {"s2_reason_over_s1_s3", 8,
     {{Mark::Held, 0, 3, Cover::OtherRecordType}, {Mark::Held, 2, 5, Cover::CompletingRecord},
      {Mark::Held, 5, 7, Cover::OtherRecordType}},
     {0, 0, 0, 4, 0, 4, 0}, {}, 0, "!!!!!!!!"},
    {"every_reason", 8,
     {{Mark::Held, 0, 1, Cover::AfterComplete}, {Mark::Held, 2, 3, Cover::CompletingRecord},
      {Mark::Held, 4, 5, Cover::AddressZero}, {Mark::Held, 6, 6, Cover::OtherRecordType}},
     {1, 0, 2, 2, 2, 1, 0}, {{7, 7}}, 1, "!!!!!!!."},
    // The check word overrides whatever the address was.
    {"check_word_over_counted", 4, {{Mark::Counted, 0, 3, Cover::Counted}, {Mark::CheckWord, 2, 2, Cover::CheckWord},
                                    {Mark::CheckWord, 3, 3, Cover::CheckWord}},
     {0, 2, 0, 0, 0, 0, 2}, {}, 0, "##cc"},
    // Runs of holes across 64-address words, the fourth and later only counted.
    {"hole_runs_across_words", 256,
     {{Mark::Counted, 1, 62, Cover::Counted}, {Mark::Counted, 64, 127, Cover::Counted},
      {Mark::Counted, 129, 200, Cover::Counted}, {Mark::Counted, 202, 254, Cover::Counted}},
     {5, 251, 0, 0, 0, 0, 0}, {{0, 0}, {63, 63}, {128, 128}}, 5,
     ":" + std::string(14, '#') + ":" + std::string(16, '#') + ":" + std::string(17, '#') + ":" + std::string(12, '#') + ":"},
    // Cells of four addresses each for a block of 256: a cell with both counted and holes is ':'.
    {"cells_of_a_large_block", 256, {{Mark::Counted, 0, 127, Cover::Counted}, {Mark::Counted, 130, 133, Cover::Counted}},
     {124, 132, 0, 0, 0, 0, 0}, {{128, 129}, {134, 255}}, 2,
     std::string(32, '#') + "::" + std::string(30, '.')},
    // 100 addresses in 64 cells of one or two: each cell starts at 100 * cell / 64.
    {"cells_of_uneven_size", 100, {{Mark::Counted, 0, 49, Cover::Counted}}, {50, 50, 0, 0, 0, 0, 0}, {{50, 99}}, 1,
     std::string(32, '#') + std::string(32, '.')},
    // Cells of 4096 addresses, whose whole counted words are added up four at a time: a hole at the
    // end of a word still ends its run there, and addresses held and then counted are counted.
    {"long_cells_of_whole_words", 0x40000,
     {{Mark::Held, 0x20100, 0x20101, Cover::AfterComplete},
      {Mark::Counted, 0, 0x7E, Cover::Counted},
      {Mark::Counted, 0x80, 0x1FFFF, Cover::Counted},
      {Mark::Counted, 0x20000, 0x2FFFF, Cover::Counted},
      {Mark::Held, 0x30000, 0x30003, Cover::AfterComplete},
      {Mark::Counted, 0x30004, 0x3FFFF, Cover::Counted}},
     {1, 0x40000 - 5, 4, 0, 0, 0, 0}, {{0x7F, 0x7F}}, 1, ":" + std::string(47, '#') + "!" + std::string(15, '#')},
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.pcName; }

// One map for every case (it is large); each case clears it first, and all use the same
// addresses, so that a mark a clearing missed shows in the next case.
static CoverageMap map;

class CoverageMapCase : public testing::TestWithParam<CoverCase> {};

TEST_P(CoverageMapCase, Block) {
    const CoverCase& c = GetParam();
    const uint32_t u32Base = 0x100000;
    clearCoverageMap(map);
    for (const Mark& mark : c.marks) {
        if (mark.kind == Mark::Counted) markCounted(map, u32Base + mark.u32First, u32Base + mark.u32Last);
        if (mark.kind == Mark::Held) markHeld(map, u32Base + mark.u32First, u32Base + mark.u32Last, mark.cover);
        if (mark.kind == Mark::CheckWord) markCheckWord(map, u32Base + mark.u32First);
    }
    BlockCover cover;
    describeBlock(map, u32Base, u32Base + c.u32Size - 1, cover);
    for (uint32_t u32Kind = 0; u32Kind < u32CoverKinds; u32Kind++)
        EXPECT_EQ(cover.u32Addresses[u32Kind], c.counts[u32Kind]) << "kind " << u32Kind;
    EXPECT_EQ(cover.u32HoleRuns, c.u32HoleRuns);
    for (size_t i = 0; i < c.holeRuns.size(); i++) {
        EXPECT_EQ(cover.u32HoleFirst[i] - u32Base, c.holeRuns[i].first) << "run " << i;
        EXPECT_EQ(cover.u32HoleLast[i] - u32Base, c.holeRuns[i].second) << "run " << i;
    }
    EXPECT_EQ(std::string(cover.u8Picture), c.picture);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoverageMapCase, testing::ValuesIn(coverCases),
                         [](const testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.pcName); });

}  // namespace
