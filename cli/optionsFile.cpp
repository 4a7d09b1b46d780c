// SPDX-License-Identifier: MIT
// optionsFile.cpp -- reads the first line of an options file and splits it into tokens.
#include "cli/optionsFile.h"

#include <cstdio>
#include <cstring>

constexpr int s32MinFileTokens = 3;
constexpr int s32CtrlZ = 0x1A;
// The file cannot be read, is empty, or its first line, a token or the token count is too long.
constexpr const char* pcOptionsFileErrorMessage = "ERROR#106: Options file error\n";

enum class FirstLine { Read, Empty, TooLong, Failed };

// Reads the first line: CR LF reads as LF, a lone CR is an ordinary character, 0x1A ends the
// file. A line that goes on past the characters that fit is TooLong, so no option is cut short.
static FirstLine readFirstLine(FILE* pfFile, char* pcLine) {
    uint32_t u32Chars = 0;
    for (;;) {
        int s32Byte = fgetc(pfFile);
        if (s32Byte == '\r') {
            const int s32Next = fgetc(pfFile);
            if (s32Next == '\n') {
                s32Byte = '\n';
            } else if (s32Next != EOF) {
                ungetc(s32Next, pfFile);
            }
        }
        const bool bEnd = s32Byte == EOF || s32Byte == s32CtrlZ;
        if (bEnd && ferror(pfFile)) return FirstLine::Failed;
        if (bEnd && u32Chars == 0) return FirstLine::Empty;
        if (bEnd) break;
        if (u32Chars == u32MaxOptionsLineChars) {
            // The line end right after the last character that fits loses nothing.
            if (s32Byte == '\n') break;
            return FirstLine::TooLong;
        }
        pcLine[u32Chars++] = static_cast<char>(s32Byte);
        if (s32Byte == '\n') break;
    }
    pcLine[u32Chars] = '\0';
    return FirstLine::Read;
}

// Splits the line at spaces; a tab belongs to its token. The scan ends at LF, CR or the end of
// the text. Returns 0, or 1 when a token or the token count is beyond the vector.
static int splitTokens(FileOptions& options) {
    const char* pcChar = options.u8OptionsLine;
    int s32Count = 0;
    for (;;) {
        while (*pcChar == ' ') pcChar++;
        if (*pcChar == '\0' || *pcChar == '\n' || *pcChar == '\r') break;
        const char* pcToken = pcChar;
        while (*pcChar != '\0' && *pcChar != '\n' && *pcChar != '\r' && *pcChar != ' ') pcChar++;
        const size_t szLength = static_cast<size_t>(pcChar - pcToken);
        if (s32Count + 1 >= static_cast<int>(u32MaxFileOptions) || szLength > u32MaxTokenChars) return 1;
        s32Count++;
        memcpy(options.u8Tokens[s32Count], pcToken, szLength);
        options.u8Tokens[s32Count][szLength] = '\0';
    }
    options.s32TokenCount = s32Count;
    return 0;
}

int readOptionsFile(const char* pcFileName, FileOptions& options) {
    memset(&options, 0, sizeof(options));
    for (uint32_t u32Index = 0; u32Index < u32MaxFileOptions; u32Index++)
        options.pu8ParsedFileOptions[u32Index] = options.u8Tokens[u32Index];
    options.pu8ParsedFileOptions[u32MaxFileOptions] = nullptr;

    FILE* pfFile = fopen(pcFileName, "rb");
    if (pfFile == nullptr) {
        fputs(pcOptionsFileErrorMessage, stderr);
        return 1;
    }
    const FirstLine result = readFirstLine(pfFile, options.u8OptionsLine);
    fclose(pfFile);
    if (result != FirstLine::Read || splitTokens(options) != 0) {
        fputs(pcOptionsFileErrorMessage, stderr);
        return 1;
    }
    if (options.s32TokenCount < s32MinFileTokens) {
        fputs("ERROR#207: Too few options in options file\n", stderr);
        return 1;
    }
    return 0;
}
