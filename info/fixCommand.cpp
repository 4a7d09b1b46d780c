// SPDX-License-Identifier: MIT
// fixCommand.cpp -- fix recipes, and the commands that carry them out.
#include "info/fixCommand.h"  // own header first: it must compile on its own

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "info/infoFacts.h"
#include "scan/openFile.h"

void addFill(FixRecipe& recipe, uint32_t u32First, uint32_t u32End) {
    recipe.u8Rewrite = 1;
    // A record at load address 0 is never read by mhxsum: no fill starts there.
    if (u32First == 0) u32First = 1;
    if (u32First >= u32End) return;
    for (uint32_t u32Fill = 0; u32Fill < recipe.u32Fills; u32Fill++)
        if (u32First >= recipe.u32FillFirst[u32Fill] && u32End <= recipe.u32FillEnd[u32Fill]) return;
    // A fill that holds others takes their place; fills never cross a block boundary, so the rest
    // lie apart.
    uint32_t u32Kept = 0;
    for (uint32_t u32Fill = 0; u32Fill < recipe.u32Fills; u32Fill++) {
        if (recipe.u32FillFirst[u32Fill] >= u32First && recipe.u32FillEnd[u32Fill] <= u32End) continue;
        recipe.u32FillFirst[u32Kept] = recipe.u32FillFirst[u32Fill];
        recipe.u32FillEnd[u32Kept] = recipe.u32FillEnd[u32Fill];
        u32Kept++;
    }
    recipe.u32Fills = u32Kept;
    if (recipe.u32Fills == u32MaxFills) return;
    // In ascending order, so that the command reads like a memory map.
    uint32_t u32At = recipe.u32Fills;
    while (u32At > 0 && recipe.u32FillFirst[u32At - 1] > u32First) {
        recipe.u32FillFirst[u32At] = recipe.u32FillFirst[u32At - 1];
        recipe.u32FillEnd[u32At] = recipe.u32FillEnd[u32At - 1];
        u32At--;
    }
    recipe.u32FillFirst[u32At] = u32First;
    recipe.u32FillEnd[u32At] = u32End;
    recipe.u32Fills++;
}

const char* fixedImageName(const char* pcMhxFile) {
    if (strcmp(pcMhxFile, "fixed.mhx") == 0 || strcmp(pcMhxFile, "./fixed.mhx") == 0) return "fixed-2.mhx";
    FILE* pfFixed = fopen("fixed.mhx", "rb");
    if (pfFixed == nullptr) return "fixed.mhx";
    const bool bSame = isSameFile(pcMhxFile, pfFixed);
    fclose(pfFixed);
    return bSame ? "fixed-2.mhx" : "fixed.mhx";
}

// Whether a program name ends in ".exe", in either case.
static bool namesWindowsProgram(const char* pcName) {
    const size_t uLength = strlen(pcName);
    if (uLength < 4) return false;
    const char* pcEnd = pcName + uLength - 4;
    return pcEnd[0] == '.' && (pcEnd[1] | 0x20) == 'e' && (pcEnd[2] | 0x20) == 'x' && (pcEnd[3] | 0x20) == 'e';
}

bool buildFixAll(const InfoFacts& facts, FixCommand& command) {
    command.u32Arguments = 0;
    command.u32TextUsed = 0;
    const char* pcProgram = facts.s32Arguments > 0 && facts.ppcArguments[0] != nullptr ? facts.ppcArguments[0] : "mhxinfo";
    // A Windows build runs under Windows' command line, whatever name it was called by.
#ifdef _WIN32
    const bool bWindowsBuild = true;
#else
    const bool bWindowsBuild = false;
#endif
    command.u8Windows = bWindowsBuild || namesWindowsProgram(pcProgram);
    if (static_cast<uint32_t>(facts.s32Arguments) + 3 > u32MaxFixArguments) return false;
    command.pcArgument[command.u32Arguments++] = pcProgram;
    command.pcArgument[command.u32Arguments++] = "--fix";
    command.pcArgument[command.u32Arguments++] = fixedImageName(facts.pSettings->pcMhxFile);
    for (int s32Index = 1; s32Index < facts.s32Arguments; s32Index++) {
        const char* pcArgument = facts.ppcArguments[s32Index];
        if (strcmp(pcArgument, "--json") == 0 || strcmp(pcArgument, "--html") == 0 || strncmp(pcArgument, "--explain=", 10) == 0 ||
            strncmp(pcArgument, "--fix=", 6) == 0)
            continue;
        if (strcmp(pcArgument, "--explain") == 0 || strcmp(pcArgument, "--fix") == 0) {
            s32Index++;
            continue;
        }
        command.pcArgument[command.u32Arguments++] = pcArgument;
        // The value of one of mhxinfo's own options goes with it, whatever it looks like.
        if ((strcmp(pcArgument, "--allow") == 0 || strcmp(pcArgument, "--fill") == 0) && s32Index + 1 < facts.s32Arguments)
            command.pcArgument[command.u32Arguments++] = facts.ppcArguments[++s32Index];
    }
    command.pcArgument[command.u32Arguments] = nullptr;
    return true;
}

