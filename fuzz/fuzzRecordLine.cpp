// SPDX-License-Identifier: MIT
// fuzzRecordLine.cpp -- any bytes as a record line, as a hex text, and as a whole file: the parser
// stays inside the line, and the walk's spans and batches of lines see what the line rule sees.
#include <cstdio>
#include <cstring>

#include "scan/hexText.h"
#include "scan/mhxReader.h"
#include "scan/recordBatch.h"

// File-scope state keeps its contents between inputs, so checkReaders and checkBatches each reopen
// the readers they use at offset 0 before reading. Both share slowReader and slowRecord, and
// therefore run one after the other.
static MhxReader slowReader;
static MhxReader fastReader;
static S2Record slowRecord;
static S2Record fastRecord;
static MhxReader batchReader;
static RecordBatch batch;

// Feeds the bytes to the parser as one line, without a reader. Input beyond u32MaxLineChars is cut
// off, and the terminator goes right after the copied bytes, so the line buffer needs room for one
// more character than that limit.
static void checkLine(const uint8_t* pu8Data, size_t szSize) {
    S2Record record;
    const size_t szLength = szSize < u32MaxLineChars ? szSize : u32MaxLineChars;
    memcpy(record.u8MhxLine, pu8Data, szLength);
    record.u8MhxLine[szLength] = '\0';
    record.u8LineLength = static_cast<uint8_t>(szLength);
    parseRecordLine(record);
    if (!isDataRecord(record) || record.u8Truncated) return;
    // A record that is not cut off holds its data and checksum pairs inside the line.
    if (10u + 2u * record.u8S2DataCount + 2u > szLength) __builtin_trap();
    (void)recordChecksum(record.u8MhxLine, record.u8S2DataCount);
    // Data pairs start at character 10, two characters per byte: byte 3 is read from characters 16
    // and 17. With a count of 4 the check above asks for 10 + 8 + 2 = 20 characters.
    for (uint32_t u32Byte = 0; u32Byte < record.u8S2DataCount; u32Byte++)
        if (record.u8S2Data[u32Byte] != hexPairAt(record.u8MhxLine, 10 + 2 * u32Byte)) __builtin_trap();
}

// Walks two streams over the same bytes in lockstep, one line each per turn. The statuses are
// compared before the loop may end, so both readers must also stop at the same line and for the
// same reason.
static void checkReaders(const uint8_t* pu8Data, size_t szSize) {
    FILE* pfSlow = fmemopen(const_cast<uint8_t*>(pu8Data), szSize, "rb");
    FILE* pfFast = fmemopen(const_cast<uint8_t*>(pu8Data), szSize, "rb");
    if (pfSlow == nullptr || pfFast == nullptr) __builtin_trap();
    openReaderAt(slowReader, pfSlow, 0);
    openReaderAt(fastReader, pfFast, 0);
    for (;;) {
        const LineStatus slow = readMhxLine(slowReader, slowRecord);
        LineSpan span;
        const LineStatus fast = readRecordSpan(fastReader, span, fastRecord);
        if (slow != fast) __builtin_trap();
        if (slow != LineStatus::Line) break;
        parseRecordLine(slowRecord);
        // The slow record's length includes the line end, which the span keeps apart from its
        // text. The lengths are compared first, so memcmp stays within the slow line.
        if (span.u64Offset != slowRecord.u64LineOffset || span.u32Text + span.u8LineEnd != slowRecord.u8LineLength ||
            memcmp(span.pcText, slowRecord.u8MhxLine, span.u32Text) != 0 ||
            fastRecord.u32S2Address != slowRecord.u32S2Address ||
            fastRecord.u8S2DataCount != slowRecord.u8S2DataCount || fastRecord.u8Truncated != slowRecord.u8Truncated)
            __builtin_trap();
        // The counts were found equal above, so the slow record's count bounds both data arrays.
        if (isDataRecord(slowRecord) && !slowRecord.u8Truncated &&
            memcmp(fastRecord.u8S2Data, slowRecord.u8S2Data, slowRecord.u8S2DataCount) != 0)
            __builtin_trap();
    }
    fclose(pfSlow);
    fclose(pfFast);
}

// The batches of common record lines against the line rule.
static void checkBatches(const uint8_t* pu8Data, size_t szSize) {
    FILE* pfSlow = fmemopen(const_cast<uint8_t*>(pu8Data), szSize, "rb");
    FILE* pfBatch = fmemopen(const_cast<uint8_t*>(pu8Data), szSize, "rb");
    if (pfSlow == nullptr || pfBatch == nullptr) __builtin_trap();
    openReaderAt(slowReader, pfSlow, 0);
    openReaderAt(batchReader, pfBatch, 0);
    for (;;) {
        const uint32_t u32Count = readPlainBatch(batchReader, batch);
        for (uint32_t u32Record = 0; u32Record < u32Count; u32Record++) {
            if (readMhxLine(slowReader, slowRecord) != LineStatus::Line) __builtin_trap();
            parseRecordLine(slowRecord);
            // The offset after the last record is compared too: a batch of 3 has offsets 0 to 3
            // checked, which shows that no line was skipped between or after its records.
            if (batchLineOffset(batch, u32Record) != slowRecord.u64LineOffset ||
                batch.u32Address[u32Record] != slowRecord.u32S2Address ||
                batch.u8DataCount[u32Record] != slowRecord.u8S2DataCount || slowRecord.u8Truncated ||
                memcmp(batch.u8Data + batch.u32DataAt[u32Record], slowRecord.u8S2Data, slowRecord.u8S2DataCount) != 0 ||
                batchLineOffset(batch, u32Record + 1) != readerOffset(slowReader))
                __builtin_trap();
        }
        // An empty batch does not mean the end of the file: one line is then read singly on both
        // sides, which moves past it before batches are tried again.
        if (u32Count != 0) continue;
        LineSpan span;
        const LineStatus fast = readRecordSpan(batchReader, span, fastRecord);
        const LineStatus slow = readMhxLine(slowReader, slowRecord);
        if (slow != fast) __builtin_trap();
        if (slow != LineStatus::Line) break;
        if (span.u64Offset != slowRecord.u64LineOffset) __builtin_trap();
    }
    fclose(pfSlow);
    fclose(pfBatch);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pu8Data, size_t szSize) {
    char u8Text[64];
    const size_t szText = szSize < sizeof(u8Text) - 1 ? szSize : sizeof(u8Text) - 1;
    memcpy(u8Text, pu8Data, szText);
    u8Text[szText] = '\0';
    const char* pcStop = nullptr;
    (void)readHex(u8Text, &pcStop);
    // The stop may equal the terminator's position, at most index 63, but not lie beyond it.
    if (pcStop < u8Text || pcStop > u8Text + szText) __builtin_trap();

    checkLine(pu8Data, szSize);
    // An empty input is left out because fmemopen may refuse a size of 0, and a null stream traps.
    if (szSize > 0) checkReaders(pu8Data, szSize);
    if (szSize > 0) checkBatches(pu8Data, szSize);
    return 0;
}
