// SPDX-License-Identifier: MIT
// htmlReport.cpp -- the report as one HTML page, drawn with inline SVG and styled inline. The
// figures come from the same facts as the JSON report; each block's are also data-* attributes.
#include "info/htmlReport.h"  // own header first: it must compile on its own

#include <cstdio>
#include <cstring>
#include <initializer_list>

// The drawing's width in SVG units; a segment narrower than u32MinWidth stays that wide, and runs of
// fewer than u32MinWidth units are drawn together as one "mixed" segment up to u32MixedWidth units.
constexpr uint32_t u32BarWidth = 1000;
constexpr uint32_t u32MinWidth = 2;
constexpr uint32_t u32MixedWidth = 4;

// The states of an address as the page names and draws them.
struct StateLook {
    const char* pcClass;
    const char* pcName;
    const char* pcFill;  // a colour, or a pattern defined once on the page
};

static const StateLook stateLooks[u32CoverKinds] = {
    {"hole", "hole (no record holds it)", "url(#p-hole)"},
    {"counted", "counted", "#2b6cb0"},
    {"after-complete", "held, not counted: read after the block was complete", "url(#p-after-complete)"},
    {"completing-record", "held, not counted: in the record that completed an earlier block", "url(#p-completing-record)"},
    {"address-zero", "held, not counted: in a record at load address 0", "url(#p-address-zero)"},
    {"s1-s3-records", "held, not counted: in S1 or S3 records", "url(#p-s1-s3-records)"},
    {"check-word", "the check word (left out of its own value)", "#111111"},
};

static const char* const pcStyle =
    "body{font:15px/1.45 system-ui,sans-serif;margin:0;color:#1a1a1a;background:#fff}"
    "main{max-width:1080px;margin:0 auto;padding:1em 1.5em}"
    "h1{font-size:1.4em;margin:.2em 0}h2{font-size:1.15em;margin:1.4em 0 .4em;border-bottom:1px solid #ccc}"
    "code,pre{font:13px/1.4 ui-monospace,monospace}pre{white-space:pre-wrap;word-break:break-all;"
    "background:#f4f4f4;padding:.5em;border:1px solid #ddd}"
    ".verdict{font-size:1.2em;padding:.5em .8em;border-left:6px solid #2f855a;background:#f0fff4}"
    ".verdict.exit-1,.verdict.exit-3{border-color:#c53030;background:#fff5f5}"
    ".verdict.exit-2{border-color:#b7791f;background:#fffff0}"
    "table{border-collapse:collapse;margin:.4em 0}td,th{border:1px solid #ccc;padding:.15em .6em;text-align:left}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}"
    "svg{display:block;width:100%;height:auto;margin:.3em 0}svg text{font:11px ui-monospace,monospace;fill:#333}"
    ".legend span{display:inline-block;margin:0 1em .3em 0}.legend svg{display:inline;width:28px;height:14px;"
    "vertical-align:middle;margin:0 .3em 0 0}"
    "li.warning{margin:.4em 0}li.allowed{color:#555}"
    "@media print{.verdict{border-width:3px}}";

