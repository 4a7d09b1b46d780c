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
            if (scan.u32Headers < u32KeptHeaders) {
                scan.u32HeaderChars[scan.u32Headers] = u32Chars;
                memcpy(scan.u8Header[scan.u32Headers], pcLine, u32Chars);
            }
            scan.u32Headers++;
            return;
        case '1':
        case '2':
        case '3':
            if (!readLoaderRecord(pcLine, u32Chars, record)) return;
            if (!record.u8Sound) noteLineFact(scan.badDataSum, u64Line);
            if (record.u32Count == 0) return;
            scan.u64OfLength[record.u32Count]++;
            if (record.u64First < scan.u64PreviousEnd) scan.u64Reordered++;
            scan.u64PreviousEnd = record.u64First + record.u32Count;
            if (scan.u64PreviousEnd > u32CoverAddressSpace) {
                scan.u64Beyond++;
                const uint64_t u64From = record.u64First > u32CoverAddressSpace ? record.u64First : u32CoverAddressSpace;
                for (uint64_t u64Window = u64From >> 24; u64Window <= (scan.u64PreviousEnd - 1) >> 24 && u64Window < u32Windows; u64Window++)
                    scan.u64BeyondWindows[u64Window / 64] |= uint64_t{1} << (u64Window % 64);
            }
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
    ScanPass pass{fix, target};
    if (seekFile(pfFile, 0) != 0 || readLoaderLines(target, pfFile, scanLine, &pass) != 0) {
        target.u8Known = 0;
        return 1;
    }
    endTarget(target, u16CheckStart);
    fix.scan.u8Known = 1;
    return 0;
}

// The first block (1-based) that no record writes a byte of, or 0.
static uint32_t firstEmptyBlock(const TargetImage& target, const RunSettings& settings) {
    for (uint32_t u32Index = 0; u32Index + 1 < settings.u8AddressCount; u32Index += 2) {
        const uint32_t u32First = settings.u32AddressList[u32Index];
        const uint32_t u32Last = settings.u32AddressList[u32Index + 1];
        if (u32First > u32Last || u32Last >= u32CoverAddressSpace) continue;
        bool bWritten = false;
        for (uint32_t u32Word = u32First / 64; u32Word <= u32Last / 64 && !bWritten; u32Word++) {
            const uint32_t u32Low = u32Word == u32First / 64 ? u32First % 64 : 0;
            const uint32_t u32High = u32Word == u32Last / 64 ? u32Last % 64 : 63;
            const uint64_t u64Bits = (~uint64_t{0} >> (63 - u32High)) & (~uint64_t{0} << u32Low);
            bWritten = (target.u64Written[u32Word] & u64Bits) != 0;
        }
        if (!bWritten) return u32Index / 2 + 1;
    }
    return 0;
}

