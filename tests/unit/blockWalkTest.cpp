// SPDX-License-Identifier: MIT
// blockWalkTest.cpp -- the walk over small images.
#include "scan/blockWalk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// Checks scanBlocks, which runs a CRC or checksum over address blocks of an S-record image. A
// table of small images built by rec goes through walk, which scans a temporary file and returns
// four results to compare with fixed values. Random images go through both scanBlocks and
// referenceWalk, and expectWalksAgree compares the two end states field by field. The last test
// compares the vector and portable searches for inner records on random batches. The generators
// have constant seeds, so a failing round comes back on the next run.
std::string rec(unsigned address, const std::string& text) {
    char head[16];
    // The count byte covers three address bytes, the data and the check byte, hence the 4. An
    // address must fit 24 bits, or the field grows past six digits.
    snprintf(head, sizeof(head), "S2%02X%06X", static_cast<unsigned>(text.size() + 4), address);
    std::string line = head;
    unsigned sum = static_cast<unsigned>(text.size() + 4) + (address >> 16) + ((address >> 8) & 0xFF) + (address & 0xFF);
    // Unsigned, because a negative char would be widened to eight hex digits and would not fit
    // pair.
    for (unsigned char c : text) {
        char pair[3];
        snprintf(pair, sizeof(pair), "%02X", c);
        line += pair;
        sum += c;
    }
    char check[3];
    // The check byte is the ones' complement of the low byte of the sum. For address 0x1000 and
    // text 1234 the sum is 8 + 0x10 + 0xCA = 0xE2, so the line ends in 1D.
    snprintf(check, sizeof(check), "%02X", 255 - (sum & 0xFF));
    return line + check + "\r\n";
}

struct WalkResult {
    int status;
    uint16_t value;
    // Position in the address list, not a count of blocks: it moves on by two per completed block,
    // and stays 0 when the file ends inside the first one.
    uint8_t blockIndex;
    // Counted from 1; -1 when no record holding the check address was met.
    int32_t checkLine;
};

WalkResult walk(const std::string& image, std::vector<uint32_t> list, uint32_t checkAddress,
                CheckAlgorithm algorithm = CheckAlgorithm::Crc16) {
    // Entries past the list stay zero, so an empty list is passed as count 0 over zeros. The list
    // must not be longer than u32MaxAddresses, as the copy below does not test it.
    uint32_t u32List[u32MaxAddresses] = {};
    for (size_t i = 0; i < list.size(); i++) u32List[i] = list[i];
    FILE* pfFile = tmpfile();
    fwrite(image.data(), 1, image.size(), pfFile);
    rewind(pfFile);
    ScanState state;
    initScanState(state);
    const WalkInput input{u32List, static_cast<uint8_t>(list.size()), algorithm, checkAddress};
    const int status = scanBlocks(pfFile, input, state);
    fclose(pfFile);
    return {status, state.u16CheckValue, state.u8BlockIndex, state.s32CheckLine};
}

struct WalkCase {
    const char* name;
    std::string image;
    // Pairs of first and last address, both inclusive: 0x1000, 0x1008 covers the nine bytes of
    // 123456789.
    std::vector<uint32_t> list;
    // Start of a two-byte check word whose bytes are left out of the value. At 0xFFF the word also
    // covers 0x1000, so the checksum loses the byte 0x31: 0x01DC - 0x31 = 0x01AB.
    uint32_t checkAddress;
    CheckAlgorithm algorithm;
    WalkResult want;
};

