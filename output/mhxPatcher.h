// SPDX-License-Identifier: MIT
// mhxPatcher.h -- writes the check value into the MHX file in place.
#pragma once

#include <cstdint>
#include <cstdio>

#include "scan/blockWalk.h"  // ScanState

// One record line as read, and the edited copy that will be written back.
struct PatchLine {
    S2Record record;
    char u8NewLine[u32MaxLineChars + 1];
};

// Where a patch goes: the record that holds the check address and, when the check word straddles
// two records, the next one, each with its edited line.
struct PatchPlan {
    PatchLine holderLine;
    PatchLine nextLine;  // of meaning only when u8Straddles is set
    uint8_t u8Straddles;
    const char* pcFailure;  // the message a failed plan printed, or null
};

// Finds the record or records that the patch of u16CheckValue at u32CheckAddress changes, exactly
// as patchMhxFile does, and edits copies of their lines; writes nothing. pfMhxFile is open for
// reading. Returns 0, or 1 after printing ERROR#103, #300, #301 or #303 (the file stays open).
int planPatch(FILE* pfMhxFile, uint32_t u32CheckAddress, uint16_t u16CheckValue, const ScanState& state,
              PatchPlan& patchPlan);

// The message patchMhxFile ends with when it cannot open the image for update (ERROR#302), told
// beforehand without opening it so: pfMhxFile, the image open for reading, is not a regular file, or
// the file may not be written. Returns the message, or null. Prints nothing, changes nothing.
const char* updateRefusal(const char* pcMhxPath, FILE* pfMhxFile);

// Writes u16CheckValue at u32CheckAddress of the image in pcMhxPath, low byte first, and gives
// every changed record its checksum again. Only the changed hex pairs are written, each at its
// own offset; everything else in the file keeps its bytes. The record is found at the walk's
// check line when there is one, otherwise by a search from the start (helped by what the walk saw).
// Nothing is written until both records are known to be there. Returns 0, or 1 after printing
// ERROR#103, #300, #301, #302 or #303; the file is then unchanged.
int patchMhxFile(const char* pcMhxPath, uint32_t u32CheckAddress, uint16_t u16CheckValue, const ScanState& state);

// How the patcher writes bytes at an offset of the open file: 0 on success, 1 on failure.
// Tests replace it to make a patch fail part-way; null restores the real one.
using PatchWriteFunction = int (*)(FILE* pfFile, uint64_t u64Offset, const char* pcBytes, uint32_t u32Length);
void setPatchWriteFunction(PatchWriteFunction pfnWrite);
