// SPDX-License-Identifier: MIT
// imageSurvey.cpp -- the facts of each line, and the addresses each record holds.
#include "info/imageSurvey.h"  // own header first: it must compile on its own
#include "info/surveyNotes.h"

#include <cstring>  // memset

#include "info/coverageMap.h"
#include "info/targetImage.h"
#include "info/s2DataMap.h"
#include "scan/hexText.h"

void startSurvey(ImageSurvey& survey, CoverageMap& map, S2DataMap& s2Data, TargetImage& target,
                 const WalkInput* pTrackLines) {
    memset(&survey, 0, sizeof(survey));
    survey.pMap = &map;
    survey.pS2Data = &s2Data;
    survey.pTarget = &target;
    survey.u64S2First = survey.u64OtherFirst = UINT64_MAX;
    if (pTrackLines == nullptr) return;
    survey.u8TrackLines = 1;
    // Cell c of a block holds the addresses x with (x - first) * cells / size = c, rounded down:
    // from first + c * size / cells, rounded up.
    for (uint32_t u32Index = 0; u32Index < pTrackLines->u8AddressCount; u32Index += 2) {
        const uint64_t u64First = pTrackLines->pu32AddressList[u32Index];
        const uint64_t u64Size = pTrackLines->pu32AddressList[u32Index + 1] - u64First + 1;
        for (uint32_t u32Cell = 0; u32Cell <= u32LineCells; u32Cell++)
            survey.u32CellStart[u32Index / 2][u32Cell] =
                static_cast<uint32_t>(u64First + (u32Cell * u64Size + u32LineCells - 1) / u32LineCells);
    }
}

// Adds u64First..u64Last to a list of at most u32Max ranges (arrays of u32Max + 1): most records
// follow the one before, and only widen the last range. Returns true when it joined the two
// closest ranges to keep to u32Max.
static bool addRange(uint64_t* pu64First, uint64_t* pu64Last, uint32_t& u32Ranges, uint32_t u32Max, uint64_t u64First,
                     uint64_t u64Last) {
    uint32_t u32Count = u32Ranges;
    if (u32Count != 0 && u64First >= pu64First[u32Count - 1] && u64First <= pu64Last[u32Count - 1] + 1) {
        if (u64Last > pu64Last[u32Count - 1]) pu64Last[u32Count - 1] = u64Last;
        return false;
    }
    // In its place in ascending order, then joined with every range it overlaps or touches.
    uint32_t u32At = 0;
    while (u32At < u32Count && pu64First[u32At] < u64First) u32At++;
    for (uint32_t u32Move = u32Count; u32Move > u32At; u32Move--) {
        pu64First[u32Move] = pu64First[u32Move - 1];
        pu64Last[u32Move] = pu64Last[u32Move - 1];
    }
    pu64First[u32At] = u64First;
    pu64Last[u32At] = u64Last;
    u32Count++;
    uint32_t u32Kept = 0;
    for (uint32_t u32Range = 1; u32Range < u32Count; u32Range++) {
        if (pu64First[u32Range] <= pu64Last[u32Kept] + 1) {
            if (pu64Last[u32Range] > pu64Last[u32Kept]) pu64Last[u32Kept] = pu64Last[u32Range];
            continue;
        }
        u32Kept++;
        pu64First[u32Kept] = pu64First[u32Range];
        pu64Last[u32Kept] = pu64Last[u32Range];
    }
    u32Count = u32Kept + 1;
    const bool bJoined = u32Count > u32Max;
    if (bJoined) {
        // The two ranges with the smallest gap between them become one.
        uint32_t u32Closest = 0;
        for (uint32_t u32Range = 1; u32Range + 1 < u32Count; u32Range++)
            if (pu64First[u32Range + 1] - pu64Last[u32Range] < pu64First[u32Closest + 1] - pu64Last[u32Closest])
                u32Closest = u32Range;
        pu64Last[u32Closest] = pu64Last[u32Closest + 1];
        for (uint32_t u32Move = u32Closest + 1; u32Move + 1 < u32Count; u32Move++) {
            pu64First[u32Move] = pu64First[u32Move + 1];
            pu64Last[u32Move] = pu64Last[u32Move + 1];
        }
        u32Count--;
    }
    u32Ranges = u32Count;
    return bJoined;
}

