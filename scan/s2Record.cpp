// s2Record.cpp -- S2 record lines: read a line, parse it, read and write hex pairs.
#include "scan/s2Record.h"  // own header first: it must compile on its own

#include <cstring>  // memcpy, memmove

#if defined(__SSE2__)
#include <emmintrin.h>  // SSE2 is part of every x86-64 processor, so this path needs no run-time check
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>  // AVX2, used only where the processor reports it
#endif

// S2 cc aaaaaa dd..dd ss LF -- count at 2, address at 4, data byte b at 10+2b, checksum at 10+2n
constexpr uint32_t u32CountPosition = 2;
constexpr uint32_t u32AddressPosition = 4;
constexpr uint32_t u32AddressDigits = 6;
constexpr uint32_t u32DataPosition = 10;
constexpr uint32_t u32MinRecordChars = 15;  // a record of one data byte, LF included
constexpr uint8_t u8CtrlZ = 0x1A;

// Digit value of every byte, or 0xFF for a byte that is no hexadecimal digit.
struct HexDigitTable {
    uint8_t u8Value[256];
};
static constexpr HexDigitTable makeHexDigitTable() {
    HexDigitTable table{};
    for (uint32_t u32Index = 0; u32Index < 256; u32Index++) table.u8Value[u32Index] = 0xFF;
    for (uint32_t u32Digit = 0; u32Digit < 10; u32Digit++) table.u8Value['0' + u32Digit] = static_cast<uint8_t>(u32Digit);
    for (uint32_t u32Digit = 0; u32Digit < 6; u32Digit++) {
        table.u8Value['A' + u32Digit] = static_cast<uint8_t>(10 + u32Digit);
        table.u8Value['a' + u32Digit] = static_cast<uint8_t>(10 + u32Digit);
    }
    return table;
}
static constexpr HexDigitTable hexDigits = makeHexDigitTable();

static uint8_t digitValue(char cChar) { return hexDigits.u8Value[static_cast<uint8_t>(cChar)]; }

static bool isHexSpace(char cChar) {
    return cChar == ' ' || cChar == '\t' || cChar == '\n' || cChar == '\v' || cChar == '\f' || cChar == '\r';
}

uint32_t readHex(const char* pcText, const char** ppcStop) {
    const char* pcChar = pcText;
    while (isHexSpace(*pcChar)) pcChar++;
    const bool bNegative = *pcChar == '-';
    if (*pcChar == '-' || *pcChar == '+') pcChar++;
    if (pcChar[0] == '0' && (pcChar[1] == 'x' || pcChar[1] == 'X')) pcChar += 2;

    const char* pcDigits = pcChar;
    uint64_t u64Value = 0;
    for (; digitValue(*pcChar) != 0xFF; pcChar++) {
        // Saturate: once past 32 bits the value stays 0xFFFFFFFF, however many digits follow.
        u64Value = (u64Value << 4) | digitValue(*pcChar);
        if (u64Value > 0xFFFFFFFFu) u64Value = 0x100000000u;
    }
    if (pcChar == pcDigits) {
        if (ppcStop != nullptr) *ppcStop = pcText;
        return 0;
    }
    if (ppcStop != nullptr) *ppcStop = pcChar;
    uint32_t u32Value = u64Value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(u64Value);
    if (bNegative) u32Value = 0u - u32Value;
    return u32Value;
}

uint32_t decodeHexPairsPortable(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs) {
    uint32_t u32Pair = 0;
    for (; u32Pair < u32Pairs; u32Pair++) {
        const uint8_t u8High = digitValue(pcText[2 * u32Pair]);
        const uint8_t u8Low = digitValue(pcText[2 * u32Pair + 1]);
        if (u8High == 0xFF || u8Low == 0xFF) break;
        pu8Out[u32Pair] = static_cast<uint8_t>((u8High << 4) | u8Low);
    }
    return u32Pair;
}

uint8_t hexPairAt(const char* pcLine, uint32_t u32Position) {
    uint8_t u8Byte = 0;
    if (decodeHexPairsPortable(pcLine + u32Position, &u8Byte, 1) == 1) return u8Byte;
    // Anything but two digits takes the general reading, so " 5", "-1" or "5x" mean what they
    // mean in an option value.
    const char u8dummy[3] = {pcLine[u32Position], pcLine[u32Position + 1], '\0'};
    return static_cast<uint8_t>(readHex(u8dummy, nullptr) & 0xFFu);
}

