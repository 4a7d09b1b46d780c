// SPDX-License-Identifier: MIT
// mhxReader.cpp -- the reader of MHX files, buffered or mapped: the line-reading rule, lines as
// spans of the bytes read, and common record lines read and parsed in batches.
#include "scan/mhxReader.h"  // own header first: it must compile on its own

#include <cstring>  // memcpy, memmove

#if defined(__SSE2__)
#include <emmintrin.h>  // SSE2 is part of every x86-64 processor, so this path needs no run-time check
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>  // AVX2, used only where the processor reports it
#endif

#include "scan/hexText.h"
#include "scan/openFile.h"

constexpr uint8_t u8CtrlZ = 0x1A;


int openReaderAt(MhxReader& reader, FILE* pfFile, uint64_t u64Offset) {
    reader.pfFile = pfFile;
    reader.pu8Data = reader.u8Buffer;
    reader.u8Mapped = 0;
    reader.pu8Map = nullptr;
    reader.u64MapSize = 0;
    reader.u64MapReleased = 0;
    reader.u64BufferOffset = u64Offset;
    reader.u32Pos = 0;
    reader.u32Fill = 0;
    reader.u8FileEnded = 0;
    reader.u8Stopped = 0;
    // A pipe cannot be positioned, but a fresh one is at its start, where the walk begins.
    if (seekFile(pfFile, u64Offset) != 0 && u64Offset != 0) return 1;
    return 0;
}

// The bytes a mapped file keeps back for the buffer: whole vector loads near the end of the mapped
// part then stay inside the file.
constexpr uint32_t u32MapTail = 256;

int openReaderMapped(MhxReader& reader, FILE* pfFile) {
    if (openReaderAt(reader, pfFile, 0) != 0) return 1;
    uint64_t u64Size = 0;
    if (fileKind(pfFile) != FileKind::Regular) return 0;
    const uint8_t* pu8Map = mapFile(pfFile, u64Size);
    if (pu8Map == nullptr) return 0;
    if (u64Size < u64MapAtLeast || u64Size > 0xC0000000u) {
        unmapFile(pu8Map, u64Size);
        return 0;
    }
    reader.pu8Map = pu8Map;
    reader.u64MapSize = u64Size;
    reader.pu8Data = pu8Map;
    reader.u32Fill = static_cast<uint32_t>(u64Size - u32MapTail);
    reader.u8Mapped = 1;
    return 0;
}

void closeReader(MhxReader& reader) {
    unmapFile(reader.pu8Map, reader.u64MapSize);
    reader.pu8Map = nullptr;
    reader.u8Mapped = 0;
    reader.pu8Data = reader.u8Buffer;
}

uint64_t readerOffset(const MhxReader& reader) { return reader.u64BufferOffset + reader.u32Pos; }

static uint32_t readFromFile(FILE* pfFile, uint8_t* pu8Buffer, uint32_t u32Size, uint8_t* pu8Failed) {
    const size_t szGot = fread(pu8Buffer, 1, u32Size, pfFile);
    if (szGot == 0 && ferror(pfFile)) *pu8Failed = 1;
    return static_cast<uint32_t>(szGot);
}

static ReadFunction pfnRead = readFromFile;

void setReadFunction(ReadFunction pfnReadBytes) { pfnRead = pfnReadBytes != nullptr ? pfnReadBytes : readFromFile; }

// The mapped bytes are let go a stretch at a time, behind the reader.
constexpr uint32_t u32ReleaseStretch = 256u * 1024u;

// Lets the mapped pages behind the reader go, a stretch at a time, so that memory stays flat
// however large the file.
static inline void releaseBehind(MhxReader& reader) {
    if (!reader.u8Mapped || reader.u32Pos - reader.u64MapReleased < 2 * u32ReleaseStretch) return;
    releaseMappedPages(reader.pu8Map + reader.u64MapReleased, u32ReleaseStretch);
    reader.u64MapReleased += u32ReleaseStretch;
}

