// SPDX-License-Identifier: MIT
// mhxReaderTest.cpp -- the line-reading rule, and the spans, batches and mapping against it.
#include "scan/mhxReader.h"
#include "scan/recordBatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "scan/openFile.h"  // runGuarded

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

// A record line of u32Data data bytes without its line end: count and address as they should be,
// random digits of both cases for the data, and a checksum that is right for every other line.
std::string randomRecordText(std::mt19937& random, uint32_t u32Data) {
    static const char digits[] = "0123456789ABCDEFabcdef";
    char head[16];
    const unsigned address = static_cast<unsigned>(random() % 0x1000000);
    snprintf(head, sizeof(head), "S2%02X%06X", u32Data + 4, address);
    std::string line = head;
    for (uint32_t i = 0; i < 2 * u32Data + 2; i++) line += digits[random() % 22];
    if (address % 2 == 0) {
        unsigned sum = 0;
        for (uint32_t pair = 0; pair < u32Data + 4; pair++) sum += std::stoul(line.substr(2 + 2 * pair, 2), nullptr, 16);
        char checksum[3];
        snprintf(checksum, sizeof(checksum), "%02X", 0xFF - (sum & 0xFF));
        line.replace(line.size() - 2, 2, checksum);
    }
    return line;
}

// One line or piece of a file, of the shapes where a batch and the line rule could part.
std::string randomShape(std::mt19937& random) {
    const uint32_t u32Data = 1 + random() % 44;  // 44 data bytes need 100 characters: too long for a line
    std::string line = randomRecordText(random, u32Data);
    const char* pcEnd = random() % 3 ? "\r\n" : "\n";
    switch (random() % 12) {
        case 0:  // a byte next to the digit ranges in the count or the address
            line[2 + random() % 8] = ":@G`g/ -"[random() % 8];
            break;
        case 1:  // a first data pair the general reading takes: " 5" or "-1"
            line.replace(10, 2, random() % 2 ? " 5" : "-1");
            break;
        case 2:  // a lone CR straight after the record: no line end there
            pcEnd = "\r";
            break;
        case 3:  // the data pairs, but no checksum pair
            line.resize(line.size() - 2);
            break;
        case 4:  // an S2 line of 13 characters
            line.resize(13);
            break;
        case 5:  // anything else in the line: a line end, a 0x1A, a non-digit
            line[random() % line.size()] = "0aG\r\n\x1A-"[random() % 7];
            break;
        case 6:  // no line end at all: runs into the next line
            pcEnd = "";
            break;
        case 7:  // other lines: headers, blank lines, long runs
            return std::string("S00600004844521B\r\nS804000000FB\r\n\r\n").substr(random() % 34) +
                   std::string(random() % 150, "S2"[random() % 2]);
        default:
            break;
    }
    return line + pcEnd;
}

// Every line of pfFile as the line rule reads it, parsed by parseRecordLine.
std::vector<S2Record> linesByTheRule(FILE* pfFile) {
    static MhxReader slow;
    static S2Record want;
    std::vector<S2Record> lines;
    rewind(pfFile);
    EXPECT_EQ(openReaderAt(slow, pfFile, 0), 0);
    while (readMhxLine(slow, want) == LineStatus::Line) {
        parseRecordLine(want);
        lines.push_back(want);
    }
    return lines;
}

// Reads every line of pfFile through readRecordSpan and holds each against the line rule and
// parseRecordLine.
void expectSameLines(FILE* pfFile) {
    static MhxReader fast;
    static S2Record got;
    const std::vector<S2Record> expected = linesByTheRule(pfFile);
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
        ASSERT_EQ(got.u32S2Address, e.u32S2Address) << "line " << line << ": " << e.u8MhxLine;
        ASSERT_EQ(got.u8S2DataCount, e.u8S2DataCount) << "line " << line << ": " << e.u8MhxLine;
        ASSERT_EQ(got.u8Truncated, e.u8Truncated) << "line " << line << ": " << e.u8MhxLine;
        if (isDataRecord(e) && !e.u8Truncated) {
            ASSERT_EQ(memcmp(got.u8S2Data, e.u8S2Data, e.u8S2DataCount), 0) << "line " << line << ": " << e.u8MhxLine;
        }
    }
    EXPECT_EQ(line, expected.size());
}

