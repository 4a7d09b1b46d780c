// s2Record.cpp -- S2 record lines: read a line, parse it, read and write hex pairs.
#include "scan/s2Record.h"  // own header first: it must compile on its own

#include <cstring>  // memchr, memcpy, memmove

// S2 cc aaaaaa dd..dd ss LF -- count at 2, address at 4, data byte b at 10+2b, checksum at 10+2n
constexpr uint32_t u32CountPosition = 2;
constexpr uint32_t u32AddressPosition = 4;
constexpr uint32_t u32AddressDigits = 6;
constexpr uint32_t u32DataPosition = 10;
constexpr uint32_t u32MinRecordChars = 15;  // a record of one data byte, LF included
constexpr uint8_t u8CtrlZ = 0x1A;

// Digit value of every byte, or 0xFF for a byte that is no hexadecimal digit.
struct HexDigitTable {
    uint8_t u8Value[256];
};
static constexpr HexDigitTable makeHexDigitTable() {
    HexDigitTable table{};
    for (uint32_t u32Index = 0; u32Index < 256; u32Index++) table.u8Value[u32Index] = 0xFF;
    for (uint32_t u32Digit = 0; u32Digit < 10; u32Digit++) table.u8Value['0' + u32Digit] = static_cast<uint8_t>(u32Digit);
    for (uint32_t u32Digit = 0; u32Digit < 6; u32Digit++) {
        table.u8Value['A' + u32Digit] = static_cast<uint8_t>(10 + u32Digit);
        table.u8Value['a' + u32Digit] = static_cast<uint8_t>(10 + u32Digit);
    }
    return table;
}
static constexpr HexDigitTable hexDigits = makeHexDigitTable();

static uint8_t digitValue(char cChar) { return hexDigits.u8Value[static_cast<uint8_t>(cChar)]; }

static bool isHexSpace(char cChar) {
    return cChar == ' ' || cChar == '\t' || cChar == '\n' || cChar == '\v' || cChar == '\f' || cChar == '\r';
}

uint32_t readHex(const char* pcText, const char** ppcStop) {
    const char* pcChar = pcText;
    while (isHexSpace(*pcChar)) pcChar++;
    const bool bNegative = *pcChar == '-';
    if (*pcChar == '-' || *pcChar == '+') pcChar++;
    if (pcChar[0] == '0' && (pcChar[1] == 'x' || pcChar[1] == 'X')) pcChar += 2;

    const char* pcDigits = pcChar;
    uint64_t u64Value = 0;
    for (; digitValue(*pcChar) != 0xFF; pcChar++) {
        // Saturate: once past 32 bits the value stays 0xFFFFFFFF, however many digits follow.
        u64Value = (u64Value << 4) | digitValue(*pcChar);
        if (u64Value > 0xFFFFFFFFu) u64Value = 0x100000000u;
    }
    if (pcChar == pcDigits) {
        if (ppcStop != nullptr) *ppcStop = pcText;
        return 0;
    }
    if (ppcStop != nullptr) *ppcStop = pcChar;
    uint32_t u32Value = u64Value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(u64Value);
    if (bNegative) u32Value = 0u - u32Value;
    return u32Value;
}

uint8_t hexPairAt(const char* pcLine, uint32_t u32Position) {
    const uint8_t u8High = digitValue(pcLine[u32Position]);
    const uint8_t u8Low = digitValue(pcLine[u32Position + 1]);
    if (u8High != 0xFF && u8Low != 0xFF)
        return static_cast<uint8_t>((u8High << 4) | u8Low);
    // Anything but two digits takes the general reading, so " 5", "-1" or "5x" mean what they
    // mean in an option value.
    const char u8dummy[3] = {pcLine[u32Position], pcLine[u32Position + 1], '\0'};
    return static_cast<uint8_t>(readHex(u8dummy, nullptr) & 0xFFu);
}

void putHexPair(char* pcLine, uint32_t u32Position, uint8_t u8Byte) {
    static const char u8UpperDigits[] = "0123456789ABCDEF";
    pcLine[u32Position] = u8UpperDigits[u8Byte >> 4];
    pcLine[u32Position + 1] = u8UpperDigits[u8Byte & 0x0F];
}

uint8_t recordChecksum(const char* pcLine, uint8_t u8DataCount) {
    uint32_t u32Sum = 0;
    const uint32_t u32Pairs = static_cast<uint32_t>(u8DataCount) + 4;  // count, 3 address bytes, data
    for (uint32_t u32Index = 0; u32Index < u32Pairs; u32Index++)
        u32Sum += hexPairAt(pcLine, u32CountPosition + 2 * u32Index);
    return static_cast<uint8_t>(255u - (u32Sum & 0xFFu));
}

