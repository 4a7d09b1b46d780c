// SPDX-License-Identifier: MIT
// optionParserTest.cpp -- what parseArguments leaves in RunSettings.
#include <gtest/gtest.h>

#include "cli/runSettings.h"

namespace {

TEST(ParseArguments, ValuesAndPositions) {
    struct ParseCase {
        std::vector<const char*> args;  // after the program name
        int result;
        uint32_t checkAddress;
        uint8_t patch;
        uint8_t addressCount;
    };
    // A result of 0 means every argument was consumed; otherwise it is the argv index where
    // parsing stopped. With the program name at 0, "-ran" at 1 and its list at 2, "x" gives 3, and
    // the "-p" behind it leaves patch at 0.
    const ParseCase parseCases[] = {
        {{"-p", "0xffe"}, 0, 0xFFE, 1, 0},
        {{"-pos", "FFE"}, 0, 0xFFE, 1, 0},
        {{"/p", "ffe garbage"}, 0, 0xFFE, 1, 0},  // no check of what follows the digits
        {{"-p", "no"}, 0, 0, 1, 0},
        {{"-p", "1", "-p", "2"}, 0, 2, 1, 0},        // the later one wins
        {{"-ran", "1,2,3,4", "x", "-p", "5"}, 3, 0, 0, 4},  // a non-option ends parsing
        {{"-mhx", "a", "-d"}, 0, 0, 0, 0},
    };
    for (const auto& c : parseCases) {
        std::vector<const char*> argv{"mhxsum"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The closing null mirrors what main receives, so the count passed below is size() - 1.
        argv.push_back(nullptr);
        // Fresh zeroed settings for each case keep values from leaking into the next row.
        RunSettings settings{};
        EXPECT_EQ(parseArguments(static_cast<int>(argv.size() - 1), argv.data(), settings), c.result);
        EXPECT_EQ(settings.u32CheckAddress, c.checkAddress);
        EXPECT_EQ(settings.u8PatchRequested, c.patch);
        EXPECT_EQ(settings.u8AddressCount, c.addressCount);
    }
}

TEST(ParseArguments, DashDWithoutNameLeavesNameAbsent) {
    const char* argv[] = {"mhxsum", "-mhx", "a", "-d", "p", "-data", nullptr};
    RunSettings settings{};
    EXPECT_EQ(parseArguments(6, argv, settings), 0);
    EXPECT_EQ(settings.u8ProcedureRequested, 1);
    // The request flag is set even without a name, so code using the name must allow for null.
    EXPECT_EQ(settings.pcProcedureFile, nullptr);
}

// An empty element keeps its place: ",5,6,7" yields 0, 5, 6, 7.
TEST(ParseAddressList, EmptyElementsReadAsZero) {
    RunSettings settings{};
    ASSERT_EQ(parseAddressList(",5,6,7", settings), 0);
    EXPECT_EQ(settings.u8AddressCount, 4);
    EXPECT_EQ(settings.u32AddressList[0], 0u);
    EXPECT_EQ(settings.u32AddressList[3], 7u);
}

TEST(ParseAddressList, TwentyAddressesAtTheLimits) {
    RunSettings settings{};
    // Elements are hexadecimal without a prefix: 0 to 12 makes 19 values, and FFFFFF lands at
    // index 19.
    ASSERT_EQ(parseAddressList("0,1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10,11,12,FFFFFF", settings), 0);
    EXPECT_EQ(settings.u8AddressCount, 20);
    EXPECT_EQ(settings.u32AddressList[19], 0xFFFFFFu);
}

}  // namespace
