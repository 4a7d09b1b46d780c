// SPDX-License-Identifier: MIT
// surveyRuns.cpp -- the survey of runs of common record lines, as the walk reads them in batches:
// a fed stretch in one pass where it can, else record by record.
#include "info/imageSurvey.h"
#include "info/coverageMap.h"
#include "info/surveyNotes.h"
#include "info/targetImage.h"

// What the lines of a run of common record lines add up to, kept in registers while the run is
// surveyed and written to the survey once.
struct PlainTally {
    uint64_t u64Line;           // the number of the last line surveyed
    uint64_t u64CrLfLines;      // lines ending in CR LF so far
    uint64_t u64PreviousDataEnd;
};

// The first line goes on the line of a piece before it (the rest of a longer line read as a record).
static inline PlainTally startTally(const ImageSurvey& survey) {
    return PlainTally{nextLineNumber(survey) - 1, 0, survey.u64PreviousDataEnd};
}

// Writes back what u32Lines common record lines added up to.
static inline void endTally(ImageSurvey& survey, const PlainTally& tally, uint32_t u32Lines) {
    survey.u64Lines = tally.u64Line;
    survey.u64CrLfLines += tally.u64CrLfLines;
    survey.u64LfLines += u32Lines - tally.u64CrLfLines;
    survey.u64RecordsOfType[2] += u32Lines;
    survey.u64S2RecordLines += u32Lines;
    survey.u64PreviousDataEnd = tally.u64PreviousDataEnd;
    survey.u8NoFinalLineEnd = 0;
    survey.u8UnreadS2 = 0;
    survey.u8PieceBefore = 0;
}

// The facts of a common record line as a line: its number, its line end, its checksum and its
// address order (its type is S2). Returns its number.
static inline uint64_t surveyPlainLine(ImageSurvey& survey, PlainTally& tally, uint32_t u32RawBytes, uint32_t u32Address,
                                       uint32_t u32Count, bool bSound, const WalkInput& input, bool bNoteData = true) {
    const uint64_t u64Line = ++tally.u64Line;
    tally.u64CrLfLines += u32RawBytes == recordTextChars(u32Count) + 2;
    if (!bSound) noteFact(survey.badChecksum, u64Line);
    if (!bSound) noteFact(survey.badDataChecksum, u64Line);
    if (survey.u64TerminationLine != 0) noteFact(survey.dataAfterTermination, u64Line);
    if (bNoteData && u32Address != 0)
        noteData(survey, true, u32Address, uint64_t{u32Address} + u32Count - 1, u64Line, &input);
    noteOrder(survey, tally.u64PreviousDataEnd, u32Address, u32Count, u64Line);
    return u64Line;
}

void surveyPlainRecord(ImageSurvey& survey, uint32_t u32RawBytes, uint32_t u32Address, uint32_t u32Count,
                       const uint8_t* pu8Data, bool bSound, const WalkView& view, const WalkInput& input) {
    PlainTally tally = startTally(survey);
    const uint64_t u64Line = surveyPlainLine(survey, tally, u32RawBytes, u32Address, u32Count, bSound, input);
    endTally(survey, tally, 1);
    loadData(survey, u32Address, u32Count, pu8Data, u64Line, WalkBefore{view.u16ValueBefore, nullptr, 0},
             u32Address != 0 && fedWhole(u32Address, u32Count, view, input));
    if (u32Address == 0) {
        markRecord(survey, 0, u32Count - 1, Cover::AddressZero, input);
        return;
    }
    markDataRecord(survey, u32Address, u32Count, view, input);
    // Most records hold neither byte of the check word.
    if (input.u32CheckAddress - u32Address < u32Count || input.u32CheckAddress + 1u - u32Address < u32Count)
        noteCheckWord(survey, u32Address, u32Count, pu8Data, u64Line, input);
}