#if defined(__SSE2__)
// Sixteen characters at xmmText: all digits? Then their eight bytes go to pu8Out.
static inline bool decodeSixteenSse2(__m128i xmmText, uint8_t* pu8Out) {
    const __m128i xmmDigit = _mm_and_si128(_mm_cmpgt_epi8(xmmText, _mm_set1_epi8('0' - 1)),
                                           _mm_cmplt_epi8(xmmText, _mm_set1_epi8('9' + 1)));
    const __m128i xmmLower = _mm_or_si128(xmmText, _mm_set1_epi8(0x20));
    const __m128i xmmLetter = _mm_and_si128(_mm_cmpgt_epi8(xmmLower, _mm_set1_epi8('a' - 1)),
                                            _mm_cmplt_epi8(xmmLower, _mm_set1_epi8('f' + 1)));
    if (_mm_movemask_epi8(_mm_or_si128(xmmDigit, xmmLetter)) != 0xFFFF) return false;
    const __m128i xmmNibbles =
        _mm_add_epi8(_mm_and_si128(xmmText, _mm_set1_epi8(0x0F)), _mm_and_si128(xmmLetter, _mm_set1_epi8(9)));
    // Each 16-bit lane holds a pair: the high digit in its low byte, the low digit in its high byte.
    const __m128i xmmBytes = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(xmmNibbles, _mm_set1_epi16(0x00FF)), 4),
                                          _mm_srli_epi16(xmmNibbles, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pu8Out), _mm_packus_epi16(xmmBytes, xmmBytes));
    return true;
}
#endif

uint32_t decodeHexPairsSse2(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs) {
    uint32_t u32Pair = 0;
#if defined(__SSE2__)
    for (; u32Pair + 8 <= u32Pairs; u32Pair += 8) {
        const __m128i xmmText = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcText + 2 * u32Pair));
        if (!decodeSixteenSse2(xmmText, pu8Out + u32Pair)) break;
    }
#endif
    return u32Pair + decodeHexPairsPortable(pcText + 2 * u32Pair, pu8Out + u32Pair, u32Pairs - u32Pair);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same, thirty-two characters at a time, then sixteen, then pair by pair.
__attribute__((target("avx2"))) static uint32_t decodeHexPairsAvx2Body(const char* pcText, uint8_t* pu8Out,
                                                                       uint32_t u32Pairs) {
    uint32_t u32Pair = 0;
    for (; u32Pair + 16 <= u32Pairs; u32Pair += 16) {
        const __m256i ymmText = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pcText + 2 * u32Pair));
        const __m256i ymmDigit = _mm256_and_si256(_mm256_cmpgt_epi8(ymmText, _mm256_set1_epi8('0' - 1)),
                                                  _mm256_cmpgt_epi8(_mm256_set1_epi8('9' + 1), ymmText));
        const __m256i ymmLower = _mm256_or_si256(ymmText, _mm256_set1_epi8(0x20));
        const __m256i ymmLetter = _mm256_and_si256(_mm256_cmpgt_epi8(ymmLower, _mm256_set1_epi8('a' - 1)),
                                                   _mm256_cmpgt_epi8(_mm256_set1_epi8('f' + 1), ymmLower));
        if (static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(ymmDigit, ymmLetter))) != 0xFFFFFFFFu)
            return u32Pair + decodeHexPairsPortable(pcText + 2 * u32Pair, pu8Out + u32Pair, u32Pairs - u32Pair);
        const __m256i ymmNibbles = _mm256_add_epi8(_mm256_and_si256(ymmText, _mm256_set1_epi8(0x0F)),
                                                   _mm256_and_si256(ymmLetter, _mm256_set1_epi8(9)));
        // Each 16-bit lane becomes high digit * 16 + low digit; the pack works per 128-bit lane.
        const __m256i ymmBytes = _mm256_maddubs_epi16(ymmNibbles, _mm256_set1_epi16(0x0110));
        const __m256i ymmPacked = _mm256_permute4x64_epi64(_mm256_packus_epi16(ymmBytes, ymmBytes), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pu8Out + u32Pair), _mm256_castsi256_si128(ymmPacked));
    }
    if (u32Pair + 8 <= u32Pairs) {
        const __m128i xmmText = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcText + 2 * u32Pair));
        if (decodeSixteenSse2(xmmText, pu8Out + u32Pair)) u32Pair += 8;
    }
    return u32Pair + decodeHexPairsPortable(pcText + 2 * u32Pair, pu8Out + u32Pair, u32Pairs - u32Pair);
}
#endif

DecodeHexPairsFunction decodeHexPairsAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();  // this may run before the runtime's own start-up code
    if (__builtin_cpu_supports("avx2")) return decodeHexPairsAvx2Body;
