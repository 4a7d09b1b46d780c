// SPDX-License-Identifier: MIT
// imageFix.cpp -- the loader's reading of the whole file for the fix, and the new image written from
// the loader's image.
#include "info/imageFix.h"  // own header first: it must compile on its own

#include <cstring>

#include "scan/checkValue.h"
#include "scan/hexText.h"
#include "scan/openFile.h"

// ---- The loader's reading ----------------------------------------------------------------------

struct ScanPass {
    ImageFix& fix;
    TargetImage& target;
    bool bLoad;    // data records go into the target's image
    bool bRecord;  // the last line was a data record of at least one byte (in fix.record)
};

// The start address of a termination record: 4 address bytes for S7, 3 for S8, 2 for S9. False
// when the line is no record of hex pairs whose count agrees.
static bool terminationAddress(const char* pcLine, uint32_t u32Chars, uint8_t (&u8Bytes)[256], uint32_t& u32Address) {
    const uint32_t u32AddressBytes = static_cast<uint32_t>('9' - pcLine[1]) + 2;
    if (u32Chars % 2 != 0) return false;
    const uint32_t u32Pairs = (u32Chars - 2) / 2;
    if (u32Pairs > sizeof(u8Bytes) || u32Pairs < 2 + u32AddressBytes || decodeHexPairs(pcLine + 2, u8Bytes, u32Pairs) != u32Pairs ||
        u8Bytes[0] + 1u != u32Pairs)
        return false;
    u32Address = 0;
    for (uint32_t u32Byte = 1; u32Byte <= u32AddressBytes; u32Byte++) u32Address = u32Address << 8 | u8Bytes[u32Byte];
    return true;
}

static void noteLineFact(LineFact& fact, uint64_t u64Line) {
    if (fact.u32Count++ == 0) fact.u64FirstLine = u64Line;
}

static void scanLine(void* pContext, const char* pcLine, uint32_t u32Chars, bool bWhole, LoaderLineEnd end) {
    ScanPass& pass = *static_cast<ScanPass*>(pContext);
    FixScan& scan = pass.fix.scan;
    pass.bRecord = false;
    const uint64_t u64Line = ++scan.u64Line;
    if (scan.lineEnd == LoaderLineEnd::None) scan.lineEnd = end;
    if (!bWhole) return;
    const bool bRecordLine = u32Chars >= 2 && pcLine[0] == 'S' && pcLine[1] >= '0' && pcLine[1] <= '9';
    if (!bRecordLine) {
        uint64_t u64First = 0, u64Last = 0;
        const UnreadWhy why = unreadRecordWhy(pcLine, u32Chars, u64First, u64Last);
        if (why == UnreadWhy::None) return;
        if (scan.unread.u32Count == 0) scan.unreadWhy = why;
        noteLineFact(scan.unread, u64Line);
        return;
    }
    LoaderRecord& record = pass.fix.record;
    switch (pcLine[1]) {
        case '0':
            // A CR left before the line end (CR CR LF) is no part of the header.
            while (u32Chars > 2 && pcLine[u32Chars - 1] == '\r') u32Chars--;
            if (scan.u32Headers < u32KeptHeaders) {
                scan.u32HeaderChars[scan.u32Headers] = u32Chars;
                memcpy(scan.u8Header[scan.u32Headers], pcLine, u32Chars);
            }
            scan.u32Headers++;
            return;
        case '1':
        case '2':
        case '3':
            if (!readLoaderRecord(pcLine, u32Chars, end, record)) return;
            if (!record.u8Sound) noteLineFact(scan.badDataSum, u64Line);
            if (record.u32Count == 0) return;
            scan.u64OfLength[record.u32Count]++;
            if (record.u64First < scan.u64PreviousEnd) scan.u64Reordered++;
            scan.u64PreviousEnd = record.u64First + record.u32Count;
            if (scan.u64PreviousEnd > (uint64_t{1} << 32)) noteLineFact(scan.pastEnd, u64Line);
            if (scan.u64PreviousEnd > u32CoverAddressSpace) {
                scan.u64Beyond++;
                const uint64_t u64From = record.u64First > u32CoverAddressSpace ? record.u64First : u32CoverAddressSpace;
                for (uint64_t u64Window = u64From >> 24; u64Window <= (scan.u64PreviousEnd - 1) >> 24 && u64Window < u32Windows; u64Window++)
                    scan.u64BeyondWindows[u64Window / 64] |= uint64_t{1} << (u64Window % 64);
            }
            pass.bRecord = true;
            if (pass.bLoad)
                loadRecord(pass.target, nullptr, record.u64First, record.u32Count, record.pu8Data, u64Line,
                           WalkBefore{u16CheckStart, nullptr, 0}, false);
            return;
        case '5':
        case '6':
            scan.u8HasCount = 1;
            return;
        case '7':
        case '8':
        case '9':
            if (scan.cTermination == 0 && terminationAddress(pcLine, u32Chars, record.u8Bytes, scan.u32StartAddress))
                scan.cTermination = pcLine[1];
            return;
        default:
            return;
    }
}