static void addExactRange(ExactRanges& ranges, uint64_t u64First, uint64_t u64Last) {
    if (addRange(ranges.u64First, ranges.u64Last, ranges.u32Count, u32MaxExactRanges, u64First, u64Last)) ranges.u8Joined = 1;
}

// Adds a range of data, apart from and above every range added before (or touching the last), to
// the report's list: each address is counted once.
static void addDataRange(DataRanges& ranges, uint64_t u64First, uint64_t u64Last) {
    ranges.u64Bytes += u64Last - u64First + 1;
    if (addRange(ranges.u64First, ranges.u64Last, ranges.u32Count, u32MaxDataRanges, u64First, u64Last)) ranges.u8Joined = 1;
}

// The report's ranges: S2 data from the S2 data map and above it, S1 and S3 data as read.
static void makeDataRanges(ImageSurvey& survey) {
    uint64_t u64From = 0;
    uint32_t u32RunFirst = 0;
    uint32_t u32RunLast = 0;
    while (nextS2DataRun(*survey.pS2Data, u64From, 0xFFFFFF, u32RunFirst, u32RunLast)) addDataRange(survey.s2Ranges, u32RunFirst, u32RunLast);
    const struct {
        const ExactRanges* pFrom;
        DataRanges* pTo;
    } lists[] = {{&survey.s2Beyond, &survey.s2Ranges}, {&survey.otherExact, &survey.otherRanges}};
    for (const auto& list : lists) {
        for (uint32_t u32Range = 0; u32Range < list.pFrom->u32Count; u32Range++)
            addDataRange(*list.pTo, list.pFrom->u64First[u32Range], list.pFrom->u64Last[u32Range]);
        if (list.pFrom->u8Joined) list.pTo->u8Joined = 1;
    }
}

// Notes the line of a record that holds u64First..u64Last in the cells of the blocks it touches.
static void noteCellLines(ImageSurvey& survey, uint64_t u64First, uint64_t u64Last, uint64_t u64Line,
                          const WalkInput& input) {
    for (uint32_t u32Index = 0; u32Index < input.u8AddressCount; u32Index += 2) {
        const uint32_t u32BlockFirst = input.pu32AddressList[u32Index];
        const uint32_t u32BlockLast = input.pu32AddressList[u32Index + 1];
        if (u64Last < u32BlockFirst || u64First > u32BlockLast) continue;
        const uint32_t u32From = u64First > u32BlockFirst ? static_cast<uint32_t>(u64First) : u32BlockFirst;
        const uint32_t u32To = u64Last < u32BlockLast ? static_cast<uint32_t>(u64Last) : u32BlockLast;
        CellLines& cells = survey.cellLines[u32Index / 2];
        for (uint32_t u32Cell = lineCellOf(u32BlockFirst, u32BlockLast, u32From);
             u32Cell <= lineCellOf(u32BlockFirst, u32BlockLast, u32To); u32Cell++) {
            if (cells.u64First[u32Cell] == 0) cells.u64First[u32Cell] = u64Line;
            cells.u64Last[u32Cell] = u64Line;
        }
    }
}

// Where a data record's bytes lie: the span and ranges of its type's data, and, when kept, its line
// in the block cells it touches.
void noteData(ImageSurvey& survey, bool bS2, uint64_t u64First, uint64_t u64Last, uint64_t u64Line,
                            const WalkInput* pInput) {
    uint64_t& u64SpanFirst = bS2 ? survey.u64S2First : survey.u64OtherFirst;
    uint64_t& u64SpanLast = bS2 ? survey.u64S2Last : survey.u64OtherLast;
    if (u64First < u64SpanFirst) u64SpanFirst = u64First;
    if (u64Last > u64SpanLast) u64SpanLast = u64Last;
    if (!bS2) {
        addExactRange(survey.otherExact, u64First, u64Last);
    } else {
        if (u64First <= 0xFFFFFF)
            markS2Data(*survey.pS2Data, static_cast<uint32_t>(u64First), u64Last < 0xFFFFFF ? static_cast<uint32_t>(u64Last) : 0xFFFFFF);
        if (u64Last > 0xFFFFFF) addExactRange(survey.s2Beyond, u64First > 0xFFFFFF ? u64First : 0x1000000, u64Last);
    }
    if (survey.u8TrackLines && pInput != nullptr) noteCellLines(survey, u64First, u64Last, u64Line, *pInput);
}


