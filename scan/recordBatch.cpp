// SPDX-License-Identifier: MIT
// recordBatch.cpp -- common record lines read in batches: the portable parser and the AVX2 kernel.
#include "scan/recordBatch.h"  // own header first: it must compile on its own
#include "scan/cpuPaths.h"

#include <cstring>  // memcpy

#if MHX_X86_PATHS
#include <immintrin.h>  // AVX2, used only where the processor reports it
#endif

#include "scan/hexText.h"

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
    fields.u32Text = recordTextChars(fields.u32DataCount);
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
    batch.u32LineAt[u32Record] = reader.u32Pos;
    reader.u32Pos += fields.u32Raw;
    u32DataFill += fields.u32DataCount;
}

// Whether the common record line's checksum is right: its pairs from the count through the checksum
// add up to 0xFF, modulo 256. The data bytes are those just decoded.
static inline uint8_t plainLineSound(const char* pcLine, const uint8_t* pu8Data, const PlainFields& fields) {
    uint32_t u32Sum = (fields.u32DataCount + 4) + (fields.u32Address >> 16) + ((fields.u32Address >> 8) & 0xFF) +
                      (fields.u32Address & 0xFF);
    for (uint32_t u32Byte = 0; u32Byte < fields.u32DataCount; u32Byte++) u32Sum += pu8Data[u32Byte];
    u32Sum += static_cast<uint32_t>(hexDigitValue(pcLine[fields.u32Text - 2]) << 4 | hexDigitValue(pcLine[fields.u32Text - 1]));
    return isSoundRecordSum(u32Sum) ? 1 : 0;
}

uint32_t readPlainBatchPortable(MhxReader& reader, RecordBatch& batch) {
    releaseBehind(reader);
    batch.u32Count = 0;
    batch.u64BufferOffset = reader.u64BufferOffset;
    uint32_t u32DataFill = 0;
    PlainFields fields;
    while (batch.u32Count < u32BatchRecords && plainLineFits(reader) &&
           parsePlainPortable(reinterpret_cast<const char*>(reader.pu8Data + reader.u32Pos), batch.u8Data + u32DataFill,
                              fields)) {
        if (batch.u8WantSound)
            batch.u8Sound[batch.u32Count] = plainLineSound(reinterpret_cast<const char*>(reader.pu8Data + reader.u32Pos),
                                                           batch.u8Data + u32DataFill, fields);
        takeBatchRecord(reader, batch, u32DataFill, fields);
    }
    batch.u32LineAt[batch.u32Count] = reader.u32Pos;
    return batch.u32Count;
}

#if MHX_X86_PATHS
// "S2" and CR LF as the two bytes of a 16-bit load on this little-endian processor.
constexpr uint16_t u16RecordTypeS2 = 'S' | '2' << 8;
constexpr uint16_t u16CrLf = '\r' | '\n' << 8;

// The batch kernel decodes a line's characters from the count on in vectors: two of 32 characters,
// then one of 16, and a second of 16 only for records whose pairs reach past the first 80.
constexpr uint32_t u32TwoVectorChars = 2 * 32;
constexpr uint32_t u32ThreeVectorChars = u32TwoVectorChars + 16;
// The most data bytes whose pairs, from the count through the checksum, fit in three vectors.
constexpr uint32_t u32ThreeVectorDataBytes = (u32ThreeVectorChars - recordPairChars(0)) / 2;
static_assert(recordPairChars(u32MaxRecordDataBytes) <= u32ThreeVectorChars + 16, "four vectors hold every record");

// For each data count, the characters from the count through the checksum pair that must be
// digits: bits of the first 64 characters, and of the 32 after them.
struct DigitMasks {
    uint64_t u64Low[u32MaxRecordDataBytes + 1];
    uint32_t u32High[u32MaxRecordDataBytes + 1];
};
static constexpr DigitMasks makeDigitMasks() {
    DigitMasks masks{};
    for (uint32_t u32Count = 0; u32Count <= u32MaxRecordDataBytes; u32Count++) {
        const uint32_t u32Chars = recordPairChars(u32Count);
        masks.u64Low[u32Count] = u32Chars >= u32TwoVectorChars ? ~uint64_t{0} : (uint64_t{1} << u32Chars) - 1;
        masks.u32High[u32Count] =
            u32Chars <= u32TwoVectorChars ? 0u : static_cast<uint32_t>((uint64_t{1} << (u32Chars - u32TwoVectorChars)) - 1);
    }
    return masks;
}
static constexpr DigitMasks digitMasks = makeDigitMasks();

