// SPDX-License-Identifier: MIT
// surveyNotes.h -- what the survey notes of each data record, shared by the line-by-line survey
// (imageSurvey.cpp) and the survey of runs of common record lines (surveyRuns.cpp).
#pragma once

#include <cstdint>

#include "info/imageSurvey.h"
#include "info/targetImage.h"

inline void noteFact(LineFact& fact, uint64_t u64Line) {
    if (fact.u32Count++ == 0) fact.u64FirstLine = u64Line;
}

// Records that start below the end of the data record before them, which u64PreviousDataEnd holds
// (the survey's own, or a run's tally of it).
inline void noteOrder(ImageSurvey& survey, uint64_t& u64PreviousDataEnd, uint64_t u64First, uint32_t u32Bytes,
                             uint64_t u64Line) {
    if (u32Bytes == 0) return;
    if (u64First < u64PreviousDataEnd) noteFact(survey.outOfOrder, u64Line);
    u64PreviousDataEnd = u64First + u32Bytes;
}

// Where a data record's bytes lie: the span of its type's data, the S2 data map or the S1 and S3
// ranges, and, when kept, its line in the block cells it touches (pInput null: not kept).
void noteData(ImageSurvey& survey, bool bS2, uint64_t u64First, uint64_t u64Last, uint64_t u64Line,
              const WalkInput* pInput);

// Marks the block addresses of a record that holds u32First..u32Last and was not fed, with cover.
void markRecord(ImageSurvey& survey, uint32_t u32First, uint32_t u32Last, Cover cover, const WalkInput& input);

// A data record of the walk: the part the walk fed is counted; its addresses in other blocks were
// read and not fed, for the walk's reason.
void markDataRecord(ImageSurvey& survey, uint32_t u32Address, uint32_t u32Count, const WalkView& view,
                    const WalkInput& input);

// A data record as a loader writes it, in file order, before the survey marks what the walk did with
// it: it goes to the target.
// before: the walk's value before the record; bFedWhole: the walk fed all of its block bytes.
void loadData(ImageSurvey& survey, uint64_t u64First, uint32_t u32Count, const uint8_t* pu8Data, uint64_t u64Line,
              const WalkBefore& before, bool bFedWhole);

// Whether the walk fed all of a data record's block bytes: it fed the record, and the record holds
// addresses of the block the walk was at and of no other.
bool fedWhole(uint32_t u32Address, uint32_t u32Count, const WalkView& view, const WalkInput& input);

// Notes the records that hold the check word's bytes.
void noteCheckWord(ImageSurvey& survey, uint32_t u32Address, uint32_t u32Count, const uint8_t* pu8Data,
                   uint64_t u64Line, const WalkInput& input);