// Whether a common record line's checksum is right: its pairs from the count through the checksum
// add up to 0xFF, modulo 256.
bool soundLine(const char* pcLine) {
    const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    const unsigned pairs = static_cast<unsigned>(digit(pcLine[2]) * 16 + digit(pcLine[3])) + 1;
    unsigned sum = 0;
    for (unsigned pair = 0; pair < pairs; pair++) sum += static_cast<unsigned>(digit(pcLine[2 + 2 * pair]) * 16 + digit(pcLine[3 + 2 * pair]));
    return (sum & 0xFF) == 0xFF;
}

// The same, reading common record lines in batches (batchFunction) wherever a batch can start; each
// batched record's checksum is noted too, and must be judged right.
void expectSameLinesInBatches(FILE* pfFile, PlainBatchFunction batchFunction, size_t* pBatched = nullptr,
                              bool bMapped = false) {
    static MhxReader fast;
    static S2Record got;
    static RecordBatch batch;
    const std::vector<S2Record> expected = linesByTheRule(pfFile);
    rewind(pfFile);
    if (bMapped) {
        ASSERT_EQ(openReaderMapped(fast, pfFile), 0);
        ASSERT_EQ(fast.u8Mapped, 1);
    } else {
        ASSERT_EQ(openReaderAt(fast, pfFile, 0), 0);
    }
    size_t line = 0;
    size_t batched = 0;
    batch.u8WantSound = 1;
    // The vector kernels the walk alone uses note no checksums.
    const bool bNotesSound = batchFunction != readPlainBatchAvx2() && batchFunction != readPlainBatchAvx512();
    for (;;) {
        const uint32_t count = batchFunction(fast, batch);
        for (uint32_t i = 0; i < count; i++) {
            ASSERT_LT(line, expected.size());
            const S2Record& e = expected[line++];
            ASSERT_EQ(batchLineOffset(batch, i), e.u64LineOffset) << "line " << line;
            ASSERT_TRUE(isDataRecord(e) || e.u32S2Address == 0) << "line " << line << ": " << e.u8MhxLine;
            ASSERT_EQ(batch.u32Address[i], e.u32S2Address) << "line " << line << ": " << e.u8MhxLine;
            ASSERT_EQ(batch.u8DataCount[i], e.u8S2DataCount) << "line " << line << ": " << e.u8MhxLine;
            ASSERT_EQ(e.u8Truncated, 0) << "line " << line << ": " << e.u8MhxLine;
            ASSERT_EQ(memcmp(batch.u8Data + batch.u32DataAt[i], e.u8S2Data, e.u8S2DataCount), 0) << "line " << line;
            if (bNotesSound) {
                ASSERT_EQ(batch.u8Sound[i], soundLine(e.u8MhxLine) ? 1 : 0) << "line " << line << ": " << e.u8MhxLine;
            }
            ASSERT_EQ(batchLineOffset(batch, i + 1),
                      line < expected.size() ? expected[line].u64LineOffset : readerOffset(fast))
                << "line " << line;
        }
        batched += count;
        if (count != 0) continue;
        LineSpan span;
        if (readRecordSpan(fast, span, got) != LineStatus::Line) break;
        ASSERT_LT(line, expected.size());
        const S2Record& e = expected[line++];
        ASSERT_EQ(span.u64Offset, e.u64LineOffset) << "line " << line;
        ASSERT_EQ(got.u32S2Address, e.u32S2Address) << "line " << line;
        ASSERT_EQ(got.u8S2DataCount, e.u8S2DataCount) << "line " << line;
    }
    EXPECT_EQ(line, expected.size());
    if (pBatched != nullptr) *pBatched = batched;
    closeReader(fast);
}