// The patterns of the reasons: each its own colour and hatching, so that they read apart in grey
// print and without colour.
static const char* const pcPatterns =
    "<svg width=\"0\" height=\"0\" style=\"position:absolute\" aria-hidden=\"true\"><defs>"
    "<pattern id=\"p-hole\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"6\" height=\"6\" fill=\"#ffffff\"/><circle cx=\"3\" cy=\"3\" r=\"0.9\" fill=\"#999999\"/></pattern>"
    "<pattern id=\"p-after-complete\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"6\" height=\"6\" fill=\"#dd6b20\"/><path d=\"M0 6L6 0\" stroke=\"#1a1a1a\" stroke-width=\"1.2\"/></pattern>"
    "<pattern id=\"p-completing-record\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"6\" height=\"6\" fill=\"#805ad5\"/><path d=\"M0 0L6 6\" stroke=\"#ffffff\" stroke-width=\"1.2\"/></pattern>"
    "<pattern id=\"p-address-zero\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"6\" height=\"6\" fill=\"#c53030\"/><path d=\"M0 3H6M3 0V6\" stroke=\"#ffffff\" stroke-width=\"1\"/></pattern>"
    "<pattern id=\"p-s1-s3-records\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"6\" height=\"6\" fill=\"#d69e2e\"/><path d=\"M3 0V6\" stroke=\"#1a1a1a\" stroke-width=\"1.2\"/></pattern>"
    "<pattern id=\"p-mixed\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\">"
    "<rect width=\"4\" height=\"4\" fill=\"#9fb7d0\"/><rect width=\"2\" height=\"2\" fill=\"#ffffff\"/></pattern>"
    "</defs></svg>\n";

static const char* exitMeaning(int s32Status) {
    switch (s32Status) {
        case 0: return "nothing to report";
        case 1: return "an error: mhxsum would stop with a message";
        case 2: return "warnings";
        default: return "the image does not hold its value at the check address";
    }
}

static unsigned long long ull(uint64_t u64Value) { return static_cast<unsigned long long>(u64Value); }

// The x of an address on a drawing of u64First..u64Last, u32Width units wide.
static uint32_t xOf(uint64_t u64Address, uint64_t u64First, uint64_t u64Last, uint32_t u32Width) {
    return static_cast<uint32_t>((u64Address - u64First) * u32Width / (u64Last - u64First + 1));
}

// An address axis under a drawing: five ticks with their addresses in hex.
static void printAxis(uint64_t u64First, uint64_t u64Last, uint32_t u32Y) {
    for (uint32_t u32Tick = 0; u32Tick <= 4; u32Tick++) {
        const uint64_t u64Address = u32Tick == 4 ? u64Last : u64First + (u64Last - u64First) * u32Tick / 4;
        const uint32_t u32X = u32Tick * u32BarWidth / 4;
        const char* pcAnchor = u32Tick == 0 ? "start" : u32Tick == 4 ? "end" : "middle";
        printf("<line x1=\"%u\" y1=\"%u\" x2=\"%u\" y2=\"%u\" stroke=\"#666\"/>"
               "<text x=\"%u\" y=\"%u\" text-anchor=\"%s\">0x%llX</text>",
               u32X, u32Y, u32X, u32Y + 4, u32X, u32Y + 15, pcAnchor, ull(u64Address));
    }
    printf("\n");
}

// The lines of the records in the cells that u32First..u32Last of a block touch: false for none.
static bool cellLines(const InfoResult& result, uint32_t u32Block, uint32_t u32First, uint32_t u32Last,
                      uint64_t& u64FirstLine, uint64_t& u64LastLine) {
    const RunSettings& settings = *result.pSettings;
    const CellLines& cells = result.pSurvey->cellLines[u32Block];
    const uint32_t u32BlockFirst = settings.u32AddressList[2 * u32Block];
    const uint32_t u32BlockLast = settings.u32AddressList[2 * u32Block + 1];
    u64FirstLine = 0;
    u64LastLine = 0;
    for (uint32_t u32Cell = lineCellOf(u32BlockFirst, u32BlockLast, u32First);
         u32Cell <= lineCellOf(u32BlockFirst, u32BlockLast, u32Last); u32Cell++) {
        if (cells.u64First[u32Cell] == 0) continue;
        if (u64FirstLine == 0 || cells.u64First[u32Cell] < u64FirstLine) u64FirstLine = cells.u64First[u32Cell];
        if (cells.u64Last[u32Cell] > u64LastLine) u64LastLine = cells.u64Last[u32Cell];
    }
    return u64FirstLine != 0;
}