int scanForFix(ImageFix& fix, TargetImage& target, FILE* pfFile, const WalkInput& input, uint8_t u8Fill, bool bLeaveOut) {
    memset(&fix.scan, 0, sizeof(fix.scan));
    keepLoaderSpan(target, 0, u32CoverAddressSpace - 1, nullptr, nullptr);
    startTarget(target, TargetPass::Load, input, u8Fill, bLeaveOut);
    ScanPass pass{fix, target, true, false};
    if (seekFile(pfFile, 0) != 0 || readLoaderLines(target, pfFile, scanLine, &pass) != 0) {
        target.u8Known = 0;
        return 1;
    }
    endTarget(target, u16CheckStart);
    fix.scan.u8Known = 1;
    return 0;
}

// The first address from u64From (below u64End) whose written bit is bSet, or u64End.
static uint64_t nextWritten(const TargetImage& target, uint64_t u64From, uint64_t u64End, bool bSet) {
    while (u64From < u64End) {
        uint64_t u64Bits = target.u64Written[u64From / 64];
        if (!bSet) u64Bits = ~u64Bits;
        u64Bits &= ~uint64_t{0} << (u64From % 64);
        if (u64Bits != 0) {
            const uint64_t u64Found = (u64From & ~uint64_t{63}) + static_cast<uint64_t>(__builtin_ctzll(u64Bits));
            return u64Found < u64End ? u64Found : u64End;
        }
        u64From = (u64From & ~uint64_t{63}) + 64;
    }
    return u64End;
}

// The first block (1-based) that no record writes a byte of, or 0.
static uint32_t firstEmptyBlock(const TargetImage& target, const RunSettings& settings) {
    for (uint32_t u32Index = 0; u32Index + 1 < settings.u8AddressCount; u32Index += 2) {
        const uint64_t u64First = settings.u32AddressList[u32Index];
        const uint64_t u64End = uint64_t{settings.u32AddressList[u32Index + 1]} + 1;
        if (u64First >= u64End || u64End > u32CoverAddressSpace) continue;
        if (nextWritten(target, u64First, u64End, true) == u64End) return u32Index / 2 + 1;
    }
    return 0;
}

void fixFactsOfScan(const ImageFix& fix, const TargetImage& target, const RunSettings& settings, bool bAllowBadSums,
                    bool bAllowEmptyBlocks, FixFacts& facts) {
    const FixScan& scan = fix.scan;
    facts.unread = scan.unread;
    facts.pastEnd = scan.pastEnd;
    facts.badDataSums = scan.badDataSum;
    facts.u8BadSumsAllowed = bAllowBadSums;
    facts.u32EmptyBlock = bAllowEmptyBlocks ? 0 : firstEmptyBlock(target, settings);
}