// Notes the lines of a fed stretch's records in the cells of their block. The records follow each
// other without a gap, so a cell's first line is that of the first record that reaches into it, and
// its last line that of the last record that starts before the next cell: the stretch's few cells
// are walked, each crossing found by halving, without a division per record.
static void noteStretchLines(ImageSurvey& survey, const RecordBatch& batch, uint32_t u32First, uint32_t u32Count,
                             uint64_t u64FirstLine, uint32_t u32Block, const WalkInput& input) {
    const uint32_t u32BlockFirst = input.pu32AddressList[2 * u32Block];
    const uint32_t u32BlockLast = input.pu32AddressList[2 * u32Block + 1];
    const uint32_t* pu32Start = survey.u32CellStart[u32Block];
    CellLines& cells = survey.cellLines[u32Block];
    const uint32_t u32LastRecord = u32First + u32Count - 1;
    uint32_t u32From = batch.u32Address[u32First];
    uint32_t u32To = batch.u32Address[u32LastRecord] + batch.u8DataCount[u32LastRecord] - 1;
    if (u32To < u32BlockFirst || u32From > u32BlockLast) return;
    if (u32From < u32BlockFirst) u32From = u32BlockFirst;
    if (u32To > u32BlockLast) u32To = u32BlockLast;
    // The record (of the stretch) that holds u32Address: the last one that starts at or below it.
    const auto recordAt = [&](uint32_t u32Address) {
        uint32_t u32Low = u32First;
        uint32_t u32High = u32LastRecord;
        while (u32Low < u32High) {
            const uint32_t u32Middle = (u32Low + u32High + 1) / 2;
            if (batch.u32Address[u32Middle] <= u32Address) {
                u32Low = u32Middle;
            } else {
                u32High = u32Middle - 1;
            }
        }
        return u32Low;
    };
    for (uint32_t u32Cell = lineCellOf(u32BlockFirst, u32BlockLast, u32From);
         u32Cell < u32LineCells && pu32Start[u32Cell] <= u32To; u32Cell++) {
        if (pu32Start[u32Cell] == pu32Start[u32Cell + 1]) continue;  // an empty cell of a small block
        const uint32_t u32CellFrom = pu32Start[u32Cell] > u32From ? pu32Start[u32Cell] : u32From;
        const uint32_t u32CellTo = pu32Start[u32Cell + 1] - 1 < u32To ? pu32Start[u32Cell + 1] - 1 : u32To;
        if (cells.u64First[u32Cell] == 0) cells.u64First[u32Cell] = u64FirstLine + (recordAt(u32CellFrom) - u32First);
        cells.u64Last[u32Cell] = u64FirstLine + (recordAt(u32CellTo) - u32First);
    }
}

// The common case of a fed run, in one pass without a branch per record: every record's checksum
// right, each record starting where the one before ends, the first not below the data before it.
// Then nothing but counts changes, and the run is one stretch. Returns false, having changed
// nothing, for any other run.
static bool surveyPlainStretch(ImageSurvey& survey, const RecordBatch& batch, uint32_t u32First, uint32_t u32Count,
                               const WalkView& view, const WalkInput& input) {
    const uint32_t u32SpanFirst = batch.u32Address[u32First];
    if (u32SpanFirst < survey.u64PreviousDataEnd) return false;
    uint32_t u32Sound = 1;
    uint32_t u32Apart = 0;  // records that do not start where the one before ends
    uint32_t u32End = u32SpanFirst;
    uint32_t u32Bytes = 0;
    for (uint32_t u32Record = u32First; u32Record < u32First + u32Count; u32Record++) {
        const uint32_t u32DataCount = batch.u8DataCount[u32Record];
        u32Sound &= batch.u8Sound[u32Record];
        u32Apart += batch.u32Address[u32Record] != u32End;
        u32End = batch.u32Address[u32Record] + u32DataCount;
        u32Bytes += u32DataCount;
    }
    if (!u32Sound || u32Apart != 0) return false;
    // Each line ends in LF or CR LF: the bytes the lines take beyond their text and an LF each are
    // their CRs.
    const uint32_t u32RawBytes = batch.u32LineAt[u32First + u32Count] - batch.u32LineAt[u32First];
    const uint32_t u32CrLfLines = u32RawBytes - u32Count * (recordTextChars(0) + 1) - 2 * u32Bytes;
    PlainTally tally = startTally(survey);
    // One stretch to the loader: its records' lengths are noted one by one.
    loadRecord(*survey.pTarget, survey.pMap, u32SpanFirst, u32Bytes, batch.u8Data + batch.u32DataAt[u32First],
               tally.u64Line + 1, WalkBefore{view.u16ValueBefore, nullptr, 0}, true);
    for (uint32_t u32Record = u32First; u32Record < u32First + u32Count; u32Record++)
        survey.u64OfLength[batch.u8DataCount[u32Record]]++;
    if (survey.u8TrackLines)
        noteStretchLines(survey, batch, u32First, u32Count, tally.u64Line + 1, view.u8BlockBefore / 2, input);
    tally.u64Line += u32Count;
    tally.u64CrLfLines = u32CrLfLines;
    tally.u64PreviousDataEnd = u32End;
    endTally(survey, tally, u32Count);
    markCounted(*survey.pMap, u32SpanFirst, u32End - 1);
    noteData(survey, true, u32SpanFirst, u32End - 1, tally.u64Line, nullptr);
    survey.block[view.u8BlockBefore / 2].u64BytesFed += u32Bytes;
    return true;
}