// Any S-record line, decoded: its bytes from the count on, when every pair is two plain digits and
// the count agrees with the length. Returns the number of bytes, or 0 for a line that is not such a
// record.
static uint32_t decodeRecord(const char* pcText, uint32_t u32Text, uint8_t* pu8Bytes) {
    if (u32Text < 4 || u32Text % 2 != 0 || u32Text > u32MaxRecordChars) return 0;
    const uint32_t u32Pairs = (u32Text - 2) / 2;
    if (decodeHexPairs(pcText + 2, pu8Bytes, u32Pairs) != u32Pairs) return 0;
    return pu8Bytes[0] + 1u == u32Pairs ? u32Pairs : 0;
}

// Address bytes of an S-record type; 0 for types without data.
static uint32_t addressBytes(char cType) {
    switch (cType) {
        case '1': return 2;
        case '2': return 3;
        case '3': return 4;
        default: return 0;
    }
}

// The header text: printable ASCII kept, anything else as '?'.
static void takeHeader(ImageSurvey& survey, const uint8_t* pu8Bytes, uint32_t u32Bytes) {
    uint32_t u32Chars = 0;
    for (uint32_t u32Byte = 3; u32Byte + 1 < u32Bytes && u32Chars < u32MaxHeaderChars; u32Byte++) {
        const uint8_t u8Char = pu8Bytes[u32Byte];
        survey.u8Header[u32Chars++] = u8Char >= 0x20 && u8Char < 0x7F ? static_cast<char>(u8Char) : '?';
    }
    survey.u8Header[u32Chars] = '\0';
    survey.u8HasHeader = 1;
}

// Marks the block addresses of a record that holds u32First..u32Last and was not fed, with cover.
void markRecord(ImageSurvey& survey, uint32_t u32First, uint32_t u32Last, Cover cover, const WalkInput& input) {
    for (uint32_t u32Index = 0; u32Index < input.u8AddressCount; u32Index += 2) {
        const uint32_t u32BlockFirst = input.pu32AddressList[u32Index];
        const uint32_t u32BlockLast = input.pu32AddressList[u32Index + 1];
        if (u32Last < u32BlockFirst || u32First > u32BlockLast) continue;
        markHeld(*survey.pMap, u32First > u32BlockFirst ? u32First : u32BlockFirst, u32Last < u32BlockLast ? u32Last : u32BlockLast,
                 cover);
    }
}

// A data record of the walk: the part the walk fed is counted; its addresses in other blocks were
// read and not fed, for the walk's reason.
void markDataRecord(ImageSurvey& survey, uint32_t u32Address, uint32_t u32Count, const WalkView& view,
                           const WalkInput& input) {
    const uint32_t u32Last = u32Address + u32Count - 1u;
    const bool bFed = view.bWalking && view.bFed && view.u8BlockBefore < input.u8AddressCount;
    if (bFed) {
        const FedPart part = fedPart(u32Address, u32Count, view.u8BlockBefore, input);
        if (part.u32First <= part.u32Last) markCounted(*survey.pMap, part.u32First, part.u32Last);
        survey.block[view.u8BlockBefore / 2].u64BytesFed += part.u32Bytes;
        // Blocks do not overlap: a record fed whole lies in no other.
        if (part.u32First == u32Address && part.u32Last == u32Last) return;
    }
    if (u32Last < u32Address || u32Last > 0xFFFFFF) return;  // past the 24-bit space: in no other block
    for (uint32_t u32Index = 0; u32Index < input.u8AddressCount; u32Index += 2) {
        const uint32_t u32BlockFirst = input.pu32AddressList[u32Index];
        const uint32_t u32BlockLast = input.pu32AddressList[u32Index + 1];
        if (u32Last < u32BlockFirst || u32Address > u32BlockLast || (bFed && u32Index == view.u8BlockBefore)) continue;
        const Cover cover = notFedReason(static_cast<uint8_t>(u32Index), view) == NotFed::AfterComplete
                                ? Cover::AfterComplete
                                : Cover::CompletingRecord;
        markHeld(*survey.pMap, u32Address > u32BlockFirst ? u32Address : u32BlockFirst, u32Last < u32BlockLast ? u32Last : u32BlockLast,
                 cover);
    }
}

