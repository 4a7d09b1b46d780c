// SPDX-License-Identifier: MIT
// warningList.h -- the warnings of one run as data: each decided once, with its text and its fix,
// before anything prints. The rules write the list; the printers only read it.
#pragma once

#include <cstdint>

#include "info/fixCommand.h"

// The pitfalls mhxinfo warns about, each with its name in the report.
enum class WarningKind : uint8_t {
    Holes, AfterComplete, CompletingRecord, AddressZero, S1S3Records, CountedTwice, OutOfOrder, BadChecksum,
    CheckWordTwice, ValueNotHeld, CheckWordNotBlank, NoFinalLineEnd, CtrlZ, SkippedLines, ReadFailure,
    BlockWithoutData, NoS2Records, DataAfterTermination, OptionsFileLastToken, OptionValueCut, CheckWordNotHeld,
    UnreadRecordLine, AddressZeroInBlock, TargetDiffers, Overwritten, CheckWordByteOrder
};
constexpr uint32_t u32WarningKinds = 26;

// What running a warning's fix does. Runs: the command, run as printed, ends the warning. Decision:
// there is no command, the text says what to decide. Blocked: a command exists, but it cannot run
// on this image, for the reason in blockedBy.
enum class Applicability : uint8_t { Runs, Decision, Blocked };
enum class BlockedBy : uint8_t { None, SrecCatCannotRead };

constexpr uint32_t u32WarningTextBytes = 1024;
struct Warning {
    WarningKind kind;
    uint8_t u8Allowed;         // reported, but out of the exit status and the fix for all
    Applicability applicability;
    BlockedBy blockedBy;
    char u8Text[u32WarningTextBytes];
    uint32_t u32Commands;      // the fix: none, one, or a rewrite then a patch
    FixCommand commands[2];
};

// Per block, at most six kinds (or one when reading failed); then the image's own.
constexpr uint32_t u32MaxWarnings = 6 * (u32MaxAddresses / 2) + u32WarningKinds;
struct WarningList {
    uint32_t u32Count;
    Warning warning[u32MaxWarnings];
    uint32_t u32NotAllowed;    // the warnings that make the exit status 2
    uint32_t u32Fixable;       // those of them that have a command
    const char* pcFixAllHeldBack;  // there are fixes, but none for all: why (what mhxinfo --fix would refuse), or null
    char u8HeldBackText[768];
    uint32_t u32FixAllCommands;    // 1: mhxinfo --fix, with the run's options
    FixCommand fixAll[2];
    int s32ExitStatus;         // 3 with -p: a target rejects the check word; else 1 an error, 2 warnings
                               // not allowed, 0
};