void surveyPlainRun(ImageSurvey& survey, const RecordBatch& batch, uint32_t u32First, uint32_t u32Count, const WalkView& view, const WalkInput& input) {
    // A run of more than one fed record lies whole inside one block: its counted addresses are
    // marked a stretch at a time.
    const bool bFedRun = u32Count > 1 && view.bWalking && view.bFed;
    uint32_t u32SpanFirst = batch.u32Address[u32First];
    uint32_t u32SpanEnd = u32SpanFirst;  // the address after the stretch so far
    PlainTally tally = startTally(survey);
    uint64_t u64BytesFed = 0;
    // Where the data lie is noted a stretch at a time too, unless each record's line is kept.
    const bool bPerRecordData = survey.u8TrackLines != 0;
    // A load notes each record's write over counted bytes with its own line.
    if (bFedRun && survey.u64TerminationLine == 0 && survey.pTarget->pass != TargetPass::Load &&
        surveyPlainStretch(survey, batch, u32First, u32Count, view, input))
        return;
    for (uint32_t u32Record = u32First; u32Record < u32First + u32Count; u32Record++) {
        const uint32_t u32Address = batch.u32Address[u32Record];
        const uint32_t u32Bytes = batch.u8DataCount[u32Record];
        const uint8_t* pu8Data = batch.u8Data + batch.u32DataAt[u32Record];
        const uint32_t u32Pos = batch.u32LineAt[u32Record];
        const uint32_t u32RawBytes = batch.u32LineAt[u32Record + 1] - u32Pos;
        if (!bFedRun) {
            surveyPlainRecord(survey, u32RawBytes, u32Address, u32Bytes, pu8Data, batch.u8Sound[u32Record] != 0, view, input);
            continue;
        }
        const uint64_t u64Line = surveyPlainLine(survey, tally, u32RawBytes, u32Address, u32Bytes,
                                                 batch.u8Sound[u32Record] != 0, input, bPerRecordData);
        if (u32Address != u32SpanEnd) {
            markCounted(*survey.pMap, u32SpanFirst, u32SpanEnd - 1);
            if (!bPerRecordData && u32SpanEnd != u32SpanFirst)
                noteData(survey, true, u32SpanFirst, u32SpanEnd - 1, tally.u64Line, nullptr);
            u32SpanFirst = u32Address;
        }
        // The records of the stretch before are marked: a loader's write over them is seen.
        loadData(survey, u32Address, u32Bytes, pu8Data, u64Line,
                 WalkBefore{view.u16ValueBefore, batch.u8Data + batch.u32DataAt[u32First],
                            batch.u32DataAt[u32Record] - batch.u32DataAt[u32First]},
                 true);
        u32SpanEnd = u32Address + u32Bytes;
        u64BytesFed += u32Bytes;
    }
    if (!bFedRun) return;
    endTally(survey, tally, u32Count);
    markCounted(*survey.pMap, u32SpanFirst, u32SpanEnd - 1);
    if (!bPerRecordData) noteData(survey, true, u32SpanFirst, u32SpanEnd - 1, tally.u64Line, nullptr);
    survey.block[view.u8BlockBefore / 2].u64BytesFed += u64BytesFed;
}