bool fixRefusal(const FixFacts& facts, const RunSettings& settings, char* pcText, uint32_t u32TextBytes) {
    for (uint32_t u32Index = 0; u32Index + 1 < settings.u8AddressCount; u32Index += 2) {
        if (settings.u32AddressList[u32Index + 1] < u32CoverAddressSpace) continue;
        snprintf(pcText, u32TextBytes, "block %u (0x%X-0x%X) reaches above 0xFFFFFF, where no S2 record reaches",
                 u32Index / 2 + 1, settings.u32AddressList[u32Index], settings.u32AddressList[u32Index + 1]);
        return true;
    }
    if (settings.u8PatchRequested && settings.u32CheckAddress == 0) {
        snprintf(pcText, u32TextBytes,
                 "the check word at 0x0 would be in a record at load address 0, which mhxsum never reads nor patches");
        return true;
    }
    if (settings.u8PatchRequested && settings.u32CheckAddress >= u32CoverAddressSpace - 1) {
        snprintf(pcText, u32TextBytes, "the check word at 0x%X reaches above 0xFFFFFF, where no S2 record reaches",
                 settings.u32CheckAddress);
        return true;
    }
    if (facts.pastEnd.u32Count != 0) {
        snprintf(pcText, u32TextBytes,
                 "line %llu holds data beyond 0xFFFFFFFF, where no S3 record reaches: correct it by hand",
                 static_cast<unsigned long long>(facts.pastEnd.u64FirstLine));
        return true;
    }
    if (facts.unread.u32Count != 0) {
        snprintf(pcText, u32TextBytes,
                 "%u line%s would be data records but for what stands before them or their case (the first at line "
                 "%llu): a loader does not read them, and the new image would lose their data; correct them by hand",
                 facts.unread.u32Count, facts.unread.u32Count == 1 ? "" : "s",
                 static_cast<unsigned long long>(facts.unread.u64FirstLine));
        return true;
    }
    if (facts.badDataSums.u32Count != 0 && !facts.u8BadSumsAllowed) {
        snprintf(pcText, u32TextBytes,
                 "%u data record%s with a wrong checksum (the first at line %llu): the data may be damaged; rebuild the "
                 "image, or, if the data are right, --allow bad_checksum",
                 facts.badDataSums.u32Count, facts.badDataSums.u32Count == 1 ? "" : "s",
                 static_cast<unsigned long long>(facts.badDataSums.u64FirstLine));
        return true;
    }
    if (facts.u8CheckWordHoldsData) {
        snprintf(pcText, u32TextBytes,
                 "the check word at 0x%X holds what may be program data (neither the fill byte nor a check value): "
                 "check the -p address, or, to write over it, --allow check_word_not_blank",
                 settings.u32CheckAddress);
        return true;
    }
    if (facts.u32EmptyBlock != 0) {
        const uint32_t u32Index = 2 * (facts.u32EmptyBlock - 1);
        snprintf(pcText, u32TextBytes,
                 "no record writes a byte of block %u (0x%X-0x%X): its addresses are likely in another address space, "
                 "and a value over it would cover filler only; check -ran, or, to fill it, --allow block_without_data",
                 facts.u32EmptyBlock, settings.u32AddressList[u32Index], settings.u32AddressList[u32Index + 1]);
        return true;
    }
    return false;
}

// ---- The new image -----------------------------------------------------------------------------

static void flushOut(ImageFix& fix) {
    if (fix.u32OutUsed != 0 && fwrite(fix.u8Out, 1, fix.u32OutUsed, fix.pfOut) != fix.u32OutUsed) fix.u8WriteFailed = 1;
    fix.u32OutUsed = 0;
}

// Room for one more line of the longest kind.
static char* lineRoom(ImageFix& fix) {
    if (sizeof(fix.u8Out) - fix.u32OutUsed < u32MaxLoaderLineChars + 8) flushOut(fix);
    return fix.u8Out + fix.u32OutUsed;
}

// The line's end: the image read's first (known before anything is written), LF without one.
static void endLine(ImageFix& fix, uint32_t u32Chars) {
    fix.u32OutUsed += u32Chars;
    if (fix.scan.lineEnd == LoaderLineEnd::CrLf) fix.u8Out[fix.u32OutUsed++] = '\r';
    fix.u8Out[fix.u32OutUsed++] = '\n';
}

// A line as it stood.
static void putLine(ImageFix& fix, const char* pcText, uint32_t u32Chars) {
    char* pcLine = lineRoom(fix);
    memcpy(pcLine, pcText, u32Chars);
    endLine(fix, u32Chars);
}

// Two upper-case hex digits for each byte value.
struct HexPairTable {
    char u8Pair[256][2];
};
static constexpr HexPairTable makeHexPairTable() {
    HexPairTable table{};
    const char pcDigits[] = "0123456789ABCDEF";
    for (uint32_t u32Byte = 0; u32Byte < 256; u32Byte++) {
        table.u8Pair[u32Byte][0] = pcDigits[u32Byte >> 4];
        table.u8Pair[u32Byte][1] = pcDigits[u32Byte & 15];
    }
    return table;
}
static constexpr HexPairTable hexPairs = makeHexPairTable();

