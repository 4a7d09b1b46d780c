// SPDX-License-Identifier: MIT
// targetImage.cpp -- the target's value: fed as the records come while they come in order, else
// read from the loader's image.
#include "info/targetImage.h"  // own header first: it must compile on its own

#include <cstring>

#include "scan/hexText.h"
#include "scan/openFile.h"
#include "scan/s2Record.h"

void startTarget(TargetImage& target, TargetPass pass, const WalkInput& input, uint8_t u8Fill, bool bLeaveOut) {
    target.pass = pass;
    target.u8Fill = u8Fill;
    target.u8LeaveOut = bLeaveOut;
    target.u32CheckAddress = input.u32CheckAddress;
    target.u8Algorithm = input.u8Algorithm;
    target.u8BlockCount = static_cast<uint8_t>(input.u8AddressCount / 2);
    // The stream needs the blocks in ascending order, apart: a record's bytes then come to each
    // block in turn.
    target.u8InOrder = 1;
    // Both start from the start value, and have fed nothing.
    target.u8Shared = 1;
    target.u16Difference = 0;
    target.u64SharedBytes = 0;
    for (uint32_t u32Block = 0; u32Block < target.u8BlockCount; u32Block++) {
        target.u32First[u32Block] = input.pu32AddressList[2 * u32Block];
        target.u32Last[u32Block] = input.pu32AddressList[2 * u32Block + 1];
        if (u32Block > 0 && target.u32First[u32Block] <= target.u32Last[u32Block - 1]) target.u8InOrder = 0;
    }
    target.u32Block = 0;
    target.u64Next = target.u8BlockCount != 0 ? target.u32First[0] : 0;
    target.u16Value = u16CheckStart;
    target.u64Overwritten = 0;
    target.u64Replaced = 0;
    target.u32OverwriteRecords = 0;
    target.u64OverwriteLine = 0;
    target.u32OverwriteFirst = 0;
    target.u8CheckLoaded[0] = target.u8CheckLoaded[1] = 0;
    target.u8CheckByte[0] = target.u8CheckByte[1] = 0;
    target.u8Known = 0;
    target.u16Target = 0;
    target.u8SpanInOrder = target.u8KeepSpan;
    target.u64SpanNext = target.u32KeepFirst;
    if (pass != TargetPass::Load) return;
    if (target.u8KeepSpan) {
        // The span holds the blocks: it is filled, and nothing of it is written yet.
        const uint32_t u32First = target.u32KeepFirst;
        const uint64_t u64End = uint64_t{target.u32KeepLast} + 1;
        const uint64_t u64From = (u32First + u64LargePageBytes - 1) & ~(u64LargePageBytes - 1);
        const uint64_t u64To = u64End & ~(u64LargePageBytes - 1);
        if (u64To > u64From) preferLargePages(target.u8Byte + u64From, u64To - u64From);
        memset(target.u8Byte + u32First, u8Fill, u64End - u32First);
        memset(target.u64Written + u32First / 64, 0, ((u64End + 63) / 64 - u32First / 64) * sizeof(uint64_t));
        return;
    }
    // Where nothing is written, the target reads the fill byte.
    for (uint32_t u32Block = 0; u32Block < target.u8BlockCount; u32Block++) {
        const uint32_t u32First = target.u32First[u32Block];
        const uint64_t u64Bytes = uint64_t{target.u32Last[u32Block]} - u32First + 1;
        const uint64_t u64From = (u32First + u64LargePageBytes - 1) & ~(u64LargePageBytes - 1);
        const uint64_t u64To = (uint64_t{target.u32Last[u32Block]} + 1) & ~(u64LargePageBytes - 1);
        if (u64To > u64From) preferLargePages(target.u8Byte + u64From, u64To - u64From);
        memset(target.u8Byte + u32First, u8Fill, u64Bytes);
    }
}