// Every batch reader this processor and build can run, the portable one first.
std::vector<PlainBatchFunction> plainBatchReaders() {
    std::vector<PlainBatchFunction> readers{readPlainBatchPortable};
    if (readPlainBatchAvx2() != nullptr) readers.insert(readers.end(), {readPlainBatchAvx2(), readPlainBatchAvx2Sound()});
    if (readPlainBatchAvx512() != nullptr)
        readers.insert(readers.end(), {readPlainBatchAvx512(), readPlainBatchAvx512Sound()});
    return readers;
}

const char* batchReaderName(PlainBatchFunction pfnBatch) {
    if (pfnBatch == readPlainBatchPortable) return "portable batch";
    if (pfnBatch == readPlainBatchAvx2()) return "avx2 batch";
    if (pfnBatch == readPlainBatchAvx2Sound()) return "avx2 batch with checksums";
    if (pfnBatch == readPlainBatchAvx512()) return "avx-512 batch";
    return "avx-512 batch with checksums";
}

// The spans, and each batch reader of common record lines (portable, and AVX2 and AVX-512 where
// the processor has them), must see exactly the lines and fields that the line rule and parseRecordLine give,
// whatever the file holds. The files are large enough that almost every line has the 100 bytes
// after it that a batch needs.
TEST(ReadRecordSpan, EachShortWayEqualsReadAndParse) {
    std::mt19937 random(4242);
    for (int round = 0; round < 100; round++) {
        std::string bytes;
        while (bytes.size() < 64 * 1024 + random() % 2000) bytes += randomShape(random);
        // The 0x1A ends the file early: keep it to every tenth file.
        if (round % 10 != 0) {
            for (auto& c : bytes)
                if (c == '\x1A') c = 'G';
        }
        FILE* pfFile = tmpfile();
        fwrite(bytes.data(), 1, bytes.size(), pfFile);
        expectSameLines(pfFile);
        for (PlainBatchFunction pfnBatch : plainBatchReaders()) {
            SCOPED_TRACE(batchReaderName(pfnBatch));
            size_t batched = 0;
            expectSameLinesInBatches(pfFile, pfnBatch, &batched);
            EXPECT_GT(batched, 0u) << "the batches were never tried";
            if (HasFatalFailure()) break;
        }
        fclose(pfFile);
        if (HasFatalFailure()) return;
    }
}

