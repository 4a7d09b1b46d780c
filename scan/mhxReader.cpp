// SPDX-License-Identifier: MIT
// mhxReader.cpp -- the reader of MHX files, buffered or mapped: the line-reading rule, and lines as
// spans of the bytes read.
#include "scan/mhxReader.h"  // own header first: it must compile on its own
#include "scan/cpuPaths.h"

#include <cstring>  // memcpy, memmove

#if MHX_SSE2_PATHS
#include <emmintrin.h>  // SSE2 is part of every x86-64 processor, so this path needs no run-time check
#endif

#include "scan/openFile.h"

constexpr uint8_t u8CtrlZ = 0x1A;


int openReaderAt(MhxReader& reader, FILE* pfFile, uint64_t u64Offset) {
    reader.pfFile = pfFile;
    reader.pu8Data = reader.u8Buffer;
    reader.u8Mapped = 0;
    reader.pu8Map = nullptr;
    reader.u64MapSize = 0;
    reader.u64MapReleased = 0;
    reader.u64BufferOffset = u64Offset;
    reader.u32Pos = 0;
    reader.u32Fill = 0;
    reader.u8FileEnded = 0;
    reader.u8Stopped = 0;
    reader.u8SizeKnown = regularFileSize(pfFile, reader.u64SizeAtOpen) == 0 ? 1 : 0;
    // A pipe cannot be positioned, but a fresh one is at its start, where the walk begins.
    if (seekFile(pfFile, u64Offset) != 0 && u64Offset != 0) return 1;
    return 0;
}

// The bytes a mapped file keeps back for the buffer: whole vector loads near the end of the mapped
// part then stay inside the file.
constexpr uint32_t u32MapTail = 256;

int openReaderMapped(MhxReader& reader, FILE* pfFile) {
    if (openReaderAt(reader, pfFile, 0) != 0) return 1;
    uint64_t u64Size = 0;
    // Positions in the mapping are 32-bit, like those in the buffer.
    const uint8_t* pu8Map = mapFile(pfFile, u64MapAtLeast, 0xC0000000u, u64Size);
    if (pu8Map == nullptr) return 0;
    reader.pu8Map = pu8Map;
    reader.u64MapSize = u64Size;
    reader.pu8Data = pu8Map;
    reader.u32Fill = static_cast<uint32_t>(u64Size - u32MapTail);
    reader.u8Mapped = 1;
    return 0;
}

int openReader(MhxReader& reader, FILE* pfFile) {
#if defined(MHXSUM_MAPPED_READ)
    return openReaderMapped(reader, pfFile);
#else
    return openReaderAt(reader, pfFile, 0);
#endif
}

void closeReader(MhxReader& reader) {
    unmapFile(reader.pu8Map, reader.u64MapSize);
    reader.pu8Map = nullptr;
    reader.u8Mapped = 0;
    reader.pu8Data = reader.u8Buffer;
}

uint64_t readerOffset(const MhxReader& reader) { return reader.u64BufferOffset + reader.u32Pos; }

static uint32_t readFromFile(FILE* pfFile, uint8_t* pu8Buffer, uint32_t u32Size, uint8_t* pu8Failed) {
    const size_t szGot = fread(pu8Buffer, 1, u32Size, pfFile);
    if (szGot == 0 && ferror(pfFile)) *pu8Failed = 1;
    return static_cast<uint32_t>(szGot);
}

static ReadFunction pfnRead = readFromFile;

void setReadFunction(ReadFunction pfnReadBytes) { pfnRead = pfnReadBytes != nullptr ? pfnReadBytes : readFromFile; }

// The mapped bytes are let go a stretch at a time, behind the reader.
constexpr uint32_t u32ReleaseStretch = 256u * 1024u;

void releaseBehind(MhxReader& reader) {
    if (!reader.u8Mapped || reader.u32Pos - reader.u64MapReleased < 2 * u32ReleaseStretch) return;
    releaseMappedPages(reader.pu8Map + reader.u64MapReleased, u32ReleaseStretch);
    reader.u64MapReleased += u32ReleaseStretch;
}

// Keeps at least one whole line (99 characters, a CR LF pair and one byte to spare) in the buffer
// unless the file ends first. Returns 0, or 1 on a read error.
static int refill(MhxReader& reader) {
    releaseBehind(reader);
    const uint32_t u32Rest = reader.u32Fill - reader.u32Pos;
    if (u32Rest > u32MaxLineChars + 1 || reader.u8FileEnded) return 0;
    if (reader.u8Mapped) {
        // The end of a mapped file: its last bytes go into the buffer, with the slack that whole
        // vector loads need behind them, and the reader reads from there.
        const uint64_t u64From = reader.u64BufferOffset + reader.u32Pos;
        const uint32_t u32Tail = static_cast<uint32_t>(reader.u64MapSize - u64From);
        memcpy(reader.u8Buffer, reader.pu8Map + u64From, u32Tail);
        reader.pu8Data = reader.u8Buffer;
        reader.u64BufferOffset = u64From;
        reader.u32Pos = 0;
        reader.u32Fill = u32Tail;
        reader.u8FileEnded = 1;
        reader.u8Mapped = 0;
        return 0;
    }
    memmove(reader.u8Buffer, reader.u8Buffer + reader.u32Pos, u32Rest);
    reader.u64BufferOffset += reader.u32Pos;
    reader.u32Pos = 0;
    reader.u32Fill = u32Rest;
    while (reader.u32Fill <= u32MaxLineChars + 1 && !reader.u8FileEnded) {
        uint8_t u8Failed = 0;
        const uint32_t u32Got = pfnRead(reader.pfFile, reader.u8Buffer + reader.u32Fill,
                                        u32ReadBufferSize - reader.u32Fill, &u8Failed);
        if (u8Failed) return 1;
        reader.u32Fill += u32Got;
        if (u32Got != 0) continue;
        reader.u8FileEnded = 1;
        // A regular file that ends short of the size it had has been cut under the reader: what
        // was read is not the image, and reading it to a result would report a wrong value.
        if (reader.u8SizeKnown && reader.u64BufferOffset + reader.u32Fill < reader.u64SizeAtOpen) return 1;
    }
    return 0;
}