// Notes the records that hold the check word's bytes.
void noteCheckWord(ImageSurvey& survey, uint32_t u32Address, uint32_t u32Count, const uint8_t* pu8Data,
                          uint64_t u64Line, const WalkInput& input) {
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const uint32_t u32Offset = input.u32CheckAddress + u32Byte - u32Address;
        if (u32Offset >= u32Count) continue;
        CheckByteFacts& facts = survey.checkByte[u32Byte];
        if (facts.u32Holders == 0) {
            facts.u8FirstValue = pu8Data[u32Offset];
            facts.u8FirstIsLast = u32Offset + 1u == u32Count;
        }
        if (facts.u32Holders < u32MaxHolderLines) {
            facts.u64HolderLine[facts.u32Holders] = u64Line;
            facts.u8HolderValue[facts.u32Holders] = pu8Data[u32Offset];
        }
        facts.u32Holders++;
    }
}

void loadData(ImageSurvey& survey, uint64_t u64First, uint32_t u32Count, const uint8_t* pu8Data, uint64_t u64Line,
              const WalkBefore& before, bool bFedWhole) {
    if (u32Count < 256) survey.u64OfLength[u32Count]++;
    if (u64First + u32Count > (uint64_t{1} << 32)) noteFact(survey.pastEnd, u64Line);
    loadRecord(*survey.pTarget, survey.pMap, u64First, u32Count, pu8Data, u64Line, before, bFedWhole);
}

bool fedWhole(uint32_t u32Address, uint32_t u32Count, const WalkView& view, const WalkInput& input) {
    if (!view.bWalking || !view.bFed || view.u8BlockBefore >= input.u8AddressCount || u32Count == 0) return false;
    const uint32_t u32Last = u32Address + u32Count - 1u;
    if (u32Last < u32Address) return false;
    for (uint32_t u32Index = 0; u32Index < input.u8AddressCount; u32Index += 2) {
        const bool bMeets = u32Last >= input.pu32AddressList[u32Index] && u32Address <= input.pu32AddressList[u32Index + 1];
        if (bMeets && u32Index != view.u8BlockBefore) return false;
    }
    return true;
}


// The termination record (S7, S8, S9: the first one, and its start address), and data records
// that follow it. u8Bytes holds the line's u32Bytes decoded bytes (0 when it does not decode).
static void noteTermination(ImageSurvey& survey, char cType, const uint8_t* pu8Bytes, uint32_t u32Bytes, bool bWalkRecord,
                            uint64_t u64Line) {
    if (cType >= '7' && cType <= '9') {
        if (survey.u64TerminationLine != 0) return;
        survey.u64TerminationLine = u64Line;
        // S7 has four address bytes, S8 three, S9 two; they follow the count.
        const uint32_t u32AddressBytes = static_cast<uint32_t>('9' - cType) + 2;
        survey.u32StartAddress = 0;
        for (uint32_t u32Byte = 1; u32Byte <= u32AddressBytes && u32Byte < u32Bytes; u32Byte++)
            survey.u32StartAddress = (survey.u32StartAddress << 8) | pu8Bytes[u32Byte];
        return;
    }
    const bool bData = bWalkRecord || (u32Bytes > 2 + addressBytes(cType) && addressBytes(cType) != 0);
    if (survey.u64TerminationLine != 0 && bData) noteFact(survey.dataAfterTermination, u64Line);
}