// Feeds u64Bytes fill bytes.
static void feedFill(TargetImage& target, uint64_t u64Bytes) {
    target.u16Value = feedRepeated(target.u16Value, target.u8Algorithm, target.u8Fill, u64Bytes);
}

// Feeds the bytes of addresses u64From to u64To (pu8Data holds them from u64From on; null: the fill
// byte), the check word left out where it is.
static void feedStretch(TargetImage& target, uint64_t u64From, uint64_t u64To, const uint8_t* pu8Data) {
    while (u64From <= u64To) {
        // The first check-word address in the stretch, if any.
        uint64_t u64Cut = u64To + 1;
        if (target.u8LeaveOut) {
            for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
                const uint64_t u64Check = static_cast<uint32_t>(target.u32CheckAddress + u32Byte);
                if (u64Check >= u64From && u64Check < u64Cut) u64Cut = u64Check;
            }
        }
        const uint64_t u64Bytes = u64Cut - u64From;
        if (pu8Data == nullptr) {
            feedFill(target, u64Bytes);
        } else if (u64Bytes != 0) {
            target.u16Value = feedCheck(target.u16Value, target.u8Algorithm, pu8Data, static_cast<uint32_t>(u64Bytes));
        }
        if (pu8Data != nullptr) pu8Data += u64Bytes + 1;
        u64From = u64Cut + 1;
    }
}

// The stream moves on to address u64To of block u32Block: the addresses it passes, nothing written
// there, are the fill byte.
static void streamFillTo(TargetImage& target, uint32_t u32Block, uint64_t u64To) {
    while (target.u32Block < u32Block) {
        feedStretch(target, target.u64Next, target.u32Last[target.u32Block], nullptr);
        target.u32Block++;
        target.u64Next = target.u32First[target.u32Block];
    }
    if (u64To > target.u64Next) feedStretch(target, target.u64Next, u64To - 1, nullptr);
}

// The difference of two values (the CRC's registers XOR, the checksums subtract), and a value from
// another and their difference once both fed u64Bytes bytes more.
static uint16_t differenceOf(CheckAlgorithm u8Algorithm, uint16_t u16Value, uint16_t u16Other) {
    return u8Algorithm == CheckAlgorithm::Crc16 ? static_cast<uint16_t>(u16Value ^ u16Other)
                                                : static_cast<uint16_t>(u16Value - u16Other);
}
static uint16_t valueFrom(CheckAlgorithm u8Algorithm, uint16_t u16Other, uint16_t u16Difference, uint64_t u64Bytes) {
    return u8Algorithm == CheckAlgorithm::Crc16 ? static_cast<uint16_t>(u16Other ^ crc16AfterZeros(u16Difference, u64Bytes))
                                                : static_cast<uint16_t>(u16Other + u16Difference);
}

// The walk's value before a record.
static uint16_t walkValueBefore(const TargetImage& target, const WalkBefore& before) {
    return before.u32Fed == 0 ? before.u16Value : feedCheck(before.u16Value, target.u8Algorithm, before.pu8Fed, before.u32Fed);
}

// The bytes of u64From to u64To that are fed, the check word left out.
static uint64_t bytesFed(const TargetImage& target, uint64_t u64From, uint64_t u64To) {
    uint64_t u64Bytes = u64To - u64From + 1;
    for (uint32_t u32Byte = 0; u32Byte < 2 && target.u8LeaveOut; u32Byte++) {
        const uint64_t u64Check = static_cast<uint32_t>(target.u32CheckAddress + u32Byte);
        if (u64Check >= u64From && u64Check <= u64To) u64Bytes--;
    }
    return u64Bytes;
}

