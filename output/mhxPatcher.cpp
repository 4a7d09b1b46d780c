// SPDX-License-Identifier: MIT
// mhxPatcher.cpp -- finds the record of the check address again and rewrites its hex pairs.
#include "output/mhxPatcher.h"

#include <cstdio>
#include <cstring>

#include "scan/hexText.h"
#include "scan/mhxReader.h"
#include "scan/openFile.h"
#include "scan/s2Record.h"

// Reading, positioning, writing or flushing failed while patching.
// Room for a message that names a file: the longest path most systems take, and the text.
constexpr uint32_t u32MaxPathMessage = 4096 + 64;

constexpr const char* pcWriteErrorMessage = "ERROR#303: MHX file write error\n";

enum class Found { Record, None, Truncated, ReadError };

static MhxReader reader;
static PatchPlan plan;

// Reads lines from where the reader stands until a data record holds u32CheckAddress.
static Found searchHolder(S2Record& record, uint32_t u32CheckAddress) {
    for (;;) {
        const LineStatus status = readMhxLine(reader, record);
        if (status == LineStatus::Error) return Found::ReadError;
        if (status == LineStatus::End) return Found::None;
        parseRecordLine(record);
        if (!isDataRecord(record)) continue;
        if (record.u8Truncated) return Found::Truncated;
        if (holdsAddress(record, u32CheckAddress)) return Found::Record;
    }
}

// The record is a complete data record with a byte at u32CheckAddress.
static bool hasByteAt(const S2Record& record, uint32_t u32CheckAddress) {
    return isDataRecord(record) && !record.u8Truncated &&
           u32CheckAddress - record.u32S2Address < record.u8S2DataCount;
}

// Finds the record that holds the check address, leaving the reader right after its line.
static Found findHolder(FILE* pfMhxFile, uint32_t u32CheckAddress, const ScanState& state, S2Record& record) {
    if (state.s32CheckLine > 0) {
        if (openReaderAt(reader, pfMhxFile, state.u64CheckLineOffset) != 0) return Found::ReadError;
        const LineStatus status = readMhxLine(reader, record);
        if (status == LineStatus::Error) return Found::ReadError;
        if (status == LineStatus::Line) parseRecordLine(record);
        if (status == LineStatus::Line && hasByteAt(record, u32CheckAddress)) return Found::Record;
        // The line no longer is what the walk saw: look for the record from the start.
        if (openReaderAt(reader, pfMhxFile, 0) != 0) return Found::ReadError;
        return searchHolder(record, u32CheckAddress);
    }
    // The walk met every line up to its end offset; the first holder among them is the first
    // in the file. Past a 0x1A or the end of the file there is nothing more to search.
    if (state.s64HolderOffset >= 0) {
        if (openReaderAt(reader, pfMhxFile, static_cast<uint64_t>(state.s64HolderOffset)) != 0) return Found::ReadError;
    } else if (state.u8WalkAtEnd) {
        return Found::None;
    } else if (openReaderAt(reader, pfMhxFile, state.u64WalkEndOffset) != 0) {
        return Found::ReadError;
    }
    return searchHolder(record, u32CheckAddress);
}

// Puts u8Byte at u32Position of the line copy and then the record's checksum.
static void editLine(PatchLine& line, uint32_t u32Position, uint8_t u8Byte) {
    putHexPair(line.u8NewLine, u32Position, u8Byte);
    const uint8_t u8Count = line.record.u8S2DataCount;
    putHexPair(line.u8NewLine, u32DataPosition + 2u * u8Count, recordChecksum(line.u8NewLine, u8Count));
}

// Writes u32Length bytes at u64Offset of the file. Returns 0, or 1 on failure.
static int writeAt(FILE* pfFile, uint64_t u64Offset, const char* pcBytes, uint32_t u32Length) {
    if (seekFile(pfFile, u64Offset) != 0) return 1;
    return fwrite(pcBytes, 1, u32Length, pfFile) == u32Length ? 0 : 1;
}

static PatchWriteFunction pfnPatchWrite = writeAt;

void setPatchWriteFunction(PatchWriteFunction pfnWrite) { pfnPatchWrite = pfnWrite != nullptr ? pfnWrite : writeAt; }

// Writes, from pcSource (the edited copy or the line as read), each run of bytes in which the
// edited copy differs from the line as read, at its own offset. Returns 0, or 1 on failure.
static int writeChangedBytes(FILE* pfMhxFile, const PatchLine& line, const char* pcSource) {
    for (uint32_t u32Position = 0; u32Position < line.record.u8LineLength;) {
        if (line.u8NewLine[u32Position] == line.record.u8MhxLine[u32Position]) {
            u32Position++;
            continue;
        }
        uint32_t u32End = u32Position;
        while (u32End < line.record.u8LineLength && line.u8NewLine[u32End] != line.record.u8MhxLine[u32End]) u32End++;
        if (pfnPatchWrite(pfMhxFile, line.record.u64LineOffset + u32Position, pcSource + u32Position,
                          u32End - u32Position) != 0)
            return 1;
        u32Position = u32End;
    }
    return 0;
}

// Writes the line's original bytes back over every byte the patch may have changed.
static void restoreLine(FILE* pfMhxFile, const PatchLine& line) {
    (void)writeChangedBytes(pfMhxFile, line, line.record.u8MhxLine);
}

// Only a regular file can be rewritten in place; a pipe or a device would hang or lose bytes.
static bool isRegularFile(FILE* pfFile) {
    return fileKind(pfFile) == FileKind::Regular;
}