// Runs too narrow to draw on their own, gathered until they are wide enough together.
struct MixedRuns {
    uint32_t u32Runs;
    uint32_t u32First, u32Last;
    uint32_t u32Largest;  // the most addresses of one run
    uint32_t u32Addresses[u32CoverKinds];
};

static void printSegment(const InfoResult& result, uint32_t u32Block, uint32_t u32First, uint32_t u32Last,
                         const char* pcClass, const char* pcFill) {
    const RunSettings& settings = *result.pSettings;
    const uint32_t u32BlockFirst = settings.u32AddressList[2 * u32Block];
    const uint32_t u32BlockLast = settings.u32AddressList[2 * u32Block + 1];
    uint32_t u32X = xOf(u32First, u32BlockFirst, u32BlockLast, u32BarWidth);
    uint32_t u32Width = xOf(uint64_t{u32Last} + 1, u32BlockFirst, u32BlockLast, u32BarWidth) - u32X;
    if (u32Width < u32MinWidth) u32Width = u32MinWidth;
    if (u32X + u32Width > u32BarWidth) u32X = u32BarWidth - u32Width;
    printf("<rect class=\"seg %s\" data-first=\"%u\" data-last=\"%u\" x=\"%u\" y=\"4\" width=\"%u\" height=\"34\" "
           "fill=\"%s\"><title>",
           pcClass, u32First, u32Last, u32X, u32Width, pcFill);
}

static void printLinesTitle(const InfoResult& result, uint32_t u32Block, uint32_t u32First, uint32_t u32Last) {
    uint64_t u64FirstLine = 0;
    uint64_t u64LastLine = 0;
    if (!cellLines(result, u32Block, u32First, u32Last, u64FirstLine, u64LastLine)) return;
    if (u64FirstLine == u64LastLine) {
        printf("; records on line %llu lie here", ull(u64FirstLine));
    } else {
        printf("; records on lines %llu to %llu lie here", ull(u64FirstLine), ull(u64LastLine));
    }
}

static void flushMixed(const InfoResult& result, uint32_t u32Block, MixedRuns& mixed) {
    if (mixed.u32Runs == 0) return;
    if (mixed.u32Runs == 1) {
        // One narrow run is drawn as itself, at the least width.
        for (uint32_t u32State = 0; u32State < u32CoverKinds; u32State++) {
            if (mixed.u32Addresses[u32State] == 0) continue;
            const StateLook& look = stateLooks[u32State];
            printSegment(result, u32Block, mixed.u32First, mixed.u32Last, look.pcClass, look.pcFill);
            printf("0x%X-0x%X, %u byte%s: %s", mixed.u32First, mixed.u32Last, mixed.u32Addresses[u32State],
                   mixed.u32Addresses[u32State] == 1 ? "" : "s", look.pcName);
            if (u32State != static_cast<uint32_t>(Cover::Hole)) printLinesTitle(result, u32Block, mixed.u32First, mixed.u32Last);
            printf("</title></rect>\n");
        }
        mixed = MixedRuns{};
        return;
    }
    printSegment(result, u32Block, mixed.u32First, mixed.u32Last, "mixed", "url(#p-mixed)");
    printf("%u runs of at most %u byte%s in 0x%X-0x%X, drawn together:", mixed.u32Runs, mixed.u32Largest,
           mixed.u32Largest == 1 ? "" : "s", mixed.u32First, mixed.u32Last);
    const char* pcSeparator = " ";
    for (uint32_t u32State = 0; u32State < u32CoverKinds; u32State++) {
        if (mixed.u32Addresses[u32State] == 0) continue;
        printf("%s%u %s", pcSeparator, mixed.u32Addresses[u32State], stateLooks[u32State].pcClass);
        pcSeparator = ", ";
    }
    printLinesTitle(result, u32Block, mixed.u32First, mixed.u32Last);
    printf("</title></rect>\n");
    mixed = MixedRuns{};
}

