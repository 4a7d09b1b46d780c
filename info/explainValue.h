// SPDX-License-Identifier: MIT
// explainValue.h -- which reading of the image gives a value that a target (or another tool)
// computed: mhxsum's walk or the loader's image (0xFF, 0x00 or --fill's byte where nothing is
// written, or only the bytes written), over the blocks as given or changed at their ends, the check
// word left out or included, with mhxsum's algorithms, every published CRC-16 model and the common
// additive sums, the result as is or byte-swapped. Each reading of the data is gathered once into
// every algorithm's register; the loader's image a piece at a time, the pieces joined per range.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cli/runSettings.h"
#include "info/targetImage.h"

// The algorithms, in the order a report lists them: mhxsum's two, the catalogue's CRC-16 models
// (CRC-16/IBM-3740 is mhxsum's CRC16, and not listed twice), the sums.
constexpr uint32_t u32CatalogueCrcs = 30;
constexpr uint32_t u32ExplainSums = 8;
constexpr uint32_t u32ExplainAlgorithms = 2 + u32CatalogueCrcs + u32ExplainSums;

// The CRC registers that the algorithms share: one per polynomial and bit order.
constexpr uint32_t u32CrcEngines = 15;

enum class ExplainRanges : uint8_t {
    Given,         // the blocks as given
    ExclusiveEnd,  // each block's last address left out
    OneMore,       // each block's last address plus one
    Span,          // one range from the first block's first to the last block's last address
    Block,         // one block alone
};

// What the loader's image reads where no record wrote.
enum class ExplainFill : uint8_t { Byte, None };

// One reading of the data: whose bytes, over which ranges, the check word left out or not.
struct ExplainReading {
    uint8_t u8Loader;         // 0: mhxsum's walk; 1: the loader's image
    ExplainFill fill;         // the loader's image: a fill byte, or only the bytes written
    uint8_t u8Fill;
    ExplainRanges ranges;
    uint8_t u8Block;          // ExplainRanges::Block: the block (0-based)
    uint8_t u8CheckIncluded;  // with -p: the check word is part of the data
};

struct ExplainMatch {
    ExplainReading reading;
    uint8_t u8Algorithm;      // index into the algorithms, as explainAlgorithmName names them
    uint8_t u8Swapped;        // the value is the result with its two bytes swapped
    uint8_t u8Differences;    // from mhxsum's own rule: data, ranges, check word, algorithm, byte order
    uint8_t u8TargetsView;    // the reading is what the target computes (mhxinfo's target value)
};

// Readings: the walk and up to four of the loader's, over up to 14 ranges, two ways of the check word.
constexpr uint32_t u32MaxReadings = 5 * (4 + u32MaxAddresses / 2) * 2;
constexpr uint32_t u32MaxMatches = u32MaxReadings * u32ExplainAlgorithms * 2;

// Every CRC register from 0 and the byte sums, over a stream of bytes.
struct ExplainSum {
    uint16_t u16Crc[u32CrcEngines];
    uint64_t u64Bytes;
    uint64_t u64Even, u64Odd;  // the bytes at even and at odd positions of the stream, summed
};

// Pieces of the loader's image between the addresses where a range or the check word starts or ends.
constexpr uint32_t u32MaxPieces = 4 * (u32MaxAddresses / 2) + 8;

struct ExplainRun {
    // Asked for (--explain), and the value.
    uint8_t u8Asked;
    uint16_t u16Value;
    // What was tried: the readings' combinations, and what could not be.
    uint32_t u32Tried;
    uint32_t u32Readings;
    uint8_t u8LoaderRead;       // the loader's image was there to read (a file read again)
    uint8_t u8WalkFailed;       // some walk over other ranges ended with no value
    uint8_t u8WalkUnread;       // the file could not be read again for the walk (a pipe)
    uint8_t u8RangesSkipped;    // some ranges were no valid -ran list (left out)
    uint8_t u8Fills;            // the fill bytes tried, 0xFF and 0x00 first
    uint8_t u8Fill[3];
    uint32_t u32Matches;
    ExplainMatch match[u32MaxMatches];
    // Scratch of the computation: each reading and what every algorithm gives over it.
    ExplainReading reading[u32MaxReadings];
    uint16_t u16Result[u32MaxReadings][u32ExplainAlgorithms];
    ScanState walkState;
    uint32_t u32Pieces;
    uint32_t u32PieceFirst[u32MaxPieces + 1];  // piece p: u32PieceFirst[p] to u32PieceFirst[p + 1] - 1
    ExplainSum pieceSum[4][u32MaxPieces];     // per fill byte, then only the bytes written
    uint8_t u8PieceHoles[u32MaxPieces];       // the piece has addresses nothing wrote: fills differ
    uint32_t u32PieceAt;                      // the piece the loader's bytes reach, in ascending order
    uint64_t u64LoaderAt;                     // and the address after the last of them
};

// Where the loader's image comes from: its bytes handed on in order as a stream pass read them,
// the image a load pass kept, or nowhere (the file could not be read for it).
enum class LoaderSource : uint8_t { Stream, Image, None };

// The span of addresses the loader's image must keep for every range tried: from the first block's
// first address to the last address any reading reads.
void explainSpan(const RunSettings& settings, uint32_t& u32First, uint32_t& u32Last);

// Before the image is read: the fills to try (u8TargetFill, the byte the target's view fills
// with, among them) and the pieces of the span, none of them summed yet.
void startExplain(ExplainRun& explain, const RunSettings& settings, uint8_t u8TargetFill);

// The loader's bytes of u32Count addresses from u32First, in ascending address order from one call
// to the next (the context is the ExplainRun): a stream pass hands them on so.
void explainLoaderBytes(void* pContext, uint32_t u32First, const uint8_t* pu8Data, uint32_t u32Count);

// Tries every reading of the image in pfMhxFile (open, read again from its start) against
// explain.u16Value: the walk's over each range, and the loader's from source (the image in target
// for LoaderSource::Image). u8TargetFill is the byte the target's view fills with.
void explainValue(ExplainRun& explain, const RunSettings& settings, const TargetImage& target, LoaderSource source,
                  uint8_t u8TargetFill, FILE* pfMhxFile);

// The algorithm's name as the report gives it: CRC16, CHECKSUM, a catalogue name, or a sum's.
const char* explainAlgorithmName(uint32_t u32Algorithm);
// Its parameters in words ("poly 0x1021, init 0x0000"), or what the sum is.
void explainAlgorithmWords(uint32_t u32Algorithm, char (&u8Words)[96]);

// The value one reading gives with one algorithm, as is: for tests of the sums and the registers.
uint16_t explainResult(const ExplainSum& sum, uint32_t u32Algorithm);
// Feeds u32Length bytes into every register and the sums.
void explainFeed(ExplainSum& sum, const uint8_t* pu8Data, uint32_t u32Length);

// A match in words, as the text report and the page give it after "0xVALUE = ": the algorithm,
// the data, and each other difference from mhxsum's own rule.
constexpr uint32_t u32MatchWords = 320;
void explainMatchWords(const ExplainMatch& match, const RunSettings& settings, char (&u8Text)[u32MatchWords]);

// What was tried, in words, for a value that no reading gives: the readings and what was not tried.
constexpr uint32_t u32TriedWords = 640;
void explainTriedWords(const ExplainRun& explain, const RunSettings& settings, char (&u8Text)[u32TriedWords]);

// The names of a match's ranges and check word as the JSON report gives them.
const char* explainRangesKey(ExplainRanges ranges);