// Each shape once, on the first and on the second line of a file with plenty after it: the first
// line fills the buffer, so a batch is tried on a shape on the second.
TEST(ReadRecordSpan, ShapesAtTheShortWaysReach) {
    std::mt19937 random(7);
    const std::string filler = std::string(200, '\n');
    const std::string record44 = randomRecordText(random, 44);
    const std::string record43 = randomRecordText(random, 43);
    const std::string record1 = randomRecordText(random, 1);
    const std::string shapes[] = {
        record44 + "\r\n",                                 // 44 data bytes: a 99-character piece, cut short
        record43 + "\r\n",                                 // the longest record that fits a line
        record43 + "\n",
        record1 + "\r" + record1 + "\r\n",                 // a lone CR after a record
        record43.substr(0, 13) + "\r\n",                   // 13 characters: no record
        "S2041234565F\r\n",                                // count 4: no data byte, no record
        record43.substr(0, record43.size() - 2) + "\r\n",  // no checksum pair: shorter than its count
        "S2:" + record1.substr(3) + "\r\n",
        "S20@" + record1.substr(4) + "\r\n",
        record1.substr(0, 5) + "G" + record1.substr(6) + "\r\n",
        record1.substr(0, 9) + "`" + record1.substr(10) + "\r\n",
        record1.substr(0, 7) + "g" + record1.substr(8) + "\r\n",
        record1.substr(0, 4) + "/" + record1.substr(5) + "\r\n",
        record43.substr(0, 10) + " 5" + record43.substr(12) + "\r\n",
        record43.substr(0, 10) + "-1" + record43.substr(12) + "\r\n",
        record43.substr(0, 50) + "\x1A" + record43.substr(51) + "\r\n",
    };
    // On the second line a batch is tried on the shape; on the first, only the general reading
    // takes it (the buffer is still empty when a file's first line is read, so no batch takes it).
    for (const std::string& before : {record1 + "\r\n", std::string()})
        for (const std::string& shape : shapes) {
            SCOPED_TRACE(shape);
            SCOPED_TRACE(before.empty() ? "first line" : "second line");
            FILE* pfFile = tmpfile();
            const std::string bytes = before + shape + filler;
            fwrite(bytes.data(), 1, bytes.size(), pfFile);
            expectSameLines(pfFile);
            for (PlainBatchFunction pfnBatch : plainBatchReaders()) {
                SCOPED_TRACE(batchReaderName(pfnBatch));
                expectSameLinesInBatches(pfFile, pfnBatch);
            }
            fclose(pfFile);
        }
    // The last line of a file, without a line end, is never a record.
    FILE* pfFile = tmpfile();
    const std::string bytes = filler + record43;
    fwrite(bytes.data(), 1, bytes.size(), pfFile);
    expectSameLines(pfFile);
    fclose(pfFile);
}

}  // namespace

namespace {

// Every byte value at every character position of a common record line (type, count, address,
// data, checksum), of 32 and of 43 data bytes so that both halves of every vector register are
// reached, on lines after the file's first, read by each batch reader against the line rule: the
// digit tables of the vector code and the portable code must agree on all 256 values everywhere.
TEST(ReadRecordSpan, EveryByteInEveryField) {
    std::mt19937 random(5);
    std::string bytes = randomRecordText(random, 1) + "\r\n";
    for (uint32_t u32DataBytes : {32u, 43u}) {
        const std::string record = randomRecordText(random, u32DataBytes);
        for (uint32_t u32Position = 0; u32Position < record.size(); u32Position++)
            for (uint32_t u32Byte = 0; u32Byte < 256; u32Byte++) {
                if (u32Byte == 0x1A) continue;  // it ends the file; the shapes test has it
                std::string line = record;
                line[u32Position] = static_cast<char>(u32Byte);
                bytes += line + "\r\n";
            }
    }
    FILE* pfFile = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), pfFile);
    expectSameLines(pfFile);
    for (PlainBatchFunction pfnBatch : plainBatchReaders()) {
        SCOPED_TRACE(batchReaderName(pfnBatch));
        expectSameLinesInBatches(pfFile, pfnBatch);
    }
    fclose(pfFile);
}

// A file large enough to be mapped gives the lines of the buffered reader, to its very end (where
// the reader leaves the mapping for the buffer).
TEST(MappedReader, GivesTheLinesOfTheBufferedReader) {
    std::mt19937 random(31);
    std::string bytes;
    while (bytes.size() < u64MapAtLeast + 300000) bytes += randomShape(random);
    for (auto& c : bytes)
        if (c == '\x1A') c = 'G';
    bytes += "S2050010004100";  // a last line without a line end
    FILE* pfFile = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), pfFile);
    fflush(pfFile);
    for (PlainBatchFunction pfnBatch : plainBatchReaders()) expectSameLinesInBatches(pfFile, pfnBatch, nullptr, true);
    fclose(pfFile);
}