// A window onto this array, 48 - N bytes in, gives the masks of the first N pairs of three vectors.
constexpr uint32_t u32PairMaskBytes = 48;
static_assert(recordPairChars(u32MaxRecordDataBytes) / 2 <= u32PairMaskBytes, "the window covers every record");
struct PairMaskWindow {
    uint8_t u8Mask[2 * u32PairMaskBytes];
};
static constexpr PairMaskWindow makePairMaskWindow() {
    PairMaskWindow window{};
    for (uint32_t u32Byte = 0; u32Byte < u32PairMaskBytes; u32Byte++) window.u8Mask[u32Byte] = 0xFF;
    return window;
}
alignas(32) static constexpr PairMaskWindow pairMaskWindow = makePairMaskWindow();

// Sixteen characters of a common line as eight byte values (one in each 16-bit word), and the
// characters that are no hex digit as bits of u32NoDigits; the tables are those of the batch loop.
__attribute__((target("avx2"))) static inline __m128i decodeSixteen(const char* pcText, __m128i xmmRows, __m128i xmmColumns,
                                                                    __m128i xmmLowNibble, __m128i xmmWeights,
                                                                    uint32_t& u32NoDigits) {
    const __m128i xmmText = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcText));
    const __m128i xmmHigh = _mm_and_si128(_mm_srli_epi16(xmmText, 4), xmmLowNibble);
    const __m128i xmmSum = _mm_adds_epu8(_mm_shuffle_epi8(xmmRows, xmmHigh), _mm_shuffle_epi8(xmmColumns, xmmText));
    u32NoDigits = static_cast<uint32_t>(_mm_movemask_epi8(xmmSum));
    return _mm_maddubs_epi16(_mm_and_si128(xmmSum, xmmLowNibble), xmmWeights);
}

