// mhxReaderTest.cpp -- the line-reading rule, and the one-step record reader against it.
#include "scan/mhxReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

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