// Keeps at least one whole line (99 characters, a CR LF pair and one byte to spare) in the buffer
// unless the file ends first. Returns 0, or 1 on a read error.
static int refill(MhxReader& reader) {
    releaseBehind(reader);
    const uint32_t u32Rest = reader.u32Fill - reader.u32Pos;
    if (u32Rest > u32MaxLineChars + 1 || reader.u8FileEnded) return 0;
    if (reader.u8Mapped) {
        // The end of a mapped file: its last bytes go into the buffer, with the slack that whole
        // vector loads need behind them, and the reader reads from there.
        const uint64_t u64From = reader.u64BufferOffset + reader.u32Pos;
        const uint32_t u32Tail = static_cast<uint32_t>(reader.u64MapSize - u64From);
        memcpy(reader.u8Buffer, reader.pu8Map + u64From, u32Tail);
        reader.pu8Data = reader.u8Buffer;
        reader.u64BufferOffset = u64From;
        reader.u32Pos = 0;
        reader.u32Fill = u32Tail;
        reader.u8FileEnded = 1;
        reader.u8Mapped = 0;
        return 0;
    }
    memmove(reader.u8Buffer, reader.u8Buffer + reader.u32Pos, u32Rest);
    reader.u64BufferOffset += reader.u32Pos;
    reader.u32Pos = 0;
    reader.u32Fill = u32Rest;
    while (reader.u32Fill <= u32MaxLineChars + 1 && !reader.u8FileEnded) {
        uint8_t u8Failed = 0;
        const uint32_t u32Got = pfnRead(reader.pfFile, reader.u8Buffer + reader.u32Fill,
                                        u32ReadBufferSize - reader.u32Fill, &u8Failed);
        if (u8Failed) return 1;
        reader.u32Fill += u32Got;
        if (u32Got == 0) reader.u8FileEnded = 1;
    }
    return 0;
}

// Offset of the first LF or 0x1A among u32Length bytes, or u32Length when there is none.
static uint32_t findLineStop(const uint8_t* pu8Bytes, uint32_t u32Length) {
    uint32_t u32Index = 0;
#if defined(__SSE2__)
    // Whole vectors may look past u32Length into the buffer's slack; those hits are cut off below.
    const __m128i xmmLf = _mm_set1_epi8('\n');
    const __m128i xmmCtrlZ = _mm_set1_epi8(static_cast<char>(u8CtrlZ));
    for (; u32Index < u32Length; u32Index += 16) {
        const __m128i xmmBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pu8Bytes + u32Index));
        const uint32_t u32Hits = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(xmmBytes, xmmLf), _mm_cmpeq_epi8(xmmBytes, xmmCtrlZ))));
        if (u32Hits != 0) {
            const uint32_t u32Hit = u32Index + static_cast<uint32_t>(__builtin_ctz(u32Hits));
            return u32Hit < u32Length ? u32Hit : u32Length;
        }
    }
    return u32Length;
#else
    for (; u32Index < u32Length; u32Index++)
        if (pu8Bytes[u32Index] == '\n' || pu8Bytes[u32Index] == u8CtrlZ) break;
    return u32Index;
#endif
}

LineStatus nextLineSpan(MhxReader& reader, LineSpan& span) {
    if (reader.u8Stopped) return LineStatus::End;
    if (refill(reader) != 0) return LineStatus::Error;
    const uint32_t u32Available = reader.u32Fill - reader.u32Pos;
    if (u32Available == 0) return LineStatus::End;

    const uint8_t* pu8Start = reader.pu8Data + reader.u32Pos;
    // 98 characters and a CR LF pair are the most raw bytes one line can take.
    const uint32_t u32Window = u32Available < u32MaxLineChars + 1 ? u32Available : u32MaxLineChars + 1;
    const uint32_t u32Stop = findLineStop(pu8Start, u32Window);

    uint32_t u32Text = 0;  // characters before the line end
    uint32_t u32Raw = 0;   // bytes the line takes in the file
    uint8_t u8LineEnd = 0;
    if (u32Stop < u32Window && pu8Start[u32Stop] == u8CtrlZ) {
        // A 0x1A ends the file where it stands, even inside a line.
        // The window holds at most 99 characters before it, so they fit one line.
        reader.u8Stopped = 1;
        u32Text = u32Stop;
        u32Raw = u32Text;
        if (u32Text == 0) return LineStatus::End;
    } else if (u32Stop < u32Window) {
        const bool bCrLf = u32Stop > 0 && pu8Start[u32Stop - 1] == '\r';
        u32Text = bCrLf ? u32Stop - 1 : u32Stop;
        u32Raw = u32Stop + 1;
        u8LineEnd = 1;
    }
    if (u32Stop == u32Window || (u8LineEnd && u32Text + 1 > u32MaxLineChars)) {
        // No line end within reach: a 99-character piece, or the file's last line.
        u32Text = u32Available < u32MaxLineChars ? u32Available : u32MaxLineChars;
        u32Raw = u32Text;
        u8LineEnd = 0;
    }

    span.pcText = reinterpret_cast<const char*>(pu8Start);
    span.u32Text = u32Text;
    span.u8LineEnd = u8LineEnd;
    span.u64Offset = reader.u64BufferOffset + reader.u32Pos;
    reader.u32Pos += u32Raw;
    return LineStatus::Line;
}