// The largest record size of at most 32 bytes that every block boundary is a multiple of: records
// aligned to it never reach from one block into the next, so that each block is completed by its
// own last record.
static uint32_t recordBytes(const RunSettings& settings) {
    uint32_t u32Bytes = 32;
    for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index++) {
        // A block's first address, or the address after its last.
        const uint32_t u32Boundary = settings.u32AddressList[u32Index] + (u32Index % 2);
        while (u32Boundary % u32Bytes != 0) u32Bytes /= 2;
    }
    return u32Bytes;
}

static void addArgument(FixCommand& command, const char* pcArgument) {
    if (command.u32Arguments < u32MaxFixArguments - 1) command.pcArgument[command.u32Arguments++] = pcArgument;
}

// An argument made up here, from a printf format.
__attribute__((format(printf, 2, 3))) static void addFormatted(FixCommand& command, const char* pcFormat, ...);
static void addFormatted(FixCommand& command, const char* pcFormat, ...) {
    char* pcAt = command.u8Text + command.u32TextUsed;
    const uint32_t u32Room = u32FixTextBytes - command.u32TextUsed;
    va_list args;
    va_start(args, pcFormat);
    const int s32Length = vsnprintf(pcAt, u32Room, pcFormat, args);
    va_end(args);
    if (s32Length < 0 || static_cast<uint32_t>(s32Length) >= u32Room) return;
    command.u32TextUsed += static_cast<uint32_t>(s32Length) + 1;
    addArgument(command, pcAt);
}

// srec_cat reads a name that starts with '-' as an option: such a name goes in as ./name.
static void addInputName(FixCommand& command, const char* pcName) {
    if (pcName[0] == '-') {
        addFormatted(command, "./%s", pcName);
    } else {
        addArgument(command, pcName);
    }
}

static void buildRewrite(const FixRecipe& recipe, const FixContext& context, FixCommand& command) {
    const RunSettings& settings = *context.pSettings;
    addArgument(command, "srec_cat");
    // srec_cat takes -multiple before the input and -ignore-checksums right after it.
    if (context.u8Multiple) addArgument(command, "-multiple");
    addInputName(command, settings.pcMhxFile);
    if (context.u8IgnoreChecksums) addArgument(command, "-ignore-checksums");
    for (uint32_t u32Fill = 0; u32Fill < recipe.u32Fills; u32Fill++) {
        addArgument(command, "-fill");
        addFormatted(command, "0x%02X", context.u8Fill);
        addFormatted(command, "0x%X", recipe.u32FillFirst[u32Fill]);
        addFormatted(command, "0x%X", recipe.u32FillEnd[u32Fill]);
    }
    addArgument(command, "-o");
    addArgument(command, fixedImageName(settings.pcMhxFile));
    addArgument(command, "-address-length=3");
    addArgument(command, "-crlf");
    addFormatted(command, "-Output_Block_Size=%u", recordBytes(settings));
    addArgument(command, "-Output_Block_Alignment");
}

// mhxsum with the run's options, as the options say them (an options file's are spelled out), on
// pcImage.
static void buildPatch(const FixContext& context, const char* pcImage, FixCommand& command) {
    const RunSettings& settings = *context.pSettings;
    addArgument(command, context.pcMhxsum);
    if (settings.u8AddressCount != 0) {
        addArgument(command, "-ran");
        char u8List[u32MaxAddresses * 9];
        uint32_t u32Used = 0;
        for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index++)
            u32Used += static_cast<uint32_t>(snprintf(u8List + u32Used, sizeof(u8List) - u32Used, "%s%X",
                                                      u32Index == 0 ? "" : ",", settings.u32AddressList[u32Index]));
        addFormatted(command, "%s", u8List);
    }
    if (settings.u8Algorithm == CheckAlgorithm::Checksum) {
        addArgument(command, "-a");
        addArgument(command, "CHECKSUM");
    }
    addArgument(command, "-p");
    addFormatted(command, "%X", settings.u32CheckAddress);
    addArgument(command, "-mhx");
    addArgument(command, pcImage);
}

