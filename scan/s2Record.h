// s2Record.h -- S2 record lines: the line-reading rule, the hex reading, record parsing,
// hex pairs and the record checksum.
#pragma once

#include <cstdint>
#include <cstdio>  // FILE

// A read returns at most this many characters, line end included; longer lines come back in pieces.
constexpr uint32_t u32MaxLineChars = 99;
// Bytes the reader fetches from the file at a time.
constexpr uint32_t u32ReadBufferSize = 256u * 1024u;

// One MHX line and, when it is an S2 record, its fields. One instance per reader; each read overwrites it.
struct S2Record {
    char u8MhxLine[u32MaxLineChars + 1];  // the line as read, its LF included, then a NUL
    uint8_t u8LineLength;                 // characters in u8MhxLine (0 to 99)
    uint64_t u64LineOffset;               // file offset of the line's first byte
    uint32_t u32S2Address;                // load address of data byte 0; 0 for no record
    uint8_t u8S2DataCount;                // number of data bytes; 0 for no record
    uint8_t u8Truncated;                  // the count claims more characters than the line holds
    uint8_t u8S2Data[256];
};

// A buffered binary reader that applies the line-reading rule itself, so that every platform sees
// the same lines: CR LF reads as LF, a lone CR is an ordinary character, 0x1A ends the file.
struct MhxReader {
    FILE* pfFile;
    uint64_t u64BufferOffset;  // file offset of u8Buffer[0]
    uint32_t u32Pos;           // next unread byte in u8Buffer
    uint32_t u32Fill;          // bytes held in u8Buffer
    uint8_t u8FileEnded;       // the file has no more bytes to give
    uint8_t u8Stopped;         // a 0x1A was met: nothing after it is read
    uint8_t u8Buffer[u32ReadBufferSize + 32];  // slack for whole-vector loads near the end; never used as data
};

// Where the next line lies in the reader's buffer, without copying it.
struct LineSpan {
    const char* pcText;   // the line's characters before its line end
    uint32_t u32Text;     // their number
    uint8_t u8LineEnd;    // the line ended in LF or CR LF, which reads as one LF
    uint64_t u64Offset;   // file offset of the line's first byte
};

enum class LineStatus { Line, End, Error };

// Starts reading pfFile at byte offset u64Offset. Returns 0, or 1 when the file cannot be positioned.
int openReaderAt(MhxReader& reader, FILE* pfFile, uint64_t u64Offset);

// Reads the next line into record.u8MhxLine (NUL-terminated), with its length and file offset.
// Returns Line, End at the end of the file or at a 0x1A, or Error when the file cannot be read.
LineStatus readMhxLine(MhxReader& reader, S2Record& record);

// Takes the next line as a span of the reader's buffer, valid until the next read. Same rule and
// results as readMhxLine.
LineStatus nextLineSpan(MhxReader& reader, LineSpan& span);

// nextLineSpan and parseRecordText in one, with a short way for the common record line.
LineStatus readRecordSpan(MhxReader& reader, LineSpan& span, S2Record& record);

// File offset of the byte after the last line read.
uint64_t readerOffset(const MhxReader& reader);

// Positions pfFile at a 64-bit offset. Returns 0, or 1 on failure.
int seekFile(FILE* pfFile, uint64_t u64Offset);

// The one hexadecimal reading: skips white space, takes one sign and a 0x prefix, reads hex digits.
// No digit gives 0 and stops at pcText[0]; beyond 32 bits gives 0xFFFFFFFF; a minus sign negates
// last. Returns the value and, through ppcStop when not null, the character where reading stopped.
uint32_t readHex(const char* pcText, const char** ppcStop);

// The byte written by the two characters at u32Position, read as their own text by readHex.
uint8_t hexPairAt(const char* pcLine, uint32_t u32Position);

// Decodes pairs of plain hex digits from pcText into pu8Out, up to u32Pairs of them, and stops at
// the first pair that is not two digits. Returns the number of bytes decoded. All versions give the
// same; decodeHexPairs is the fastest this processor offers, chosen once at start-up. None reads a
// character beyond pcText[2 * u32Pairs - 1].
uint32_t decodeHexPairs(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs);
uint32_t decodeHexPairsPortable(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs);
// SSE2 where the build targets x86-64 (every such processor has it), else the portable version.
uint32_t decodeHexPairsSse2(const char* pcText, uint8_t* pu8Out, uint32_t u32Pairs);
// The AVX2 version, or null when this processor or build has none. For tests; decodeHexPairs picks it.
using DecodeHexPairsFunction = uint32_t (*)(const char*, uint8_t*, uint32_t);
DecodeHexPairsFunction decodeHexPairsAvx2();

// Writes u8Byte as two upper-case digits over the characters at u32Position.
void putHexPair(char* pcLine, uint32_t u32Position, uint8_t u8Byte);

// The S-record checksum of the count, address and data pairs as the line holds them now:
// 255 minus the low byte of their sum.
uint8_t recordChecksum(const char* pcLine, uint8_t u8DataCount);

// Parses record.u8MhxLine into address, data count and data bytes. A line that is no S2 record
// leaves address and count 0. When the count claims more characters than the line holds,
// u8Truncated is set and no byte past the line is read.
void parseRecordLine(S2Record& record);

// parseRecordLine on a line held elsewhere: u32Text characters and, when u8LineEnd is set, the LF
// that follows them. Reads no character beyond pcText[u32Text - 1]; fills the record's fields but
// not its u8MhxLine.
void parseRecordText(const char* pcText, uint32_t u32Text, uint8_t u8LineEnd, S2Record& record);

// Load address 0 doubles as "no record", so a record there is never fed or patched.
inline bool isDataRecord(const S2Record& record) {
    return record.u32S2Address != 0 && record.u8S2DataCount != 0;
}

// The record's data bytes include u32Address.
inline bool holdsAddress(const S2Record& record, uint32_t u32Address) {
    return record.u32S2Address <= u32Address &&
           u32Address < record.u32S2Address + record.u8S2DataCount;
}