// Must stay above walkCases, whose initialisers copy it at start-up in order of definition.
const std::string HDR = "S00600004844521B\r\n";
// Values start from 0xFFFF. In two_blocks_in_one_record_complete_one the first record feeds 0x31
// and 0x32, and the 16-bit sum wraps to 0x0062. Completing the first block ends that record's
// part, so its bytes at 0x1005 and 0x1006 are not fed, and the record at 0x2000 then completes the
// second block, giving index 4.
const WalkCase walkCases[] = {
    {"one_record", HDR + rec(0x1000, "123456789"), {0x1000, 0x1008}, 0, CheckAlgorithm::Crc16, {0, 0x29B1, 2, -1}},
    {"four_plus_five", rec(0x1000, "1234") + rec(0x1004, "56789"), {0x1000, 0x1008}, 0, CheckAlgorithm::Crc16,
     {0, 0x29B1, 2, -1}},
    {"nine_of_one",
     rec(0x1000, "1") + rec(0x1001, "2") + rec(0x1002, "3") + rec(0x1003, "4") + rec(0x1004, "5") + rec(0x1005, "6") +
         rec(0x1006, "7") + rec(0x1007, "8") + rec(0x1008, "9"),
     {0x1000, 0x1008}, 0, CheckAlgorithm::Crc16, {0, 0x29B1, 2, -1}},
    {"checksum", rec(0x1000, "123456789"), {0x1000, 0x1008}, 0, CheckAlgorithm::Checksum, {0, 0x01DC, 2, -1}},
    {"check_address_one_below_crc", rec(0x1000, "123456789"), {0x1000, 0x1008}, 0xFFF, CheckAlgorithm::Crc16,
     {0, 0x1FDC, 2, -1}},
    {"check_address_one_below_checksum", rec(0x1000, "123456789"), {0x1000, 0x1008}, 0xFFF,
     CheckAlgorithm::Checksum, {0, 0x01AB, 2, -1}},
    {"check_word_inside_equals_absent", rec(0x1000, "1234") + rec(0x1004, "ab") + rec(0x1006, "56789"),
     {0x1000, 0x100A}, 0x1004, CheckAlgorithm::Crc16, {0, 0x29B1, 2, 2}},
    {"record_before_block_reaching_in", rec(0xFFC, "xxxx123456789"), {0x1000, 0x1008}, 0xFFE, CheckAlgorithm::Crc16,
     {0, 0x29B1, 2, 1}},
    {"record_past_block_end_feeds_block_bytes_only", rec(0x1000, "123456789zz"), {0x1000, 0x1008, 0x1009, 0x1100},
     0, CheckAlgorithm::Crc16, {0, 0x29B1, 2, -1}},
    {"two_blocks_in_one_record_complete_one", rec(0x1000, "123456789") + rec(0x2000, "x"),
     {0x1000, 0x1001, 0x1005, 0x1006}, 0, CheckAlgorithm::Checksum, {0, 0x0062, 4, -1}},
    {"gap_counts_present_bytes_only", rec(0x1000, "1234") + rec(0x2000, "56789"), {0x1000, 0x2004}, 0,
     CheckAlgorithm::Crc16, {0, 0x29B1, 2, -1}},
    {"file_ends_early", rec(0x1000, "1234"), {0x1000, 0x1008}, 0, CheckAlgorithm::Crc16, {0, 0x5349, 0, -1}},
    {"empty_list_completes_first_block", HDR + rec(0x1000, "1"), {}, 0, CheckAlgorithm::Crc16, {0, 0xFFFF, 2, -1}},
    {"empty_list_no_data", HDR, {}, 0, CheckAlgorithm::Crc16, {0, 0xFFFF, 0, -1}},
    {"record_at_address_0_skipped", rec(0, "zz") + rec(0x1000, "123456789"), {0, 0x1008}, 0x2000,
     CheckAlgorithm::Crc16, {0, 0x29B1, 2, -1}},
    {"check_line_in_record_beyond_block", rec(0x1000, "123456789") + rec(0x1009, "ab"), {0x1000, 0x1009}, 0x100A,
     CheckAlgorithm::Crc16, {0, 0x78CC, 2, 2}},
    {"truncated_data_record_fails", std::string("S20A0010003132333435\r\n"), {0x1000, 0x1008}, 0,
     CheckAlgorithm::Crc16, {1, 0xFFFF, 0, -1}},
};

TEST(ScanBlocks, Table) {
    for (const auto& c : walkCases) {
        SCOPED_TRACE(c.name);
        const WalkResult got = walk(c.image, c.list, c.checkAddress, c.algorithm);
        // EXPECT rather than ASSERT, so one wrong field does not hide the others or the cases
        // after it.
        EXPECT_EQ(got.status, c.want.status);
        EXPECT_EQ(got.value, c.want.value);
        EXPECT_EQ(got.blockIndex, c.want.blockIndex);
        EXPECT_EQ(got.checkLine, c.want.checkLine);
    }
}

}  // namespace

