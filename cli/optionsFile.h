// SPDX-License-Identifier: MIT
// optionsFile.h -- the options file: its first line becomes the argument vector.
#pragma once

#include <cstdint>

// The first line holds at most this many characters; a longer one is refused, never cut.
constexpr uint32_t u32MaxOptionsLineChars = 511;
// Position 0 holds the empty program name, tokens fill positions 1 to 15.
constexpr uint32_t u32MaxFileOptions = 16;
constexpr uint32_t u32MaxTokenChars = 255;

// The token vector of an options file. Unfilled positions hold the empty string.
struct FileOptions {
    char u8OptionsLine[u32MaxOptionsLineChars + 1];
    char u8Tokens[u32MaxFileOptions][u32MaxTokenChars + 1];
    const char* pu8ParsedFileOptions[u32MaxFileOptions + 1];  // one more entry, always null
    int s32TokenCount;
};

// Reads the first line of the file at pcFileName and splits it at spaces into
// options.pu8ParsedFileOptions and options.s32TokenCount. Returns 0, or 1 after printing
// ERROR#106 (file unreadable or empty, or a line, token or token count beyond the limits)
// or ERROR#207 (fewer than three tokens).
int readOptionsFile(const char* pcFileName, FileOptions& options);