// A record of type cType: u32AddressBytes bytes of u64Address, then u32Count bytes of pu8Data, with
// its count and checksum.
static void putRecord(ImageFix& fix, char cType, uint32_t u32AddressBytes, uint64_t u64Address, const uint8_t* pu8Data,
                      uint32_t u32Count) {
    char* pcLine = lineRoom(fix);
    pcLine[0] = 'S';
    pcLine[1] = cType;
    char* pcAt = pcLine + 2;
    const uint32_t u32RecordCount = u32AddressBytes + u32Count + 1;
    uint32_t u32Sum = u32RecordCount;
    memcpy(pcAt, hexPairs.u8Pair[u32RecordCount], 2);
    pcAt += 2;
    for (uint32_t u32Byte = u32AddressBytes; u32Byte-- > 0;) {
        const uint32_t u32Part = static_cast<uint32_t>(u64Address >> (8 * u32Byte)) & 0xFF;
        u32Sum += u32Part;
        memcpy(pcAt, hexPairs.u8Pair[u32Part], 2);
        pcAt += 2;
    }
    for (uint32_t u32Byte = 0; u32Byte < u32Count; u32Byte++) {
        u32Sum += pu8Data[u32Byte];
        memcpy(pcAt, hexPairs.u8Pair[pu8Data[u32Byte]], 2);
        pcAt += 2;
    }
    memcpy(pcAt, hexPairs.u8Pair[~u32Sum & 0xFF], 2);
    pcAt += 2;
    endLine(fix, static_cast<uint32_t>(pcAt - pcLine));
    if (cType >= '1' && cType <= '3') fix.summary.u64Records++;
}

uint32_t recordLength(const uint64_t (&u64OfLength)[256]) {
    uint32_t u32Best = 32;
    uint64_t u64BestCount = 0;
    for (uint32_t u32Length = 1; u32Length < 256; u32Length++) {
        if (u64OfLength[u32Length] == 0 || u64OfLength[u32Length] < u64BestCount) continue;
        u64BestCount = u64OfLength[u32Length];
        u32Best = u32Length;
    }
    return u32Best > 32 ? 32 : u32Best;
}

// ---- The writer: the loader's image in ascending address order in, records out ----------------------
//
// Runs of written bytes come in ascending address order, each address once. Before each, the block
// addresses (and the check word) passed over without a run are the fill byte; the check word takes
// the value. The bytes gather into a record until the next address is a multiple of the record
// length, another run, a block boundary, address 1 (the byte at 0 alone) or 0x1000000 (S2 below, S3
// from there).

constexpr uint64_t u64AddressEnd = uint64_t{1} << 32;  // S3 records reach no further

static void flushRecord(ImageFix& fix) {
    FixWriter& writer = fix.writer;
    if (writer.u32Pending == 0) return;
    const bool bS2 = writer.u64PendingFirst < u32CoverAddressSpace;
    putRecord(fix, bS2 ? '2' : '3', bS2 ? 3 : 4, writer.u64PendingFirst, writer.u8Pending, writer.u32Pending);
    if (writer.u64PendingFirst == 0) fix.summary.u8AddressZero = 1;
    if (!bS2) fix.summary.u64KeptBeyond++;
    writer.u32Pending = 0;
}

// The last address a record that holds u64At may reach.
static uint64_t recordReach(const FixWriter& writer, uint64_t u64At) {
    if (u64At == 0) return 0;
    uint64_t u64Reach = (u64At / writer.u32Length + 1) * writer.u32Length - 1;
    if (u64At < u32CoverAddressSpace && u64Reach > u32CoverAddressSpace - 1) u64Reach = u32CoverAddressSpace - 1;
    for (uint32_t u32Block = 0; u32Block < writer.u32Blocks; u32Block++) {
        const uint64_t u64First = writer.u32First[u32Block], u64Last = writer.u32Last[u32Block];
        if (u64At >= u64First && u64At <= u64Last && u64Reach > u64Last) u64Reach = u64Last;
        if (u64At < u64First && u64Reach >= u64First) u64Reach = u64First - 1;
    }
    return u64Reach;
}

// u32Count bytes from u64At (pu8Data: the bytes; null: the fill byte), the check word's bytes
// replaced by the value.
static void putBytes(ImageFix& fix, uint64_t u64At, const uint8_t* pu8Data, uint32_t u32Count) {
    FixWriter& writer = fix.writer;
    while (u32Count != 0 && u64At < u64AddressEnd) {
        if (writer.u32Pending != 0 &&
            (writer.u64PendingFirst + writer.u32Pending != u64At || recordReach(writer, writer.u64PendingFirst) < u64At))
            flushRecord(fix);
        if (writer.u32Pending == 0) writer.u64PendingFirst = u64At;
        const uint64_t u64Reach = recordReach(writer, writer.u64PendingFirst);
        const uint64_t u64Room = u64Reach - u64At + 1;
        const uint32_t u32Take = u64Room < u32Count ? static_cast<uint32_t>(u64Room) : u32Count;
        uint8_t* pu8To = writer.u8Pending + writer.u32Pending;
        if (pu8Data != nullptr) {
            memcpy(pu8To, pu8Data, u32Take);
            pu8Data += u32Take;
        } else {
            memset(pu8To, writer.u8Fill, u32Take);
        }
        for (uint32_t u32Byte = 0; u32Byte < 2 && writer.u8Check; u32Byte++) {
            const uint64_t u64Check = uint64_t{writer.u32Check} + u32Byte;
            if (u64Check >= u64At && u64Check < u64At + u32Take) pu8To[u64Check - u64At] = writer.u8CheckByte[u32Byte];
        }
        writer.u32Pending += u32Take;
        u64At += u32Take;
        u32Count -= u32Take;
        if (u64At > u64Reach) flushRecord(fix);
    }
}