// The batch in one loop, with the vector constants made once: each line's characters from the
// count on are decoded and checked as two 32-character vectors and one or two of 16 characters
// (the second only for records of more than 35 data bytes), and the data bytes are shifted into
// place in registers (a copy through memory would wait on the stores just made). Halves of 16
// bytes are packed with 128-bit instructions: processors that split 256-bit work in two do less
// that way, and none does more.
// bSound: also note whether each record's checksum is right, from the pairs already decoded.
template <bool bSound>
__attribute__((target("avx2"))) static uint32_t readPlainBatchAvx2Body(MhxReader& reader, RecordBatch& batch) {
    releaseBehind(reader);
    // A character's row (high nibble) and column (low nibble) each look up a byte; their sum,
    // saturated at 0xFF, has its top bit set unless the character is a hex digit, and its low
    // nibble is the digit's value. Column bytes carry the low nibble itself and a weight in their
    // high nibble; the digit row adds 0, the letter rows 0x49 (value plus 9, and a carry out of the
    // low nibble past column 6), any other row 0x80. Sums stay below 0x80 exactly for row 3 with
    // columns 0 to 9 (weights 4, 0 and 3) and rows 4 and 6 with columns 1 to 6 (weight 0); column 0
    // (weight 4), columns 7 to 9 (weight 3 and the carry) and 10 to 15 (weight 8) take the letter
    // rows to 8 and up, and columns 10 to 15 the digit row too. A character of 0x80 and up finds
    // column byte 0 and a row byte of 0x80. Two table lookups, one add and one mask a vector.
    __m256i ymmRows = _mm256_setr_epi8(-128, -128, -128, 0, 0x49, -128, 0x49, -128, -128, -128, -128, -128, -128, -128,
                                       -128, -128,  //
                                       -128, -128, -128, 0, 0x49, -128, 0x49, -128, -128, -128, -128, -128, -128, -128,
                                       -128, -128);
    __m256i ymmColumns = _mm256_setr_epi8(0x40, 1, 2, 3, 4, 5, 6, 0x37, 0x38, 0x39, -0x76, -0x75, -0x74, -0x73, -0x72,
                                          -0x71,  //
                                          0x40, 1, 2, 3, 4, 5, 6, 0x37, 0x38, 0x39, -0x76, -0x75, -0x74, -0x73, -0x72,
                                          -0x71);
    __m256i ymmLowNibble = _mm256_set1_epi8(0x0F);
    __m256i ymmWeights = _mm256_set1_epi16(0x0110);
    // Opaque to the optimizer, so that it keeps them in registers instead of making each again on
    // every line.
    __asm__("" : "+x"(ymmRows), "+x"(ymmColumns), "+x"(ymmLowNibble), "+x"(ymmWeights));
    // The loop keeps its state in registers. Lines of one file mostly have one length: taking the
    // next line's start from the last length, while this line's length is still being decoded, lets
    // the processor start on the next line at once; a line of another length takes the other branch.
    const uint8_t* const pu8Bytes = reader.pu8Data;
    uint32_t u32Records = 0;
    uint32_t u32DataFill = 0;
    uint32_t u32Pos = reader.u32Pos;
    uint32_t u32Stride = 0;
    // A line starting before u32Room has the 100 bytes a common line is read from.
    const uint32_t u32Room = reader.u8Stopped || reader.u32Fill <= u32MaxLineChars ? 0 : reader.u32Fill - u32MaxLineChars;
    while (u32Records < u32BatchRecords && u32Pos < u32Room) {
        const char* pcLine = reinterpret_cast<const char*>(pu8Bytes + u32Pos);
        uint16_t u16Type;
        memcpy(&u16Type, pcLine, sizeof(u16Type));
        if (u16Type != u16RecordTypeS2) break;
        // Characters 0 to 63 from the count on.
        __m128i xmmPairs[3];
        uint32_t u32NoDigits[3];
        for (uint32_t u32Part = 0; u32Part < 2; u32Part++) {
            const __m256i ymmText =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pcLine + u32CountPosition + 32 * u32Part));
            const __m256i ymmHigh = _mm256_and_si256(_mm256_srli_epi16(ymmText, 4), ymmLowNibble);
            // The column lookup takes the character itself: a byte of 0x80 and up looks up 0.
            const __m256i ymmSum =
                _mm256_adds_epu8(_mm256_shuffle_epi8(ymmRows, ymmHigh), _mm256_shuffle_epi8(ymmColumns, ymmText));
            const __m256i ymmBytes = _mm256_maddubs_epi16(_mm256_and_si256(ymmSum, ymmLowNibble), ymmWeights);
            xmmPairs[u32Part] = _mm_packus_epi16(_mm256_castsi256_si128(ymmBytes), _mm256_extracti128_si256(ymmBytes, 1));
            u32NoDigits[u32Part] = static_cast<uint32_t>(_mm256_movemask_epi8(ymmSum));
        }
        const uint32_t u32Head = static_cast<uint32_t>(_mm_cvtsi128_si32(xmmPairs[0]));
        const uint32_t u32DataCount = (u32Head & 0xFFu) - 4u;
        // Characters 64 to 79, and 80 to 95 where the record reaches them: count, address and
        // checksum take ten characters, so 80 hold up to 35 data bytes.
        const __m128i xmmRows = _mm256_castsi256_si128(ymmRows);
        const __m128i xmmColumns = _mm256_castsi256_si128(ymmColumns);
        const __m128i xmmLowNibble = _mm256_castsi256_si128(ymmLowNibble);
        const __m128i xmmWeights = _mm256_castsi256_si128(ymmWeights);
        uint32_t u32NoDigitsThird = 0;
        uint32_t u32NoDigitsFourth = 0;
        const __m128i xmmWordsThird = decodeSixteen(pcLine + u32CountPosition + u32TwoVectorChars, xmmRows, xmmColumns,
                                                    xmmLowNibble, xmmWeights, u32NoDigitsThird);
        __m128i xmmWordsFourth = _mm_setzero_si128();
        if (__builtin_expect(u32DataCount > u32ThreeVectorDataBytes, 0))
            xmmWordsFourth = decodeSixteen(pcLine + u32CountPosition + u32ThreeVectorChars, xmmRows, xmmColumns, xmmLowNibble,
                                           xmmWeights, u32NoDigitsFourth);
        xmmPairs[2] = _mm_packus_epi16(xmmWordsThird, xmmWordsFourth);
        u32NoDigits[2] = u32NoDigitsThird | u32NoDigitsFourth << 16;
        if (u32DataCount - 1u >= u32MaxRecordDataBytes) break;
        // Every character from the count through the checksum pair must be a digit.
        const uint64_t u64NoDigitsLow = u32NoDigits[0] | uint64_t{u32NoDigits[1]} << 32;
        if (((u64NoDigitsLow & digitMasks.u64Low[u32DataCount]) | (u32NoDigits[2] & digitMasks.u32High[u32DataCount])) != 0)
            break;
        const uint32_t u32Text = recordTextChars(u32DataCount);
        // plainLineEnd's rule, read as one 16-bit word so that CR LF, the common end, takes one
        // compare: reading it byte by byte costs this loop 5 to 10 %.
        uint16_t u16End;
        memcpy(&u16End, pcLine + u32Text, sizeof(u16End));
        uint32_t u32Raw = u32Text + 2;
        if (u16End != u16CrLf) {
            if ((u16End & 0xFFu) != '\n') break;
            u32Raw = u32Text + 1;
        }
        if (bSound) {
            // The pairs from the count through the checksum, u32DataCount + 5 of them, add up to
            // 0xFF modulo 256 in a record whose checksum is right.
            // Only the low byte of the sum counts: the masked pairs add up bytewise first.
            const uint8_t* pu8Mask = pairMaskWindow.u8Mask + u32PairMaskBytes - (u32DataCount + 5);
            const auto masked = [pu8Mask](__m128i xmmPairs16, uint32_t u32Part) {
                return _mm_and_si128(xmmPairs16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pu8Mask + 16 * u32Part)));
            };
            const __m128i xmmBytes = _mm_add_epi8(_mm_add_epi8(masked(xmmPairs[0], 0), masked(xmmPairs[1], 1)),
                                                  masked(xmmPairs[2], 2));
            const __m128i xmmSum = _mm_sad_epu8(xmmBytes, _mm_setzero_si128());
            const uint32_t u32Sum = static_cast<uint32_t>(_mm_cvtsi128_si32(xmmSum) + _mm_extract_epi16(xmmSum, 4));
            batch.u8Sound[u32Records] = isSoundRecordSum(u32Sum) ? 1 : 0;
        }
        // Data byte 0 is pair 4: shift the pairs down by four bytes across the three vectors.
        uint8_t* pu8Data = batch.u8Data + u32DataFill;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pu8Data), _mm_alignr_epi8(xmmPairs[1], xmmPairs[0], 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pu8Data + 16), _mm_alignr_epi8(xmmPairs[2], xmmPairs[1], 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pu8Data + 32), _mm_srli_si128(xmmPairs[2], 4));
        // The address pairs, most significant first. From here to the end of the batch, the same
        // lines as the 64-byte kernel's: kept apart on purpose, as shared inline functions cost this
        // loop one more instruction a line (measured with callgrind on the 16 MiB image).
        batch.u32Address[u32Records] = __builtin_bswap32(u32Head) & 0xFFFFFFu;
        batch.u8DataCount[u32Records] = static_cast<uint8_t>(u32DataCount);
        batch.u32DataAt[u32Records] = u32DataFill;
        batch.u32LineAt[u32Records] = u32Pos;
        if (__builtin_expect(u32Raw == u32Stride, 1)) {
            u32Pos += u32Stride;
        } else {
            u32Pos += u32Raw;
            u32Stride = u32Raw;
        }
        u32DataFill += u32DataCount;
        u32Records++;
    }
    batch.u32Count = u32Records;
    batch.u64BufferOffset = reader.u64BufferOffset;
    batch.u32LineAt[u32Records] = u32Pos;
    reader.u32Pos = u32Pos;
    return u32Records;
}