#endif
    return nullptr;
}

// Chosen once, at start-up, from what the processor offers.
static const DecodeHexPairsFunction pfnDecodeHexPairs =
    decodeHexPairsAvx2() != nullptr ? decodeHexPairsAvx2() : decodeHexPairsSse2;

uint32_t decodeHexPairs(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs) {
    return pfnDecodeHexPairs(pcText, pu8Out, u32Pairs);
}

void putHexPair(char* pcLine, uint32_t u32Position, uint8_t u8Byte) {
    static const char u8UpperDigits[] = "0123456789ABCDEF";
    pcLine[u32Position] = u8UpperDigits[u8Byte >> 4];
    pcLine[u32Position + 1] = u8UpperDigits[u8Byte & 0x0F];
}

uint8_t recordChecksum(const char* pcLine, uint8_t u8DataCount) {
    uint32_t u32Sum = 0;
    const uint32_t u32Pairs = static_cast<uint32_t>(u8DataCount) + 4;  // count, 3 address bytes, data
    for (uint32_t u32Index = 0; u32Index < u32Pairs; u32Index++)
        u32Sum += hexPairAt(pcLine, u32CountPosition + 2 * u32Index);
    return static_cast<uint8_t>(255u - (u32Sum & 0xFFu));
}

// Decodes eight plain hex digits (count and address) into four bytes, all in one 64-bit word.
// Returns false, leaving the work to the general reading, when any of them is no digit.
static bool decodeEightDigits(const char* pcText, uint8_t* pu8Out) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr uint64_t u64Ones = 0x0101010101010101u;
    constexpr uint64_t u64High = 0x80u * u64Ones;
    uint64_t u64Text;
    memcpy(&u64Text, pcText, sizeof(u64Text));
    // Bytes below 0x80 cannot carry into their neighbours when 0x50 or less is added.
    if ((u64Text & u64High) != 0) return false;
    const uint64_t u64Lower = u64Text | (0x20u * u64Ones);
    const uint64_t u64Digit = (u64Text + 0x50u * u64Ones) & ~(u64Text + 0x46u * u64Ones);  // '0'..'9'
    const uint64_t u64Letter = (u64Lower + 0x1Fu * u64Ones) & ~(u64Lower + 0x19u * u64Ones);  // 'a'..'f'
    if (((u64Digit | u64Letter) & u64High) != u64High) return false;
    const uint64_t u64Nibbles = (u64Text & (0x0Fu * u64Ones)) + ((u64Text >> 6) & u64Ones) * 9;
    const uint64_t u64Pairs = ((u64Nibbles & 0x00FF00FF00FF00FFu) << 4) | ((u64Nibbles >> 8) & 0x00FF00FF00FF00FFu);
    for (uint32_t u32Pair = 0; u32Pair < 4; u32Pair++) pu8Out[u32Pair] = static_cast<uint8_t>(u64Pairs >> (16 * u32Pair));
    return true;
#else
    return decodeHexPairsPortable(pcText, pu8Out, 4) == 4;
#endif
}

void parseRecordText(const char* pcLine, uint32_t u32Text, uint8_t u8LineEnd, S2Record& record) {
    record.u32S2Address = 0;
    record.u8S2DataCount = 0;
    record.u8Truncated = 0;
    const uint32_t u32Length = u32Text + (u8LineEnd ? 1u : 0u);

    // A complete record with its LF has the odd length 13 + 2n, so a record without a line end
    // at the end of the file is no record.
    if (u32Length < u32MinRecordChars || (u32Length % 2) == 0) return;
    if (pcLine[0] != 'S' || pcLine[1] != '2') return;
    uint8_t u8CountAndAddress[4];
    const bool bPlainDigits = decodeEightDigits(pcLine + u32CountPosition, u8CountAndAddress);
    const uint8_t u8Count = bPlainDigits ? u8CountAndAddress[0] : hexPairAt(pcLine, u32CountPosition);
    if (u8Count <= 4) return;
    record.u8S2DataCount = static_cast<uint8_t>(u8Count - 4);

    if (bPlainDigits) {
        record.u32S2Address = (static_cast<uint32_t>(u8CountAndAddress[1]) << 16) |
                              (static_cast<uint32_t>(u8CountAndAddress[2]) << 8) | u8CountAndAddress[3];
    } else {
        // Anything but six digits takes the general reading, never beyond the sixth character.
        char u8S2StartAddress[u32AddressDigits + 1];
        memcpy(u8S2StartAddress, pcLine + u32AddressPosition, u32AddressDigits);
        u8S2StartAddress[u32AddressDigits] = '\0';
        record.u32S2Address = readHex(u8S2StartAddress, nullptr);
    }

    // The count is trusted only as far as the line goes: data and checksum pairs must be there.
    const uint32_t u32DataCount = record.u8S2DataCount;
    if (u32Text < u32DataPosition + 2 * u32DataCount + 2) {
        record.u8Truncated = 1;
        return;
    }
    // Two plain digits per byte is the rule's common case; anything else takes hexPairAt.
    const uint32_t u32Decoded = decodeHexPairs(pcLine + u32DataPosition, record.u8S2Data, u32DataCount);
    for (uint32_t u32Byte = u32Decoded; u32Byte < u32DataCount; u32Byte++)
        record.u8S2Data[u32Byte] = hexPairAt(pcLine, u32DataPosition + 2 * u32Byte);
}