// The fill byte over the block addresses from the writer's next address to below u64To, and over
// the check word where it lies there outside the blocks.
static void fillTo(ImageFix& fix, uint64_t u64To) {
    FixWriter& writer = fix.writer;
    // The stretches to fill, in ascending order: the blocks, and the check word's bytes.
    for (;;) {
        uint64_t u64First = u64To, u64Last = 0;
        for (uint32_t u32Block = 0; u32Block < writer.u32Blocks; u32Block++) {
            const uint64_t u64From = writer.u32First[u32Block] > writer.u64Next ? writer.u32First[u32Block] : writer.u64Next;
            if (u64From <= writer.u32Last[u32Block] && u64From < u64First) {
                u64First = u64From;
                u64Last = writer.u32Last[u32Block];
            }
        }
        bool bCheckOnly = false;
        for (uint32_t u32Byte = 0; u32Byte < 2 && writer.u8Check; u32Byte++) {
            const uint64_t u64Check = uint64_t{writer.u32Check} + u32Byte;
            if (u64Check >= writer.u64Next && u64Check < u64First) {
                u64First = u64Last = u64Check;
                bCheckOnly = true;
            }
        }
        if (u64First >= u64To) return;
        if (u64Last > u64To - 1) u64Last = u64To - 1;
        const uint64_t u64Bytes = u64Last - u64First + 1;
        // Block addresses no record wrote are filled; the check word among them holds the value.
        if (!bCheckOnly) {
            writer.u64Filled += u64Bytes;
            for (uint32_t u32Byte = 0; u32Byte < 2 && writer.u8Check; u32Byte++) {
                const uint64_t u64Check = uint64_t{writer.u32Check} + u32Byte;
                writer.u64Filled -= u64Check >= u64First && u64Check <= u64Last;
            }
        }
        for (uint64_t u64Done = 0; u64Done < u64Bytes;) {
            const uint32_t u32Part = u64Bytes - u64Done < 0x10000 ? static_cast<uint32_t>(u64Bytes - u64Done) : 0x10000;
            putBytes(fix, u64First + u64Done, nullptr, u32Part);
            u64Done += u32Part;
        }
        writer.u64Next = u64Last + 1;
    }
}

// A run of the loader's image: false when it does not come after what was written (the image is
// then to be written from the loader's image in address order).
static bool writeRun(ImageFix& fix, uint64_t u64First, const uint8_t* pu8Data, uint32_t u32Count) {
    FixWriter& writer = fix.writer;
    if (u32Count == 0) return true;
    if (u64First < writer.u64Next) return false;
    for (uint32_t u32Block = 0; u32Block < writer.u32Blocks; u32Block++)
        if (u64First <= writer.u32Last[u32Block] && u64First + u32Count > writer.u32First[u32Block]) writer.u8BlockWritten[u32Block] = 1;
    if (u64First != writer.u64Next) fillTo(fix, u64First);
    putBytes(fix, u64First, pu8Data, u32Count);
    writer.u64Next = u64First + u32Count;
    return true;
}