// Whether the walk fed, from u64From in block u32Block, exactly what the target reads next: it
// fed the record's block bytes, and the stream needs no byte before them. Without -p the walk
// leaves addresses 0 and 1 out, which the target reads.
static bool readsWhatTheWalkFed(const TargetImage& target, uint32_t u32Block, uint64_t u64From, bool bFedWhole) {
    if (!bFedWhole || (!target.u8LeaveOut && u64From <= 1)) return false;
    if (u32Block == target.u32Block) return u64From == target.u64Next;
    return u32Block == target.u32Block + 1 && target.u64Next == uint64_t{target.u32Last[target.u32Block]} + 1 &&
           u64From == target.u32First[u32Block];
}

static void streamRecord(TargetImage& target, uint64_t u64First, uint64_t u64Last, const uint8_t* pu8Data,
                         const WalkBefore& before, bool bFedWhole) {
    for (uint32_t u32Block = 0; u32Block < target.u8BlockCount; u32Block++) {
        if (u64Last < target.u32First[u32Block] || u64First > target.u32Last[u32Block]) continue;
        const uint64_t u64From = u64First > target.u32First[u32Block] ? u64First : target.u32First[u32Block];
        const uint64_t u64To = u64Last < target.u32Last[u32Block] ? u64Last : target.u32Last[u32Block];
        // Back over an address the stream has passed: the bytes must be kept and read in order.
        if (u32Block < target.u32Block || (u32Block == target.u32Block && u64From < target.u64Next)) {
            target.u8InOrder = 0;
            return;
        }
        const bool bShares = readsWhatTheWalkFed(target, u32Block, u64From, bFedWhole);
        if (bShares != (target.u8Shared != 0)) {
            const uint16_t u16Walk = walkValueBefore(target, before);
            if (bShares) {
                // The two meet: from here the target's value follows the walk's.
                target.u16Difference = differenceOf(target.u8Algorithm, target.u16Value, u16Walk);
                target.u64SharedBytes = 0;
            } else {
                // They part: the target goes on from the walk's value before this record.
                target.u16Value = valueFrom(target.u8Algorithm, u16Walk, target.u16Difference, target.u64SharedBytes);
            }
            target.u8Shared = bShares;
        }
        if (bShares) {
            target.u32Block = u32Block;
            target.u64SharedBytes += bytesFed(target, u64From, u64To);
        } else {
            streamFillTo(target, u32Block, u64From);
            feedStretch(target, u64From, u64To, pu8Data + (u64From - u64First));
        }
        target.u64Next = u64To + 1;
    }
}

// Writes the record's bytes in the kept span, and notes the addresses written.
static void keepWritten(TargetImage& target, uint64_t u64First, uint64_t u64Last, const uint8_t* pu8Data) {
    if (u64Last < target.u32KeepFirst || u64First > target.u32KeepLast) return;
    const uint32_t u32From = static_cast<uint32_t>(u64First > target.u32KeepFirst ? u64First : target.u32KeepFirst);
    const uint32_t u32To = static_cast<uint32_t>(u64Last < target.u32KeepLast ? u64Last : target.u32KeepLast);
    for (uint32_t u32Word = u32From / 64; u32Word <= u32To / 64; u32Word++) {
        const uint32_t u32Low = u32Word == u32From / 64 ? u32From % 64 : 0;
        const uint32_t u32High = u32Word == u32To / 64 ? u32To % 64 : 63;
        const uint64_t u64Bits = (~uint64_t{0} >> (63 - u32High)) & (~uint64_t{0} << u32Low);
        // Addresses written before: those whose byte this record changes were replaced.
        for (uint64_t u64Again = target.u64Written[u32Word] & u64Bits; u64Again != 0; u64Again &= u64Again - 1) {
            const uint32_t u32At = u32Word * 64 + static_cast<uint32_t>(__builtin_ctzll(u64Again));
            target.u64Replaced += target.u8Byte[u32At] != pu8Data[u32At - u64First];
        }
        target.u64Written[u32Word] |= u64Bits;
    }
    memcpy(target.u8Byte + u32From, pu8Data + (u32From - u64First), u32To - u32From + 1);
}

