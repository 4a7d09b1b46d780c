// SPDX-License-Identifier: MIT
// infoRunTest.cpp -- one run record for several runs of mhxinfo in one process: nothing of a run
// reaches the next one's report, in any form.
#include "info/infoDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Large: static storage, as the program keeps it.
InfoRun run;

std::string writeImage(const char* pcName, const char* pcText) {
    const std::string path = testing::TempDir() + pcName;
    FILE* pfFile = fopen(path.c_str(), "wb");
    fputs(pcText, pfFile);
    fclose(pfFile);
    return path;
}

// The report on standard output and the exit status, as one string.
std::string report(const char* pcFormat, const std::string& image) {
    const char* ppcVector[] = {"mhxinfo", pcFormat, "-ran", "1000,1007", "-mhx", image.c_str(), "-p", "1006", nullptr};
    testing::internal::CaptureStdout();
    const int s32Status = runInfo(run, 8, ppcVector);
    return testing::internal::GetCapturedStdout() + "exit " + std::to_string(s32Status);
}

TEST(InfoRun, AnotherImageBetweenLeavesTheReportAsItWas) {
    // B holds half the block, A the other half with the address B leaves a hole at, at load address 0
    // too (another state of the map), and is out of order.
    const std::string imageB = writeImage("runB.mhx", "S20800100001020304DD\r\nS804000000FB\r\n");
    const std::string imageA =
        writeImage("runA.mhx", "S20800100405060708C9\r\nS20800100001020304DD\r\nS20500000011E9\r\nS804000000FB\r\n");
    for (const char* pcFormat : {"--json", "--html", "--allow=holes"}) {
        const std::string first = report(pcFormat, imageB);
        const std::string other = report(pcFormat, imageA);
        EXPECT_NE(first, other) << pcFormat;
        EXPECT_EQ(report(pcFormat, imageB), first) << pcFormat;
    }
}

}  // namespace
