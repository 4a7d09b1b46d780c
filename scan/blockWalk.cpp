// SPDX-License-Identifier: MIT
// blockWalk.cpp -- the block walk: which bytes of which records go into the check value.
#include "scan/blockWalk.h"  // own header first: it must compile on its own

#include "scan/cpuPaths.h"

#include <climits>
#include <cstring>  // memcpy

#if MHX_X86_PATHS
#include <immintrin.h>  // AVX2, used only where the processor reports it
#endif

#include "scan/checkValue.h"
#include "scan/openFile.h"

const char* const pcMhxFileErrorMessage = "ERROR#103: MHX file error\n";

// The common record: wholly inside the current block, holding no byte of the check word, so all
// of it goes into the check at once.
static inline bool isPlainBlockRecord(const S2Record& record, const ScanState& state, const WalkInput& input) {
    const uint32_t u32Address = record.u32S2Address;
    const uint32_t u32Count = record.u8S2DataCount;
    const uint32_t u32RecordLast = u32Address + u32Count - 1u;
    return u32RecordLast >= u32Address && input.pu32AddressList[state.u8BlockIndex] <= u32Address &&
           u32RecordLast <= input.pu32AddressList[state.u8BlockIndex + 1] &&
           input.u32CheckAddress - u32Address >= u32Count && input.u32CheckAddress + 1u - u32Address >= u32Count;
}

void initScanState(ScanState& state) {
    state = ScanState{};
    state.u16CheckValue = u16CheckStart;
    state.s32CheckLine = -1;
    state.s64HolderOffset = -1;
}

// Sets the check value to its start value 0xFFFF.
static void resetCheck(ScanState& state) { state.u16CheckValue = u16CheckStart; }

void accumulateRecord(const S2Record& record, int32_t s32Line, ScanState& state, const WalkInput& input) {
    const uint32_t u32Count = record.u8S2DataCount;
    const uint32_t u32First = input.pu32AddressList[state.u8BlockIndex];
    const uint32_t u32Last = input.pu32AddressList[state.u8BlockIndex + 1];
    const uint32_t u32Address = record.u32S2Address;
    // Offsets of the check word's two bytes within the record, modulo 2^32 like the addresses.
    const uint32_t u32CheckOffset = input.u32CheckAddress - u32Address;
    const uint32_t u32CheckHighOffset = input.u32CheckAddress + 1u - u32Address;
    if (u32CheckOffset < u32Count && state.s32CheckLine == -1) {
        state.s32CheckLine = s32Line;
        state.u64CheckLineOffset = record.u64LineOffset;
    }
    for (uint32_t u32Byte = 0; u32Byte < u32Count; u32Byte++) {
        if (u32Byte == u32CheckOffset || u32Byte == u32CheckHighOffset) continue;
        const uint32_t u32ByteAddress = u32Address + u32Byte;
        if (u32ByteAddress < u32First || u32ByteAddress > u32Last) continue;
        state.u16CheckValue = feedCheck(state.u16CheckValue, input.u8Algorithm, &record.u8S2Data[u32Byte], 1);
    }
}

FedPart fedPart(uint32_t u32Address, uint32_t u32Count, uint8_t u8Block, const WalkInput& input) {
    const uint32_t u32BlockFirst = input.pu32AddressList[u8Block];
    const uint32_t u32BlockLast = input.pu32AddressList[u8Block + 1];
    uint32_t u32First = u32Address;
    const uint32_t u32RecordLast = u32Address + u32Count - 1u;
    // Addresses wrap modulo 2^32 as the walk's do; a block (at most 0xFFFFFF) can only meet the
    // part of a wrapping record that starts again at 0.
    if (u32RecordLast < u32First) u32First = 0;
    FedPart part{u32First > u32BlockFirst ? u32First : u32BlockFirst, u32RecordLast < u32BlockLast ? u32RecordLast : u32BlockLast,
                 0};
    if (part.u32First > part.u32Last) return FedPart{1, 0, 0};
    part.u32Bytes = part.u32Last - part.u32First + 1;
    // The check word is left out wherever it lies.
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const uint32_t u32Check = input.u32CheckAddress + u32Byte;
        if (u32Check >= part.u32First && u32Check <= part.u32Last && u32Check - u32Address < u32Count) part.u32Bytes--;
    }
    return part;
}

