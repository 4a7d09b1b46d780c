// SPDX-License-Identifier: MIT
// s2RecordTest.cpp -- record parsing and the record checksum.
#include "scan/s2Record.h"

#include "scan/hexText.h"  // hexPairAt

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Lines written by other tools carry their own checksums.
TEST(RecordChecksum, EqualsTheChecksumPairOfCorrectLines) {
    const char* lines[] = {
        "S20D00100031323334353637383905\n",
        "S224000000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FEB\n",
        "S205FFFFFF00FD\n",
        "S208001000313233341D\n",
        "S2090010043536373839cf\n",
    };
    for (const char* pcLine : lines) {
        SCOPED_TRACE(pcLine);
        S2Record record{};
        strcpy(record.u8MhxLine, pcLine);
        record.u8LineLength = static_cast<uint8_t>(strlen(pcLine));
        parseRecordLine(record);
        ASSERT_NE(record.u8S2DataCount, 0);
        EXPECT_EQ(recordChecksum(record.u8MhxLine, record.u8S2DataCount),
                  hexPairAt(record.u8MhxLine, 10 + 2 * record.u8S2DataCount));
    }
}

struct ParseCase {
    const char* pcLine;
    uint32_t u32Address;
    uint8_t u8Count;
    uint8_t u8Truncated;
    uint8_t u8FirstByte;
};
const ParseCase parseCases[] = {
    {"S20500100041A5\n", 0x1000, 1, 0, 0x41},  // one data byte: 15 characters
    {"S20500100041A5", 0, 0, 0, 0},            // no line end at the end of the file: even length
    {"S20500100041A5\r", 0x1000, 1, 0, 0x41},  // a lone CR is an ordinary character
    {"S20400100041A5\n", 0, 0, 0, 0},          // count 4: no data
    {"s20500100041A5\n", 0, 0, 0, 0},          // lower-case s
    {"S10500100041A5\n", 0, 0, 0, 0},
    {"S30500100041A5\n", 0, 0, 0, 0},
    {"S2050000004195\n", 0, 1, 0, 0x41},       // load address 0: parsed, yet no data record
    {"S2090010004142\n", 0x1000, 5, 1, 0},     // count beyond the line
    {"S2050010004\n", 0, 0, 0, 0},             // too short
    {"S205 010 041A5\n", 0x10, 1, 0, 0x41},    // the address is read as its own text
    {"S2FF00100041A5xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0x1000, 251, 1, 0},  // a last line without line end, count beyond it
};

TEST(ParseRecordLine, Table) {
    for (const auto& c : parseCases) {
        SCOPED_TRACE(c.pcLine);
        S2Record record{};
        strcpy(record.u8MhxLine, c.pcLine);
        record.u8LineLength = static_cast<uint8_t>(strlen(c.pcLine));
        parseRecordLine(record);
        EXPECT_EQ(record.u32S2Address, c.u32Address);
        EXPECT_EQ(record.u8S2DataCount, c.u8Count);
        EXPECT_EQ(record.u8Truncated, c.u8Truncated);
        if (c.u8Count != 0 && !c.u8Truncated) {
            EXPECT_EQ(record.u8S2Data[0], c.u8FirstByte);
        }
    }
}

}  // namespace