LineStatus readMhxLine(MhxReader& reader, S2Record& record) {
    LineSpan span;
    const LineStatus status = nextLineSpan(reader, span);
    if (status != LineStatus::Line) return status;
    memcpy(record.u8MhxLine, span.pcText, span.u32Text);
    uint32_t u32Length = span.u32Text;
    if (span.u8LineEnd) record.u8MhxLine[u32Length++] = '\n';
    record.u8MhxLine[u32Length] = '\0';
    record.u8LineLength = static_cast<uint8_t>(u32Length);
    record.u64LineOffset = span.u64Offset;
    return LineStatus::Line;
}

// The common line is "S2", eight digits of count and address, 1 to 43 data pairs and a checksum
// pair, all plain hex digits, then LF or CR LF. Such a line holds no LF or 0x1A before its end and
// fits one read, so the line-reading rule returns exactly this line and parseRecordLine gives
// exactly these fields. The parsers below read it where it lies, with at least 100 bytes there.

// The fields of one common record line.
struct PlainFields {
    uint32_t u32Address;
    uint32_t u32DataCount;
    uint32_t u32Text;  // characters before the line end
    uint32_t u32Raw;   // bytes the line takes, its line end included
};

// The line end after u32Text characters: LF or CR LF. Returns false for any other.
static inline bool plainLineEnd(const char* pcLine, PlainFields& fields) {
    const uint32_t u32Text = fields.u32Text;
    if (pcLine[u32Text] == '\n') {
        fields.u32Raw = u32Text + 1;
        return true;
    }
    fields.u32Raw = u32Text + 2;
    return pcLine[u32Text] == '\r' && pcLine[u32Text + 1] == '\n';
}

// Parses the common record line at pcLine, its data bytes into pu8Data (written up to 44 bytes
// on success, and perhaps on failure). Returns false for any other line.
static inline bool parsePlainPortable(const char* pcLine, uint8_t* pu8Data, PlainFields& fields) {
    uint8_t u8CountAndAddress[4];
    if (pcLine[0] != 'S' || pcLine[1] != '2' || !decodeEightDigits(pcLine + u32CountPosition, u8CountAndAddress))
        return false;
    fields.u32DataCount = u8CountAndAddress[0] - 4u;
    if (u8CountAndAddress[0] <= 4 || fields.u32DataCount > u32MaxRecordDataBytes) return false;
    fields.u32Text = u32DataPosition + 2 * fields.u32DataCount + 2;
    if (!plainLineEnd(pcLine, fields)) return false;
    if (hexDigitValue(pcLine[fields.u32Text - 2]) == 0xFF || hexDigitValue(pcLine[fields.u32Text - 1]) == 0xFF)
        return false;
    if (decodeHexPairs(pcLine + u32DataPosition, pu8Data, fields.u32DataCount) != fields.u32DataCount) return false;
    fields.u32Address = (static_cast<uint32_t>(u8CountAndAddress[1]) << 16) |
                        (static_cast<uint32_t>(u8CountAndAddress[2]) << 8) | u8CountAndAddress[3];
    return true;
}

// At least 100 bytes lie at the reader's position and no 0x1A was met: a common record line may
// be parsed there.
static inline bool plainLineFits(const MhxReader& reader) {
    return !reader.u8Stopped && reader.u32Fill - reader.u32Pos >= u32MaxLineChars + 1;
}

// Notes the parsed line as the batch's next record and moves the reader past it.
static inline void takeBatchRecord(MhxReader& reader, RecordBatch& batch, uint32_t& u32DataFill,
                                   const PlainFields& fields) {
    const uint32_t u32Record = batch.u32Count++;
    batch.u32Address[u32Record] = fields.u32Address;
    batch.u8DataCount[u32Record] = static_cast<uint8_t>(fields.u32DataCount);
    batch.u32DataAt[u32Record] = u32DataFill;
    batch.u64Offset[u32Record] = reader.u64BufferOffset + reader.u32Pos;
    reader.u32Pos += fields.u32Raw;
    batch.u32NextPos[u32Record] = reader.u32Pos;
    u32DataFill += fields.u32DataCount;
}