static void startWriter(ImageFix& fix, const RunSettings& settings, const FixOptions& options, uint32_t u32Length) {
    FixWriter& writer = fix.writer;
    writer.u64Next = 0;
    writer.u32Pending = 0;
    writer.u64Filled = 0;
    writer.u32Length = u32Length;
    writer.u8Fill = options.u8Fill;
    writer.u32Blocks = 0;
    for (uint32_t u32Index = 0; u32Index + 1 < settings.u8AddressCount; u32Index += 2) {
        writer.u8BlockWritten[writer.u32Blocks] = 0;
        writer.u32First[writer.u32Blocks] = settings.u32AddressList[u32Index];
        writer.u32Last[writer.u32Blocks++] = settings.u32AddressList[u32Index + 1];
    }
    writer.u8Check = settings.u8PatchRequested;
    writer.u32Check = settings.u32CheckAddress;
    const uint8_t u8Low = static_cast<uint8_t>(options.u16Value), u8High = static_cast<uint8_t>(options.u16Value >> 8);
    writer.u8CheckByte[0] = options.bBigEndian ? u8High : u8Low;
    writer.u8CheckByte[1] = options.bBigEndian ? u8Low : u8High;
    FixSummary& summary = fix.summary;
    summary = FixSummary{};
    summary.pcOut = options.pcOut;
    summary.u32RecordBytes = u32Length;
    summary.u8Fill = options.u8Fill;
    summary.u16Value = options.u16Value;
    summary.u8BigEndian = options.bBigEndian;
    summary.u8Patched = settings.u8PatchRequested;
    summary.u32CheckAddress = settings.u32CheckAddress;
}

// The headers first: as kept, or read again where there were more.
static void putHeaders(ImageFix& fix, TargetImage& target, FILE* pfFile);

// The end of the image: the blocks filled to their ends, the count and termination records.
static void endWriter(ImageFix& fix) {
    FixWriter& writer = fix.writer;
    fillTo(fix, u64AddressEnd);
    flushRecord(fix);
    FixSummary& summary = fix.summary;
    summary.u64Filled = writer.u64Filled;
    const FixScan& scan = fix.scan;
    if (scan.u8HasCount) {
        if (summary.u64Records <= 0xFFFF) {
            putRecord(fix, '5', 2, summary.u64Records, nullptr, 0);
        } else if (summary.u64Records <= 0xFFFFFF) {
            putRecord(fix, '6', 3, summary.u64Records, nullptr, 0);
        }
    }
    if (scan.cTermination != 0) {
        if (scan.u32StartAddress < u32CoverAddressSpace) {
            putRecord(fix, '8', 3, scan.u32StartAddress, nullptr, 0);
        } else {
            putRecord(fix, '7', 4, scan.u32StartAddress, nullptr, 0);
        }
    }
    flushOut(fix);
}

// A reading for a window above 0xFFFFFF: each record's bytes there go into the image, in file order.
static void loadWindowLine(void* pContext, const char* pcLine, uint32_t u32Chars, bool bWhole, LoaderLineEnd end) {
    ScanPass& pass = *static_cast<ScanPass*>(pContext);
    LoaderRecord& record = pass.fix.record;
    if (!bWhole || !readLoaderRecord(pcLine, u32Chars, end, record) || record.u32Count == 0) return;
    const uint64_t u64Base = pass.fix.u64Window;
    const uint64_t u64Last = record.u64First + record.u32Count - 1;
    if (u64Last < u64Base || record.u64First >= u64Base + u32CoverAddressSpace) return;
    const uint64_t u64From = record.u64First > u64Base ? record.u64First : u64Base;
    const uint64_t u64To = u64Last < u64Base + u32CoverAddressSpace - 1 ? u64Last : u64Base + u32CoverAddressSpace - 1;
    TargetImage& target = pass.target;
    for (uint64_t u64At = u64From; u64At <= u64To; u64At++) {
        const uint32_t u32At = static_cast<uint32_t>(u64At - u64Base);
        const uint8_t u8New = record.pu8Data[u64At - record.u64First];
        const uint64_t u64Bit = uint64_t{1} << (u32At % 64);
        // A byte written again with another value: the last write wins, and it is counted.
        if ((target.u64Written[u32At / 64] & u64Bit) != 0 && target.u8Byte[u32At] != u8New) pass.fix.summary.u64Replaced++;
        target.u8Byte[u32At] = u8New;
        target.u64Written[u32At / 64] |= u64Bit;
    }
}

// An S0 line of a reading that writes every one of them.
static void putHeaderLine(void* pContext, const char* pcLine, uint32_t u32Chars, bool bWhole, LoaderLineEnd) {
    ImageFix& fix = *static_cast<ImageFix*>(pContext);
    if (!bWhole || u32Chars < 2 || pcLine[0] != 'S' || pcLine[1] != '0') return;
    while (u32Chars > 2 && pcLine[u32Chars - 1] == '\r') u32Chars--;
    putLine(fix, pcLine, u32Chars);
}

static void putHeaders(ImageFix& fix, TargetImage& target, FILE* pfFile) {
    const FixScan& scan = fix.scan;
    if (scan.u32Headers <= u32KeptHeaders) {
        for (uint32_t u32Header = 0; u32Header < scan.u32Headers; u32Header++)
            putLine(fix, scan.u8Header[u32Header], scan.u32HeaderChars[u32Header]);
        return;
    }
    if (seekFile(pfFile, 0) != 0 || readLoaderLines(target, pfFile, putHeaderLine, &fix) != 0) fix.u8WriteFailed = 1;
}