NotFed notFedReason(uint8_t u8Block, const WalkView& view) {
    return !view.bWalking || u8Block < view.u8BlockBefore ? NotFed::AfterComplete : NotFed::CompletingRecord;
}

bool walkFeeds(const S2Record& record, const ScanState& state, const WalkInput& input) {
    const uint32_t u32RecordLast = record.u32S2Address + record.u8S2DataCount - 1u;
    return isDataRecord(record) && (state.u8InBlock || u32RecordLast >= input.pu32AddressList[state.u8BlockIndex]);
}

WalkStep walkRecord(const S2Record& record, ScanState& state, const WalkInput& input) {
    if (state.s32LineCounter < INT32_MAX) state.s32LineCounter++;
    if (!isDataRecord(record)) return WalkStep::Next;
    // A count that runs past its line would feed bytes that are not there.
    if (record.u8Truncated) return WalkStep::Failed;
    if (state.s64HolderOffset < 0 && holdsAddress(record, input.u32CheckAddress))
        state.s64HolderOffset = static_cast<int64_t>(record.u64LineOffset);

    const uint32_t u32RecordLast = record.u32S2Address + record.u8S2DataCount - 1u;
    if (u32RecordLast >= input.pu32AddressList[state.u8BlockIndex]) state.u8InBlock = 1;
    // The common record is fed right here; accumulateRecord takes every other.
    if (state.u8InBlock && isPlainBlockRecord(record, state, input)) {
        state.u16CheckValue = feedCheck(state.u16CheckValue, input.u8Algorithm, record.u8S2Data, record.u8S2DataCount);
    } else if (state.u8InBlock) {
        accumulateRecord(record, state.s32LineCounter, state, input);
    }
    // At most one block completes per record; the next one starts with the following record.
    if (u32RecordLast >= input.pu32AddressList[state.u8BlockIndex + 1]) {
        state.u8InBlock = 0;
        state.u8BlockIndex = static_cast<uint8_t>(state.u8BlockIndex + 2);
        if (state.u8BlockIndex >= input.u8AddressCount) return WalkStep::Done;
    }
    return WalkStep::Next;
}

void startWalk(ScanState& state) {
    resetCheck(state);
    state.u8InBlock = 0;
    state.u8BlockIndex = 0;
}

// A record of a batch is inner when it lies wholly inside the current block, short of its last
// address, and holds no byte of the check word: the walk enters the block with it (if it has not
// yet), feeds all of it, and completes nothing. Such records, one after the other, go into the
// check at once.

uint64_t innerRecordsPortable(const RecordBatch& batch, uint32_t u32First, uint32_t u32Last, uint32_t u32Check) {
    uint64_t u64Inner = 0;
    for (uint32_t u32Record = 0; u32Record < batch.u32Count; u32Record++) {
        const uint32_t u32Address = batch.u32Address[u32Record];
        const uint32_t u32Count = batch.u8DataCount[u32Record];
        const uint32_t u32RecordLast = u32Address + u32Count - 1u;
        const bool bInner = u32Address != 0 && u32RecordLast >= u32Address && u32First <= u32Address &&
                            u32RecordLast < u32Last && u32Check - u32Address >= u32Count &&
                            u32Check + 1u - u32Address >= u32Count;
        u64Inner |= uint64_t{bInner} << u32Record;
    }
    return u64Inner;
}

