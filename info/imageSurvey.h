// SPDX-License-Identifier: MIT
// imageSurvey.h -- what mhxinfo learns from each line of the image besides the walk's value: the
// line ends and record types, records with a wrong checksum or out of address order, long lines,
// the S0 header, which block addresses each record holds and whether the walk counted them, and
// the records that hold the check word.
#pragma once

#include <cstdint>

#include "info/coverState.h"
#include "info/targetImage.h"
#include "scan/blockWalk.h"
#include "scan/mhxReader.h"

struct CoverageMap;
struct S2DataMap;
struct TargetImage;

// An S0 record holds at most 252 bytes of text (its count, 255, less the address and checksum).
constexpr uint32_t u32MaxHeaderChars = 252;
// The longest S-record line: the type, then 256 bytes (count to checksum) in hex.
constexpr uint32_t u32MaxRecordChars = 2 + 2 * 256;
constexpr uint32_t u32MaxHolderLines = 4;

// The first line a fact was seen on, and how often.
struct LineFact {
    uint32_t u32Count;
    uint64_t u64FirstLine;  // 0 for none
};

struct BlockFacts {
    uint64_t u64EnteredLine;    // 0 when the walk never entered the block
    uint64_t u64CompletedLine;  // 0 when the walk never completed it
    uint64_t u64BytesFed;       // bytes fed into the value, an address fed twice counting twice
};

// The records that hold one byte of the check word.
struct CheckByteFacts {
    uint32_t u32Holders;                      // S2 data records holding it
    uint64_t u64HolderLine[u32MaxHolderLines];  // the first of them
    uint8_t u8HolderValue[u32MaxHolderLines];   // and the byte each holds there
    uint8_t u8FirstValue;                     // its value in the first holder
    uint8_t u8FirstIsLast;                    // it is the last data byte of its first holder
};

// Why a line that would be a data record is none to mhxsum: what stands before its "S", or its case.
enum class UnreadWhy : uint8_t { None, ByteOrderMark, Blanks, LowerCase };

// Whether a line that is no S-record line (it does not start with S and a digit) would be an S1, S2
// or S3 data record but for a UTF-8 byte order mark or blanks in front, or its lower case: why it is
// none, with the addresses it would hold; None when it would be no record either way.
UnreadWhy unreadRecordWhy(const char* pcText, uint32_t u32Text, uint64_t& u64First, uint64_t& u64Last);

// Where an image's data lie, as ranges of addresses in ascending order; when there would be more than
// the list holds, the two closest ranges become one (with the gap between them) and u8Joined is set.
constexpr uint32_t u32MaxDataRanges = 32;
struct DataRanges {
    uint32_t u32Count;
    uint8_t u8Joined;
    uint64_t u64First[u32MaxDataRanges + 1];
    uint64_t u64Last[u32MaxDataRanges + 1];
    uint64_t u64Bytes;  // the addresses the records hold, each once
};

// The same while the records are read, exact as long as the data lie apart in at most this many
// ranges; the report's DataRanges are made from them at the end.
constexpr uint32_t u32MaxExactRanges = 1024;
struct ExactRanges {
    uint32_t u32Count;
    uint8_t u8Joined;  // there were more: the closest were joined, and the ranges hold their gaps
    uint64_t u64First[u32MaxExactRanges + 1];
    uint64_t u64Last[u32MaxExactRanges + 1];
};

// The lines of the records that hold addresses of each of a block's cells (a 256th of it): the
// first and the last line, 0 for none. Kept only when asked for (a drawing of the blocks).
constexpr uint32_t u32LineCells = 256;
struct CellLines {
    uint64_t u64First[u32LineCells];
    uint64_t u64Last[u32LineCells];
};