// The block as a bar to scale: a segment per run of addresses in one state.
static void printBlockBar(const InfoResult& result, uint32_t u32Block) {
    const RunSettings& settings = *result.pSettings;
    const BlockCover& cover = result.blockCover[u32Block];
    const uint32_t u32BlockFirst = settings.u32AddressList[2 * u32Block];
    const uint32_t u32BlockLast = settings.u32AddressList[2 * u32Block + 1];
    const uint64_t u64Size = uint64_t{u32BlockLast} - u32BlockFirst + 1;
    char u8Summary[200];
    snprintf(u8Summary, sizeof(u8Summary),
             "Block %u, 0x%X-0x%X: %u counted, %u check word, %u held but not counted, %u in holes", u32Block + 1,
             u32BlockFirst, u32BlockLast, addressesIn(cover, Cover::Counted), addressesIn(cover, Cover::CheckWord),
             heldNotCounted(cover.u32Addresses), addressesIn(cover, Cover::Hole));
    printf("<svg class=\"bar\" viewBox=\"0 0 %u 62\" role=\"img\" aria-label=\"%s\"><title>%s</title>\n", u32BarWidth,
           u8Summary, u8Summary);
    MixedRuns mixed{};
    uint64_t u64From = u32BlockFirst;
    while (u64From <= u32BlockLast) {
        Cover state = Cover::Hole;
        uint32_t u32RunLast = 0;
        coverRunAt(static_cast<uint32_t>(u64From), u32BlockLast, state, u32RunLast);
        const uint32_t u32RunFirst = static_cast<uint32_t>(u64From);
        const uint32_t u32Bytes = u32RunLast - u32RunFirst + 1;
        const bool bNarrow = uint64_t{u32Bytes} * u32BarWidth < u64Size * u32MinWidth;
        if (bNarrow) {
            if (mixed.u32Runs == 0) mixed.u32First = u32RunFirst;
            mixed.u32Last = u32RunLast;
            mixed.u32Runs++;
            mixed.u32Addresses[static_cast<uint32_t>(state)] += u32Bytes;
            if (u32Bytes > mixed.u32Largest) mixed.u32Largest = u32Bytes;
            if (uint64_t{mixed.u32Last - mixed.u32First + 1} * u32BarWidth >= u64Size * u32MixedWidth)
                flushMixed(result, u32Block, mixed);
        } else {
            flushMixed(result, u32Block, mixed);
            const StateLook& look = stateLooks[static_cast<uint32_t>(state)];
            printSegment(result, u32Block, u32RunFirst, u32RunLast, look.pcClass, look.pcFill);
            printf("0x%X-0x%X, %u byte%s: %s", u32RunFirst, u32RunLast, u32Bytes, u32Bytes == 1 ? "" : "s", look.pcName);
            if (state != Cover::Hole) printLinesTitle(result, u32Block, u32RunFirst, u32RunLast);
            printf("</title></rect>\n");
        }
        u64From = uint64_t{u32RunLast} + 1;
    }
    flushMixed(result, u32Block, mixed);
    printf("<rect x=\"0\" y=\"4\" width=\"%u\" height=\"34\" fill=\"none\" stroke=\"#333\"/>", u32BarWidth);
    printAxis(u32BlockFirst, u32BlockLast, 38);
    printf("</svg>\n");
}

// A row of a table of figures: the name, the figure, and a note, empty or not, so that every row
// has the same three columns.
static void printFigureRow(const char* pcName, uint64_t u64Value, const char* pcNote = "") {
    printf("<tr><th scope=\"row\">%s</th><td class=\"n\">%llu</td><td>%s</td></tr>\n", pcName, ull(u64Value), pcNote);
}