uint32_t buildFix(const FixRecipe& recipe, const FixContext& context, FixCommand (&commands)[2]) {
    uint32_t u32Commands = 0;
    for (FixCommand& command : commands) {
        command.u8Windows = 0;
        command.u32Arguments = 0;
        command.u32TextUsed = 0;
    }
    // The patch goes into the copy the rewrite writes, never into the image read.
    if (recipe.u8Rewrite || recipe.u8Patch) buildRewrite(recipe, context, commands[u32Commands++]);
    if (recipe.u8Patch) buildPatch(context, fixedImageName(context.pSettings->pcMhxFile), commands[u32Commands++]);
    for (uint32_t u32Command = 0; u32Command < u32Commands; u32Command++)
        commands[u32Command].pcArgument[commands[u32Command].u32Arguments] = nullptr;
    return u32Commands;
}

static bool plainInShell(const char* pcArgument) {
    if (*pcArgument == '\0') return false;
    for (const char* pcChar = pcArgument; *pcChar != '\0'; pcChar++) {
        const char c = *pcChar;
        const bool bPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            strchr("_-.,/:=+@%", c) != nullptr;
        if (!bPlain) return false;
    }
    return true;
}

// One character of a command, as it is or as HTML text.
static void putCommandChar(char c, bool bHtml) {
    if (!bHtml) {
        putchar(c);
        return;
    }
    const char pcOne[2] = {c, '\0'};
    printHtmlText(pcOne);
}

// An argument in double quotes as the Windows C runtime reads it back.
static void printWindowsQuoted(const char* pcArgument, bool bHtml) {
    putCommandChar('"', bHtml);
    uint32_t u32Backslashes = 0;
    for (const char* pcChar = pcArgument; *pcChar != '\0'; pcChar++) {
        if (*pcChar == '\\') {
            u32Backslashes++;
            continue;
        }
        const uint32_t u32Put = *pcChar == '"' ? 2 * u32Backslashes + 1 : u32Backslashes;
        for (uint32_t u32Slash = 0; u32Slash < u32Put; u32Slash++) putCommandChar('\\', bHtml);
        u32Backslashes = 0;
        if (bHtml && static_cast<unsigned char>(*pcChar) >= 0x80) {
            const char* pcFrom = pcChar;
            while (static_cast<unsigned char>(pcChar[1]) >= 0x80) pcChar++;
            printHtmlText(pcFrom, static_cast<size_t>(pcChar - pcFrom) + 1);
        } else {
            putCommandChar(*pcChar, bHtml);
        }
    }
    for (uint32_t u32Slash = 0; u32Slash < 2 * u32Backslashes; u32Slash++) putCommandChar('\\', bHtml);
    putCommandChar('"', bHtml);
}

void printShellCommand(const FixCommand& command, bool bHtml) {
    for (uint32_t u32Argument = 0; u32Argument < command.u32Arguments; u32Argument++) {
        const char* pcArgument = command.pcArgument[u32Argument];
        if (u32Argument != 0) putchar(' ');
        if (command.u8Windows && !plainInShell(pcArgument)) {
            printWindowsQuoted(pcArgument, bHtml);
            continue;
        }
        if (plainInShell(pcArgument)) {
            for (const char* pcChar = pcArgument; *pcChar != '\0'; pcChar++) putCommandChar(*pcChar, bHtml);
            continue;
        }
        putCommandChar('\'', bHtml);
        for (const char* pcChar = pcArgument; *pcChar != '\0'; pcChar++) {
            if (*pcChar == '\'') {
                for (const char* pcQuote = "'\\''"; *pcQuote != '\0'; pcQuote++) putCommandChar(*pcQuote, bHtml);
            } else if (bHtml && static_cast<unsigned char>(*pcChar) >= 0x80) {
                // A UTF-8 sequence goes out whole, so that it stays one character.
                const char* pcFrom = pcChar;
                while (static_cast<unsigned char>(pcChar[1]) >= 0x80) pcChar++;
                printHtmlText(pcFrom, static_cast<size_t>(pcChar - pcFrom) + 1);
            } else {
                putCommandChar(*pcChar, bHtml);
            }
        }
        putCommandChar('\'', bHtml);
    }
}

void printFixLine(const FixCommand* pCommands, uint32_t u32Commands, bool bHtml) {
    for (uint32_t u32Command = 0; u32Command < u32Commands; u32Command++) {
        if (u32Command != 0) fputs(bHtml ? " &amp;&amp; " : " && ", stdout);
        printShellCommand(pCommands[u32Command], bHtml);
    }
}