struct ImageSurvey {
    CoverageMap* pMap;              // where the addresses each record holds are marked
    S2DataMap* pS2Data;             // and the addresses S2 data records hold
    TargetImage* pTarget;           // where every data record goes as a loader writes it
    uint64_t u64Lines;              // lines as an editor counts them: a line over 98 characters is one
    uint64_t u64LfLines;
    uint64_t u64CrLfLines;
    uint64_t u64RecordsOfType[10];  // S0 to S9
    uint64_t u64OtherLines;         // blank lines, text, anything not starting with S and a digit
    char u8Header[u32MaxHeaderChars + 1];  // the first S0 record's text, printable ASCII, NUL-terminated
    uint8_t u8HasHeader;
    LineFact badChecksum;
    LineFact badDataChecksum;     // those of them that are S1, S2 or S3 data records
    LineFact outOfOrder;
    uint64_t u64OfLength[256];    // data records a loader writes, by data length
    LineFact pastEnd;             // data records that reach beyond 0xFFFFFFFF
    LineFact longLine;
    LineFact skippedLines;        // lines starting with S2 that are no record by the line rule
    LineVerdict firstSkippedWhy;  // why the first of them is none
    uint64_t u64S2RecordLines;    // lines the walk reads as S2 records (data records and those at address 0)
    uint64_t u64TerminationLine;  // the first S7, S8 or S9 record; 0 for none
    uint32_t u32StartAddress;     // its start address
    LineFact dataAfterTermination;  // S1, S2 and S3 data records after it
    // Where the image's data lie: the lowest and highest address of S2 data records, and of S1 and
    // S3 data records (first > last for none).
    uint64_t u64S2First, u64S2Last;
    uint64_t u64OtherFirst, u64OtherLast;
    uint64_t u64PreviousDataEnd;  // the address after the last data record's last byte
    uint8_t u8PieceBefore;        // the last line read was a 99-character piece of a longer line
    uint8_t u8InLongLine;         // pieces of a longer line are being gathered
    char u8LongLine[u32MaxLoaderLineChars];  // the pieces of that line so far (as much as a line read whole holds)
    uint32_t u32LongChars;
    uint64_t u64LongFirstLine;
    uint8_t u8NoFinalLineEnd;     // the last line has no line end
    LineFact loneCr;              // lines holding a CR not followed by LF: an ordinary character to mhxsum
    LineFact unreadRecordLine;    // lines that would be data records but for a byte order mark, blanks or case
    UnreadWhy firstUnreadWhy;     // why the first of them is none
    uint64_t u64UnreadFirst, u64UnreadLast;  // the addresses the first of them would hold
    uint8_t u8UnreadS2;           // the last whole line was an S2 record that the walk did not read
    uint8_t u8CtrlZ;              // a 0x1A ended the file
    uint64_t u64CtrlZOffset;
    uint8_t u8AfterCtrlZ;         // bytes follow the 0x1A
    DataRanges s2Ranges;          // S2 data records (not those at load address 0), from the S2 data map
    DataRanges otherRanges;       // S1 and S3 data records
    ExactRanges s2Beyond;         // S2 data above 0xFFFFFF, beyond the S2 data map
    ExactRanges otherExact;       // S1 and S3 data, as read
    uint8_t u8TrackLines;         // keep cellLines
    CellLines cellLines[u32MaxAddresses / 2];
    uint32_t u32CellStart[u32MaxAddresses / 2][u32LineCells + 1];  // each cell's first address, then the block's end
    BlockFacts block[u32MaxAddresses / 2];
    CheckByteFacts checkByte[2];  // the check address and the address after it
};

// Starts a survey that marks addresses in map and s2Data (cleared already) and hands every data
// record to target (started already); with pTrackLines, it keeps the lines of the records in each
// cell of those blocks.
void startSurvey(ImageSurvey& survey, CoverageMap& map, S2DataMap& s2Data, TargetImage& target,
                 const WalkInput* pTrackLines = nullptr);

// The cell of a block that u32Address lies in.
inline uint32_t lineCellOf(uint32_t u32BlockFirst, uint32_t u32BlockLast, uint32_t u32Address) {
    return static_cast<uint32_t>(uint64_t{u32Address - u32BlockFirst} * u32LineCells /
                                 (uint64_t{u32BlockLast} - u32BlockFirst + 1));
}

// The number of the line the next line the walk reads lies on: the line an editor shows. A piece of
// a longer line is on the line of the piece before it.
inline uint64_t nextLineNumber(const ImageSurvey& survey) {
    return survey.u8PieceBefore ? survey.u64Lines : survey.u64Lines + 1;
}

// Ends the survey at the end of the file, u16WalkValue the walk's value there: a long line still
// being gathered is a line too; the ranges of the data are made from what was read.
void endSurvey(ImageSurvey& survey, const WalkInput& input, uint16_t u16WalkValue);

// Takes one line as the walk's listener hears it (a piece of a longer line counts as a line, as for
// the walk): the bytes it took in the file (text and line end), its record as parsed, and what the
// walk did.
void surveyLine(ImageSurvey& survey, const LineSpan& span, uint32_t u32RawBytes, const S2Record& record,
                const WalkView& view, const WalkInput& input);

// surveyLine for a common record line read in a batch (never a piece of a longer line): the bytes
// it takes in the file, its fields as the batch holds them, and whether its checksum is right.
void surveyPlainRecord(ImageSurvey& survey, uint32_t u32RawBytes, uint32_t u32Address, uint32_t u32Count,
                       const uint8_t* pu8Data, bool bSound, const WalkView& view, const WalkInput& input);

// surveyPlainRecord for records u32First to u32First + u32Count - 1 of a batch. A run of more than
// one fed record is one the walk fed whole into its block.
void surveyPlainRun(ImageSurvey& survey, const RecordBatch& batch, uint32_t u32First, uint32_t u32Count,
                    const WalkView& view, const WalkInput& input);