static void printBlock(const InfoResult& result, uint32_t u32Block) {
    const RunSettings& settings = *result.pSettings;
    const BlockCover& cover = result.blockCover[u32Block];
    const BlockFacts& facts = result.pSurvey->block[u32Block];
    const uint32_t u32First = settings.u32AddressList[2 * u32Block];
    const uint32_t u32Last = settings.u32AddressList[2 * u32Block + 1];
    printf("<figure class=\"block\" id=\"block-%u\" data-first=\"%u\" data-last=\"%u\" data-size=\"%u\" "
           "data-counted=\"%u\" data-check-word=\"%u\" data-held-not-counted=\"%u\" data-after-complete=\"%u\" "
           "data-completing-record=\"%u\" data-address-zero=\"%u\" data-s1-s3-records=\"%u\" data-holes=\"%u\" "
           "data-hole-runs=\"%u\" data-held-by-s2=\"%u\" data-bytes-fed=\"%llu\">\n",
           u32Block + 1, u32First, u32Last, u32Last - u32First + 1, addressesIn(cover, Cover::Counted),
           addressesIn(cover, Cover::CheckWord), heldNotCounted(cover.u32Addresses), addressesIn(cover, Cover::AfterComplete),
           addressesIn(cover, Cover::CompletingRecord), addressesIn(cover, Cover::AddressZero),
           addressesIn(cover, Cover::OtherRecordType), addressesIn(cover, Cover::Hole), cover.u32HoleRuns,
           heldByS2(result, u32Block), ull(facts.u64BytesFed));
    printf("<figcaption><strong>Block %u</strong>: 0x%06X-0x%06X, %u bytes", u32Block + 1, u32First, u32Last,
           u32Last - u32First + 1);
    if (facts.u64EnteredLine == 0) {
        printf(", never entered");
    } else if (facts.u64CompletedLine == 0) {
        printf(", entered at line %llu, never completed", ull(facts.u64EnteredLine));
    } else {
        printf(", entered at line %llu, completed at line %llu", ull(facts.u64EnteredLine), ull(facts.u64CompletedLine));
    }
    printf("</figcaption>\n");
    printBlockBar(result, u32Block);
    printf("<table>\n");
    printFigureRow("counted", addressesIn(cover, Cover::Counted));
    printFigureRow("check word (left out)", addressesIn(cover, Cover::CheckWord));
    printFigureRow("held, not counted", heldNotCounted(cover.u32Addresses));
    static const char* const pcReasons[u32Reasons] = {
        "&#8230; read after the block was complete", "&#8230; in the record that completed an earlier block",
        "&#8230; in a record at load address 0", "&#8230; in S1 or S3 records"};
    for (uint32_t u32Reason = 0; u32Reason < u32Reasons; u32Reason++)
        if (cover.u32Addresses[u32FirstReason + u32Reason] != 0)
            printFigureRow(pcReasons[u32Reason], cover.u32Addresses[u32FirstReason + u32Reason]);
    char u8Runs[24];
    snprintf(u8Runs, sizeof(u8Runs), "%u run%s", cover.u32HoleRuns, cover.u32HoleRuns == 1 ? "" : "s");
    printFigureRow("holes", addressesIn(cover, Cover::Hole), u8Runs);
    printFigureRow("held by S2 records", heldByS2(result, u32Block));
    printf("</table>\n</figure>\n");
}