#if MHX_X86_PATHS
// The same, eight records a vector. A batch's addresses are 24-bit, so a record's last address
// never wraps around. Unsigned comparisons are signed ones with the top bits flipped.
__attribute__((target("avx2"))) static uint64_t innerRecordsAvx2Body(const RecordBatch& batch, uint32_t u32First,
                                                                     uint32_t u32Last, uint32_t u32Check) {
    const __m256i ymmFlip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    const __m256i ymmFirst = _mm256_set1_epi32(static_cast<int>(u32First ^ 0x80000000u));
    const __m256i ymmLast = _mm256_set1_epi32(static_cast<int>(u32Last ^ 0x80000000u));
    const __m256i ymmCheck = _mm256_set1_epi32(static_cast<int>(u32Check));
    const __m256i ymmOne = _mm256_set1_epi32(1);
    uint64_t u64Inner = 0;
    for (uint32_t u32Record = 0; u32Record < batch.u32Count; u32Record += 8) {
        const __m256i ymmAddress = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(batch.u32Address + u32Record));
        uint64_t u64Counts;
        memcpy(&u64Counts, batch.u8DataCount + u32Record, sizeof(u64Counts));
        const __m256i ymmCount = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(u64Counts)));
        const __m256i ymmRecordLast = _mm256_sub_epi32(_mm256_add_epi32(ymmAddress, ymmCount), ymmOne);
        const __m256i ymmCountFlipped = _mm256_xor_si256(ymmCount, ymmFlip);
        const __m256i ymmCheckOffset = _mm256_xor_si256(_mm256_sub_epi32(ymmCheck, ymmAddress), ymmFlip);
        const __m256i ymmHighOffset = _mm256_xor_si256(_mm256_sub_epi32(_mm256_add_epi32(ymmCheck, ymmOne), ymmAddress), ymmFlip);
        __m256i ymmOuter = _mm256_cmpeq_epi32(ymmAddress, _mm256_setzero_si256());
        ymmOuter = _mm256_or_si256(ymmOuter, _mm256_cmpgt_epi32(ymmFirst, _mm256_xor_si256(ymmAddress, ymmFlip)));
        ymmOuter = _mm256_or_si256(ymmOuter,
                                   _mm256_xor_si256(_mm256_cmpgt_epi32(ymmLast, _mm256_xor_si256(ymmRecordLast, ymmFlip)),
                                                    _mm256_set1_epi32(-1)));
        ymmOuter = _mm256_or_si256(ymmOuter, _mm256_cmpgt_epi32(ymmCountFlipped, ymmCheckOffset));
        ymmOuter = _mm256_or_si256(ymmOuter, _mm256_cmpgt_epi32(ymmCountFlipped, ymmHighOffset));
        const uint32_t u32Bits = ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(ymmOuter))) & 0xFFu;
        u64Inner |= uint64_t{u32Bits} << u32Record;
    }
    return batch.u32Count >= 64 ? u64Inner : u64Inner & ((uint64_t{1} << batch.u32Count) - 1);
}
#endif

InnerRecordsFunction innerRecordsAvx2() { return MHX_X86_PATH(CpuFeature::Avx2, innerRecordsAvx2Body); }

static const InnerRecordsFunction pfnInnerRecords = fastestOf(innerRecordsAvx2(), innerRecordsPortable);

// The inner records of the batch for the block the walk is at.
static inline uint64_t innerRecords(const RecordBatch& batch, const ScanState& state, const WalkInput& input) {
    return pfnInnerRecords(batch, input.pu32AddressList[state.u8BlockIndex], input.pu32AddressList[state.u8BlockIndex + 1],
                           input.u32CheckAddress);
}

// The listener's run function, when there is one.
static inline void tellRun(const WalkListener* pListener, const RecordBatch& batch, uint32_t u32First,
                           uint32_t u32Count, const WalkView& view) {
    if (pListener != nullptr && pListener->pfnRun != nullptr)
        pListener->pfnRun(pListener->pContext, batch, u32First, u32Count, view);
}

