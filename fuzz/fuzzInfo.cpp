// SPDX-License-Identifier: MIT
// fuzzInfo.cpp -- mhxinfo against mhxsum on a generated MHX file, from the input that runInput.h
// describes (without the procedure file, which mhxinfo never writes).
// Whatever the bytes, mhxinfo never changes the file (nor does --fix, which writes a new image
// exactly where it does not end with 1), ends with 0, 1 or 2, fails exactly when
// mhxsum fails, with the same message, and otherwise reports mhxsum's value. Every input runs on
// the same run record, as a long-lived caller would; for a sample of inputs the report must equal
// that of a record as a fresh process has it (all zero).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/runDriver.h"
#include "fuzz/runInput.h"
#include "info/infoDriver.h"

static char u8MhxPath[64];
static char u8OutPath[64];
static char u8ErrPath[64];
static char u8FixArgument[80];  // --fix=PATH
static const char* pcFixPath;
static uint8_t u8After[1 << 20];
static char u8Text[1 << 16];
static char u8FreshText[1 << 16];

// The record every input runs on, and one made fresh (zeroed) for the sampled inputs.
static InfoRun sharedRun;
static InfoRun freshRun;

static int runShared(int s32Count, const char* const* ppcVector) { return runInfo(sharedRun, s32Count, ppcVector); }

static int runFresh(int s32Count, const char* const* ppcVector) {
    memset(static_cast<void*>(&freshRun), 0, sizeof(freshRun));
    return runInfo(freshRun, s32Count, ppcVector);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const int s32Pid = static_cast<int>(getpid());
    snprintf(u8MhxPath, sizeof(u8MhxPath), "/tmp/mhxsum-fuzz-info-%d.mhx", s32Pid);
    snprintf(u8OutPath, sizeof(u8OutPath), "/tmp/mhxsum-fuzz-info-%d.out", s32Pid);
    snprintf(u8ErrPath, sizeof(u8ErrPath), "/tmp/mhxsum-fuzz-info-%d.err", s32Pid);
    snprintf(u8FixArgument, sizeof(u8FixArgument), "--fix=/tmp/mhxsum-fuzz-info-%d.fixed", s32Pid);
    pcFixPath = u8FixArgument + 6;
    return 0;
}

