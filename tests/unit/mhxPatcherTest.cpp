// SPDX-License-Identifier: MIT
// mhxPatcherTest.cpp -- a patch that fails part-way: the file is put back, and one more run gives
// exactly the file an uninterrupted run gives.
#include "output/mhxPatcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cli/runDriver.h"

namespace {

int s32WritesLeft = 0;  // writes that succeed before the injected failure
int s32WritesSeen = 0;

int failingWrite(FILE* pfFile, uint64_t u64Offset, const char* pcBytes, uint32_t u32Length) {
    s32WritesSeen++;
    if (s32WritesLeft-- == 0) return 1;
    if (fseeko(pfFile, static_cast<off_t>(u64Offset), SEEK_SET) != 0) return 1;
    return fwrite(pcBytes, 1, u32Length, pfFile) == u32Length ? 0 : 1;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

int patch(const std::string& path, const char* pcList, const char* pcCheck) {
    const char* argv[] = {"mhxsum", "-ran", pcList, "-mhx", path.c_str(), "-p", pcCheck, nullptr};
    return runMain(7, argv);
}

struct InterruptCase {
    const char* name;
    std::string image;
    const char* list;
    const char* check;
};

// The check word inside one record (two runs of changed bytes), and across two records (four).
const InterruptCase interruptCases[] = {
    {"inside_one_record",
     "S208001000313233341D\r\nS2090010043536373839CF\r\nS207001009ffffab36\r\n", "1000,100A", "1009"},
    {"straddling_two_records",
     "S208001000313233341D\r\nS2090010043536373839CF\r\nS206001009FFFFE2\r\n", "1000,100A", "1008"},
};

TEST(PatchInterrupted, FileRestoredAndNextRunCompletes) {
    const std::string path = "/tmp/mhxsum-interrupt-" + std::to_string(getpid()) + ".mhx";
    for (const auto& c : interruptCases) {
        SCOPED_TRACE(c.name);
        spit(path, c.image);
        setPatchWriteFunction(nullptr);
        ASSERT_EQ(patch(path, c.list, c.check), 0);
        const std::string patched = slurp(path);
        ASSERT_NE(patched, c.image);

        // Count the writes of an uninterrupted patch, then fail each one in turn.
        spit(path, c.image);
        s32WritesSeen = 0;
        s32WritesLeft = 1000;
        setPatchWriteFunction(failingWrite);
        ASSERT_EQ(patch(path, c.list, c.check), 0);
        const int s32Writes = s32WritesSeen;
        ASSERT_GE(s32Writes, 2);
        for (int s32Fail = 0; s32Fail < s32Writes; s32Fail++) {
            spit(path, c.image);
            s32WritesLeft = s32Fail;
            setPatchWriteFunction(failingWrite);
            EXPECT_EQ(patch(path, c.list, c.check), 1) << "failing write " << s32Fail;
            EXPECT_EQ(slurp(path), c.image) << "failing write " << s32Fail;
            setPatchWriteFunction(nullptr);
            EXPECT_EQ(patch(path, c.list, c.check), 0);
            EXPECT_EQ(slurp(path), patched) << "failing write " << s32Fail;
        }
        // A patch cut off with no way back (the restore fails too) is completed by the next run.
        for (int s32Fail = 1; s32Fail < s32Writes; s32Fail++) {
            spit(path, c.image);
            s32WritesLeft = s32Fail;
            setPatchWriteFunction([](FILE* pfFile, uint64_t u64Offset, const char* pcBytes, uint32_t u32Length) {
                return s32WritesLeft <= 0 ? (s32WritesLeft--, 1) : failingWrite(pfFile, u64Offset, pcBytes, u32Length);
            });
            EXPECT_EQ(patch(path, c.list, c.check), 1);
            EXPECT_NE(slurp(path), c.image) << "some bytes should have been written";
            setPatchWriteFunction(nullptr);
            EXPECT_EQ(patch(path, c.list, c.check), 0);
            EXPECT_EQ(slurp(path), patched) << "cut off after write " << s32Fail;
        }
    }
    setPatchWriteFunction(nullptr);
    unlink(path.c_str());
}

// A remembered line that no longer holds the check address is never patched: the record is
// searched for from the start of the file instead.
TEST(PatchMhxFile, WrongRememberedLineFallsBackToSearch) {
    const std::string path = "/tmp/mhxsum-remembered-" + std::to_string(getpid()) + ".mhx";
    const std::string holder = "S206001009FFFFE2\r\n";
    const std::string trailer = "S804000000FB\r\n";
    spit(path, holder + trailer);
    ScanState state;
    initScanState(state);
    state.s32CheckLine = 2;
    state.u64CheckLineOffset = holder.size();  // the trailer, which holds no data
    ASSERT_EQ(patchMhxFile(path.c_str(), 0x1009, 0x29B1, state), 0);
    EXPECT_EQ(slurp(path), "S206001009B12906\r\n" + trailer);
    unlink(path.c_str());
}

}  // namespace
