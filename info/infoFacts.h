// SPDX-License-Identifier: MIT
// infoFacts.h -- every figure mhxinfo reports, computed once per run before anything prints: what
// the walk ended with, each block's addresses by state, its runs of holes and its drawing, the
// check word's records and values, the data outside the blocks. Every printer reads these facts
// and nothing else.
#pragma once

#include <cstdint>

#include "cli/runSettings.h"
#include "info/coverState.h"
#include "info/explainValue.h"
#include "info/imageFix.h"
#include "info/imageSurvey.h"
#include "info/reportWords.h"

enum class ReportFormat : uint8_t { Text, Json, Html };

// How the run went up to the value: set by the driver as mhxsum's run sequence goes.
struct RunOutcome {
    uint8_t u8ValueKnown;            // the walk completed every block: the value is known
    uint16_t u16Value;
    const char* pcMessage;           // the message mhxsum would end with at the value, or null
    uint8_t u8PlanKnown;             // with -p: the records the patch would change are known
    uint8_t u8PlanStraddles;         // and the check word straddles two of them
    uint16_t u16PlannedValue;        // the check word as those records hold it now
    ReadFailure readFailure;
    uint64_t u64FailedLine;          // the line where reading failed
    uint32_t u32FailedDataCount;     // the data bytes the failed record's count claims
    const char* pcProcedureMessage;  // ERROR#105 when the procedure file cannot be created, or null
    const char* pcIgnoredLastToken;  // the options file's last token when it is an option, or null
};

// The drawing's width in units; a segment narrower than u32MinWidth stays that wide, and runs of
// fewer than u32MinWidth units are drawn together as one "mixed" segment up to u32MixedWidth units.
constexpr uint32_t u32BarWidth = 1000;
constexpr uint32_t u32MinWidth = 2;
constexpr uint32_t u32MixedWidth = 4;

// A stretch of a block's drawing: a run of addresses in one state, or runs too narrow to draw on
// their own, drawn together.
struct Segment {
    uint32_t u32First, u32Last;
    uint8_t u8Mixed;
    Cover state;                           // a run's state
    uint32_t u32Runs;                      // mixed: the runs drawn together
    uint32_t u32Largest;                   // mixed: the most addresses of one run
    uint32_t u32Addresses[u32CoverKinds];  // mixed: addresses by state
    uint64_t u64FirstLine, u64LastLine;    // the lines of the records in the cells it touches; 0 for none
};

// A segment is at least 2 of the drawing's 1000 units wide, or narrow runs gathered to 4 units,
// or a narrow run before a wide one: at most 500 + 250 + 500 + 1 of them.
constexpr uint32_t u32MaxSegments = 1280;
constexpr uint32_t u32MaxListedHoleRuns = 10000;

struct BlockReport {
    uint32_t u32First, u32Last;
    BlockCover cover;
    uint32_t u32HeldByS2;        // addresses that S2 data records hold, the check word's included
    uint8_t u8WithoutData;       // the block holds no byte of the image
    uint8_t u8HolesToFill;       // a fill would complete its data
    Cover lastState;             // the state of its last address
    uint8_t u8LastAddressHeld;   // an S2 data record that mhxsum reads holds its last address
    uint64_t u64CountedAgain;    // bytes the walk fed beyond one per counted address (records that overlap)
    uint32_t u32ListedRuns;      // the first runs of holes, as many as a report carries (JSON)
    uint32_t u32RunFirst[u32MaxListedHoleRuns];
    uint32_t u32RunLast[u32MaxListedHoleRuns];
    uint32_t u32Segments;        // the drawing (HTML)
    Segment segment[u32MaxSegments];
};

struct CheckWordReport {
    uint32_t u32Block;       // the block (1-based) of its first byte, else its second, or 0
    uint8_t u8Straddles;     // it straddles two records (those mhxsum patches, where it knows them)
    uint8_t u8InFile;        // both bytes are in data records: the value the file holds is known
    uint16_t u16InFile;      // from the records a patch changes, else the first that hold them
    uint8_t u8Loaded;
    uint16_t u16Loaded;      // what a loader writing the records in file order leaves there
    uint8_t u8FileHoldsValue;  // with the value known: the records mhxsum patches hold it
    uint8_t u8HoldsValue;    // and so does what a loader leaves
};

// What a target computes over its Flash, against mhxsum's value, and the check word it would find.
struct TargetReport {
    uint8_t u8Known;           // the image could be read for it
    uint16_t u16Value;
    uint8_t u8Agrees;          // mhxsum's value is known and the same
    uint64_t u64NotCounted;    // block addresses the target reads and mhxsum does not count
    uint64_t u64Overwritten;   // bytes mhxsum counted that a later record wrote again with other bytes
    uint64_t u64CountedAgain;  // bytes mhxsum counted more than once, in every block
    uint32_t u32OverwriteRecords;
    uint64_t u64OverwriteLine;
    uint32_t u32OverwriteFirst;
    uint8_t u8HasFirstDiffering;
    uint32_t u32FirstDiffering;   // the first address (blocks in order) where they differ
    uint8_t u8ByteLoaded[2];   // the check word's bytes: a data record of any type writes each
    uint8_t u8Byte[2];         // and what the last of them leaves there
    uint16_t u16Word;          // with -p: the check word as a loader leaves it, in the byte order the
                               // target reads (the fill byte where no record writes)
    uint8_t u8Accepts;         // with -p: the check word holds the target's value
    uint8_t u8Swapped;         // with -p: it holds the value with its bytes the other way round
};

// The S2 data outside every block: its addresses, its stretches and the first of them.
struct OutsideData {
    uint64_t u64Addresses;
    uint32_t u32Stretches;
    uint64_t u64First, u64Last;
    uint64_t u64End;  // the address after the last stretch
};

struct InfoFacts {
    const RunSettings* pSettings;
    const ImageSurvey* pSurvey;
    const ExplainRun* pExplain;     // --explain: the readings that give its value; null without
    const FixSummary* pWrote;       // --fix: what it wrote, the image these facts are of; null without
    ReportFormat format;
    uint32_t u32AllowedKinds;       // bit k: warnings of kind k are reported but leave the exit status alone
    uint8_t u8Fill;                 // --fill: what a target reads where the image holds nothing
    uint8_t u8BigEndian;            // --big-endian: the target reads the check word high byte first
    int s32Arguments;               // the command line, as given
    const char* const* ppcArguments;
    const char* pcMhxsum;           // mhxsum as the reader has it, for the fixes that patch
    RunOutcome outcome;
    const char* pcEndMessage;       // the message mhxsum ends with, or null
    const char* pcCheckAddressRest;  // with -p: what of its value mhxsum ignores, or null when it reads all
    uint32_t u32Blocks;
    BlockReport block[u32MaxAddresses / 2];
    CheckWordReport checkWord;
    TargetReport target;
    OutsideData s2Outside;
};

inline bool isAllowed(const InfoFacts& facts, WarningKind kind) {
    return (facts.u32AllowedKinds >> static_cast<uint32_t>(kind) & 1u) != 0;
}

inline const char* algorithmName(const RunSettings& settings) {
    return settings.u8Algorithm == CheckAlgorithm::Crc16 ? "CRC16" : "Checksum";
}
