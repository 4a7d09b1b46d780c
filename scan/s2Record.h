// SPDX-License-Identifier: MIT
// s2Record.h -- S2 record lines: the record layout, parsing a line into its fields, and the record
// checksum. The hexadecimal text the fields are written in lives in hexText.h.
#pragma once

#include <cstdint>

// A read returns at most this many characters, line end included; longer lines come back in pieces.
constexpr uint32_t u32MaxLineChars = 99;

// S2 cc aaaaaa dd..dd ss LF -- count at 2, address at 4, data byte b at 10+2b, checksum at 10+2n
constexpr uint32_t u32CountPosition = 2;
constexpr uint32_t u32AddressPosition = 4;
constexpr uint32_t u32AddressDigits = 6;
constexpr uint32_t u32DataPosition = 10;
constexpr uint32_t u32MinRecordChars = 15;  // a record of one data byte, LF included
// The characters of a record of u32DataBytes data bytes before its line end: type, count, address,
// the data pairs and the checksum pair. The checksum pair stands at u32DataPosition + 2n.
constexpr uint32_t recordTextChars(uint32_t u32DataBytes) { return u32DataPosition + 2 * u32DataBytes + 2; }
// Of those, the pairs from the count on: count, address, data and checksum.
constexpr uint32_t recordPairChars(uint32_t u32DataBytes) { return recordTextChars(u32DataBytes) - u32CountPosition; }
// 98 characters before the line end hold at most this many data bytes.
constexpr uint32_t u32MaxRecordDataBytes = (u32MaxLineChars - 1 - recordTextChars(0)) / 2;

// The S-record checksum for the sum of a record's bytes from the count through the data; a record
// is sound when the sum of all its bytes, its checksum included, has the low byte 0xFF.
constexpr uint8_t checksumOfSum(uint32_t u32Sum) { return static_cast<uint8_t>(255u - (u32Sum & 0xFFu)); }
constexpr bool isSoundRecordSum(uint32_t u32SumWithChecksum) { return checksumOfSum(u32SumWithChecksum) == 0; }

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

// The S-record checksum of the count, address and data pairs as the line holds them now:
// 255 minus the low byte of their sum.
uint8_t recordChecksum(const char* pcLine, uint8_t u8DataCount);

// Parses record.u8MhxLine into address, data count and data bytes. A line that is no S2 record
// leaves address and count 0. When the count claims more characters than the line holds,
// u8Truncated is set and no byte past the line is read.
void parseRecordLine(S2Record& record);

// Why a line is no S2 record by the line rule, or Record when it is one (a data record, one at load
// address 0, or one shorter than its count): the steps of parseRecordText that can refuse a line.
enum class LineVerdict { Record, NotS2, Length, CountCharacters, SmallCount };
LineVerdict lineVerdict(const char* pcText, uint32_t u32Text, uint8_t u8LineEnd);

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