// Offset of the first LF or 0x1A among u32Length bytes, or u32Length when there is none.
static uint32_t findLineStop(const uint8_t* pu8Bytes, uint32_t u32Length) {
    uint32_t u32Index = 0;
#if MHX_SSE2_PATHS
    // Whole vectors may look past u32Length into the buffer's slack; those hits are cut off below.
    const __m128i xmmLf = _mm_set1_epi8('\n');
    const __m128i xmmCtrlZ = _mm_set1_epi8(static_cast<char>(u8CtrlZ));
    for (; u32Index < u32Length; u32Index += 16) {
        const __m128i xmmBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pu8Bytes + u32Index));
        const uint32_t u32Hits = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(xmmBytes, xmmLf), _mm_cmpeq_epi8(xmmBytes, xmmCtrlZ))));
        if (u32Hits != 0) {
            const uint32_t u32Hit = u32Index + static_cast<uint32_t>(__builtin_ctz(u32Hits));
            return u32Hit < u32Length ? u32Hit : u32Length;
        }
    }
    return u32Length;
#else
    for (; u32Index < u32Length; u32Index++)
        if (pu8Bytes[u32Index] == '\n' || pu8Bytes[u32Index] == u8CtrlZ) break;
    return u32Index;
#endif
}

LineStatus nextLineSpan(MhxReader& reader, LineSpan& span) {
    if (reader.u8Stopped) return LineStatus::End;
    if (refill(reader) != 0) return LineStatus::Error;
    const uint32_t u32Available = reader.u32Fill - reader.u32Pos;
    if (u32Available == 0) return LineStatus::End;

    const uint8_t* pu8Start = reader.pu8Data + reader.u32Pos;
    // 98 characters and a CR LF pair are the most raw bytes one line can take.
    const uint32_t u32Window = u32Available < u32MaxLineChars + 1 ? u32Available : u32MaxLineChars + 1;
    const uint32_t u32Stop = findLineStop(pu8Start, u32Window);

    uint32_t u32Text = 0;  // characters before the line end
    uint32_t u32Raw = 0;   // bytes the line takes in the file
    uint8_t u8LineEnd = 0;
    if (u32Stop < u32Window && pu8Start[u32Stop] == u8CtrlZ) {
        // A 0x1A ends the file where it stands, even inside a line.
        // The window holds at most 99 characters before it, so they fit one line.
        reader.u8Stopped = 1;
        u32Text = u32Stop;
        u32Raw = u32Text;
        if (u32Text == 0) return LineStatus::End;
    } else if (u32Stop < u32Window) {
        const bool bCrLf = u32Stop > 0 && pu8Start[u32Stop - 1] == '\r';
        u32Text = bCrLf ? u32Stop - 1 : u32Stop;
        u32Raw = u32Stop + 1;
        u8LineEnd = 1;
    }
    if (u32Stop == u32Window || (u8LineEnd && u32Text + 1 > u32MaxLineChars)) {
        // No line end within reach: a 99-character piece, or the file's last line.
        u32Text = u32Available < u32MaxLineChars ? u32Available : u32MaxLineChars;
        u32Raw = u32Text;
        u8LineEnd = 0;
    }

    span.pcText = reinterpret_cast<const char*>(pu8Start);
    span.u32Text = u32Text;
    span.u8LineEnd = u8LineEnd;
    span.u64Offset = reader.u64BufferOffset + reader.u32Pos;
    reader.u32Pos += u32Raw;
    return LineStatus::Line;
}

LineStatus readMhxLine(MhxReader& reader, S2Record& record) {
    LineSpan span;
    const LineStatus status = nextLineSpan(reader, span);
    if (status != LineStatus::Line) return status;
    memcpy(record.u8MhxLine, span.pcText, span.u32Text);
    uint32_t u32Length = span.u32Text;
    if (span.u8LineEnd) record.u8MhxLine[u32Length++] = '\n';
    record.u8MhxLine[u32Length] = '\0';
    record.u8LineLength = static_cast<uint8_t>(u32Length);
    record.u64LineOffset = span.u64Offset;
    return LineStatus::Line;
}

LineStatus readRecordSpan(MhxReader& reader, LineSpan& span, S2Record& record) {
    const LineStatus status = nextLineSpan(reader, span);
    if (status == LineStatus::Line) parseRecordText(span.pcText, span.u32Text, span.u8LineEnd, record);
    return status;
}