UnreadWhy unreadRecordWhy(const char* pcText, uint32_t u32Text, uint64_t& u64First, uint64_t& u64Last) {
    UnreadWhy why = UnreadWhy::None;
    if (u32Text >= 3 && memcmp(pcText, "\xEF\xBB\xBF", 3) == 0) {
        why = UnreadWhy::ByteOrderMark;
        pcText += 3;
        u32Text -= 3;
    }
    while (u32Text != 0 && (*pcText == ' ' || *pcText == '\t')) {
        if (why == UnreadWhy::None) why = UnreadWhy::Blanks;
        pcText++;
        u32Text--;
    }
    if (u32Text < 2 || pcText[1] < '1' || pcText[1] > '3' || u32Text > u32MaxRecordChars) return UnreadWhy::None;
    char u8Line[u32MaxRecordChars];
    for (uint32_t u32Char = 0; u32Char < u32Text; u32Char++)
        u8Line[u32Char] = pcText[u32Char] >= 'a' && pcText[u32Char] <= 'z' ? static_cast<char>(pcText[u32Char] - 32) : pcText[u32Char];
    if (u8Line[0] != 'S') return UnreadWhy::None;
    if (why == UnreadWhy::None) {
        if (memcmp(u8Line, pcText, u32Text) == 0) return UnreadWhy::None;
        why = UnreadWhy::LowerCase;
    }
    uint8_t u8Bytes[u32MaxRecordChars / 2];
    const uint32_t u32Bytes = decodeRecord(u8Line, u32Text, u8Bytes);
    const uint32_t u32AddressBytes = addressBytes(u8Line[1]);
    if (u32Bytes < 3 + u32AddressBytes) return UnreadWhy::None;
    u64First = 0;
    for (uint32_t u32Byte = 1; u32Byte <= u32AddressBytes; u32Byte++) u64First = (u64First << 8) | u8Bytes[u32Byte];
    u64Last = u64First + (u32Bytes - 2 - u32AddressBytes) - 1;
    return why;
}

static void noteUnreadRecord(ImageSurvey& survey, const char* pcText, uint32_t u32Text, uint64_t u64Line) {
    uint64_t u64First = 0, u64Last = 0;
    const UnreadWhy why = unreadRecordWhy(pcText, u32Text, u64First, u64Last);
    if (why == UnreadWhy::None) return;
    if (survey.unreadRecordLine.u32Count == 0) {
        survey.firstUnreadWhy = why;
        survey.u64UnreadFirst = u64First;
        survey.u64UnreadLast = u64Last;
    }
    noteFact(survey.unreadRecordLine, u64Line);
}

// The facts of one whole line: its type, checksum, header text, address order, and the block
// addresses held by the records that the walk does not read. pWalkRecord is the walk's data record
// when the line is one; its reading of the line stands. Returns the bytes the line decodes to as an
// S-record, 0 when it does not.
static uint32_t surveyWholeLine(ImageSurvey& survey, const char* pcText, uint32_t u32Text, uint64_t u64Line,
                            const S2Record* pWalkRecord, const WalkInput& input, const WalkBefore& before) {
    if (u32Text < 2 || pcText[0] != 'S' || pcText[1] < '0' || pcText[1] > '9') {
        survey.u64OtherLines++;
        noteUnreadRecord(survey, pcText, u32Text, u64Line);
        return 0;
    }
    const char cType = pcText[1];
    survey.u64RecordsOfType[cType - '0']++;

    uint8_t u8Bytes[u32MaxRecordChars / 2];
    const uint32_t u32Bytes = decodeRecord(pcText, u32Text, u8Bytes);
    noteTermination(survey, cType, u8Bytes, u32Bytes, pWalkRecord != nullptr, u64Line);
    if (u32Bytes != 0) {
        uint32_t u32Sum = 0;
        for (uint32_t u32Byte = 0; u32Byte < u32Bytes; u32Byte++) u32Sum += u8Bytes[u32Byte];
        if (!isSoundRecordSum(u32Sum)) noteFact(survey.badChecksum, u64Line);
        if (!isSoundRecordSum(u32Sum) && cType >= '1' && cType <= '3') noteFact(survey.badDataChecksum, u64Line);
        if (cType == '0' && !survey.u8HasHeader) takeHeader(survey, u8Bytes, u32Bytes);
    }
    survey.u8UnreadS2 = 0;
    if (pWalkRecord != nullptr) {
        noteOrder(survey, survey.u64PreviousDataEnd, pWalkRecord->u32S2Address, pWalkRecord->u8S2DataCount, u64Line);
        return u32Bytes;
    }
    // Records the walk does not read: S2 at load address 0, S1 and S3. (An S2 record elsewhere that
    // the walk did not take as a data record holds nothing for it either.)
    const uint32_t u32AddressBytes = addressBytes(cType);
    if (u32AddressBytes == 0 || u32Bytes < 2 + u32AddressBytes) return u32Bytes;
    const uint32_t u32DataBytes = u32Bytes - 2 - u32AddressBytes;
    uint64_t u64First = 0;
    for (uint32_t u32Byte = 1; u32Byte <= u32AddressBytes; u32Byte++) u64First = (u64First << 8) | u8Bytes[u32Byte];
    // A loader writes every whole data record, whichever mhxsum reads.
    loadData(survey, u64First, u32DataBytes, u8Bytes + 1 + u32AddressBytes, u64Line, before, false);
    if (cType == '2' && u64First != 0) {
        // A line of no data bytes (a count of 4) is no record with a line end either.
        survey.u8UnreadS2 = u32DataBytes != 0;
        return u32Bytes;
    }
    noteOrder(survey, survey.u64PreviousDataEnd, u64First, u32DataBytes, u64Line);
    const uint64_t u64Last = u64First + u32DataBytes - 1;
    if (cType != '2' && u32DataBytes != 0) noteData(survey, false, u64First, u64Last, u64Line, &input);
    if (u32DataBytes == 0 || u64First > 0xFFFFFF) return u32Bytes;
    markRecord(survey, static_cast<uint32_t>(u64First), static_cast<uint32_t>(u64Last < 0xFFFFFF ? u64Last : 0xFFFFFF),
               cType == '2' ? Cover::AddressZero : Cover::OtherRecordType, input);
    return u32Bytes;
}