// Each of the 128 character codes as a hex digit's value, or 0x80 for any other character.
struct HexValueTable {
    uint8_t u8Value[128];
};
static constexpr HexValueTable makeHexValueTable() {
    HexValueTable table{};
    for (uint32_t u32Char = 0; u32Char < 128; u32Char++)
        table.u8Value[u32Char] = hexDigits.u8Value[u32Char] == 0xFF ? 0x80 : hexDigits.u8Value[u32Char];
    return table;
}
alignas(64) static constexpr HexValueTable hexValueTable = makeHexValueTable();

// Where the 64-byte kernel puts a record's pairs: its data bytes first, then whatever pairs follow
// them, and in the last four bytes the count and the address.
constexpr uint32_t u32HeadAt = 60;
// The permute that places them: for each byte of the result, the byte it takes from the two
// registers of decoded pairs, where pair i is the low byte of 16-bit word i.
struct PairOrder {
    uint8_t u8Index[64];
};
static constexpr PairOrder makePairOrder() {
    PairOrder order{};
    for (uint32_t u32Byte = 0; u32Byte < 64; u32Byte++) {
        const uint32_t u32Pair = u32Byte < u32HeadAt ? u32Byte + 4 : u32Byte - u32HeadAt;
        order.u8Index[u32Byte] = static_cast<uint8_t>(2 * u32Pair);
    }
    return order;
}
alignas(64) static constexpr PairOrder pairOrder = makePairOrder();
// For each data count, the bytes of the placed pairs that a record's checksum adds up: its data,
// its checksum pair, its count and address.
struct SumMasks {
    uint8_t u8Mask[u32MaxRecordDataBytes + 1][64];
};
static constexpr SumMasks makeSumMasks() {
    SumMasks masks{};
    for (uint32_t u32Count = 0; u32Count <= u32MaxRecordDataBytes; u32Count++)
        for (uint32_t u32Byte = 0; u32Byte < 64; u32Byte++)
            masks.u8Mask[u32Count][u32Byte] = u32Byte <= u32Count || u32Byte >= u32HeadAt ? 0xFF : 0;
    return masks;
}
alignas(64) static constexpr SumMasks sumMasks = makeSumMasks();