void fixFactsOfScan(const ImageFix& fix, const TargetImage& target, const RunSettings& settings, bool bAllowBadSums,
                    bool bAllowEmptyBlocks, FixFacts& facts) {
    const FixScan& scan = fix.scan;
    facts.u32Unread = scan.unread.u32Count;
    facts.u64UnreadLine = scan.unread.u64FirstLine;
    facts.u32BadDataSums = scan.badDataSum.u32Count;
    facts.u64BadSumLine = scan.badDataSum.u64FirstLine;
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
    if (settings.u8PatchRequested && settings.u32CheckAddress >= u32CoverAddressSpace - 1) {
        snprintf(pcText, u32TextBytes, "the check word at 0x%X reaches above 0xFFFFFF, where no S2 record reaches",
                 settings.u32CheckAddress);
        return true;
    }
    if (facts.u32Unread != 0) {
        snprintf(pcText, u32TextBytes,
                 "%u line%s would be data records but for what stands before them or their case (the first at line "
                 "%llu): a loader does not read them, and the new image would lose their data; correct them by hand",
                 facts.u32Unread, facts.u32Unread == 1 ? "" : "s", static_cast<unsigned long long>(facts.u64UnreadLine));
        return true;
    }
    if (facts.u32BadDataSums != 0 && !facts.u8BadSumsAllowed) {
        snprintf(pcText, u32TextBytes,
                 "%u data record%s with a wrong checksum (the first at line %llu): the data may be damaged; rebuild the "
                 "image, or, if the data are right, --allow bad_checksum",
                 facts.u32BadDataSums, facts.u32BadDataSums == 1 ? "" : "s", static_cast<unsigned long long>(facts.u64BadSumLine));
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
    if (sizeof(fix.u8Out) - fix.u32OutUsed < u32MaxRecordChars + 8) flushOut(fix);
    return fix.u8Out + fix.u32OutUsed;
}

static void endLine(ImageFix& fix, uint32_t u32Chars) {
    fix.u32OutUsed += u32Chars;
    for (const char* pcChar = fix.pcLineEnd; *pcChar != '\0'; pcChar++) fix.u8Out[fix.u32OutUsed++] = *pcChar;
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

// The data length of a whole record: the commonest of the image read, at most 32 (ties: the longer).
static uint32_t recordLength(const FixScan& scan) {
    uint32_t u32Best = 32;
    uint64_t u64BestCount = 0;
    for (uint32_t u32Length = 1; u32Length < 256; u32Length++) {
        if (scan.u64OfLength[u32Length] == 0 || scan.u64OfLength[u32Length] < u64BestCount) continue;
        u64BestCount = scan.u64OfLength[u32Length];
        u32Best = u32Length;
    }
    return u32Best > 32 ? 32 : u32Best;
}

// Records over u32First to u32Last of the window at u64Base, every address of them from the
// loader's image: S2 records in the first window, S3 above; cut where an address is a multiple of
// the record length, the byte at address 0 alone.
static void putRun(ImageFix& fix, const TargetImage& target, uint64_t u64Base, uint32_t u32First, uint32_t u32Last) {
    const uint32_t u32Length = fix.summary.u32RecordBytes;
    const char cType = u64Base == 0 ? '2' : '3';
    const uint32_t u32AddressBytes = u64Base == 0 ? 3 : 4;
    uint64_t u64At = u32First;
    if (u64At == 0 && u64Base == 0) {
        putRecord(fix, '2', 3, 0, target.u8Byte, 1);
        fix.summary.u8AddressZero = 1;
        u64At = 1;
    }
    while (u64At <= u32Last) {
        const uint64_t u64Cut = ((u64Base + u64At) / u32Length + 1) * u32Length - 1 - u64Base;
        const uint64_t u64End = u64Cut < u32Last ? u64Cut : u32Last;
        putRecord(fix, cType, u32AddressBytes, u64Base + u64At, target.u8Byte + u64At, static_cast<uint32_t>(u64End - u64At + 1));
        if (u64Base != 0) fix.summary.u64KeptBeyond++;
        u64At = u64End + 1;
    }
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

// The records outside the blocks, from u64From to below u64End: where records wrote.
static void putWrittenRuns(ImageFix& fix, const TargetImage& target, uint64_t u64From, uint64_t u64End) {
    for (;;) {
        const uint64_t u64First = nextWritten(target, u64From, u64End, true);
        if (u64First >= u64End) return;
        const uint64_t u64After = nextWritten(target, u64First, u64End, false);
        putRun(fix, target, fix.u64Window, static_cast<uint32_t>(u64First), static_cast<uint32_t>(u64After - 1));
        u64From = u64After;
    }
}

// The addresses of u32First..u32Last a record wrote.
static uint64_t writtenIn(const TargetImage& target, uint32_t u32First, uint32_t u32Last) {
    uint64_t u64Written = 0;
    for (uint32_t u32Word = u32First / 64; u32Word <= u32Last / 64; u32Word++) {
        const uint32_t u32Low = u32Word == u32First / 64 ? u32First % 64 : 0;
        const uint32_t u32High = u32Word == u32Last / 64 ? u32Last % 64 : 63;
        const uint64_t u64Bits = (~uint64_t{0} >> (63 - u32High)) & (~uint64_t{0} << u32Low);
        u64Written += static_cast<uint64_t>(__builtin_popcountll(target.u64Written[u32Word] & u64Bits));
    }
    return u64Written;
}

// A reading for a window above 0xFFFFFF: each record's bytes there go into the image, in file order.
static void loadWindowLine(void* pContext, const char* pcLine, uint32_t u32Chars, bool bWhole, LoaderLineEnd) {
    ScanPass& pass = *static_cast<ScanPass*>(pContext);
    LoaderRecord& record = pass.fix.record;
    if (!bWhole || !readLoaderRecord(pcLine, u32Chars, record) || record.u32Count == 0) return;
    const uint64_t u64Base = pass.fix.u64Window;
    const uint64_t u64Last = record.u64First + record.u32Count - 1;
    if (u64Last < u64Base || record.u64First >= u64Base + u32CoverAddressSpace) return;
    const uint64_t u64From = record.u64First > u64Base ? record.u64First : u64Base;
    const uint64_t u64To = u64Last < u64Base + u32CoverAddressSpace - 1 ? u64Last : u64Base + u32CoverAddressSpace - 1;
    TargetImage& target = pass.target;
    for (uint64_t u64At = u64From; u64At <= u64To; u64At++) {
        const uint32_t u32At = static_cast<uint32_t>(u64At - u64Base);
        target.u8Byte[u32At] = record.pu8Data[u64At - record.u64First];
        target.u64Written[u32At / 64] |= uint64_t{1} << (u32At % 64);
    }
}

// An S0 line of a reading that writes every one of them.
static void putHeaderLine(void* pContext, const char* pcLine, uint32_t u32Chars, bool bWhole, LoaderLineEnd) {
    ImageFix& fix = *static_cast<ImageFix*>(pContext);
    if (bWhole && u32Chars >= 2 && pcLine[0] == 'S' && pcLine[1] == '0') putLine(fix, pcLine, u32Chars);
}

// The check word's two bytes in the loader's image, as the target reads them; the addresses
// become written.
static void placeCheckWord(TargetImage& target, uint32_t u32Check, uint16_t u16Value, bool bBigEndian) {
    const uint8_t u8Low = static_cast<uint8_t>(u16Value), u8High = static_cast<uint8_t>(u16Value >> 8);
    target.u8Byte[u32Check] = bBigEndian ? u8High : u8Low;
    target.u8Byte[u32Check + 1] = bBigEndian ? u8Low : u8High;
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++)
        target.u64Written[(u32Check + u32Byte) / 64] |= uint64_t{1} << ((u32Check + u32Byte) % 64);
}

// Whether address u32Address lies in a block.
static bool inBlock(const RunSettings& settings, uint32_t u32Address) {
    for (uint32_t u32Index = 0; u32Index + 1 < settings.u8AddressCount; u32Index += 2)
        if (u32Address >= settings.u32AddressList[u32Index] && u32Address <= settings.u32AddressList[u32Index + 1]) return true;
    return false;
}

// The lines of the new image, into the open fix.pfOut.
static void putImage(ImageFix& fix, TargetImage& target, FILE* pfFile, const RunSettings& settings) {
    const FixScan& scan = fix.scan;
    FixSummary& summary = fix.summary;
    if (scan.u32Headers > u32KeptHeaders) {
        if (seekFile(pfFile, 0) != 0 || readLoaderLines(target, pfFile, putHeaderLine, &fix) != 0) fix.u8WriteFailed = 1;
    } else {
        for (uint32_t u32Header = 0; u32Header < scan.u32Headers; u32Header++)
            putLine(fix, scan.u8Header[u32Header], scan.u32HeaderChars[u32Header]);
    }
    // The blocks in ascending order, and what records wrote before, between and after them.
    fix.u64Window = 0;
    uint64_t u64From = 0;
    for (uint32_t u32Index = 0; u32Index + 1 < settings.u8AddressCount; u32Index += 2) {
        const uint32_t u32First = settings.u32AddressList[u32Index];
        const uint32_t u32Last = settings.u32AddressList[u32Index + 1];
        putWrittenRuns(fix, target, u64From, u32First);
        putRun(fix, target, 0, u32First, u32Last);
        u64From = uint64_t{u32Last} + 1;
    }
    putWrittenRuns(fix, target, u64From, u32CoverAddressSpace);
    // Above 0xFFFFFF, a window of the address space at a time in the image's place: the records
    // that write there read again, their bytes sorted, each address once, the last write winning.
    for (uint32_t u32Window = 1; u32Window < u32Windows; u32Window++) {
        if ((scan.u64BeyondWindows[u32Window / 64] >> (u32Window % 64) & 1u) == 0) continue;
        fix.u64Window = uint64_t{u32Window} << 24;
        memset(target.u64Written, 0, sizeof(target.u64Written));
        ScanPass pass{fix, target};
        if (seekFile(pfFile, 0) != 0 || readLoaderLines(target, pfFile, loadWindowLine, &pass) != 0) fix.u8WriteFailed = 1;
        putWrittenRuns(fix, target, 0, u32CoverAddressSpace);
    }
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

int writeFixedImage(ImageFix& fix, TargetImage& target, FILE* pfFile, const RunSettings& settings, const char* pcOut,
                    bool bBigEndian) {
    FixSummary& summary = fix.summary;
    summary = FixSummary{};
    summary.pcOut = pcOut;
    summary.u32RecordBytes = recordLength(fix.scan);
    summary.u64Reordered = fix.scan.u64Reordered;
    summary.u64Replaced = target.u64Replaced;
    summary.u8Fill = target.u8Fill;
    summary.u16Value = target.u16Target;
    summary.u8BigEndian = bBigEndian;
    // Block addresses no record wrote are filled; the check word, written with the value, is none.
    for (uint32_t u32Index = 0; u32Index + 1 < settings.u8AddressCount; u32Index += 2) {
        const uint32_t u32First = settings.u32AddressList[u32Index];
        const uint32_t u32Last = settings.u32AddressList[u32Index + 1];
        summary.u64Filled += uint64_t{u32Last} - u32First + 1 - writtenIn(target, u32First, u32Last);
    }
    if (settings.u8PatchRequested) {
        const uint32_t u32Check = settings.u32CheckAddress;
        for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++)
            if (inBlock(settings, u32Check + u32Byte) && writtenIn(target, u32Check + u32Byte, u32Check + u32Byte) == 0)
                summary.u64Filled--;
        placeCheckWord(target, u32Check, target.u16Target, bBigEndian);
        summary.u8Patched = 1;
        summary.u32CheckAddress = u32Check;
    }
    fix.pcLineEnd = fix.scan.lineEnd == LoaderLineEnd::CrLf ? "\r\n" : "\n";

    // Beside OUT under a name no other run uses, then in its place.
    if (pathKind(pcOut) != FileKind::Missing && !mayWrite(pcOut)) {
        fprintf(stderr, "mhxinfo: --fix: %s may not be written\n", pcOut);
        return 1;
    }
    fix.pfOut = nullptr;
    for (uint32_t u32Try = 0; u32Try < 100 && fix.pfOut == nullptr; u32Try++) {
        const int s32Length = snprintf(fix.u8TempName, sizeof(fix.u8TempName), "%s.%u-%u.tmp", pcOut, processNumber(), u32Try);
        if (s32Length < 0 || static_cast<size_t>(s32Length) >= sizeof(fix.u8TempName)) break;
        fix.pfOut = createNewFile(fix.u8TempName);
        if (fix.pfOut == nullptr && pathKind(fix.u8TempName) == FileKind::Missing) break;
    }
    if (fix.pfOut == nullptr) {
        fprintf(stderr, "mhxinfo: --fix: cannot write %s\n", pcOut);
        return 1;
    }
    fix.u8WriteFailed = 0;
    fix.u32OutUsed = 0;
    putImage(fix, target, pfFile, settings);
    if (fflush(fix.pfOut) != 0 || ferror(fix.pfOut)) fix.u8WriteFailed = 1;
    if (fclose(fix.pfOut) != 0) fix.u8WriteFailed = 1;
    if (fix.u8WriteFailed || replaceFile(fix.u8TempName, pcOut) != 0) {
        remove(fix.u8TempName);
        fprintf(stderr, "mhxinfo: --fix: cannot write %s\n", pcOut);
        return 1;
    }
    return 0;
}