// A record at load address 0 that the walk reads by its rule where its line is no record of its
// own (characters after its checksum, or a piece of a longer line): its addresses, its order and
// its place after the termination record, as the walk reads it.
static void surveyZeroRecord(ImageSurvey& survey, const S2Record& record, uint64_t u64Line, const WalkInput& input,
                             const WalkBefore& before) {
    loadData(survey, 0, record.u8S2DataCount, record.u8S2Data, u64Line, before, false);
    if (survey.u64TerminationLine != 0) noteFact(survey.dataAfterTermination, u64Line);
    noteOrder(survey, survey.u64PreviousDataEnd, 0, record.u8S2DataCount, u64Line);
    markRecord(survey, 0, record.u8S2DataCount - 1u, Cover::AddressZero, input);
}

// The facts of the long line gathered so far, if any: a line of its own from its first piece on.
static void endLongLine(ImageSurvey& survey, const WalkInput& input, const WalkBefore& before) {
    if (!survey.u8InLongLine) return;
    survey.u8InLongLine = 0;
    surveyWholeLine(survey, survey.u8LongLine, survey.u32LongChars, survey.u64LongFirstLine, nullptr, input, before);
}

// The line's end: CR LF, LF, or none (the last line); and a CR inside it, which mhxsum reads as an
// ordinary character (a file whose lines end in CR alone is one long line to it).
static void noteLineEnd(ImageSurvey& survey, const LineSpan& span, uint32_t u32RawBytes, uint64_t u64Line) {
    if (memchr(span.pcText, '\r', span.u32Text) != nullptr) noteFact(survey.loneCr, u64Line);
    if (span.u8LineEnd) {
        if (u32RawBytes == span.u32Text + 2) {
            survey.u64CrLfLines++;
        } else {
            survey.u64LfLines++;
        }
    }
    survey.u8NoFinalLineEnd = !span.u8LineEnd;
}

// S2 lines the walk reads as records, and those it skips without a word.
static void noteS2Line(ImageSurvey& survey, const LineSpan& span, const S2Record& record, uint64_t u64Line) {
    if (record.u8S2DataCount != 0) {
        survey.u64S2RecordLines++;
        return;
    }
    // A last line that would be a record with a line end has a warning of its own.
    const LineVerdict verdict = lineVerdict(span.pcText, span.u32Text, span.u8LineEnd);
    const bool bOnlyLineEnd = !span.u8LineEnd && lineVerdict(span.pcText, span.u32Text, 1) == LineVerdict::Record;
    if (verdict != LineVerdict::NotS2 && !bOnlyLineEnd) {
        if (survey.skippedLines.u32Count == 0) survey.firstSkippedWhy = verdict;
        noteFact(survey.skippedLines, u64Line);
    }
}