// The whole image on one strip: the blocks, the S2 data and the S1 and S3 data, to one scale.
static void printImageStrip(const InfoResult& result) {
    const RunSettings& settings = *result.pSettings;
    const ImageSurvey& survey = *result.pSurvey;
    uint64_t u64Low = UINT64_MAX;
    uint64_t u64High = 0;
    const auto widen = [&](uint64_t u64First, uint64_t u64Last) {
        if (u64First < u64Low) u64Low = u64First;
        if (u64Last > u64High) u64High = u64Last;
    };
    for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index += 2)
        widen(settings.u32AddressList[u32Index], settings.u32AddressList[u32Index + 1]);
    for (const DataRanges* pRanges : {&survey.s2Ranges, &survey.otherRanges})
        for (uint32_t u32Range = 0; u32Range < pRanges->u32Count; u32Range++)
            widen(pRanges->u64First[u32Range], pRanges->u64Last[u32Range]);
    if (u64Low > u64High) {
        printf("<p>No block and no data to draw.</p>\n");
        return;
    }
    char u8Summary[120];
    snprintf(u8Summary, sizeof(u8Summary), "The blocks against the data the image holds, 0x%llX to 0x%llX", ull(u64Low),
             ull(u64High));
    printf("<svg class=\"strip\" viewBox=\"0 0 %u 112\" role=\"img\" aria-label=\"%s\"><title>%s</title>\n", u32BarWidth,
           u8Summary, u8Summary);
    const struct {
        const char* pcLabel;
        const char* pcClass;
        const char* pcFill;
        uint32_t u32Y;
    } rows[] = {{"blocks", "block", "#2b6cb0", 4}, {"S2 data", "s2-data", "#2f855a", 34}, {"S1, S3 data", "s1-s3-data", "url(#p-s1-s3-records)", 64}};
    for (const auto& row : rows) {
        printf("<text x=\"0\" y=\"%u\">%s</text>", row.u32Y + 9, row.pcLabel);
        printf("<rect x=\"0\" y=\"%u\" width=\"%u\" height=\"14\" fill=\"#f4f4f4\"/>\n", row.u32Y + 12, u32BarWidth);
    }
    const auto span = [&](const char* pcClass, const char* pcFill, uint32_t u32Y, uint64_t u64First, uint64_t u64Last) {
        uint32_t u32X = xOf(u64First, u64Low, u64High, u32BarWidth);
        uint32_t u32Width = xOf(u64Last + 1, u64Low, u64High, u32BarWidth) - u32X;
        if (u32Width < u32MinWidth) u32Width = u32MinWidth;
        if (u32X + u32Width > u32BarWidth) u32X = u32BarWidth - u32Width;
        printf("<rect class=\"span %s\" data-first=\"%llu\" data-last=\"%llu\" x=\"%u\" y=\"%u\" width=\"%u\" "
               "height=\"14\" fill=\"%s\"><title>",
               pcClass, ull(u64First), ull(u64Last), u32X, u32Y + 12, u32Width, pcFill);
    };
    for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index += 2) {
        span(rows[0].pcClass, rows[0].pcFill, rows[0].u32Y, settings.u32AddressList[u32Index], settings.u32AddressList[u32Index + 1]);
        printf("block %u: 0x%X-0x%X</title></rect>\n", u32Index / 2 + 1, settings.u32AddressList[u32Index],
               settings.u32AddressList[u32Index + 1]);
    }
    const DataRanges* pRowRanges[2] = {&survey.s2Ranges, &survey.otherRanges};
    for (uint32_t u32Row = 0; u32Row < 2; u32Row++) {
        const DataRanges& ranges = *pRowRanges[u32Row];
        for (uint32_t u32Range = 0; u32Range < ranges.u32Count; u32Range++) {
            span(rows[u32Row + 1].pcClass, rows[u32Row + 1].pcFill, rows[u32Row + 1].u32Y, ranges.u64First[u32Range],
                 ranges.u64Last[u32Range]);
            printf("%s 0x%llX-0x%llX%s</title></rect>\n", rows[u32Row + 1].pcLabel, ull(ranges.u64First[u32Range]),
                   ull(ranges.u64Last[u32Range]), ranges.u8Joined ? " (ranges close together drawn as one)" : "");
        }
    }
    printAxis(u64Low, u64High, 92);
    printf("</svg>\n");
}

