// SPDX-License-Identifier: MIT
// infoRun.h -- one run of mhxinfo as one record: mhxsum's settings and walk state, the survey and
// its coverage map, the facts, the warnings. The caller keeps it (it is large: static storage) and
// hands it to runInfo, which clears what a run before left in it; nothing of a run lives anywhere
// else.
#pragma once

#include <cstdint>

#include "cli/optionsFile.h"
#include "cli/runSettings.h"
#include "info/coverageMap.h"
#include "info/explainValue.h"
#include "info/imageFix.h"
#include "info/imageSurvey.h"
#include "info/infoFacts.h"
#include "info/s2DataMap.h"
#include "info/targetImage.h"
#include "info/warningList.h"
#include "output/mhxPatcher.h"
#include "scan/blockWalk.h"

constexpr uint32_t u32MaxArguments = 1024;
constexpr uint32_t u32MaxProgramName = 4096;

struct InfoRun {
    RunSettings settings;
    FileOptions fileOptions;
    ScanState scanState;
    PatchPlan plan;
    WalkInput listened;                             // the walk's input, as its listener has it
    ImageSurvey survey;
    CoverageMap map;
    S2DataMap s2Data;
    TargetImage target;
    const char* pcArguments[u32MaxArguments + 1];  // mhxsum's options: the command line less mhxinfo's own
    char u8MhxsumName[u32MaxProgramName];
    InfoFacts facts;
    WarningList warnings;
    ExplainRun explain;  // --explain: the readings tried and those that give the value
    const char* pcFixOut;  // --fix: the image to write, or null
    uint8_t u8Quiet;       // mhxsum's messages about the image read are not printed (--fix reads it as a loader)
    ImageFix fix;          // --fix, and the loader's reading where mhxsum's walk ends early
};
