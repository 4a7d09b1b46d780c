// SPDX-License-Identifier: MIT
// drawBlock.cpp -- the segments of a block's drawing, from the coverage map and the survey's lines.
#include "info/drawBlock.h"  // own header first: it must compile on its own

// The lines of the records in the cells that u32First..u32Last of a block touch: 0 and 0 for none.
static void cellLines(const InfoRun& run, uint32_t u32Block, Segment& segment) {
    const CellLines& cells = run.survey.cellLines[u32Block];
    const BlockReport& block = run.facts.block[u32Block];
    segment.u64FirstLine = 0;
    segment.u64LastLine = 0;
    for (uint32_t u32Cell = lineCellOf(block.u32First, block.u32Last, segment.u32First);
         u32Cell <= lineCellOf(block.u32First, block.u32Last, segment.u32Last); u32Cell++) {
        if (cells.u64First[u32Cell] == 0) continue;
        if (segment.u64FirstLine == 0 || cells.u64First[u32Cell] < segment.u64FirstLine)
            segment.u64FirstLine = cells.u64First[u32Cell];
        if (cells.u64Last[u32Cell] > segment.u64LastLine) segment.u64LastLine = cells.u64Last[u32Cell];
    }
}

// A new segment at the end of the block's list, or null when the list is full.
static Segment* addSegment(BlockReport& block, uint32_t u32First, uint32_t u32Last) {
    if (block.u32Segments == u32MaxSegments) return nullptr;
    Segment& segment = block.segment[block.u32Segments++];
    segment = Segment{};
    segment.u32First = u32First;
    segment.u32Last = u32Last;
    return &segment;
}

// Adds a run of one state; a hole's lines are none.
static void addRun(InfoRun& run, uint32_t u32Block, uint32_t u32First, uint32_t u32Last, Cover state) {
    Segment* pSegment = addSegment(run.facts.block[u32Block], u32First, u32Last);
    if (pSegment == nullptr) return;
    pSegment->state = state;
    pSegment->u32Addresses[static_cast<uint32_t>(state)] = u32Last - u32First + 1;
    if (state != Cover::Hole) cellLines(run, u32Block, *pSegment);
}

// Adds the narrow runs gathered so far, and starts a new gathering: one narrow run is drawn as
// itself, at the least width.
static void flushMixed(InfoRun& run, uint32_t u32Block, Segment& mixed) {
    if (mixed.u32Runs == 1) {
        addRun(run, u32Block, mixed.u32First, mixed.u32Last, mixed.state);
    } else if (mixed.u32Runs > 1) {
        Segment* pSegment = addSegment(run.facts.block[u32Block], mixed.u32First, mixed.u32Last);
        if (pSegment != nullptr) {
            *pSegment = mixed;
            pSegment->u8Mixed = 1;
            cellLines(run, u32Block, *pSegment);
        }
    }
    mixed = Segment{};
}

void drawBlock(InfoRun& run, uint32_t u32Block) {
    BlockReport& block = run.facts.block[u32Block];
    block.u32Segments = 0;
    const uint64_t u64Size = uint64_t{block.u32Last} - block.u32First + 1;
    Segment mixed{};
    uint64_t u64From = block.u32First;
    while (u64From <= block.u32Last) {
        Cover state = Cover::Hole;
        uint32_t u32RunLast = 0;
        coverRunAt(run.map, static_cast<uint32_t>(u64From), block.u32Last, state, u32RunLast);
        const uint32_t u32RunFirst = static_cast<uint32_t>(u64From);
        const uint32_t u32Bytes = u32RunLast - u32RunFirst + 1;
        const bool bNarrow = uint64_t{u32Bytes} * u32BarWidth < u64Size * u32MinWidth;
        if (bNarrow) {
            if (mixed.u32Runs == 0) mixed.u32First = u32RunFirst;
            mixed.u32Last = u32RunLast;
            mixed.u32Runs++;
            mixed.state = state;
            mixed.u32Addresses[static_cast<uint32_t>(state)] += u32Bytes;
            if (u32Bytes > mixed.u32Largest) mixed.u32Largest = u32Bytes;
            if (uint64_t{mixed.u32Last - mixed.u32First + 1} * u32BarWidth >= u64Size * u32MixedWidth)
                flushMixed(run, u32Block, mixed);
        } else {
            flushMixed(run, u32Block, mixed);
            addRun(run, u32Block, u32RunFirst, u32RunLast, state);
        }
        u64From = uint64_t{u32RunLast} + 1;
    }
    flushMixed(run, u32Block, mixed);
}
