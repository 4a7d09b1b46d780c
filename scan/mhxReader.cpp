// SPDX-License-Identifier: MIT
// mhxReader.cpp -- the buffered reader of MHX files: the line-reading rule, lines as spans of the
// read buffer, and the common record line read and parsed in one step.
#include "scan/mhxReader.h"  // own header first: it must compile on its own

#include <cstring>  // memcpy, memmove

#if defined(__SSE2__)
#include <emmintrin.h>  // SSE2 is part of every x86-64 processor, so this path needs no run-time check
#endif

#include "scan/hexText.h"
#include "scan/hexVector.h"
#include "scan/openFile.h"

constexpr uint8_t u8CtrlZ = 0x1A;


int openReaderAt(MhxReader& reader, FILE* pfFile, uint64_t u64Offset) {
    reader.pfFile = pfFile;
    reader.u64BufferOffset = u64Offset;
    reader.u32Pos = 0;
    reader.u32Fill = 0;
    reader.u8FileEnded = 0;
    reader.u8Stopped = 0;
    // A pipe cannot be positioned, but a fresh one is at its start, where the walk begins.
    if (seekFile(pfFile, u64Offset) != 0 && u64Offset != 0) return 1;
    return 0;
}

uint64_t readerOffset(const MhxReader& reader) { return reader.u64BufferOffset + reader.u32Pos; }

static uint32_t readFromFile(FILE* pfFile, uint8_t* pu8Buffer, uint32_t u32Size, uint8_t* pu8Failed) {
    const size_t szGot = fread(pu8Buffer, 1, u32Size, pfFile);
    if (szGot == 0 && ferror(pfFile)) *pu8Failed = 1;
    return static_cast<uint32_t>(szGot);
}

static ReadFunction pfnRead = readFromFile;

void setReadFunction(ReadFunction pfnReadBytes) { pfnRead = pfnReadBytes != nullptr ? pfnReadBytes : readFromFile; }