namespace {

// The walk by its definition: every line through the line rule and parseRecordLine, one step each.
ScanState referenceWalk(FILE* pfFile, const WalkInput& input) {
    // Static, so calls share one reader and one record; openReaderAt has to start the reader
    // afresh before the first line is read.
    static MhxReader reader;
    static S2Record record;
    ScanState state;
    initScanState(state);
    startWalk(state);
    EXPECT_EQ(openReaderAt(reader, pfFile, 0), 0);
    for (;;) {
        if (readMhxLine(reader, record) != LineStatus::Line) {
            state.u8WalkAtEnd = 1;
            break;
        }
        parseRecordLine(record);
        const WalkStep step = walkRecord(record, state, input);
        // ASSERT macros return without a value and so cannot be used in a function that returns a
        // ScanState.
        EXPECT_NE(step, WalkStep::Failed);
        if (step == WalkStep::Done) break;
    }
    // Taken after the loop so that both exits set it, at the end of input and at Done.
    state.u64WalkEndOffset = readerOffset(reader);
    return state;
}

// An image of many records, mostly ascending and mostly common record lines, with now and then a
// jump back, a record at load address 0, a line that is no record, and either line end.
std::string randomImage(std::mt19937& random, uint32_t& first, uint32_t& last) {
    std::string image = "S00600004844521B\r\n";
    uint32_t address = 0x100 + random() % 0x10000;
    first = address;
    const uint32_t records = 50 + random() % 400;
    for (uint32_t n = 0; n < records; n++) {
        const uint32_t kind = random() % 40;
        // Three records in four carry 32 bytes, the others 1 to 43, so runs of equal-length lines
        // are broken at random places.
        const uint32_t count = kind < 30 ? 32 : 1 + random() % 43;
        uint32_t at = address;
        // Address starts at 0x100 or more and never shrinks, so going back by up to 199 cannot
        // wrap below zero.
        if (kind == 31) at = address > 200 ? address - random() % 200 : address;  // back
        if (kind == 32) at = 0;                                                    // no data record
        if (kind == 33) {
            image += n % 2 ? "S1130000000102030405060708090A0B0C0D0E0FE4\r\n" : "\r\n";
            continue;
        }
        std::string data;
        // The comma joins both appends into the loop's one statement: an upper-case set gives the
        // high digit, a lower-case set the low one, so bytes such as Ab turn up.
        for (uint32_t i = 0; i < count; i++) data += "0123456789ABCDEF"[random() % 16], data += "0123456789abcdef"[random() % 16];
        char head[16];
        snprintf(head, sizeof(head), "S2%02X%06X", count + 4, at & 0xFFFFFF);
        // The check byte is 5A whatever the record's bytes add up to, and scanBlocks is still
        // expected to return 0 on these images.
        image += head + data + "5A" + (random() % 4 ? "\r\n" : "\n");
        // Jumps back and records at 0 leave the address alone, so the ascending run resumes where
        // it stood. About one advance in ten may add a gap of up to 63 bytes.
        if (kind != 31 && kind != 32) address += count + (random() % 10 == 0 ? random() % 64 : 0);
    }
    last = address;
    return image + "S804000000FB\r\n";
}

// scanBlocks against the walk by its definition on one image: every field the driver and the
// patcher read.
void expectWalksAgree(const std::string& image, const uint32_t* list, uint8_t count, uint32_t check,
                      CheckAlgorithm algorithm) {
    const WalkInput input{list, count, algorithm, check};
    FILE* pfFile = tmpfile();
    fwrite(image.data(), 1, image.size(), pfFile);
    // A mapping shows the file's contents, not bytes still held in the stdio buffer.
    fflush(pfFile);
    rewind(pfFile);
    ScanState got;
    initScanState(got);
    ASSERT_EQ(scanBlocks(pfFile, input, got), 0);
    rewind(pfFile);
    const ScanState want = referenceWalk(pfFile, input);
    fclose(pfFile);
    ASSERT_EQ(got.u16CheckValue, want.u16CheckValue);
    ASSERT_EQ(got.u8BlockIndex, want.u8BlockIndex);
    ASSERT_EQ(got.u8InBlock, want.u8InBlock);
    ASSERT_EQ(got.s32LineCounter, want.s32LineCounter);
    ASSERT_EQ(got.s32CheckLine, want.s32CheckLine);
    // Without a check line the offset has no meaning, so it is compared only when one was found.
    if (want.s32CheckLine > 0) {
        ASSERT_EQ(got.u64CheckLineOffset, want.u64CheckLineOffset);
    }
    ASSERT_EQ(got.s64HolderOffset, want.s64HolderOffset);
    ASSERT_EQ(got.u64WalkEndOffset, want.u64WalkEndOffset);
    ASSERT_EQ(got.u8WalkAtEnd, want.u8WalkAtEnd);
}

// Blocks and a check address somewhere in first..last.
uint8_t randomBlocks(std::mt19937& random, uint32_t first, uint32_t last, uint32_t* list) {
    const uint32_t blocks = 1 + random() % 4;
    uint32_t at = first + random() % 64;
    uint8_t count = 0;
    // At least one block is made, since the start is at most first + 63 and last is not below
    // first. Four blocks at most fill eight entries, which the list must have room for.
    for (uint32_t b = 0; b < blocks && at < last + 100; b++) {
        list[count++] = at;
        // The added 1 keeps the end above the start, and the one below keeps the next start above
        // this end, so blocks ascend without overlapping. With a span of 8000 and four blocks, the
        // end lies 1 to 2001 above the start.
        at += 1 + random() % ((last - first) / blocks + 1);
        list[count++] = at;
        at += 1 + random() % 100;
    }
    return count;
}

// The walk through batches of common record lines gives exactly what the walk by its definition
// gives: the value, the block reached, the line counter, the check line and every offset the
// patcher uses.
TEST(ScanBlocks, BatchedWalkEqualsTheDefinition) {
    std::mt19937 random(777);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        uint32_t first = 0;
        uint32_t last = 0;
        const std::string image = randomImage(random, first, last);
        uint32_t list[u32MaxAddresses] = {};
        const uint8_t count = randomBlocks(random, first, last, list);
        // Two times in three the check address lies from first to last + 1; otherwise it is any
        // 32-bit number, mostly beyond what a six-digit address can reach.
        const uint32_t check = random() % 3 ? first + random() % (last - first + 2) : random();
        expectWalksAgree(image, list, count, check, random() % 2 ? CheckAlgorithm::Crc16 : CheckAlgorithm::Checksum);
        // A failed ASSERT leaves only expectWalksAgree, so the loop has to stop itself.
        if (HasFatalFailure()) return;
    }
}