static void printLegend() {
    printf("<p class=\"legend\">");
    for (const StateLook& look : stateLooks)
        printf("<span><svg viewBox=\"0 0 28 14\" aria-hidden=\"true\"><rect width=\"28\" height=\"14\" fill=\"%s\" "
               "stroke=\"#333\"/></svg>%s</span>",
               look.pcFill, look.pcName);
    printf("<span><svg viewBox=\"0 0 28 14\" aria-hidden=\"true\"><rect width=\"28\" height=\"14\" fill=\"url(#p-mixed)\" "
           "stroke=\"#333\"/></svg>runs too narrow to draw apart, drawn together (the tooltip tells them)</span></p>\n");
}

static void printCheckWord(const InfoResult& result) {
    const RunSettings& settings = *result.pSettings;
    const ImageSurvey& survey = *result.pSurvey;
    const uint32_t u32Check = settings.u32CheckAddress;
    printf("<section id=\"check-word\"><h2>The check word</h2>\n<p>0x%06X-0x%06X%s", u32Check, u32Check + 1u,
           settings.u8PatchRequested ? "" : " (no -p: left out all the same)");
    const uint32_t u32Block = checkWordBlock(settings);
    if (u32Block != 0) printf(", inside block %u (left out of its value)", u32Block);
    if (straddles(result)) printf("; it straddles two records");
    printf(".</p>\n<table>\n");
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const CheckByteFacts& facts = survey.checkByte[u32Byte];
        printf("<tr><th scope=\"row\">%s byte</th><td>", u32Byte == 0 ? "low" : "high");
        if (facts.u32Holders == 0) {
            printf("in no data record");
        } else {
            printf("line%s", facts.u32Holders == 1 ? "" : "s");
            for (uint32_t u32Holder = 0; u32Holder < facts.u32Holders && u32Holder < u32MaxHolderLines; u32Holder++)
                printf(" %llu (0x%02X)", ull(facts.u64HolderLine[u32Holder]), facts.u8HolderValue[u32Holder]);
            if (facts.u32Holders > u32MaxHolderLines) printf(" &#8230; (%u records)", facts.u32Holders);
        }
        printf("</td></tr>\n");
    }
    uint16_t u16Now = 0;
    uint16_t u16Loaded = 0;
    if (valueInFile(result, u16Now)) printf("<tr><th scope=\"row\">in the file now</th><td>0x%04X</td></tr>\n", u16Now);
    if (loaderValue(result, u16Loaded))
        printf("<tr><th scope=\"row\">as a loader leaves it</th><td>0x%04X</td></tr>\n", u16Loaded);
    if (result.u8ValueKnown)
        printf("<tr><th scope=\"row\">the value</th><td>0x%04X%s</td></tr>\n", result.pState->u16CheckValue,
               settings.u8PatchRequested ? (holdsValue(result) ? " (the image holds it)" : " (the image does not hold it)")
                                         : "");
    printf("</table>\n</section>\n");
}

static void printFileFacts(const InfoResult& result) {
    const ImageSurvey& survey = *result.pSurvey;
    printf("<section id=\"file\"><h2>The file</h2>\n<table>\n");
    printFigureRow("lines", survey.u64Lines);
    printFigureRow("lines ending in CR LF", survey.u64CrLfLines);
    printFigureRow("lines ending in LF", survey.u64LfLines);
    for (uint32_t u32Type = 0; u32Type < 10; u32Type++) {
        if (survey.u64RecordsOfType[u32Type] == 0) continue;
        char u8Name[16];
        snprintf(u8Name, sizeof(u8Name), "S%u records", u32Type);
        printFigureRow(u8Name, survey.u64RecordsOfType[u32Type]);
    }
    if (survey.u64OtherLines != 0) printFigureRow("other lines", survey.u64OtherLines);
    printf("<tr><th scope=\"row\">header</th><td colspan=\"2\">");
    if (survey.u8HasHeader) {
        printHtmlText(survey.u8Header);
    } else {
        printf("none");
    }
    printf("</td></tr>\n");
    const struct {
        const char* pcName;
        const LineFact* pFact;
    } facts[] = {{"wrong checksums", &survey.badChecksum},
                 {"records out of address order", &survey.outOfOrder},
                 {"lines over 98 characters", &survey.longLine},
                 {"S2 lines that are no record", &survey.skippedLines},
                 {"data records after the termination record", &survey.dataAfterTermination}};
    for (const auto& fact : facts) {
        printf("<tr><th scope=\"row\">%s</th><td class=\"n\">%u</td><td>", fact.pcName, fact.pFact->u32Count);
        if (fact.pFact->u32Count != 0) printf("the first at line %llu", ull(fact.pFact->u64FirstLine));
        printf("</td></tr>\n");
    }
    printf("<tr><th scope=\"row\">last line ends with a line end</th><td colspan=\"2\">%s</td></tr>\n",
           survey.u8NoFinalLineEnd ? "no" : "yes");
    printf("</table>\n</section>\n");
}