WalkStep walkBatch(MhxReader& reader, const RecordBatch& batch, S2Record& record, ScanState& state,
                   const WalkInput& input, const WalkListener* pListener) {
    uint64_t u64Inner = innerRecords(batch, state, input);
    uint32_t u32Record = 0;
    while (u32Record < batch.u32Count) {
        // The run of inner records from here, fed in one go.
        const uint64_t u64Ahead = ~(u64Inner >> u32Record);
        const uint32_t u32Run = u64Ahead == 0 ? 64 - u32Record : static_cast<uint32_t>(__builtin_ctzll(u64Ahead));
        const uint32_t u32RunStart = u32Record;
        u32Record += u32Run < batch.u32Count - u32Record ? u32Run : batch.u32Count - u32Record;
        if (u32Record > u32RunStart) {
            tellRun(pListener, batch, u32RunStart, u32Record - u32RunStart,
                    WalkView{true, state.u8BlockIndex, state.u8BlockIndex, true, state.u16CheckValue});
            state.u8InBlock = 1;
            const uint32_t u32Lines = u32Record - u32RunStart;
            state.s32LineCounter = INT32_MAX - state.s32LineCounter < static_cast<int32_t>(u32Lines)
                                       ? INT32_MAX
                                       : state.s32LineCounter + static_cast<int32_t>(u32Lines);
            const uint32_t u32From = batch.u32DataAt[u32RunStart];
            const uint32_t u32To = batch.u32DataAt[u32Record - 1] + batch.u8DataCount[u32Record - 1];
            state.u16CheckValue = feedCheck(state.u16CheckValue, input.u8Algorithm, batch.u8Data + u32From, u32To - u32From);
        }
        if (u32Record == batch.u32Count) break;
        // Any other record takes the walk's step.
        const uint32_t u32Count = batch.u8DataCount[u32Record];
        record.u32S2Address = batch.u32Address[u32Record];
        record.u8S2DataCount = static_cast<uint8_t>(u32Count);
        record.u8Truncated = 0;
        record.u64LineOffset = batchLineOffset(batch, u32Record);
        memcpy(record.u8S2Data, batch.u8Data + batch.u32DataAt[u32Record], u32Count);
        const uint8_t u8BlockBefore = state.u8BlockIndex;
        const uint16_t u16ValueBefore = state.u16CheckValue;
        const bool bFed = pListener != nullptr && walkFeeds(record, state, input);
        const WalkStep step = walkRecord(record, state, input);
        tellRun(pListener, batch, u32Record, 1, WalkView{true, u8BlockBefore, state.u8BlockIndex, bFed, u16ValueBefore});
        if (step != WalkStep::Next) {
            rewindToBatchRecordEnd(reader, batch, u32Record);
            return step;
        }
        // A completed block moves the bounds that make a record inner.
        if (state.u8BlockIndex != u8BlockBefore) u64Inner = innerRecords(batch, state, input);
        u32Record++;
    }
    return WalkStep::Next;
}

// The walk's one reader, record and batch: the buffers of the walk under way, set up afresh by each
// walk (openReader starts the reader; a record and a batch are read before they are used). A
// walk cannot run inside another walk, so one set serves every walk of a process, mhxsum's and each
// of mhxinfo's runs in turn.
static MhxReader reader;
static S2Record record;
static RecordBatch batch;

struct WalkJob {
    FILE* pfFile;
    const WalkInput* pInput;
    ScanState* pState;
    const WalkListener* pListener;
};

// Tells the listener, if it wants to hear, where and why reading ended.
static int endWalk(const WalkListener* pListener, WalkEnd end, int s32Status) {
    if (pListener != nullptr && pListener->pfnEnd != nullptr) {
        const bool bBytesAfter = end == WalkEnd::CtrlZ && (reader.u32Fill - reader.u32Pos > 1 || !reader.u8FileEnded);
        const WalkEndFacts facts{end, readerOffset(reader), bBytesAfter,
                                 end == WalkEnd::ShortRecord ? uint32_t{record.u8S2DataCount} : 0u};
        pListener->pfnEnd(pListener->pContext, facts);
    }
    return s32Status;
}