void parseRecordLine(S2Record& record) {
    record.u32S2Address = 0;
    record.u8S2DataCount = 0;
    record.u8Truncated = 0;
    const char* pcLine = record.u8MhxLine;
    const uint32_t u32Length = record.u8LineLength;

    // A complete record with its LF has the odd length 13 + 2n, so a record without a line end
    // at the end of the file is no record.
    if (u32Length < u32MinRecordChars || (u32Length % 2) == 0) return;
    if (pcLine[0] != 'S' || pcLine[1] != '2') return;
    const uint8_t u8Count = hexPairAt(pcLine, u32CountPosition);
    if (u8Count <= 4) return;
    record.u8S2DataCount = static_cast<uint8_t>(u8Count - 4);

    char u8S2StartAddress[u32AddressDigits + 1];
    memcpy(u8S2StartAddress, pcLine + u32AddressPosition, u32AddressDigits);
    u8S2StartAddress[u32AddressDigits] = '\0';
    record.u32S2Address = readHex(u8S2StartAddress, nullptr);

    // The count is trusted only as far as the line goes: data and checksum pairs must be there.
    const uint32_t u32Chars = u32Length - (pcLine[u32Length - 1] == '\n' ? 1u : 0u);
    const uint32_t u32DataCount = record.u8S2DataCount;
    if (u32Chars < u32DataPosition + 2 * u32DataCount + 2) {
        record.u8Truncated = 1;
        return;
    }
    for (uint32_t u32Byte = 0; u32Byte < u32DataCount; u32Byte++)
        record.u8S2Data[u32Byte] = hexPairAt(pcLine, u32DataPosition + 2 * u32Byte);
}

int seekFile(FILE* pfFile, uint64_t u64Offset) {
#ifdef _WIN32
    return _fseeki64(pfFile, static_cast<long long>(u64Offset), SEEK_SET) == 0 ? 0 : 1;
#else
    return fseeko(pfFile, static_cast<off_t>(u64Offset), SEEK_SET) == 0 ? 0 : 1;
#endif
}

int openReaderAt(MhxReader& reader, FILE* pfFile, uint64_t u64Offset) {
    reader.pfFile = pfFile;
    reader.u64BufferOffset = u64Offset;
    reader.u32Pos = 0;
    reader.u32Fill = 0;
    reader.u8FileEnded = 0;
    reader.u8Stopped = 0;
    if (u64Offset == 0) return 0;  // a fresh stream is at its start; pipes cannot seek
    return seekFile(pfFile, u64Offset);
}

uint64_t readerOffset(const MhxReader& reader) { return reader.u64BufferOffset + reader.u32Pos; }

// Keeps at least one whole line (99 characters, a CR LF pair and one byte to spare) in the buffer
// unless the file ends first. Returns 0, or 1 on a read error.
static int refill(MhxReader& reader) {
    const uint32_t u32Rest = reader.u32Fill - reader.u32Pos;
    if (u32Rest > u32MaxLineChars + 1 || reader.u8FileEnded) return 0;
    memmove(reader.u8Buffer, reader.u8Buffer + reader.u32Pos, u32Rest);
    reader.u64BufferOffset += reader.u32Pos;
    reader.u32Pos = 0;
    reader.u32Fill = u32Rest;
    while (reader.u32Fill <= u32MaxLineChars + 1 && !reader.u8FileEnded) {
        const size_t szGot = fread(reader.u8Buffer + reader.u32Fill, 1, sizeof(reader.u8Buffer) - reader.u32Fill,
                                   reader.pfFile);
        reader.u32Fill += static_cast<uint32_t>(szGot);
        if (szGot == 0) {
            if (ferror(reader.pfFile)) return 1;
            reader.u8FileEnded = 1;
        }
    }
    return 0;
}

LineStatus readMhxLine(MhxReader& reader, S2Record& record) {
    if (reader.u8Stopped) return LineStatus::End;
    if (refill(reader) != 0) return LineStatus::Error;
    const uint32_t u32Available = reader.u32Fill - reader.u32Pos;
    if (u32Available == 0) return LineStatus::End;

    const uint8_t* pu8Start = reader.u8Buffer + reader.u32Pos;
    // 98 characters and a CR LF pair are the most raw bytes one line can take.
    const uint32_t u32Window = u32Available < u32MaxLineChars + 1 ? u32Available : u32MaxLineChars + 1;
    const uint8_t* pu8Lf = static_cast<const uint8_t*>(memchr(pu8Start, '\n', u32Window));

    uint32_t u32Text = 0;  // characters before the line end
    uint32_t u32Raw = 0;   // bytes the line takes in the file
    bool bLineEnd = false;
    if (pu8Lf != nullptr) {
        const uint32_t u32Lf = static_cast<uint32_t>(pu8Lf - pu8Start);
        const bool bCrLf = u32Lf > 0 && pu8Start[u32Lf - 1] == '\r';
        u32Text = bCrLf ? u32Lf - 1 : u32Lf;
        if (u32Text + 1 <= u32MaxLineChars) {
            u32Raw = u32Lf + 1;
            bLineEnd = true;
        }
    }
    if (!bLineEnd) {
        // No line end within reach: a 99-character piece, or the file's last line.
        u32Text = u32Available < u32MaxLineChars ? u32Available : u32MaxLineChars;
        u32Raw = u32Text;
    }

    // A 0x1A ends the file where it stands, even inside a line.
    const uint8_t* pu8CtrlZ = static_cast<const uint8_t*>(memchr(pu8Start, u8CtrlZ, u32Text));
    if (pu8CtrlZ != nullptr) {
        reader.u8Stopped = 1;
        u32Text = static_cast<uint32_t>(pu8CtrlZ - pu8Start);
        u32Raw = u32Text;
        bLineEnd = false;
        if (u32Text == 0) return LineStatus::End;
    }

    memcpy(record.u8MhxLine, pu8Start, u32Text);
    if (bLineEnd) record.u8MhxLine[u32Text++] = '\n';
    record.u8MhxLine[u32Text] = '\0';
    record.u8LineLength = static_cast<uint8_t>(u32Text);
    record.u64LineOffset = reader.u64BufferOffset + reader.u32Pos;
    reader.u32Pos += u32Raw;
    return LineStatus::Line;
}