void parseRecordLine(S2Record& record) {
    const uint32_t u32Length = record.u8LineLength;
    const uint8_t u8LineEnd = u32Length > 0 && record.u8MhxLine[u32Length - 1] == '\n' ? 1 : 0;
    parseRecordText(record.u8MhxLine, u32Length - u8LineEnd, u8LineEnd, record);
}

int seekFile(FILE* pfFile, uint64_t u64Offset) {
#ifdef _WIN32
    return _fseeki64(pfFile, static_cast<long long>(u64Offset), SEEK_SET) == 0 ? 0 : 1;
#else
    return fseeko(pfFile, static_cast<off_t>(u64Offset), SEEK_SET) == 0 ? 0 : 1;
#endif
}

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
        const size_t szGot = fread(reader.u8Buffer + reader.u32Fill, 1, u32ReadBufferSize - reader.u32Fill,
                                   reader.pfFile);
        reader.u32Fill += static_cast<uint32_t>(szGot);
        if (szGot == 0) {
            if (ferror(reader.pfFile)) return 1;
            reader.u8FileEnded = 1;
        }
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

// The common line, read and parsed at once: "S2", eight digits of count and address, 1 to 43 data
// pairs and a checksum pair, all plain hex digits, then LF or CR LF. Such a line holds no LF or
// 0x1A before its end and fits one read, so the line-reading rule returns exactly this line and
// parseRecordLine gives exactly these fields. Returns false, reading nothing, for any other line.
static bool readPlainRecord(MhxReader& reader, LineSpan& span, S2Record& record) {
    if (reader.u8Stopped || reader.u32Fill - reader.u32Pos < u32MaxLineChars + 1) return false;
    const char* pcLine = reinterpret_cast<const char*>(reader.u8Buffer + reader.u32Pos);
    uint8_t u8CountAndAddress[4];
    if (pcLine[0] != 'S' || pcLine[1] != '2' || !decodeEightDigits(pcLine + u32CountPosition, u8CountAndAddress))
        return false;
    const uint32_t u32DataCount = u8CountAndAddress[0] - 4u;
    if (u8CountAndAddress[0] <= 4 || u32DataCount > 43) return false;
    const uint32_t u32Text = u32DataPosition + 2 * u32DataCount + 2;
    uint32_t u32Raw = 0;
    if (pcLine[u32Text] == '\n') {
        u32Raw = u32Text + 1;
    } else if (pcLine[u32Text] == '\r' && pcLine[u32Text + 1] == '\n') {
        u32Raw = u32Text + 2;
    } else {
        return false;
    }
    if (digitValue(pcLine[u32Text - 2]) == 0xFF || digitValue(pcLine[u32Text - 1]) == 0xFF) return false;
    if (decodeHexPairs(pcLine + u32DataPosition, record.u8S2Data, u32DataCount) != u32DataCount) return false;

    record.u32S2Address = (static_cast<uint32_t>(u8CountAndAddress[1]) << 16) |
                          (static_cast<uint32_t>(u8CountAndAddress[2]) << 8) | u8CountAndAddress[3];
    record.u8S2DataCount = static_cast<uint8_t>(u32DataCount);
    record.u8Truncated = 0;
    span.pcText = pcLine;
    span.u32Text = u32Text;
    span.u8LineEnd = 1;
    span.u64Offset = reader.u64BufferOffset + reader.u32Pos;
    reader.u32Pos += u32Raw;
    return true;
}

LineStatus readRecordSpan(MhxReader& reader, LineSpan& span, S2Record& record) {
    if (readPlainRecord(reader, span, record)) return LineStatus::Line;
    const LineStatus status = nextLineSpan(reader, span);
    if (status == LineStatus::Line) parseRecordText(span.pcText, span.u32Text, span.u8LineEnd, record);
    return status;
}