void keepLoaderSpan(TargetImage& target, uint32_t u32First, uint32_t u32Last,
                    void (*pfnSpanBytes)(void*, uint32_t, const uint8_t*, uint32_t), void* pSpanContext) {
    target.u8KeepSpan = 1;
    target.u32KeepFirst = u32First;
    target.u32KeepLast = u32Last;
    target.pfnSpanBytes = pfnSpanBytes;
    target.pSpanContext = pSpanContext;
}

// A stream pass hands on the record's bytes in the span while the records come in ascending order.
static void streamSpan(TargetImage& target, uint64_t u64First, uint64_t u64Last, const uint8_t* pu8Data) {
    if (u64Last < target.u32KeepFirst || u64First > target.u32KeepLast) return;
    const uint32_t u32From = static_cast<uint32_t>(u64First > target.u32KeepFirst ? u64First : target.u32KeepFirst);
    const uint32_t u32To = static_cast<uint32_t>(u64Last < target.u32KeepLast ? u64Last : target.u32KeepLast);
    if (u32From < target.u64SpanNext) {
        target.u8SpanInOrder = 0;
        return;
    }
    target.pfnSpanBytes(target.pSpanContext, u32From, pu8Data + (u32From - u64First), u32To - u32From + 1);
    target.u64SpanNext = uint64_t{u32To} + 1;
}

void keepNoSpan(TargetImage& target) { target.u8KeepSpan = 0; }

// Writes the record's bytes in each block, noting those that change a byte the walk counted.
static void loadIntoImage(TargetImage& target, const CoverageMap* pMap, uint64_t u64First, uint64_t u64Last,
                          const uint8_t* pu8Data, uint64_t u64Line) {
    uint64_t u64Changed = 0;
    uint32_t u32FirstChanged = 0;
    for (uint32_t u32Block = 0; u32Block < target.u8BlockCount; u32Block++) {
        if (u64Last < target.u32First[u32Block] || u64First > target.u32Last[u32Block]) continue;
        const uint32_t u32From = static_cast<uint32_t>(u64First > target.u32First[u32Block] ? u64First : target.u32First[u32Block]);
        const uint32_t u32To = static_cast<uint32_t>(u64Last < target.u32Last[u32Block] ? u64Last : target.u32Last[u32Block]);
        uint32_t u32Address = u32From;
        while (pMap != nullptr) {
            Cover state{};
            uint32_t u32RunLast = 0;
            coverRunAt(*pMap, u32Address, u32To, state, u32RunLast);
            if (state == Cover::Counted) {
                for (uint32_t u32At = u32Address; u32At <= u32RunLast; u32At++) {
                    if (target.u8Byte[u32At] == pu8Data[u32At - u64First]) continue;
                    if (u64Changed++ == 0) u32FirstChanged = u32At;
                }
            }
            if (u32RunLast >= u32To) break;
            u32Address = u32RunLast + 1;
        }
        if (!target.u8KeepSpan) memcpy(target.u8Byte + u32From, pu8Data + (u32From - u64First), u32To - u32From + 1);
    }
    if (target.u8KeepSpan) keepWritten(target, u64First, u64Last, pu8Data);
    if (u64Changed == 0) return;
    if (target.u32OverwriteRecords++ == 0) {
        target.u64OverwriteLine = u64Line;
        target.u32OverwriteFirst = u32FirstChanged;
    }
    target.u64Overwritten += u64Changed;
}

void loadRecord(TargetImage& target, const CoverageMap* pMap, uint64_t u64First, uint32_t u32Count,
                const uint8_t* pu8Data, uint64_t u64Line, const WalkBefore& before, bool bFedWhole) {
    if (u32Count == 0) return;
    const uint64_t u64Last = u64First + u32Count - 1;
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const uint32_t u32Check = target.u32CheckAddress + u32Byte;
        if (u32Check < u64First || u32Check > u64Last) continue;
        target.u8CheckLoaded[u32Byte] = 1;
        target.u8CheckByte[u32Byte] = pu8Data[u32Check - u64First];
    }
    if (target.pass == TargetPass::Stream && target.u8SpanInOrder) streamSpan(target, u64First, u64Last, pu8Data);
    if (target.pass == TargetPass::Load) {
        loadIntoImage(target, pMap, u64First, u64Last, pu8Data, u64Line);
    } else if (target.u8InOrder) {
        streamRecord(target, u64First, u64Last, pu8Data, before, bFedWhole);
    }
}