// Runs pfnRun with standard output and standard error going to files; returns its status.
static int captured(int (*pfnRun)(int, const char* const*), int s32Count, const char* const* ppcVector) {
    fflush(stdout);
    fflush(stderr);
    const int s32SavedOut = dup(1);
    const int s32SavedErr = dup(2);
    const int s32Out = open(u8OutPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int s32Err = open(u8ErrPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (s32SavedOut < 0 || s32SavedErr < 0 || s32Out < 0 || s32Err < 0) __builtin_trap();
    dup2(s32Out, 1);
    dup2(s32Err, 2);
    close(s32Out);
    close(s32Err);
    const int s32Status = pfnRun(s32Count, ppcVector);
    fflush(stdout);
    fflush(stderr);
    dup2(s32SavedOut, 1);
    dup2(s32SavedErr, 2);
    close(s32SavedOut);
    close(s32SavedErr);
    return s32Status;
}

// The value in mhxsum's last line, "...0xXXXX..." or -1.
static long valueOf(const char* pcText, const char* pcKey) {
    const char* pcAt = strstr(pcText, pcKey);
    return pcAt == nullptr ? -1 : strtol(pcAt + strlen(pcKey), nullptr, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pu8Data, size_t szSize) {
    RunInput run;
    if (!takeRunInput(pu8Data, szSize, sizeof(u8After), run)) return 0;
    const uint8_t u8Mode = run.u8Mode;
    const uint8_t* pu8Image = run.pu8Image;
    const size_t szImage = run.szImage;

    writeRunImage(run, u8MhxPath);

    const char* ppcVector[16] = {"mhxsum", "--json", "-mhx", u8MhxPath};
    int s32Count = addRunOptions(run, ppcVector, 4);
    ppcVector[s32Count] = nullptr;

    // mhxinfo first: it must leave the file as it was.
    const int s32Info = captured(runShared, s32Count, ppcVector);
    if (s32Info < 0 || s32Info > 3) __builtin_trap();
    if (readFileBytes(u8MhxPath, u8After, sizeof(u8After)) != szImage || memcmp(u8After, pu8Image, szImage) != 0)
        __builtin_trap();
    const size_t szOut = readFileBytes(u8OutPath, reinterpret_cast<uint8_t*>(u8Text), sizeof(u8Text) - 1);
    u8Text[szOut] = '\0';
    const long s64InfoValue = valueOf(u8Text, "\"value\": ");
    static char u8InfoErr[4096];
    const size_t szInfoErr = readFileBytes(u8ErrPath, reinterpret_cast<uint8_t*>(u8InfoErr), sizeof(u8InfoErr) - 1);
    u8InfoErr[szInfoErr] = '\0';

    // Nothing of an earlier input reaches this one's report: a sample, against a fresh record.
    static uint32_t u32Inputs = 0;
    if (u32Inputs++ % 16 == 0) {
        if (captured(runFresh, s32Count, ppcVector) != s32Info) __builtin_trap();
        const size_t szFresh = readFileBytes(u8OutPath, reinterpret_cast<uint8_t*>(u8FreshText), sizeof(u8FreshText) - 1);
        if (szFresh != szOut || memcmp(u8FreshText, u8Text, szOut) != 0) __builtin_trap();
    }

    // The page of the same report ends the same way.
    ppcVector[1] = "--html";
    if (captured(runShared, s32Count, ppcVector) != s32Info) __builtin_trap();
    if (readFileBytes(u8MhxPath, u8After, sizeof(u8After)) != szImage || memcmp(u8After, pu8Image, szImage) != 0)
        __builtin_trap();

    // Every reading --explain tries, on a sample: an answer (0 or 2) or mhxsum's error, and the file
    // as it was.
    if (u32Inputs % 4 == 1) {
        ppcVector[1] = "--explain=1D0F";
        const int s32Explain = captured(runShared, s32Count, ppcVector);
        if (s32Explain < 0 || s32Explain > 2) __builtin_trap();
        if (readFileBytes(u8MhxPath, u8After, sizeof(u8After)) != szImage || memcmp(u8After, pu8Image, szImage) != 0)
            __builtin_trap();
    }

    // --fix on a sample: the file read as it was, and a new image exactly where it does not end
    // with 1 (a refusal or an error writes nothing).
    if (u32Inputs % 4 == 2) {
        remove(pcFixPath);
        ppcVector[1] = u8FixArgument;
        const int s32Fix = captured(runShared, s32Count, ppcVector);
        if (s32Fix < 0 || s32Fix > 3) __builtin_trap();
        if (readFileBytes(u8MhxPath, u8After, sizeof(u8After)) != szImage || memcmp(u8After, pu8Image, szImage) != 0)
            __builtin_trap();
        FILE* pfFixed = fopen(pcFixPath, "rb");
        if ((pfFixed != nullptr) != (s32Fix != 1)) __builtin_trap();
        if (pfFixed != nullptr) fclose(pfFixed);
        remove(pcFixPath);
    }

    // Then mhxsum with the same options (without --json).
    ppcVector[1] = "mhxsum";
    const int s32Sum = captured(runMain, s32Count - 1, ppcVector + 1);
    static char u8SumErr[4096];
    const size_t szSumErr = readFileBytes(u8ErrPath, reinterpret_cast<uint8_t*>(u8SumErr), sizeof(u8SumErr) - 1);
    u8SumErr[szSumErr] = '\0';
    // mhxinfo ends as mhxsum does, but for the target's verdict (3), which comes first.
    if (s32Info != 3 && (s32Sum == 1) != (s32Info == 1)) __builtin_trap();
    if (s32Sum == 1 && strcmp(u8SumErr, u8InfoErr) != 0) __builtin_trap();
    if (s32Sum == 0) {
        const long s64SumValue = valueOf(u8SumErr, (u8Mode & 1) ? "'" : ": ");
        if (s64SumValue < 0 || s64SumValue != s64InfoValue) __builtin_trap();
    }
    return 0;
}