// The same on images large enough to be read from a mapping of the file.
TEST(ScanBlocks, MappedWalkEqualsTheDefinition) {
    std::mt19937 random(778);
    for (int round = 0; round < 4; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string image;
        uint32_t first = 0xFFFFFFFF;
        uint32_t last = 0;
        while (image.size() < u64MapAtLeast + 200000) {
            uint32_t partFirst = 0;
            uint32_t partLast = 0;
            // Parts bring their own header and S8 line, so these also stand in mid-image, and
            // addresses jump where a new part begins.
            image += randomImage(random, partFirst, partLast);
            first = partFirst < first ? partFirst : first;
            last = partLast > last ? partLast : last;
        }
        uint32_t list[u32MaxAddresses] = {0xFFFF00, 0xFFFFFF};  // first a block no record reaches: read to the end
        const uint8_t count = round == 0 ? 2 : randomBlocks(random, first, last, list);
        expectWalksAgree(image, list, count, first + random() % (last - first + 2), CheckAlgorithm::Crc16);
        if (HasFatalFailure()) return;
    }
}

}  // namespace

namespace {

// The vector test of which records are inner gives the portable one's answer, on batches whose
// records sit at and around the block's ends and the check word.
TEST(InnerRecords, Avx2EqualsPortable) {
    if (innerRecordsAvx2() == nullptr) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(91);
    static RecordBatch batch;
    for (int round = 0; round < 20000; round++) {
        const uint32_t first = random() % 0x1000;
        const uint32_t last = first + 1 + random() % 0x200;
        // From 0x20 below first to 0x21F above it, which passes the largest possible last; when
        // first is under 0x20 it can wrap to the top of the 32-bit range.
        const uint32_t check = round % 7 == 0 ? 0xFFFFFFFFu : first + random() % 0x240 - 0x20;
        batch.u32Count = 1 + random() % u32BatchRecords;
        // Slots past u32Count are filled too, so a version that wrongly counts them can be caught.
        for (uint32_t i = 0; i < u32BatchRecords; i++) {
            batch.u8DataCount[i] = static_cast<uint8_t>(1 + random() % 43);
            const uint32_t near = random() % 4 == 0 ? last : random() % 2 ? first : check;
            // Starts lie from 45 below to 44 above the chosen point. As a record holds at most 43
            // bytes, some end before the point, some straddle it and some begin after it.
            batch.u32Address[i] = random() % 8 == 0 ? 0 : (near + random() % 90 - 45) & 0xFFFFFF;
        }
        ASSERT_EQ(innerRecordsAvx2()(batch, first, last, check), innerRecordsPortable(batch, first, last, check))
            << "round " << round;
    }
}

}  // namespace
