// SPDX-License-Identifier: MIT
// hexTextTest.cpp -- the hex reading, hex pairs, and the fast decoders against the portable one.
#include "scan/hexText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct ReadHexCase {
    const char* pcText;
    uint32_t u32Value;
    uint32_t u32Stop;
};
const ReadHexCase readHexCases[] = {
    {"", 0x0, 0},  // no digit: stops at the start
    {"   ", 0x0, 0},
    {"-", 0x0, 0},
    {"+", 0x0, 0},
    {"0x", 0x0, 0},
    {" 0x,", 0x0, 0},
    {"  0x1f,", 0x1F, 6},
    {"\t\n\v\f\r 5", 0x5, 7},
    {"FFe", 0xFFE, 3},
    {"+0XaB", 0xAB, 5},
    {"-1", 0xFFFFFFFF, 2},
    {"-0x10", 0xFFFFFFF0, 5},
    {"123456789", 0xFFFFFFFF, 9},  // beyond 32 bits
    {"-123456789", 0x1, 10},       // saturated, then negated
    {"00000000000000FFFFFFFF", 0xFFFFFFFF, 22},
    {"12g4", 0x12, 2},
    {"+-1", 0x0, 0},
};

TEST(ReadHex, Table) {
    for (const auto& c : readHexCases) {
        SCOPED_TRACE(c.pcText);
        const char* pcStop = nullptr;
        EXPECT_EQ(readHex(c.pcText, &pcStop), c.u32Value);
        EXPECT_EQ(static_cast<uint32_t>(pcStop - c.pcText), c.u32Stop);
    }
}

// The two-digit fast path must give what the general reading gives, for every pair.
TEST(HexPairAt, AgreesWithReadHexForAllPairs) {
    for (uint32_t u32First = 0; u32First < 256; u32First++)
        for (uint32_t u32Second = 0; u32Second < 256; u32Second++) {
            const char line[3] = {static_cast<char>(u32First), static_cast<char>(u32Second), '\0'};
            ASSERT_EQ(hexPairAt(line, 0), static_cast<uint8_t>(readHex(line, nullptr)))
                << u32First << "," << u32Second;
        }
}

TEST(HexPairAt, OddPairs) {
    EXPECT_EQ(hexPairAt("5x", 0), 0x05);
    EXPECT_EQ(hexPairAt(" 7", 0), 0x07);
    EXPECT_EQ(hexPairAt("-1", 0), 0xFF);
    EXPECT_EQ(hexPairAt("x1", 0), 0x00);
}

TEST(PutHexPair, WritesTwoUpperCaseDigitsOnly) {
    char line[] = "abcdef";
    putHexPair(line, 2, 0x0b);
    EXPECT_STREQ(line, "ab0Bef");
    putHexPair(line, 0, 0xFE);
    EXPECT_STREQ(line, "FE0Bef");
}

}  // namespace

namespace {

// Every decoder stops at the same pair and gives the same bytes as the portable one, whatever the
// text holds: digits of both cases, and now and then a character that is no digit.
TEST(DecodeHexPairs, VectorPathsEqualPortable) {
    std::mt19937 random(99);
    const char alphabet[] = "0123456789abcdefABCDEF";
    const char others[] = "gG/:@`\x7f\x80\xff \r\n\x1a-+xX";
    std::vector<DecodeHexPairsFunction> decoders{decodeHexPairs, decodeHexPairsSse2};
    if (decodeHexPairsAvx2() != nullptr) decoders.push_back(decodeHexPairsAvx2());
    char text[2 * 64 + 32];
    for (int round = 0; round < 20000; round++) {
        const uint32_t pairs = random() % 65;
        for (auto& c : text) c = alphabet[random() % (sizeof(alphabet) - 1)];
        if (random() % 2) text[random() % (2 * pairs + 1)] = others[random() % (sizeof(others) - 1)];
        uint8_t want[64];
        const uint32_t wantCount = decodeHexPairsPortable(text, want, pairs);
        for (auto decode : decoders) {
            uint8_t got[64];
            ASSERT_EQ(decode(text, got, pairs), wantCount);
            ASSERT_EQ(memcmp(got, want, wantCount), 0);
        }
        for (uint32_t i = 0; i < wantCount; i++) ASSERT_EQ(want[i], hexPairAt(text, 2 * i));
    }
}

}  // namespace


namespace {

// The count-and-address decoder against the portable pair decoder: every byte value at every
// one of the eight positions, among digits of both cases.
TEST(DecodeEightDigits, EqualsPortableForEveryByteAtEveryPosition) {
    const char base[] = "09afAF5c";
    for (uint32_t u32Position = 0; u32Position < 8; u32Position++)
        for (uint32_t u32Byte = 0; u32Byte < 256; u32Byte++) {
            char text[8];
            memcpy(text, base, sizeof(text));
            text[u32Position] = static_cast<char>(u32Byte);
            uint8_t want[4];
            uint8_t got[4];
            const bool bWant = decodeHexPairsPortable(text, want, 4) == 4;
            ASSERT_EQ(decodeEightDigits(text, got), bWant) << "byte " << u32Byte << " at " << u32Position;
            if (bWant) {
                ASSERT_EQ(memcmp(got, want, 4), 0) << "byte " << u32Byte << " at " << u32Position;
            }
        }
}

}  // namespace