bool readLoaderRecord(const char* pcLine, uint32_t u32Chars, LoaderLineEnd end, LoaderRecord& record) {
    if (u32Chars < 4 || pcLine[0] != 'S' || pcLine[1] < '1' || pcLine[1] > '3') return false;
    // An S2 line that mhxsum reads as a record (whole up to 98 characters, else its first 99) is
    // read by its count: what follows the record's own characters is no part of it.
    uint8_t u8Count = 0;
    if (pcLine[1] == '2' && decodeHexPairs(pcLine + 2, &u8Count, 1) == 1) {
        const uint32_t u32RecordChars = 2 + 2 * (u8Count + 1u);
        const bool bWhole = u32Chars < u32MaxLineChars;
        const uint32_t u32Seen = bWhole ? u32Chars : u32MaxLineChars;
        if (u32RecordChars < u32Chars && u32RecordChars <= u32Seen &&
            lineVerdict(pcLine, u32Seen, bWhole && end != LoaderLineEnd::None ? 1 : 0) == LineVerdict::Record)
            u32Chars = u32RecordChars;
    }
    if (u32Chars % 2 != 0) return false;
    const uint32_t u32Pairs = (u32Chars - 2) / 2;
    if (u32Pairs > sizeof(record.u8Bytes) || decodeHexPairs(pcLine + 2, record.u8Bytes, u32Pairs) != u32Pairs ||
        record.u8Bytes[0] + 1u != u32Pairs)
        return false;
    const uint32_t u32AddressBytes = static_cast<uint32_t>(pcLine[1] - '0') + 1;
    if (u32Pairs < 3 + u32AddressBytes) return false;
    record.cType = pcLine[1];
    record.u64First = 0;
    for (uint32_t u32Byte = 1; u32Byte <= u32AddressBytes; u32Byte++) record.u64First = record.u64First << 8 | record.u8Bytes[u32Byte];
    record.u32Count = u32Pairs - 2 - u32AddressBytes;
    record.pu8Data = record.u8Bytes + 1 + u32AddressBytes;
    uint32_t u32Sum = 0;
    for (uint32_t u32Byte = 0; u32Byte < u32Pairs; u32Byte++) u32Sum += record.u8Bytes[u32Byte];
    record.u8Sound = (u32Sum & 0xFF) == 0xFF;
    return true;
}

// A reading of lines: the line gathered so far where it began in an earlier piece of the file.
struct LoaderLines {
    TargetImage& target;
    LoaderLineFunction pfnLine;
    void* pContext;
    uint32_t u32Chars;
    bool bTooLong;
};