// A piece of a long line (or its last part, which ends it) goes into the whole line gathered so far.
static void gatherPiece(ImageSurvey& survey, const LineSpan& span, uint64_t u64Line, bool bPiece, const WalkInput& input,
                        const WalkBefore& before) {
    if (!survey.u8InLongLine) {
        survey.u32LongChars = 0;
        survey.u64LongFirstLine = u64Line;
        survey.u8InLongLine = 1;
    }
    const uint32_t u32Room = u32MaxLoaderLineChars - survey.u32LongChars;
    const uint32_t u32Take = span.u32Text < u32Room ? span.u32Text : u32Room;
    memcpy(survey.u8LongLine + survey.u32LongChars, span.pcText, u32Take);
    survey.u32LongChars += u32Take;
    if (!bPiece) endLongLine(survey, input, before);
}

void surveyLine(ImageSurvey& survey, const LineSpan& span, uint32_t u32RawBytes, const S2Record& record,
                const WalkView& view, const WalkInput& input) {
    const uint64_t u64Line = nextLineNumber(survey);
    survey.u64Lines = u64Line;
    // Whatever this line loads comes before what the walk fed with it.
    const WalkBefore before{view.u16ValueBefore, nullptr, 0};
    noteLineEnd(survey, span, u32RawBytes, u64Line);
    noteS2Line(survey, span, record, u64Line);
    // The walk's data records, as the walk reads them, piece by piece.
    const bool bWalkRecord = isDataRecord(record) && !record.u8Truncated;
    if (bWalkRecord) {
        noteData(survey, true, record.u32S2Address, uint64_t{record.u32S2Address} + record.u8S2DataCount - 1, u64Line,
                 &input);
        loadData(survey, record.u32S2Address, record.u8S2DataCount, record.u8S2Data, u64Line, before,
                 fedWhole(record.u32S2Address, record.u8S2DataCount, view, input));
        markDataRecord(survey, record.u32S2Address, record.u8S2DataCount, view, input);
        noteCheckWord(survey, record.u32S2Address, record.u8S2DataCount, record.u8S2Data, u64Line, input);
    }
    // A line over 98 characters comes in 99-character pieces, each a line of its own for the walk;
    // the rest of the survey gathers them into the whole line first, but for a piece that the walk
    // reads as a whole S2 record: that piece is a record line of its own for every fact, as it is for
    // the walk. (A piece whose count claims more than it holds is the start of a longer record,
    // which a loader reads whole.)
    const bool bPiece = !span.u8LineEnd && span.u32Text == u32MaxLineChars;
    const bool bLongLine = bPiece || survey.u8PieceBefore;
    if (bPiece && !survey.u8PieceBefore) noteFact(survey.longLine, u64Line);
    survey.u8PieceBefore = bPiece;
    // A record at load address 0 is read by the walk's rule like any other, and never fed; the
    // whole-line facts hold it already when its text decodes as a record.
    const bool bZeroRecord = record.u8S2DataCount != 0 && !bWalkRecord && !record.u8Truncated;
    if (bLongLine && record.u8S2DataCount != 0 && !record.u8Truncated) {
        endLongLine(survey, input, before);
        const uint32_t u32Decoded =
            surveyWholeLine(survey, span.pcText, span.u32Text, u64Line, bWalkRecord ? &record : nullptr, input, before);
        if (bZeroRecord && u32Decoded == 0) surveyZeroRecord(survey, record, u64Line, input, before);
        return;
    }
    if (!bLongLine) {
        const uint32_t u32Decoded =
            surveyWholeLine(survey, span.pcText, span.u32Text, u64Line, bWalkRecord ? &record : nullptr, input, before);
        if (bZeroRecord && u32Decoded == 0) surveyZeroRecord(survey, record, u64Line, input, before);
        return;
    }
    gatherPiece(survey, span, u64Line, bPiece, input, before);
}

void endSurvey(ImageSurvey& survey, const WalkInput& input, uint16_t u16WalkValue) {
    endLongLine(survey, input, WalkBefore{u16WalkValue, nullptr, 0});
    makeDataRanges(survey);
}