// The end of a mapped file, where the reader leaves the mapping for the buffer: a file of whole
// pages that ends in a long line is read to its last byte and not one byte further (a load past
// the mapping would fault), and a longest record line (98 characters and CR LF) that starts
// anywhere near the end is one line, as the buffered reader reads it.
TEST(MappedReader, TheEndOfAMappedFile) {
    std::mt19937 random(77);
    const std::string record43 = randomRecordText(random, 43) + "\r\n";
    std::string body;
    while (body.size() < u64MapAtLeast) body += randomRecordText(random, 1 + random() % 43) + "\r\n";
    std::vector<std::string> files;
    // Whole pages, the last 300 bytes one line without a line end.
    std::string pages = body.substr(0, (body.size() / 4096 + 1) * 4096 - 300);
    pages.resize((body.size() / 4096 + 1) * 4096 - 300, '\n');
    files.push_back(pages + std::string(300, 'F'));
    for (uint32_t u32FromEnd : {99u, 100u, 101u, 102u, 199u, 200u, 201u, 255u, 256u, 257u, 354u, 355u, 356u, 357u, 400u}) {
        std::string tail = record43;
        while (tail.size() < u32FromEnd) tail += "S9030000FC\r\n";
        tail.resize(u32FromEnd, '\n');
        files.push_back(body + tail);
    }
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes.size());
        FILE* pfFile = tmpfile();
        fwrite(bytes.data(), 1, bytes.size(), pfFile);
        fflush(pfFile);
        struct Job {
            FILE* pfFile;
            PlainBatchFunction pfnBatch;
        };
        for (PlainBatchFunction pfnBatch : plainBatchReaders()) {
            Job job{pfFile, pfnBatch};
            const int s32Faulted = runGuarded(
                [](void* pContext) -> int {
                    const Job& work = *static_cast<Job*>(pContext);
                    expectSameLinesInBatches(work.pfFile, work.pfnBatch, nullptr, true);
                    return 0;
                },
                &job);
            EXPECT_EQ(s32Faulted, 0);
        }
        fclose(pfFile);
        if (HasFailure()) return;
    }
}

// A file that another program shrinks ends the reading with an error, read from a mapping (not a
// bus error) or with buffered reads (not an end of file: the value of a cut image is no result).
TEST(Reader, AFileThatShrinksEndsTheReadingWithAnError) {
    const struct {
        const char* pcName;
        int (*pfnOpen)(MhxReader&, FILE*);
        uint8_t u8Mapped;
    } openers[] = {{"buffered", [](MhxReader& reader, FILE* pfFile) { return openReaderAt(reader, pfFile, 0); }, 0},
                   {"mapped", openReaderMapped, 1}};
    for (const auto& opener : openers) {
        SCOPED_TRACE(opener.pcName);
        char path[] = "/tmp/mhxsum-shrink-XXXXXX";
        const int s32Descriptor = mkstemp(path);
        ASSERT_GE(s32Descriptor, 0);
        close(s32Descriptor);
        const std::string line = "S2240000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20DB\r\n";
        std::string bytes;
        while (bytes.size() < 2 * u64MapAtLeast) bytes += line;
        std::ofstream(path, std::ios::binary) << bytes;
        FILE* pfFile = fopen(path, "rb");
        ASSERT_NE(pfFile, nullptr);
        static MhxReader reader;
        ASSERT_EQ(opener.pfnOpen(reader, pfFile), 0);
        ASSERT_EQ(reader.u8Mapped, opener.u8Mapped);
        ASSERT_EQ(truncate(path, 4096), 0);
        const int s32Status = runGuarded(
            [](void* pContext) -> int {
                MhxReader& shrinking = *static_cast<MhxReader*>(pContext);
                static RecordBatch batch;
                static S2Record record;
                for (;;) {
                    if (readPlainBatch(shrinking, batch) != 0) continue;
                    LineSpan span;
                    const LineStatus status = readRecordSpan(shrinking, span, record);
                    if (status == LineStatus::Error) return 1;
                    if (status == LineStatus::End) return 0;
                }
            },
            &reader);
        EXPECT_EQ(s32Status, 1);
        closeReader(reader);
        fclose(pfFile);
        unlink(path);
    }
}

}  // namespace