// Keeps at least one whole line (99 characters, a CR LF pair and one byte to spare) in the buffer
// unless the file ends first. Returns 0, or 1 on a read error.
static int refill(MhxReader& reader) {
    const uint32_t u32Rest = reader.u32Fill - reader.u32Pos;
    if (u32Rest > u32MaxLineChars + 1 || reader.u8FileEnded) return 0;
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

    const uint8_t* pu8Start = reader.u8Buffer + reader.u32Pos;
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
// exactly these fields.

// Takes the line the plain record at pcLine occupies: u32Text characters, then LF or CR LF.
// Returns false when no line end follows them.
static inline bool takePlainLine(MhxReader& reader, LineSpan& span, const char* pcLine, uint32_t u32Text) {
    uint32_t u32Raw = 0;
    if (pcLine[u32Text] == '\n') {
        u32Raw = u32Text + 1;
    } else if (pcLine[u32Text] == '\r' && pcLine[u32Text + 1] == '\n') {
        u32Raw = u32Text + 2;
    } else {
        return false;
    }
    span.pcText = pcLine;
    span.u32Text = u32Text;
    span.u8LineEnd = 1;
    span.u64Offset = reader.u64BufferOffset + reader.u32Pos;
    reader.u32Pos += u32Raw;
    return true;
}

bool readPlainRecordPortable(MhxReader& reader, LineSpan& span, S2Record& record) {
    if (reader.u8Stopped || reader.u32Fill - reader.u32Pos < u32MaxLineChars + 1) return false;
    const char* pcLine = reinterpret_cast<const char*>(reader.u8Buffer + reader.u32Pos);
    uint8_t u8CountAndAddress[4];
    if (pcLine[0] != 'S' || pcLine[1] != '2' || !decodeEightDigits(pcLine + u32CountPosition, u8CountAndAddress))
        return false;
    const uint32_t u32DataCount = u8CountAndAddress[0] - 4u;
    if (u8CountAndAddress[0] <= 4 || u32DataCount > u32MaxRecordDataBytes) return false;
    const uint32_t u32Text = u32DataPosition + 2 * u32DataCount + 2;
    if (pcLine[u32Text] != '\n' && (pcLine[u32Text] != '\r' || pcLine[u32Text + 1] != '\n')) return false;
    if (hexDigitValue(pcLine[u32Text - 2]) == 0xFF || hexDigitValue(pcLine[u32Text - 1]) == 0xFF) return false;
    if (decodeHexPairs(pcLine + u32DataPosition, record.u8S2Data, u32DataCount) != u32DataCount) return false;

    record.u32S2Address = (static_cast<uint32_t>(u8CountAndAddress[1]) << 16) |
                          (static_cast<uint32_t>(u8CountAndAddress[2]) << 8) | u8CountAndAddress[3];
    record.u8S2DataCount = static_cast<uint8_t>(u32DataCount);
    record.u8Truncated = 0;
    return takePlainLine(reader, span, pcLine, u32Text);
}

// A mask of the u32Count lowest bits, 0 to 64 of them.
static inline uint64_t lowBits(uint32_t u32Count) {
    return u32Count >= 64 ? ~uint64_t{0} : (uint64_t{1} << u32Count) - 1;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same in one pass: the pairs from the count on (count, three address bytes, at most 43 data
// bytes and the checksum: 48 pairs, 96 characters, all inside the 100 bytes known to be in the
// buffer) are decoded and checked 32 characters at a time, before the count is even known.
__attribute__((target("avx2"))) static bool readPlainRecordAvx2Body(MhxReader& reader, LineSpan& span,
                                                                    S2Record& record) {
    if (reader.u8Stopped || reader.u32Fill - reader.u32Pos < u32MaxLineChars + 1) return false;
    const char* pcLine = reinterpret_cast<const char*>(reader.u8Buffer + reader.u32Pos);
    if (pcLine[0] != 'S' || pcLine[1] != '2') return false;
    uint8_t u8Pairs[48];
    const uint64_t u64DigitsLow = decodeThirtyTwoAvx2(pcLine + u32CountPosition, u8Pairs) |
                                  uint64_t{decodeThirtyTwoAvx2(pcLine + u32CountPosition + 32, u8Pairs + 16)} << 32;
    const uint32_t u32DigitsHigh = decodeThirtyTwoAvx2(pcLine + u32CountPosition + 64, u8Pairs + 32);
    const uint32_t u32DataCount = u8Pairs[0] - 4u;
    if (u8Pairs[0] <= 4 || u32DataCount > u32MaxRecordDataBytes) return false;
    // Every character from the count through the checksum pair must be a digit.
    const uint32_t u32Digits = 2 * (u32DataCount + 5);
    if ((~u64DigitsLow & lowBits(u32Digits)) != 0) return false;
    if (u32Digits > 64 && (~uint64_t{u32DigitsHigh} & lowBits(u32Digits - 64)) != 0) return false;
    const uint32_t u32Text = u32DataPosition + 2 * u32DataCount + 2;
    if (!takePlainLine(reader, span, pcLine, u32Text)) return false;

    record.u32S2Address = (static_cast<uint32_t>(u8Pairs[1]) << 16) | (static_cast<uint32_t>(u8Pairs[2]) << 8) | u8Pairs[3];
    record.u8S2DataCount = static_cast<uint8_t>(u32DataCount);
    record.u8Truncated = 0;
    memcpy(record.u8S2Data, u8Pairs + 4, sizeof(u8Pairs) - 4);
    return true;
}
#endif

PlainRecordFunction readPlainRecordAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();  // this may run before the runtime's own start-up code
    if (__builtin_cpu_supports("avx2")) return readPlainRecordAvx2Body;
#endif
    return nullptr;
}

// Chosen once, at start-up, from what the processor offers.
static const PlainRecordFunction pfnReadPlainRecord =
    readPlainRecordAvx2() != nullptr ? readPlainRecordAvx2() : readPlainRecordPortable;

LineStatus readRecordSpan(MhxReader& reader, LineSpan& span, S2Record& record) {
    return readRecordSpanWith(reader, span, record, pfnReadPlainRecord);
}

LineStatus readRecordSpanWith(MhxReader& reader, LineSpan& span, S2Record& record, PlainRecordFunction pfnPlain) {
    if (pfnPlain(reader, span, record)) return LineStatus::Line;
    const LineStatus status = nextLineSpan(reader, span);
    if (status == LineStatus::Line) parseRecordText(span.pcText, span.u32Text, span.u8LineEnd, record);
    return status;
}