uint32_t readPlainBatchPortable(MhxReader& reader, RecordBatch& batch) {
    releaseBehind(reader);
    batch.u32Count = 0;
    uint32_t u32DataFill = 0;
    PlainFields fields;
    while (batch.u32Count < u32BatchRecords && plainLineFits(reader) &&
           parsePlainPortable(reinterpret_cast<const char*>(reader.pu8Data + reader.u32Pos), batch.u8Data + u32DataFill,
                              fields))
        takeBatchRecord(reader, batch, u32DataFill, fields);
    return batch.u32Count;
}

#if defined(__x86_64__) && defined(__GNUC__)
// "S2" as the two bytes of a 16-bit load (in the machine's byte order).
static const uint16_t u16RecordTypeS2 = [] {
    uint16_t u16Type;
    memcpy(&u16Type, "S2", sizeof(u16Type));
    return u16Type;
}();

// For each data count, the characters from the count through the checksum pair that must be
// digits: bits of the first 64 characters, and of the 32 after them.
struct DigitMasks {
    uint64_t u64Low[u32MaxRecordDataBytes + 1];
    uint32_t u32High[u32MaxRecordDataBytes + 1];
};
static constexpr DigitMasks makeDigitMasks() {
    DigitMasks masks{};
    for (uint32_t u32Count = 0; u32Count <= u32MaxRecordDataBytes; u32Count++) {
        const uint32_t u32Chars = 2 * (u32Count + 5);
        masks.u64Low[u32Count] = u32Chars >= 64 ? ~uint64_t{0} : (uint64_t{1} << u32Chars) - 1;
        masks.u32High[u32Count] = u32Chars <= 64 ? 0u : static_cast<uint32_t>((uint64_t{1} << (u32Chars - 64)) - 1);
    }
    return masks;
}
static constexpr DigitMasks digitMasks = makeDigitMasks();