// The low 16 bytes of a 64-byte register. (The plain cast starts from an undefined register in
// some compilers' headers, which then warn of it.)
__attribute__((target("avx512f"))) static inline __m128i lowQuarter(__m512i zmmBytes) {
    return _mm512_maskz_extracti32x4_epi32(0xF, zmmBytes, 0);
}

// The same loop on 64-byte registers: the 64 characters from the count on, and the 32 after them
// (as far as the longest record reaches), each looked up in one 128-entry byte permute, whose
// result has its top bit set for any character that is no hex digit (a character of 0x80 and up
// keeps its own); the pairs of both registers go into place in one more permute.
template <bool bSound>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,bmi2"))) static uint32_t readPlainBatchAvx512Body(
    MhxReader& reader, RecordBatch& batch) {
    releaseBehind(reader);
    __m512i zmmTableLow = _mm512_load_si512(hexValueTable.u8Value);
    __m512i zmmTableHigh = _mm512_load_si512(hexValueTable.u8Value + 64);
    __m512i zmmWeights = _mm512_set1_epi16(0x0110);
    __m512i zmmOrder = _mm512_load_si512(pairOrder.u8Index);
    __asm__("" : "+v"(zmmTableLow), "+v"(zmmTableHigh), "+v"(zmmWeights), "+v"(zmmOrder));
    const uint8_t* const pu8Bytes = reader.pu8Data;
    uint32_t u32Records = 0;
    uint32_t u32DataFill = 0;
    uint32_t u32Pos = reader.u32Pos;
    uint32_t u32Stride = 0;
    const uint32_t u32Room = reader.u8Stopped || reader.u32Fill <= u32MaxLineChars ? 0 : reader.u32Fill - u32MaxLineChars;
    while (u32Records < u32BatchRecords && u32Pos < u32Room) {
        const char* pcLine = reinterpret_cast<const char*>(pu8Bytes + u32Pos);
        uint16_t u16Type;
        memcpy(&u16Type, pcLine, sizeof(u16Type));
        if (u16Type != u16RecordTypeS2) break;
        const __m512i zmmText = _mm512_loadu_si512(pcLine + u32CountPosition);
        const __m512i zmmTail = _mm512_maskz_loadu_epi8(0xFFFFFFFFu, pcLine + u32CountPosition + 64);
        const __m512i zmmValues = _mm512_permutex2var_epi8(zmmTableLow, zmmText, zmmTableHigh);
        const __m512i zmmTailValues = _mm512_permutex2var_epi8(zmmTableLow, zmmTail, zmmTableHigh);
        const uint64_t u64NoDigitsLow = _mm512_movepi8_mask(_mm512_or_si512(zmmValues, zmmText));
        const uint32_t u32NoDigitsHigh = static_cast<uint32_t>(_mm512_movepi8_mask(_mm512_or_si512(zmmTailValues, zmmTail)));
        const __m512i zmmWords = _mm512_maddubs_epi16(zmmValues, zmmWeights);
        const __m512i zmmPairs =
            _mm512_permutex2var_epi8(zmmWords, zmmOrder, _mm512_maddubs_epi16(zmmTailValues, zmmWeights));
        // The count and the address: the low bytes of the first four words.
        const uint32_t u32Head = static_cast<uint32_t>(
            _pext_u64(static_cast<uint64_t>(_mm_cvtsi128_si64(lowQuarter(zmmWords))), 0x00FF00FF00FF00FFu));
        const uint32_t u32DataCount = (u32Head & 0xFFu) - 4u;
        if (u32DataCount - 1u >= u32MaxRecordDataBytes) break;
        if (((u64NoDigitsLow & digitMasks.u64Low[u32DataCount]) | (u32NoDigitsHigh & digitMasks.u32High[u32DataCount])) != 0)
            break;
        const uint32_t u32Text = recordTextChars(u32DataCount);
        uint16_t u16End;
        memcpy(&u16End, pcLine + u32Text, sizeof(u16End));
        uint32_t u32Raw = u32Text + 2;
        if (u16End != u16CrLf) {
            if ((u16End & 0xFFu) != '\n') break;
            u32Raw = u32Text + 1;
        }
        if (bSound) {
            // Only the low byte of the sum counts: the halves add up bytewise first.
            const __m512i zmmSummed = _mm512_and_si512(zmmPairs, _mm512_load_si512(sumMasks.u8Mask[u32DataCount]));
            const __m256i ymmHalves = _mm256_add_epi8(_mm512_maskz_extracti64x4_epi64(0xF, zmmSummed, 0),
                                                      _mm512_maskz_extracti64x4_epi64(0xF, zmmSummed, 1));
            const __m128i xmmSum = _mm_sad_epu8(
                _mm_add_epi8(_mm256_castsi256_si128(ymmHalves), _mm256_extracti128_si256(ymmHalves, 1)), _mm_setzero_si128());
            const uint32_t u32Sum = static_cast<uint32_t>(_mm_cvtsi128_si32(xmmSum) + _mm_extract_epi16(xmmSum, 4));
            batch.u8Sound[u32Records] = isSoundRecordSum(u32Sum) ? 1 : 0;
        }
        _mm512_storeu_si512(batch.u8Data + u32DataFill, zmmPairs);
        // From here to the end of the batch, the same lines as the AVX2 kernel's: kept apart on
        // purpose, as shared inline functions cost that loop one more instruction a line.
        batch.u32Address[u32Records] = __builtin_bswap32(u32Head) & 0xFFFFFFu;
        batch.u8DataCount[u32Records] = static_cast<uint8_t>(u32DataCount);
        batch.u32DataAt[u32Records] = u32DataFill;
        batch.u32LineAt[u32Records] = u32Pos;
        if (__builtin_expect(u32Raw == u32Stride, 1)) {
            u32Pos += u32Stride;
        } else {
            u32Pos += u32Raw;
            u32Stride = u32Raw;
        }
        u32DataFill += u32DataCount;
        u32Records++;
    }
    batch.u32Count = u32Records;
    batch.u64BufferOffset = reader.u64BufferOffset;
    batch.u32LineAt[u32Records] = u32Pos;
    reader.u32Pos = u32Pos;
    return u32Records;
}
#endif