// Takes the next uBytes of the file: each line that ends in them goes to the listener, from where it
// lies when it lies there whole, else from the line gathered. Returns true when a 0x1A ended the file.
static bool takeLoaderBytes(LoaderLines& lines, const char* pcData, size_t uBytes) {
    TargetImage& target = lines.target;
    bool bCut = false;
    if (const void* pCut = memchr(pcData, '\x1A', uBytes)) {
        uBytes = static_cast<size_t>(static_cast<const char*>(pCut) - pcData);
        bCut = true;
    }
    size_t uAt = 0;
    while (uAt < uBytes) {
        const char* pcFrom = pcData + uAt;
        const char* pcLf = static_cast<const char*>(memchr(pcFrom, '\n', uBytes - uAt));
        const size_t uPiece = pcLf != nullptr ? static_cast<size_t>(pcLf - pcFrom) : uBytes - uAt;
        uAt += uPiece;
        if (pcLf != nullptr && lines.u32Chars == 0 && !lines.bTooLong) {
            // A whole line here: as it lies (the CR of its line end not counted in its length).
            const bool bCr = uPiece != 0 && pcFrom[uPiece - 1] == '\r';
            const bool bWhole = uPiece - (bCr ? 1 : 0) <= u32MaxLoaderLineChars;
            lines.pfnLine(lines.pContext, pcFrom, static_cast<uint32_t>(bWhole ? (bCr ? uPiece - 1 : uPiece) : 0), bWhole,
                          bCr ? LoaderLineEnd::CrLf : LoaderLineEnd::Lf);
            uAt++;
            continue;
        }
        // The piece goes after what the line holds so far, as far as the line buffer takes it.
        if (!lines.bTooLong) {
            const size_t uRoom = sizeof(target.u8Line) - lines.u32Chars;
            const size_t uTaken = uPiece < uRoom ? uPiece : uRoom;
            memcpy(target.u8Line + lines.u32Chars, pcFrom, uTaken);
            lines.u32Chars += static_cast<uint32_t>(uTaken);
            lines.bTooLong = uTaken < uPiece;
        }
        if (pcLf == nullptr) break;
        uAt++;
        const bool bCr = lines.u32Chars != 0 && !lines.bTooLong && target.u8Line[lines.u32Chars - 1] == '\r';
        const uint32_t u32Text = bCr ? lines.u32Chars - 1 : lines.u32Chars;
        const bool bWhole = !lines.bTooLong && u32Text <= u32MaxLoaderLineChars;
        lines.pfnLine(lines.pContext, target.u8Line, bWhole ? u32Text : 0, bWhole, bCr ? LoaderLineEnd::CrLf : LoaderLineEnd::Lf);
        lines.u32Chars = 0;
        lines.bTooLong = false;
    }
    return bCut;
}

int readLoaderLines(TargetImage& target, FILE* pfFile, LoaderLineFunction pfnLine, void* pContext) {
    LoaderLines lines{target, pfnLine, pContext, 0, false};
    // A pipe cannot be positioned: it is read from where it stands.
    if (seekFile(pfFile, 0) != 0) clearerr(pfFile);
    for (;;) {
        const size_t uRead = fread(target.u8Read, 1, sizeof(target.u8Read), pfFile);
        if (uRead == 0 && ferror(pfFile)) return 1;
        if (uRead == 0 || takeLoaderBytes(lines, target.u8Read, uRead)) break;
    }
    // The last line, without a line end.
    if (lines.u32Chars != 0 || lines.bTooLong) {
        const bool bWhole = !lines.bTooLong && lines.u32Chars <= u32MaxLoaderLineChars;
        pfnLine(pContext, target.u8Line, bWhole ? lines.u32Chars : 0, bWhole, LoaderLineEnd::None);
    }
    return 0;
}

void endTarget(TargetImage& target, uint16_t u16WalkValue) {
    if (target.pass == TargetPass::Stream) {
        if (!target.u8InOrder) return;
        // Where the two still share, the target's value follows the walk's to its end; the fill
        // byte follows.
        if (target.u8Shared)
            target.u16Value = valueFrom(target.u8Algorithm, u16WalkValue, target.u16Difference, target.u64SharedBytes);
        if (target.u8BlockCount != 0) {
            streamFillTo(target, target.u8BlockCount - 1u, uint64_t{target.u32Last[target.u8BlockCount - 1]} + 1);
        }
    } else {
        target.u16Value = u16CheckStart;
        for (uint32_t u32Block = 0; u32Block < target.u8BlockCount; u32Block++)
            feedStretch(target, target.u32First[u32Block], target.u32Last[u32Block], target.u8Byte + target.u32First[u32Block]);
    }
    target.u16Target = target.u16Value;
    target.u8Known = 1;
}