// The batch in one loop, with the vector constants made once: each line's 96 characters from the
// count on are decoded and checked as three vectors, and the data bytes are shifted into place in
// registers (a copy through memory would wait on the stores just made).
__attribute__((target("avx2"))) static uint32_t readPlainBatchAvx2Body(MhxReader& reader, RecordBatch& batch) {
    releaseBehind(reader);
    // A character is a hex digit when the row of its high nibble and the column of its low nibble
    // agree: row 3 holds the digits (columns 0 to 9), rows 4 and 6 the letters (columns 1 to 6).
    // Its value is the low nibble, plus 9 in the letter rows. Three table lookups a vector.
    __m256i ymmRows = _mm256_setr_epi8(0, 0, 0, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                       0, 0, 0, 1, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    __m256i ymmColumns = _mm256_setr_epi8(1, 3, 3, 3, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0,  //
                                          1, 3, 3, 3, 3, 3, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0);
    __m256i ymmLetterAdd = _mm256_setr_epi8(0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                            0, 0, 0, 0, 9, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    __m256i ymmLowNibble = _mm256_set1_epi8(0x0F);
    __m256i ymmWeights = _mm256_set1_epi16(0x0110);
    // Opaque to the optimizer, so that it keeps them in registers instead of making each again on
    // every line.
    __asm__("" : "+x"(ymmRows), "+x"(ymmColumns), "+x"(ymmLetterAdd), "+x"(ymmLowNibble), "+x"(ymmWeights));
    // The loop keeps its state in registers. Lines of one file mostly have one length: taking the
    // next line's start from the last length, while this line's length is still being decoded, lets
    // the processor start on the next line at once; a line of another length takes the other branch.
    uint32_t u32Records = 0;
    uint32_t u32DataFill = 0;
    uint32_t u32Pos = reader.u32Pos;
    uint32_t u32Stride = 0;
    const uint32_t u32Fill = reader.u32Fill;
    if (reader.u8Stopped) u32Records = u32BatchRecords;
    while (u32Records < u32BatchRecords && u32Fill - u32Pos >= u32MaxLineChars + 1) {
        const char* pcLine = reinterpret_cast<const char*>(reader.pu8Data + u32Pos);
        uint16_t u16Type;
        memcpy(&u16Type, pcLine, sizeof(u16Type));
        if (u16Type != u16RecordTypeS2) break;
        __m128i xmmPairs[3];
        uint32_t u32Digits[3];
        for (uint32_t u32Part = 0; u32Part < 3; u32Part++) {
            const __m256i ymmText =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pcLine + u32CountPosition + 32 * u32Part));
            const __m256i ymmLow = _mm256_and_si256(ymmText, ymmLowNibble);
            const __m256i ymmHigh = _mm256_and_si256(_mm256_srli_epi16(ymmText, 4), ymmLowNibble);
            const __m256i ymmRow = _mm256_shuffle_epi8(ymmRows, ymmHigh);
            const __m256i ymmNoDigit = _mm256_cmpeq_epi8(_mm256_and_si256(ymmRow, _mm256_shuffle_epi8(ymmColumns, ymmLow)),
                                                         _mm256_setzero_si256());
            const __m256i ymmNibbles = _mm256_add_epi8(ymmLow, _mm256_shuffle_epi8(ymmLetterAdd, ymmHigh));
            const __m256i ymmBytes = _mm256_maddubs_epi16(ymmNibbles, ymmWeights);
            xmmPairs[u32Part] = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(ymmBytes, ymmBytes), 0x08));
            u32Digits[u32Part] = ~static_cast<uint32_t>(_mm256_movemask_epi8(ymmNoDigit));
        }
        const uint32_t u32Count = static_cast<uint32_t>(_mm_cvtsi128_si32(xmmPairs[0])) & 0xFFu;
        const uint32_t u32DataCount = u32Count - 4u;
        if (u32Count <= 4 || u32DataCount > u32MaxRecordDataBytes) break;
        // Every character from the count through the checksum pair must be a digit.
        const uint64_t u64DigitsLow = u32Digits[0] | uint64_t{u32Digits[1]} << 32;
        if (((~u64DigitsLow & digitMasks.u64Low[u32DataCount]) | (~u32Digits[2] & digitMasks.u32High[u32DataCount])) != 0)
            break;
        PlainFields fields;
        fields.u32DataCount = u32DataCount;
        fields.u32Text = u32DataPosition + 2 * u32DataCount + 2;
        if (!plainLineEnd(pcLine, fields)) break;
        const uint32_t u32Head = static_cast<uint32_t>(_mm_cvtsi128_si32(xmmPairs[0]));
        fields.u32Address = ((u32Head >> 8) & 0xFF) << 16 | ((u32Head >> 16) & 0xFF) << 8 | u32Head >> 24;
        // Data byte 0 is pair 4: shift the pairs down by four bytes across the three vectors.
        uint8_t* pu8Data = batch.u8Data + u32DataFill;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pu8Data), _mm_alignr_epi8(xmmPairs[1], xmmPairs[0], 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pu8Data + 16), _mm_alignr_epi8(xmmPairs[2], xmmPairs[1], 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pu8Data + 32), _mm_srli_si128(xmmPairs[2], 4));
        batch.u32Address[u32Records] = fields.u32Address;
        batch.u8DataCount[u32Records] = static_cast<uint8_t>(u32DataCount);
        batch.u32DataAt[u32Records] = u32DataFill;
        batch.u64Offset[u32Records] = reader.u64BufferOffset + u32Pos;
        if (__builtin_expect(fields.u32Raw == u32Stride, 1)) {
            u32Pos += u32Stride;
        } else {
            u32Pos += fields.u32Raw;
            u32Stride = fields.u32Raw;
        }
        batch.u32NextPos[u32Records] = u32Pos;
        u32DataFill += u32DataCount;
        u32Records++;
    }
    if (reader.u8Stopped) u32Records = 0;
    batch.u32Count = u32Records;
    reader.u32Pos = u32Pos;
    return batch.u32Count;
}
#endif

PlainBatchFunction readPlainBatchAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();  // this may run before the runtime's own start-up code
    if (__builtin_cpu_supports("avx2")) return readPlainBatchAvx2Body;
#endif
    return nullptr;
}

// Chosen once, at start-up, from what the processor offers.
static const PlainBatchFunction pfnReadPlainBatch =
    readPlainBatchAvx2() != nullptr ? readPlainBatchAvx2() : readPlainBatchPortable;

uint32_t readPlainBatch(MhxReader& reader, RecordBatch& batch) { return pfnReadPlainBatch(reader, batch); }

void rewindToBatchRecordEnd(MhxReader& reader, const RecordBatch& batch, uint32_t u32Record) {
    reader.u32Pos = batch.u32NextPos[u32Record];
}

LineStatus readRecordSpan(MhxReader& reader, LineSpan& span, S2Record& record) {
    const LineStatus status = nextLineSpan(reader, span);
    if (status == LineStatus::Line) parseRecordText(span.pcText, span.u32Text, span.u8LineEnd, record);
    return status;
}