PlainBatchFunction readPlainBatchAvx512() { return MHX_X86_PATH(CpuFeature::Avx512Vbmi, readPlainBatchAvx512Body<false>); }
PlainBatchFunction readPlainBatchAvx512Sound() {
    return MHX_X86_PATH(CpuFeature::Avx512Vbmi, readPlainBatchAvx512Body<true>);
}
PlainBatchFunction readPlainBatchAvx2() { return MHX_X86_PATH(CpuFeature::Avx2, readPlainBatchAvx2Body<false>); }
PlainBatchFunction readPlainBatchAvx2Sound() { return MHX_X86_PATH(CpuFeature::Avx2, readPlainBatchAvx2Body<true>); }

static const PlainBatchFunction pfnReadPlainBatch =
    fastestOf(fastestOf(readPlainBatchAvx512(), readPlainBatchAvx2()), readPlainBatchPortable);
static const PlainBatchFunction pfnReadPlainBatchSound =
    fastestOf(fastestOf(readPlainBatchAvx512Sound(), readPlainBatchAvx2Sound()), readPlainBatchPortable);

uint32_t readPlainBatch(MhxReader& reader, RecordBatch& batch) {
    return batch.u8WantSound ? pfnReadPlainBatchSound(reader, batch) : pfnReadPlainBatch(reader, batch);
}

void rewindToBatchRecordEnd(MhxReader& reader, const RecordBatch& batch, uint32_t u32Record) {
    reader.u32Pos = batch.u32LineAt[u32Record + 1];
}