// Reports a failed plan: prints the message and keeps it in the plan. Returns 1.
static int failPlan(PatchPlan& patchPlan, const char* pcMessage) {
    fputs(pcMessage, stderr);
    patchPlan.pcFailure = pcMessage;
    return 1;
}

int planPatch(FILE* pfMhxFile, uint32_t u32CheckAddress, uint16_t u16CheckValue, const ScanState& state,
              PatchPlan& patchPlan) {
    PatchLine& holderLine = patchPlan.holderLine;
    PatchLine& nextLine = patchPlan.nextLine;
    patchPlan.pcFailure = nullptr;
    // Find the record and, for a check word that straddles two records, the next one.
    const Found found = findHolder(pfMhxFile, u32CheckAddress, state, holderLine.record);
    if (found == Found::ReadError) return failPlan(patchPlan, pcWriteErrorMessage);
    if (found == Found::Truncated) return failPlan(patchPlan, pcMhxFileErrorMessage);
    if (found == Found::None) return failPlan(patchPlan, "ERROR#300: CRC16/Checksum address not contained in MHX file\n");

    const S2Record& holder = holderLine.record;
    const uint32_t u32Offset = u32CheckAddress - holder.u32S2Address;
    const bool bStraddles = u32Offset + 1u >= holder.u8S2DataCount;
    patchPlan.u8Straddles = bStraddles ? 1 : 0;
    if (bStraddles) {
        const LineStatus status = readMhxLine(reader, nextLine.record);
        if (status == LineStatus::Error) return failPlan(patchPlan, pcWriteErrorMessage);
        if (status == LineStatus::Line) parseRecordLine(nextLine.record);
        if (status == LineStatus::Line && isDataRecord(nextLine.record) && nextLine.record.u8Truncated)
            return failPlan(patchPlan, pcMhxFileErrorMessage);
        if (status == LineStatus::End || !isDataRecord(nextLine.record) ||
            nextLine.record.u32S2Address != u32CheckAddress + 1u)
            return failPlan(patchPlan, "ERROR#301: CRC16/Checksum address high byte not contained in next MHX record\n");
    }

    // Edit copies of the lines; the check word goes in low byte first.
    const uint8_t u8Low = static_cast<uint8_t>(u16CheckValue & 0xFF);
    const uint8_t u8High = static_cast<uint8_t>(u16CheckValue >> 8);
    memcpy(holderLine.u8NewLine, holder.u8MhxLine, sizeof(holderLine.u8NewLine));
    if (!bStraddles) {
        putHexPair(holderLine.u8NewLine, u32DataPosition + 2u * (u32Offset + 1u), u8High);
    } else {
        memcpy(nextLine.u8NewLine, nextLine.record.u8MhxLine, sizeof(nextLine.u8NewLine));
        editLine(nextLine, u32DataPosition, u8High);
    }
    editLine(holderLine, u32DataPosition + 2u * u32Offset, u8Low);

    return 0;
}

// The ERROR#302 message for pcMhxPath, in a buffer of its own.
static const char* refusalMessage(const char* pcMhxPath) {
    static char u8Message[u32MaxPathMessage];
    snprintf(u8Message, sizeof(u8Message), "ERROR#302: MHX file cannot be opened for update: %s\n", pcMhxPath);
    return u8Message;
}

const char* updateRefusal(const char* pcMhxPath, FILE* pfMhxFile) {
    return isRegularFile(pfMhxFile) && mayWrite(pcMhxPath) ? nullptr : refusalMessage(pcMhxPath);
}

int patchMhxFile(const char* pcMhxPath, uint32_t u32CheckAddress, uint16_t u16CheckValue, const ScanState& state) {
    // Open for update without truncating; binary, so every byte stays as it is.
    FILE* pfMhxFile = fopen(pcMhxPath, "rb+");
    if (pfMhxFile != nullptr && !isRegularFile(pfMhxFile)) {
        fclose(pfMhxFile);
        pfMhxFile = nullptr;
    }
    if (pfMhxFile == nullptr) {
        fputs(refusalMessage(pcMhxPath), stderr);
        return 1;
    }
    if (planPatch(pfMhxFile, u32CheckAddress, u16CheckValue, state, plan) != 0) {
        fclose(pfMhxFile);
        return 1;
    }
    const PatchLine& holderLine = plan.holderLine;
    const PatchLine& nextLine = plan.nextLine;
    const bool bStraddles = plan.u8Straddles != 0;

    // Write back only what changed, then make sure it reached the file.
    int s32Failed = writeChangedBytes(pfMhxFile, holderLine, holderLine.u8NewLine);
    if (bStraddles && s32Failed == 0) s32Failed = writeChangedBytes(pfMhxFile, nextLine, nextLine.u8NewLine);
    if (s32Failed == 0) s32Failed = fflush(pfMhxFile) != 0 ? 1 : 0;
    if (s32Failed != 0) {
        // Put back what was written, as far as the file lets us, so that a failed run leaves the
        // image as it was. Should that fail too, the next run still finds the same value and
        // completes the patch, since the check word is not part of its own value.
        clearerr(pfMhxFile);
        restoreLine(pfMhxFile, holderLine);
        if (bStraddles) restoreLine(pfMhxFile, nextLine);
        fflush(pfMhxFile);
    }
    if (fclose(pfMhxFile) != 0) s32Failed = 1;
    if (s32Failed != 0) {
        fputs(pcWriteErrorMessage, stderr);
        return 1;
    }
    return 0;
}