// ---- Writing while reading, or from the loader's image ---------------------------------------------

// A line of the reading that writes as it reads: its facts as the scan's, S0 lines written while no
// data was, each data record written while they come in ascending order. Anything else, and the
// image is written from the loader's image instead.
static void streamLine(void* pContext, const char* pcLine, uint32_t u32Chars, bool bWhole, LoaderLineEnd end) {
    ScanPass& pass = *static_cast<ScanPass*>(pContext);
    ImageFix& fix = pass.fix;
    FixScan& scan = fix.scan;
    const uint32_t u32HeadersBefore = scan.u32Headers;
    const uint64_t u64ReorderedBefore = scan.u64Reordered;
    scanLine(pContext, pcLine, u32Chars, bWhole, end);
    if (fix.u8Fallback) return;
    if (scan.u32Headers != u32HeadersBefore) {
        if (fix.u8DataWritten) {
            fix.u8Fallback = 1;
        } else {
            putHeaderLine(&fix, pcLine, u32Chars, bWhole, end);
        }
        return;
    }
    if (!pass.bRecord) return;
    if (scan.u64Reordered != u64ReorderedBefore) {
        fix.u8Fallback = 1;
        return;
    }
    const LoaderRecord& record = fix.record;
    fix.u8DataWritten = 1;
    const uint64_t u64End = record.u64First + record.u32Count;
    const uint32_t u32Count = u64End > u64AddressEnd ? static_cast<uint32_t>(u64AddressEnd - record.u64First) : record.u32Count;
    if (record.u64First < u64AddressEnd && !writeRun(fix, record.u64First, record.pu8Data, u32Count)) fix.u8Fallback = 1;
}

// Opens a file beside OUT under a name no other run uses: false, after a message, when it cannot.
static bool openTemporary(ImageFix& fix, const char* pcOut) {
    fix.pfOut = nullptr;
    for (uint32_t u32Try = 0; u32Try < 100 && fix.pfOut == nullptr; u32Try++) {
        const int s32Length = snprintf(fix.u8TempName, sizeof(fix.u8TempName), "%s.%u-%u.tmp", pcOut, processNumber(), u32Try);
        if (s32Length < 0 || static_cast<size_t>(s32Length) >= sizeof(fix.u8TempName)) break;
        fix.pfOut = createNewFile(fix.u8TempName);
        if (fix.pfOut == nullptr && pathKind(fix.u8TempName) == FileKind::Missing) break;
    }
    if (fix.pfOut == nullptr) {
        fprintf(stderr, "mhxinfo: --fix: cannot write %s\n", pcOut);
        return false;
    }
    fix.u8WriteFailed = 0;
    fix.u32OutUsed = 0;
    return true;
}

// Ends the temporary file: written whole and kept (bKeep), or gone. False, after a message, when it
// could not be written.
static bool closeTemporary(ImageFix& fix, const char* pcOut, bool bKeep) {
    if (fflush(fix.pfOut) != 0 || ferror(fix.pfOut)) fix.u8WriteFailed = 1;
    if (fclose(fix.pfOut) != 0) fix.u8WriteFailed = 1;
    fix.pfOut = nullptr;
    if (bKeep && !fix.u8WriteFailed) return true;
    remove(fix.u8TempName);
    if (!bKeep) return true;
    fprintf(stderr, "mhxinfo: --fix: cannot write %s\n", pcOut);
    return false;
}

int commitFixedImage(ImageFix& fix, const char* pcOut) {
    if (replaceFile(fix.u8TempName, pcOut) == 0) return 0;
    remove(fix.u8TempName);
    fprintf(stderr, "mhxinfo: --fix: cannot write %s\n", pcOut);
    return 1;
}

void discardFixedImage(ImageFix& fix) { remove(fix.u8TempName); }