void printHtmlReport(InfoResult& result) {
    const RunSettings& settings = *result.pSettings;
    // The warnings first, counted only: the verdict at the top needs their number.
    printWarnings(result, ReportFormat::Count);
    printf("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>mhxinfo: ");
    printHtmlText(settings.pcMhxFile);
    printf("</title>\n<style>%s</style>\n</head>\n<body>\n%s<main>\n<h1>mhxinfo: <code>", pcStyle, pcPatterns);
    printHtmlText(settings.pcMhxFile);
    printf("</code></h1>\n<section id=\"verdict\" data-exit-status=\"%d\" data-warnings=\"%u\"", result.s32ExitStatus,
           result.u32Warnings);
    if (result.u8ValueKnown) printf(" data-value=\"%u\"", static_cast<unsigned>(result.pState->u16CheckValue));
    printf(">\n<p class=\"verdict exit-%d\">", result.s32ExitStatus);
    if (result.u8ValueKnown) {
        printf("<strong>%s 0x%04X</strong>", algorithmName(settings), result.pState->u16CheckValue);
    } else {
        printf("<strong>no value</strong>");
    }
    printf(" &#8212; exit status %d: %s; %u warning%s</p>\n", result.s32ExitStatus, exitMeaning(result.s32ExitStatus),
           result.u32Warnings, result.u32Warnings == 1 ? "" : "s");
    if (result.pcMessage != nullptr || result.pcProcedureMessage != nullptr) {
        // The message as one line: the line end mhxsum ends it with is no part of its text.
        const char* pcMessage = result.pcMessage != nullptr ? result.pcMessage : result.pcProcedureMessage;
        size_t uLength = strlen(pcMessage);
        if (uLength != 0 && pcMessage[uLength - 1] == '\n') uLength--;
        printf("<p>mhxsum ends with <code>");
        printHtmlText(pcMessage, uLength);
        printf("</code></p>\n");
    } else if (settings.u8PatchRequested) {
        printf("<p>mhxsum would patch the value at 0x%X.</p>\n", settings.u32CheckAddress);
    }
    printf("<p>The command line: <code>");
    for (int s32Argument = 0; s32Argument < result.s32Arguments; s32Argument++) {
        if (s32Argument != 0) putchar(' ');
        printHtmlText(result.ppcArguments[s32Argument]);
    }
    printf("</code></p>\n</section>\n");
    printf("<section id=\"image\"><h2>The image and the blocks</h2>\n");
    printImageStrip(result);
    printf("</section>\n<section id=\"blocks\"><h2>Blocks</h2>\n");
    printLegend();
    for (uint32_t u32Block = 0; u32Block < settings.u8AddressCount / 2u; u32Block++) printBlock(result, u32Block);
    printf("</section>\n");
    printCheckWord(result);
    printf("<section id=\"warnings\"><h2>Warnings</h2>\n");
    printWarnings(result, ReportFormat::Html);
    printf("</section>\n");
    printFileFacts(result);
    printf("</main>\n</body>\n</html>\n");
}
