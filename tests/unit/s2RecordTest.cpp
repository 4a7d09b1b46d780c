// s2RecordTest.cpp -- the hex reading, hex pairs, record parsing and the line-reading rule.
#include "scan/s2Record.h"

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

// Lines of a file as the reader returns them, each with the file offset where it starts.
std::vector<std::pair<std::string, uint64_t>> readLines(const std::string& bytes, uint64_t startOffset = 0) {
    FILE* pfFile = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), pfFile);
    rewind(pfFile);
    static MhxReader reader;
    static S2Record record;
    std::vector<std::pair<std::string, uint64_t>> lines;
    EXPECT_EQ(openReaderAt(reader, pfFile, startOffset), 0);
    while (readMhxLine(reader, record) == LineStatus::Line) {
        EXPECT_EQ(strlen(record.u8MhxLine), record.u8LineLength);
        lines.emplace_back(std::string(record.u8MhxLine, record.u8LineLength), record.u64LineOffset);
    }
    fclose(pfFile);
    return lines;
}

using Lines = std::vector<std::pair<std::string, uint64_t>>;

TEST(ReadMhxLine, LineEndsAndCtrlZ) {
    EXPECT_EQ(readLines("ab\r\ncd\nef"), (Lines{{"ab\n", 0}, {"cd\n", 4}, {"ef", 7}}));
    EXPECT_EQ(readLines("a\rb\r\r\n\r"), (Lines{{"a\rb\r\n", 0}, {"\r", 6}}));
    EXPECT_EQ(readLines("ab\r\n\x1A" "cd\n"), (Lines{{"ab\n", 0}}));
    EXPECT_EQ(readLines("ab\x1A" "cd\n"), (Lines{{"ab", 0}}));
    EXPECT_EQ(readLines("\x1A" "ab\n"), Lines{});
    EXPECT_EQ(readLines(""), Lines{});
    EXPECT_EQ(readLines("\n\r\n"), (Lines{{"\n", 0}, {"\n", 1}}));
}

TEST(ReadMhxLine, LongLinesComeInPiecesOf99) {
    const std::string s98(98, 'x');
    const std::string s99(99, 'y');
    EXPECT_EQ(readLines(s98 + "\r\nz"), (Lines{{s98 + "\n", 0}, {"z", 100}}));
    EXPECT_EQ(readLines(s99 + "\r\n"), (Lines{{s99, 0}, {"\n", 99}}));
    EXPECT_EQ(readLines(s99 + "ab\n"), (Lines{{s99, 0}, {"ab\n", 99}}));
    EXPECT_EQ(readLines(s99 + s99 + s99), (Lines{{s99, 0}, {s99, 99}, {s99, 198}}));
    EXPECT_EQ(readLines(s98 + "\r"), (Lines{{s98 + "\r", 0}}));
}

TEST(ReadMhxLine, LinesAcrossBufferRefills) {
    std::string bytes;
    const std::string line = "S2240000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20DB\r\n";
    const size_t count = 2 * u32ReadBufferSize / line.size() + 3;
    for (size_t i = 0; i < count; i++) bytes += line;
    const Lines lines = readLines(bytes);
    ASSERT_EQ(lines.size(), count);
    for (size_t i = 0; i < count; i++) {
        ASSERT_EQ(lines[i].first, line.substr(0, line.size() - 2) + "\n");
        ASSERT_EQ(lines[i].second, i * line.size());
    }
}

TEST(ReadMhxLine, StartsAtAnOffset) {
    EXPECT_EQ(readLines("ab\r\ncd\r\nef\n", 4), (Lines{{"cd\n", 4}, {"ef\n", 8}}));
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

// The walk's short way through common record lines must see exactly the lines and fields that
// the line-reading rule and parseRecordLine give, whatever the file holds.
TEST(ReadRecordSpan, EqualsReadAndParseOnMixedFiles) {
    std::mt19937 random(4242);
    const std::string good = "S2240113C061C857A598147D7FC55B09F378C0886C1B51F032959BE1AF1F0CC38473B91CB535";
    const char* pieces[] = {"\r\n", "\n", "\r", "\x1A", "S2", "S205", "0", "f", "G", " ", "\r\r\n", "S9030000FC"};
    for (int round = 0; round < 300; round++) {
        std::string bytes;
        while (bytes.size() < 3 * u32ReadBufferSize / 4 + random() % 2000) {
            const uint32_t kind = random() % 10;
            if (kind < 6) {
                std::string line = good.substr(0, 10 + 2 * (random() % 44)) + "A5";
                if (kind == 0) line[random() % line.size()] = "0aG\r\n\x1A-"[random() % 7];
                if (kind == 1) line[3] = "0123456789ABCDEF"[random() % 16];
                bytes += line + (random() % 3 ? "\r\n" : "\n");
            } else {
                bytes += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
                if (kind == 9) bytes += std::string(random() % 150, "S2"[random() % 2]);
            }
        }
        FILE* pfFile = tmpfile();
        fwrite(bytes.data(), 1, bytes.size(), pfFile);
        static MhxReader slow;
        static MhxReader fast;
        static S2Record want;
        static S2Record got;
        rewind(pfFile);
        ASSERT_EQ(openReaderAt(slow, pfFile, 0), 0);
        std::vector<S2Record> expected;
        while (readMhxLine(slow, want) == LineStatus::Line) {
            parseRecordLine(want);
            expected.push_back(want);
        }
        rewind(pfFile);
        ASSERT_EQ(openReaderAt(fast, pfFile, 0), 0);
        size_t line = 0;
        LineSpan span;
        while (readRecordSpan(fast, span, got) == LineStatus::Line) {
            ASSERT_LT(line, expected.size());
            const S2Record& e = expected[line++];
            ASSERT_EQ(span.u64Offset, e.u64LineOffset) << "line " << line;
            ASSERT_EQ(span.u32Text + span.u8LineEnd, e.u8LineLength) << "line " << line;
            ASSERT_EQ(std::string(span.pcText, span.u32Text), std::string(e.u8MhxLine, span.u32Text));
            ASSERT_EQ(got.u32S2Address, e.u32S2Address) << "line " << line;
            ASSERT_EQ(got.u8S2DataCount, e.u8S2DataCount) << "line " << line;
            ASSERT_EQ(got.u8Truncated, e.u8Truncated) << "line " << line;
            if (isDataRecord(e) && !e.u8Truncated) {
                ASSERT_EQ(memcmp(got.u8S2Data, e.u8S2Data, e.u8S2DataCount), 0) << "line " << line;
            }
        }
        EXPECT_EQ(line, expected.size());
        fclose(pfFile);
    }
}

}  // namespace