// The walk itself, run guarded: in a build that maps files, a mapped file may shrink under it.
// With a listener that reads to the end, the loop goes on after the last block with bWalking
// false; a listener hears the pieces of a long line one by one, so no batch starts right after a
// 99-character piece while it listens.
static int walkFile(void* pContext) {
    const WalkJob& job = *static_cast<WalkJob*>(pContext);
    const WalkInput& input = *job.pInput;
    ScanState& state = *job.pState;
    const WalkListener* pListener = job.pListener;
    const bool bReadToEnd = pListener != nullptr && pListener->bReadToEnd;
    if (openReader(reader, job.pfFile) != 0) return endWalk(pListener, WalkEnd::ReadError, 1);
    // A listener hears whether each batched record's checksum is right; the walk alone never asks.
    batch.u8WantSound = pListener != nullptr ? 1 : 0;

    bool bWalking = true;
    bool bAfterPiece = false;
    for (;;) {
        // Common record lines come in batches; the line-reading rule takes every other line.
        if (!bAfterPiece && readPlainBatch(reader, batch) != 0) {
            if (!bWalking) {
                tellRun(pListener, batch, 0, batch.u32Count,
                        WalkView{false, state.u8BlockIndex, state.u8BlockIndex, false, state.u16CheckValue});
                continue;
            }
            const WalkStep step = walkBatch(reader, batch, record, state, input, pListener);
            if (step == WalkStep::Failed) return endWalk(pListener, WalkEnd::ShortRecord, 1);
            if (step == WalkStep::Done) {
                state.u64WalkEndOffset = readerOffset(reader);
                if (!bReadToEnd) return endWalk(pListener, WalkEnd::Done, 0);
                bWalking = false;
            }
            continue;
        }
        // Lines are parsed where they lie in the read buffer; the walk never needs their copy.
        LineSpan span;
        const LineStatus status = readRecordSpan(reader, span, record);
        if (status == LineStatus::Error) return endWalk(pListener, WalkEnd::ReadError, 1);
        if (status == LineStatus::End) break;
        record.u64LineOffset = span.u64Offset;
        WalkView view{bWalking, state.u8BlockIndex, state.u8BlockIndex, false, state.u16CheckValue};
        if (bWalking) {
            view.bFed = pListener != nullptr && walkFeeds(record, state, input);
            const WalkStep step = walkRecord(record, state, input);
            if (step == WalkStep::Failed) return endWalk(pListener, WalkEnd::ShortRecord, 1);
            view.u8BlockAfter = state.u8BlockIndex;
            if (step == WalkStep::Done) {
                bWalking = false;
                state.u64WalkEndOffset = readerOffset(reader);
            }
        }
        if (pListener != nullptr) {
            if (pListener->pfnLine != nullptr)
                pListener->pfnLine(pListener->pContext, span, static_cast<uint32_t>(readerOffset(reader) - span.u64Offset),
                                   record, view);
            bAfterPiece = !span.u8LineEnd && span.u32Text == u32MaxLineChars;
        }
        if (!bWalking && !bReadToEnd) return endWalk(pListener, WalkEnd::Done, 0);
    }
    if (bWalking) {
        state.u8WalkAtEnd = 1;
        state.u64WalkEndOffset = readerOffset(reader);
    }
    return endWalk(pListener, reader.u8Stopped ? WalkEnd::CtrlZ : WalkEnd::EndOfFile, 0);
}

int scanBlocks(FILE* pfFile, const WalkInput& input, ScanState& state, const WalkListener* pListener) {
    startWalk(state);
    WalkJob job{pfFile, &input, &state, pListener};
    const int s32Failed = runGuarded(walkFile, &job);
    closeReader(reader);
    return s32Failed;
}
