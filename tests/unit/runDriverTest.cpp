// SPDX-License-Identifier: MIT
// runDriverTest.cpp -- read errors at every point of a run: the walk reports ERROR#103, the
// patcher's search ERROR#303, the image stays as it was, and no value is ever printed.
#include "cli/runDriver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "scan/mhxReader.h"

namespace {

int s32ReadsLeft = 0;  // reads that succeed before every later one fails
int s32ReadsSeen = 0;

uint32_t failingRead(FILE* pfFile, uint8_t* pu8Buffer, uint32_t u32Size, uint8_t* pu8Failed) {
    s32ReadsSeen++;
    if (s32ReadsLeft-- <= 0) {
        *pu8Failed = 1;
        return 0;
    }
    // Small reads, so that a walk takes many of them.
    return static_cast<uint32_t>(fread(pu8Buffer, 1, u32Size < 160 ? u32Size : 160, pfFile));
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct RunResult {
    int status;
    std::string err;
};

RunResult runTool(const std::string& path, const char* pcCheck) {
    const char* argv[] = {"mhxsum", "-ran", "1000,1008", "-mhx", path.c_str(), "-p", pcCheck, nullptr};
    testing::internal::CaptureStderr();
    const int status = runMain(pcCheck != nullptr ? 7 : 5, argv);
    return {status, testing::internal::GetCapturedStderr()};
}

// A read that fails anywhere ends the run with the message of the step that read: the walk's, or
// the patcher's (which searches on from where the walk stopped, past many lines).
TEST(ReadErrors, EveryFailingReadEndsTheRunWithItsMessage) {
    const std::string path = "/tmp/mhxsum-readerror-" + std::to_string(getpid()) + ".mhx";
    std::string image = "S00600004844521B\r\n";
    image += "S208001000313233341D\r\nS2090010043536373839CF\r\n";  // the block, "123456789"
    for (int s32Line = 0; s32Line < 40; s32Line++) image += "S2050030004186\r\n";
    image += "S206002000FFFFD8\r\nS804000000FB\r\n";  // the check word, far behind the block
    std::ofstream(path, std::ios::binary) << image;

    for (const char* pcCheck : {static_cast<const char*>(nullptr), "2000"}) {
        SCOPED_TRACE(pcCheck != nullptr ? "patch" : "compute");
        s32ReadsSeen = 0;
        s32ReadsLeft = 1000;
        setReadFunction(failingRead);
        const RunResult clean = runTool(path, pcCheck);
        ASSERT_EQ(clean.status, 0);
        const std::string result = slurp(path);
        const int s32Reads = s32ReadsSeen;
        bool bWalkFailed = false;
        bool bPatchFailed = false;
        for (int s32Fail = 0; s32Fail < s32Reads; s32Fail++) {
            std::ofstream(path, std::ios::binary) << image;
            s32ReadsLeft = s32Fail;
            const RunResult failed = runTool(path, pcCheck);
            EXPECT_EQ(failed.status, 1) << "failing read " << s32Fail;
            EXPECT_TRUE(failed.err == "ERROR#103: MHX file error\n" || failed.err == "ERROR#303: MHX file write error\n")
                << "failing read " << s32Fail << ": " << failed.err;
            bWalkFailed |= failed.err == "ERROR#103: MHX file error\n";
            bPatchFailed |= failed.err == "ERROR#303: MHX file write error\n";
            EXPECT_EQ(slurp(path), image) << "failing read " << s32Fail;
        }
        EXPECT_TRUE(bWalkFailed);
        EXPECT_EQ(bPatchFailed, pcCheck != nullptr);
        EXPECT_EQ(result == image, pcCheck == nullptr);
    }
    setReadFunction(nullptr);
    unlink(path.c_str());
}

}  // namespace