// The facts that decide whether the fix writes, from its reading, and the options.
static bool refused(const ImageFix& fix, const TargetImage& target, const RunSettings& settings, const FixOptions& options,
                    bool bStream, char* pcWhy, uint32_t u32WhyBytes) {
    FixFacts facts{};
    // Written while read, no image is kept: the writer knows the blocks that records wrote.
    fixFactsOfScan(fix, target, settings, options.bAllowBadSums, options.bAllowEmptyBlocks || bStream, facts);
    for (uint32_t u32Block = 0; bStream && !options.bAllowEmptyBlocks && u32Block < fix.writer.u32Blocks && facts.u32EmptyBlock == 0;
         u32Block++)
        if (!fix.writer.u8BlockWritten[u32Block]) facts.u32EmptyBlock = u32Block + 1;
    facts.u8CheckWordHoldsData = options.bCheckWordHoldsData;
    return fixRefusal(facts, settings, pcWhy, u32WhyBytes);
}

// The runs of the loader's image that records wrote, at the window fix.u64Window, to the writer.
static void writeImageRuns(ImageFix& fix, const TargetImage& target) {
    for (uint64_t u64From = 0;;) {
        const uint64_t u64First = nextWritten(target, u64From, u32CoverAddressSpace, true);
        if (u64First >= u32CoverAddressSpace) return;
        const uint64_t u64After = nextWritten(target, u64First, u32CoverAddressSpace, false);
        writeRun(fix, fix.u64Window + u64First, target.u8Byte + u64First, static_cast<uint32_t>(u64After - u64First));
        u64From = u64After;
    }
}

int writeFixedImage(ImageFix& fix, TargetImage& target, FILE* pfFile, const RunSettings& settings, const WalkInput& input,
                    const FixOptions& options, char* pcWhy, uint32_t u32WhyBytes) {
    if (pathKind(options.pcOut) != FileKind::Missing && !mayWrite(options.pcOut)) {
        fprintf(stderr, "mhxinfo: --fix: %s may not be written\n", options.pcOut);
        return 2;
    }
    if (!openTemporary(fix, options.pcOut)) return 2;
    // Records in ascending order, as most images hold them: written as they are read.
    if (options.bStream) {
        memset(&fix.scan, 0, sizeof(fix.scan));
        fix.u8Fallback = 0;
        fix.u8DataWritten = 0;
        startWriter(fix, settings, options, options.u32Length);
        ScanPass pass{fix, target, false, false};
        const bool bRead = seekFile(pfFile, 0) == 0 && readLoaderLines(target, pfFile, streamLine, &pass) == 0;
        fix.scan.u8Known = bRead;
        if (bRead && !fix.u8Fallback && recordLength(fix.scan.u64OfLength) == options.u32Length) {
            const bool bRefused = refused(fix, target, settings, options, true, pcWhy, u32WhyBytes);
            if (!bRefused) endWriter(fix);
            if (!closeTemporary(fix, options.pcOut, !bRefused)) return 2;
            return bRefused ? 1 : 0;
        }
        closeTemporary(fix, options.pcOut, false);
        if (!openTemporary(fix, options.pcOut)) return 2;
    }
    // Else from the loader's image, in address order.
    if (scanForFix(fix, target, pfFile, input, options.u8Fill, settings.u8PatchRequested != 0) != 0) {
        closeTemporary(fix, options.pcOut, false);
        snprintf(pcWhy, u32WhyBytes, "%s cannot be read again", settings.pcMhxFile);
        return 1;
    }
    if (refused(fix, target, settings, options, false, pcWhy, u32WhyBytes)) {
        closeTemporary(fix, options.pcOut, false);
        return 1;
    }
    FixOptions loaded = options;
    loaded.u16Value = target.u16Target;
    startWriter(fix, settings, loaded, recordLength(fix.scan.u64OfLength));
    fix.summary.u64Reordered = fix.scan.u64Reordered;
    fix.summary.u64Replaced = target.u64Replaced;
    putHeaders(fix, target, pfFile);
    fix.u64Window = 0;
    writeImageRuns(fix, target);
    // Above 0xFFFFFF, a window of the address space at a time in the image's place: the records
    // that write there read again, their bytes in address order, each address once, the last write
    // winning.
    fillTo(fix, u32CoverAddressSpace);
    for (uint32_t u32Window = 1; u32Window < u32Windows; u32Window++) {
        if ((fix.scan.u64BeyondWindows[u32Window / 64] >> (u32Window % 64) & 1u) == 0) continue;
        fix.u64Window = uint64_t{u32Window} << 24;
        memset(target.u64Written, 0, sizeof(target.u64Written));
        ScanPass pass{fix, target, false, false};
        if (seekFile(pfFile, 0) != 0 || readLoaderLines(target, pfFile, loadWindowLine, &pass) != 0) fix.u8WriteFailed = 1;
        writeImageRuns(fix, target);
    }
    endWriter(fix);
    return closeTemporary(fix, options.pcOut, true) ? 0 : 2;
}