// The length of the well-formed UTF-8 sequence at pu8Text (2 to 4 bytes), or 0.
static uint32_t utf8Length(const unsigned char* pu8Text) {
    const uint32_t u32Lead = pu8Text[0];
    const uint32_t u32Length = u32Lead >= 0xC2 && u32Lead <= 0xDF ? 2 : u32Lead >= 0xE0 && u32Lead <= 0xEF ? 3
                               : u32Lead >= 0xF0 && u32Lead <= 0xF4                                    ? 4
                                                                                                        : 0;
    for (uint32_t u32Byte = 1; u32Byte < u32Length; u32Byte++)
        if ((pu8Text[u32Byte] & 0xC0) != 0x80) return 0;  // also stops at the terminating NUL
    if (u32Length == 3 && ((u32Lead == 0xE0 && pu8Text[1] < 0xA0) || (u32Lead == 0xED && pu8Text[1] >= 0xA0))) return 0;
    if (u32Length == 4 && ((u32Lead == 0xF0 && pu8Text[1] < 0x90) || (u32Lead == 0xF4 && pu8Text[1] >= 0x90))) return 0;
    return u32Length;
}

void printJsonString(const char* pcText) {
    putchar('"');
    for (const unsigned char* pcChar = reinterpret_cast<const unsigned char*>(pcText); *pcChar != '\0'; pcChar++) {
        const uint32_t u32Sequence = *pcChar >= 0x80 ? utf8Length(pcChar) : 0;
        if (u32Sequence != 0) {
            // Well-formed UTF-8 stays as it is, so that a name in it reads as typed.
            fwrite(pcChar, 1, u32Sequence, stdout);
            pcChar += u32Sequence - 1;
        } else if (*pcChar == '"' || *pcChar == '\\') {
            printf("\\%c", *pcChar);
        } else if (*pcChar < 0x20 || *pcChar >= 0x7F) {
            printf("\\u%04X", *pcChar);
        } else {
            putchar(*pcChar);
        }
    }
    putchar('"');
}

void printJsonCommand(const FixCommand& command) {
    putchar('[');
    for (uint32_t u32Argument = 0; u32Argument < command.u32Arguments; u32Argument++) {
        if (u32Argument != 0) fputs(", ", stdout);
        printJsonString(command.pcArgument[u32Argument]);
    }
    putchar(']');
}

// The code point of the well-formed UTF-8 sequence of u32Length bytes at pu8Text.
static uint32_t utf8CodePoint(const unsigned char* pu8Text, uint32_t u32Length) {
    uint32_t u32Code = pu8Text[0] & (0x7Fu >> u32Length);
    for (uint32_t u32Byte = 1; u32Byte < u32Length; u32Byte++) u32Code = (u32Code << 6) | (pu8Text[u32Byte] & 0x3Fu);
    return u32Code;
}

// A code point that HTML forbids in a page although UTF-8 can carry it: the C1 controls and the
// noncharacters.
static bool forbiddenInHtml(uint32_t u32Code) {
    return u32Code <= 0x9F || (u32Code >= 0xFDD0 && u32Code <= 0xFDEF) || (u32Code & 0xFFFEu) == 0xFFFEu;
}

void printHtmlText(const char* pcText) { printHtmlText(pcText, strlen(pcText)); }

void printHtmlText(const char* pcText, size_t uLength) {
    const unsigned char* pcEnd = reinterpret_cast<const unsigned char*>(pcText) + uLength;
    for (const unsigned char* pcChar = reinterpret_cast<const unsigned char*>(pcText); pcChar < pcEnd; pcChar++) {
        const uint32_t u32Sequence = *pcChar >= 0x80 ? utf8Length(pcChar) : 0;
        if (u32Sequence != 0 && u32Sequence <= static_cast<size_t>(pcEnd - pcChar)) {
            if (forbiddenInHtml(utf8CodePoint(pcChar, u32Sequence))) {
                // Named byte by byte, as the control characters of one byte are.
                for (uint32_t u32Byte = 0; u32Byte < u32Sequence; u32Byte++) printf("\\x%02X", pcChar[u32Byte]);
            } else {
                fwrite(pcChar, 1, u32Sequence, stdout);
            }
            pcChar += u32Sequence - 1;
            continue;
        }
        switch (*pcChar) {
            case '&': fputs("&amp;", stdout); break;
            case '<': fputs("&lt;", stdout); break;
            case '>': fputs("&gt;", stdout); break;
            case '"': fputs("&quot;", stdout); break;
            case '\'': fputs("&#39;", stdout); break;
            default:
                if (*pcChar < 0x20 || *pcChar >= 0x7F) {
                    // Named as mhxinfo names such bytes on standard error, not hidden behind U+FFFD.
                    printf("\\x%02X", *pcChar);
                } else {
                    putchar(*pcChar);
                }
        }
    }
}
