// SPDX-License-Identifier: MIT
// fixCommand.h -- the commands that fix what mhxinfo warns about: srec_cat rewrites the image
// (sorted, each address once, holes filled, S2 records cut at block boundaries) into fixed.mhx, and
// mhxsum patches the value; and the fix for all, mhxinfo --fix with the run's options.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cli/runSettings.h"

// What a fix does. Fills are half-open: first address, and the address after the last.
constexpr uint32_t u32MaxFills = u32MaxAddresses;
struct FixRecipe {
    uint8_t u8Rewrite;  // srec_cat reads the image and writes fixed.mhx
    uint8_t u8Patch;    // mhxsum patches the value into fixed.mhx (a patch always follows a rewrite: a fix
                        // never writes into the image it reads)
    uint32_t u32Fills;
    uint32_t u32FillFirst[u32MaxFills];
    uint32_t u32FillEnd[u32MaxFills];
};

// A fill (of the run's fill byte) over the holes of u32First..u32End - 1; a fill inside one already there is none.
void addFill(FixRecipe& recipe, uint32_t u32First, uint32_t u32End);

// What every srec_cat command must know about the image and the run.
struct FixContext {
    const RunSettings* pSettings;
    const char* pcMhxsum;         // mhxsum as the reader has it (next to mhxinfo, or on the path)
    uint8_t u8Multiple;           // records overlap: srec_cat refuses them unless told to keep the last
    uint8_t u8IgnoreChecksums;    // records with a wrong checksum: srec_cat refuses to read them otherwise
    uint8_t u8Fill;               // the byte fills write: what the target reads where the image holds nothing
};

// One command as its arguments, the program first.
constexpr uint32_t u32MaxFixArguments = 24 + 4 * u32MaxFills;
constexpr uint32_t u32FixTextBytes = 8192;
struct FixCommand {
    uint8_t u8Windows;  // quoted for Windows' command line (mhxinfo.exe), not a POSIX shell
    uint32_t u32Arguments;
    const char* pcArgument[u32MaxFixArguments];
    char u8Text[u32FixTextBytes];  // the arguments that are made up here
    uint32_t u32TextUsed;
};

// The commands of a recipe, in the order they run: srec_cat's rewrite, then mhxsum's patch; none,
// one or both. Returns how many.
uint32_t buildFix(const FixRecipe& recipe, const FixContext& context, FixCommand (&commands)[2]);

struct InfoFacts;
// The fix for all: mhxinfo, named as it was called, with --fix and the name fixedImageName gives,
// then the run's options as given, less those of the report's form (--json, --html, --explain).
// False when they do not fit in a command.
bool buildFixAll(const InfoFacts& facts, FixCommand& command);

// Names the file the rewrite writes: fixed.mhx in the current folder, or fixed-2.mhx when the
// image itself is fixed.mhx there (however it is named).
const char* fixedImageName(const char* pcMhxFile);

// A command as one line for a POSIX shell: an argument that holds anything but letters, digits and
// _ - . , / : = + @ % goes in single quotes. For Windows (u8Windows): such an argument goes in double
// quotes, with a backslash before each double quote and doubled backslashes before one or at the
// end, as the C runtime reads them. bHtml: escaped as HTML text as well.
void printShellCommand(const FixCommand& command, bool bHtml = false);

// Text as HTML text and attribute values take it: & < > " ' as references, well-formed UTF-8 as it
// is, control characters (C1 ones too, even as UTF-8), noncharacters and any other byte from 0x7F
// on as the four characters \xNN, a byte at a time. The second form takes uLength bytes (a NUL among
// them as \x00).
void printHtmlText(const char* pcText);
void printHtmlText(const char* pcText, size_t uLength);

// A fix as one shell line, its u32Commands commands joined by "&&"; bHtml: as HTML text.
void printFixLine(const FixCommand* pCommands, uint32_t u32Commands, bool bHtml);

// A command as a JSON array of strings.
void printJsonCommand(const FixCommand& command);

// A JSON string of any bytes: quote and backslash escaped, well-formed UTF-8 as it is, control
// characters and any other byte from 0x7F on as \u00XX (a byte read as Latin-1), so that the output
// is valid JSON and valid UTF-8 whatever the text holds.
void printJsonString(const char* pcText);
