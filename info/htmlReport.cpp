// SPDX-License-Identifier: MIT
// htmlReport.cpp -- the report as one HTML page, drawn with inline SVG and styled inline. The
// figures come from the same facts as the JSON report; each block's are also data-* attributes.
#include "info/reportPrinters.h"  // own header first: it must compile on its own

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "info/reportWords.h"

// How the page fills each state: a colour, or a pattern defined once on the page.
static const char* const pcStateFills[u32CoverKinds] = {
    "url(#p-hole)",          "#2b6cb0", "url(#p-after-complete)", "url(#p-completing-record)", "url(#p-address-zero)",
    "url(#p-s1-s3-records)", "#111111"};

// A state's name on the page: a reason says it is held and not counted.
static void printStateName(Cover state) {
    // The reasons are one unbroken stretch of Cover values, from u32FirstReason for u32Reasons of
    // them, so a range test finds them. A reason added outside that stretch would be named without
    // the prefix, in the tooltips and in the legend alike.
    const uint32_t u32State = static_cast<uint32_t>(state);
    printf("%s%s", u32State >= u32FirstReason && u32State < u32FirstReason + u32Reasons ? "held, not counted: " : "",
           coverWords(state).pcWords);
}

// The sheet holds bare percent signs (width:100%), so it must go to printf as an argument and
// never as the format. The plain .verdict rule is the green one and serves exit status 0; the
// exit-N rules override its colours for 1, 2 and 3, the class being put together by printVerdict.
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

// uint64_t is unsigned long on some platforms and unsigned long long on others; the cast makes
// every such argument match %llu and %llX.
static unsigned long long ull(uint64_t u64Value) { return static_cast<unsigned long long>(u64Value); }

// The x of an address on a drawing of u64First..u64Last, u32Width units wide.
static uint32_t xOf(uint64_t u64Address, uint64_t u64First, uint64_t u64Last, uint32_t u32Width) {
    // The + 1 turns an inclusive range into a count of addresses, so the address after the last
    // maps to exactly u32Width, and the callers use that for right edges. On 0x1000-0x1FFF drawn
    // 1000 wide, 0x1800 gives 0x800 * 1000 / 0x1000 = 500. The result rounds down. The address
    // must not lie below u64First, or the unsigned difference wraps.
    return static_cast<uint32_t>((u64Address - u64First) * u32Width / (u64Last - u64First + 1));
}

// An address axis under a drawing: five ticks with their addresses in hex.
static void printAxis(uint64_t u64First, uint64_t u64Last, uint32_t u32Y) {
    for (uint32_t u32Tick = 0; u32Tick <= 4; u32Tick++) {
        // The quarters round down: 0x1000-0x1FFF is labelled 0x1000, 0x13FF, 0x17FF, 0x1BFF and
        // 0x1FFF. The last tick takes u64Last itself, so the axis ends on the true last address.
        const uint64_t u64Address = u32Tick == 4 ? u64Last : u64First + (u64Last - u64First) * u32Tick / 4;
        const uint32_t u32X = u32Tick * u32BarWidth / 4;
        // The outer labels grow inwards from their ticks; centred there, half of each would fall
        // outside the viewBox and be cut off.
        const char* pcAnchor = u32Tick == 0 ? "start" : u32Tick == 4 ? "end" : "middle";
        // A label's baseline lies 15 under u32Y, which the height of the caller's viewBox must
        // leave room for: 38 + 15 = 53 of 62 for a block, 92 + 15 = 107 of 112 for the strip.
        printf("<line x1=\"%u\" y1=\"%u\" x2=\"%u\" y2=\"%u\" stroke=\"#666\"/>"
               "<text x=\"%u\" y=\"%u\" text-anchor=\"%s\">0x%llX</text>",
               u32X, u32Y, u32X, u32Y + 4, u32X, u32Y + 15, pcAnchor, ull(u64Address));
    }
    printf("\n");
}

// A segment's rectangle, up to its tooltip's text.
static void printSegment(const BlockReport& block, const Segment& segment, const char* pcClass, const char* pcFill) {
    // The rect and its title are left open here: the caller must print the tooltip's text and then
    // close both, as printMixed and printRun do.
    uint32_t u32X = xOf(segment.u32First, block.u32First, block.u32Last, u32BarWidth);
    // The right edge is the left edge of the next address, so neighbouring segments meet without a
    // gap: in 0x1000-0x1FFF drawn 1000 wide, 0x1400-0x17FF runs from 250 to 500. The sum is made
    // in 64 bits because a segment ending at 0xFFFFFFFF would wrap to 0 in 32.
    uint32_t u32Width = xOf(uint64_t{segment.u32Last} + 1, block.u32First, block.u32Last, u32BarWidth) - u32X;
    // A few bytes in a large block can round to a width of 0 and vanish, so each segment gets at
    // least u32MinWidth.
    if (u32Width < u32MinWidth) u32Width = u32MinWidth;
    // Widening can push a segment at the end of the block past the bar, so it moves left instead:
    // with a bar of 1000 and a minimum of 2, one at 999 is drawn at 998.
    if (u32X + u32Width > u32BarWidth) u32X = u32BarWidth - u32Width;
    // Because x and width may have been adjusted, the exact range is in data-first and data-last,
    // in decimal; anything that reads the page should take the addresses from there.
    printf("<rect class=\"seg %s\" data-first=\"%u\" data-last=\"%u\" x=\"%u\" y=\"4\" width=\"%u\" height=\"34\" "
           "fill=\"%s\"><title>",
           pcClass, segment.u32First, segment.u32Last, u32X, u32Width, pcFill);
}

static void printLinesTitle(const Segment& segment) {
    if (segment.u64FirstLine == 0) return;
    if (segment.u64FirstLine == segment.u64LastLine) {
        printf("; records on line %llu lie here", ull(segment.u64FirstLine));
    } else {
        printf("; records on lines %llu to %llu lie here", ull(segment.u64FirstLine), ull(segment.u64LastLine));
    }
}

static void printMixed(const BlockReport& block, const Segment& segment) {
    // Runs too narrow to draw apart share one rectangle, and the tooltip is where their states can
    // still be told: it gives the number of runs, the longest of them and the addresses in each
    // state.
    printSegment(block, segment, "mixed", "url(#p-mixed)");
    printf("%u runs of at most %u byte%s in 0x%X-0x%X, drawn together:", segment.u32Runs, segment.u32Largest,
           plural(segment.u32Largest), segment.u32First, segment.u32Last);
    // The first figure follows the colon after a blank, later ones after a comma. The separator
    // changes only once something is printed, so skipped states leave no stray comma.
    const char* pcSeparator = " ";
    for (uint32_t u32State = 0; u32State < u32CoverKinds; u32State++) {
        if (segment.u32Addresses[u32State] == 0) continue;
        printf("%s%u %s", pcSeparator, segment.u32Addresses[u32State], coverWords(static_cast<Cover>(u32State)).pcClass);
        pcSeparator = ", ";
    }
    printLinesTitle(segment);
    printf("</title></rect>\n");
}

static void printRun(const BlockReport& block, const Segment& segment) {
    // The state's value indexes the segment's counts and pcStateFills alike, so the fills must
    // stay in the order of Cover; a change to one alone would draw a state in another's colour.
    const uint32_t u32State = static_cast<uint32_t>(segment.state);
    const uint32_t u32Bytes = segment.u32Addresses[u32State];
    printSegment(block, segment, coverWords(segment.state).pcClass, pcStateFills[u32State]);
    printf("0x%X-0x%X, %u byte%s: ", segment.u32First, segment.u32Last, u32Bytes, plural(u32Bytes));
    printStateName(segment.state);
    printLinesTitle(segment);
    printf("</title></rect>\n");
}

// The block as a bar to scale: a segment per run of addresses in one state.
static void printBlockBar(const BlockReport& block, uint32_t u32Block) {
    const BlockCover& cover = block.cover;
    // With every number at its widest (ten decimal or eight hex digits) the sentence takes 136
    // characters, so it is not cut. It holds only fixed words and numbers, which is why it can go
    // into the aria-label and the title without escaping.
    char u8Summary[200];
    snprintf(u8Summary, sizeof(u8Summary),
             "Block %u, 0x%X-0x%X: %u counted, %u check word, %u held but not counted, %u in holes", u32Block + 1,
             block.u32First, block.u32Last, addressesIn(cover, Cover::Counted), addressesIn(cover, Cover::CheckWord),
             heldNotCounted(cover.u32Addresses), addressesIn(cover, Cover::Hole));
    printf("<svg class=\"bar\" viewBox=\"0 0 %u 62\" role=\"img\" aria-label=\"%s\"><title>%s</title>\n", u32BarWidth,
           u8Summary, u8Summary);
    for (uint32_t u32Segment = 0; u32Segment < block.u32Segments; u32Segment++) {
        const Segment& segment = block.segment[u32Segment];
        // A mixed segment has no single state to look up, so it needs its own printer; both
        // printers open the rectangle through printSegment and close it themselves.
        if (segment.u8Mixed) {
            printMixed(block, segment);
        } else {
            printRun(block, segment);
        }
    }
    // SVG paints in document order, so the frame comes after the segments to lie on top of them.
    // Without a fill it neither hides them nor keeps the pointer from their tooltips.
    printf("<rect x=\"0\" y=\"4\" width=\"%u\" height=\"34\" fill=\"none\" stroke=\"#333\"/>", u32BarWidth);
    // The axis starts at the bar's lower edge: y 4 plus height 34.
    printAxis(block.u32First, block.u32Last, 38);
    printf("</svg>\n");
}

// A row of a table of figures: the name, the figure, and a note, empty or not, so that every row
// has the same three columns.
static void printFigureRow(const char* pcName, uint64_t u64Value, const char* pcNote = "") {
    // Name and note go out as HTML as they stand, which lets printBlock pass &#8230; in a name.
    // Text that comes from the image or the command line must not be passed here; it belongs in
    // printHtmlText.
    printf("<tr><th scope=\"row\">%s</th><td class=\"n\">%llu</td><td>%s</td></tr>\n", pcName, ull(u64Value), pcNote);
}

// A block's caption: where the walk entered and completed it.
static void printBlockCaption(const BlockReport& block, const BlockFacts& lines, uint32_t u32Block) {
    printf("<figcaption><strong>Block %u</strong>: 0x%06X-0x%06X, %u bytes", u32Block + 1, block.u32First, block.u32Last,
           block.u32Last - block.u32First + 1);
    if (lines.u64EnteredLine == 0) {
        printf(", never entered");
    } else if (lines.u64CompletedLine == 0) {
        printf(", entered at line %llu, never completed", ull(lines.u64EnteredLine));
    } else {
        printf(", entered at line %llu, completed at line %llu", ull(lines.u64EnteredLine), ull(lines.u64CompletedLine));
    }
    printf("</figcaption>\n");
}

static void printBlock(const InfoFacts& facts, uint32_t u32Block) {
    // What is known of a block lies in two arrays with the same index: facts.block for its
    // addresses, and the survey's block for the lines and bytes of the walk. The index counts from
    // 0, while the page and the id count from 1.
    const BlockReport& block = facts.block[u32Block];
    const BlockCover& cover = block.cover;
    const BlockFacts& lines = facts.pSurvey->block[u32Block];
    // The attributes give the block's figures in decimal under fixed names, zeros included, so a
    // reader of the page need not parse the table, which leaves out reasons that have no address.
    // The arguments must keep the order of the names in the format.
    printf("<figure class=\"block\" id=\"block-%u\" data-first=\"%u\" data-last=\"%u\" data-size=\"%u\" "
           "data-counted=\"%u\" data-check-word=\"%u\" data-held-not-counted=\"%u\" data-after-complete=\"%u\" "
           "data-completing-record=\"%u\" data-address-zero=\"%u\" data-s1-s3-records=\"%u\" data-holes=\"%u\" "
           "data-hole-runs=\"%u\" data-held-by-s2=\"%u\" data-bytes-fed=\"%llu\">\n",
           u32Block + 1, block.u32First, block.u32Last, block.u32Last - block.u32First + 1,
           addressesIn(cover, Cover::Counted), addressesIn(cover, Cover::CheckWord), heldNotCounted(cover.u32Addresses),
           addressesIn(cover, Cover::AfterComplete), addressesIn(cover, Cover::CompletingRecord),
           addressesIn(cover, Cover::AddressZero), addressesIn(cover, Cover::OtherRecordType),
           addressesIn(cover, Cover::Hole), cover.u32HoleRuns, block.u32HeldByS2, ull(lines.u64BytesFed));
    printBlockCaption(block, lines, u32Block);
    printBlockBar(block, u32Block);
    printf("<table>\n");
    printFigureRow("counted", addressesIn(cover, Cover::Counted));
    printFigureRow("check word (left out)", addressesIn(cover, Cover::CheckWord));
    printFigureRow("held, not counted", heldNotCounted(cover.u32Addresses));
    // These rows split up the held, not counted figure above them and are no addition to it; the
    // ellipsis before the name marks them as parts. Reasons without an address get no row.
    for (uint32_t u32Reason = u32FirstReason; u32Reason < u32FirstReason + u32Reasons; u32Reason++) {
        if (cover.u32Addresses[u32Reason] == 0) continue;
        char u8Name[80];
        snprintf(u8Name, sizeof(u8Name), "&#8230; %s", coverWords(static_cast<Cover>(u32Reason)).pcWords);
        printFigureRow(u8Name, cover.u32Addresses[u32Reason]);
    }
    // Ten digits, the word and the NUL need 16 bytes, so the note fits.
    char u8Runs[24];
    snprintf(u8Runs, sizeof(u8Runs), "%u run%s", cover.u32HoleRuns, plural(cover.u32HoleRuns));
    printFigureRow("holes", addressesIn(cover, Cover::Hole), u8Runs);
    printFigureRow("held by S2 records", block.u32HeldByS2);
    printf("</table>\n</figure>\n");
}

// The whole image on one strip: the blocks, the S2 data and the S1 and S3 data, to one scale.
static void printImageStrip(const InfoFacts& facts) {
    const RunSettings& settings = *facts.pSettings;
    const ImageSurvey& survey = *facts.pSurvey;
    // The bounds start crossed, so the first range given to widen sets both of them. If they are
    // still crossed after the loops, there was nothing to draw.
    uint64_t u64Low = UINT64_MAX;
    uint64_t u64High = 0;
    const auto widen = [&](uint64_t u64First, uint64_t u64Last) {
        if (u64First < u64Low) u64Low = u64First;
        if (u64Last > u64High) u64High = u64Last;
    };
    // The address list holds pairs, the first and the last address of each block, both inclusive,
    // so u8AddressCount counts addresses and not blocks, and the loop relies on it being even.
    // Block 2 is at indexes 2 and 3.
    for (uint32_t u32Index = 0; u32Index < settings.u8AddressCount; u32Index += 2)
        widen(settings.u32AddressList[u32Index], settings.u32AddressList[u32Index + 1]);
    // Data outside the blocks widens the scale too, so the strip also shows what no block covers.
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
    // The order is used below: rows[0] is for the blocks, and rows[1] and rows[2] match the two
    // entries of pRowRanges. Each row takes 30 units, its lane from y + 12 to y + 26, so the last
    // lane ends at 90, just above the axis at 92.
    const struct {
        const char* pcLabel;
        const char* pcClass;
        const char* pcFill;
        uint32_t u32Y;
    } rows[] = {{"blocks", "block", "#2b6cb0", 4}, {"S2 data", "s2-data", "#2f855a", 34}, {"S1, S3 data", "s1-s3-data", "url(#p-s1-s3-records)", 64}};
    // The lanes are painted before any span, since a lane painted later would cover the spans in
    // it.
    for (const auto& row : rows) {
        printf("<text x=\"0\" y=\"%u\">%s</text>", row.u32Y + 9, row.pcLabel);
        printf("<rect x=\"0\" y=\"%u\" width=\"%u\" height=\"14\" fill=\"#f4f4f4\"/>\n", row.u32Y + 12, u32BarWidth);
    }
    // The same placing as in printSegment, but on the scale of the whole strip and with 64-bit
    // addresses: from 0 to 0xFFFF drawn 1000 wide, 0x8000-0xBFFF starts at 500 and is 250 wide.
    // Here too the title and the rect stay open for the caller to finish.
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
        // The index steps by two, so index 2 gives block 2 / 2 + 1 = 2, the same number as in the
        // captions below.
        printf("block %u: 0x%X-0x%X</title></rect>\n", u32Index / 2 + 1, settings.u32AddressList[u32Index],
               settings.u32AddressList[u32Index + 1]);
    }
    const DataRanges* pRowRanges[2] = {&survey.s2Ranges, &survey.otherRanges};
    for (uint32_t u32Row = 0; u32Row < 2; u32Row++) {
        const DataRanges& ranges = *pRowRanges[u32Row];
        for (uint32_t u32Range = 0; u32Range < ranges.u32Count; u32Range++) {
            span(rows[u32Row + 1].pcClass, rows[u32Row + 1].pcFill, rows[u32Row + 1].u32Y, ranges.u64First[u32Range],
                 ranges.u64Last[u32Range]);
            // u8Joined is one flag for the whole set of ranges, so when it is set every tooltip of
            // that row carries the note, not only those of the spans that were joined.
            printf("%s 0x%llX-0x%llX%s</title></rect>\n", rows[u32Row + 1].pcLabel, ull(ranges.u64First[u32Range]),
                   ull(ranges.u64Last[u32Range]), ranges.u8Joined ? " (ranges close together drawn as one)" : "");
        }
    }
    printAxis(u64Low, u64High, 92);
    printf("</svg>\n");
}

static void printLegend() {
    printf("<p class=\"legend\">");
    // Every state is listed, whether or not it occurs in this image. Fill and name come from the
    // same sources as in printRun, so the legend cannot differ from the bars.
    for (uint32_t u32State = 0; u32State < u32CoverKinds; u32State++) {
        printf("<span><svg viewBox=\"0 0 28 14\" aria-hidden=\"true\"><rect width=\"28\" height=\"14\" fill=\"%s\" "
               "stroke=\"#333\"/></svg>",
               pcStateFills[u32State]);
        printStateName(static_cast<Cover>(u32State));
        printf("</span>");
    }
    // The mixed pattern stands apart from the loop because it is not a Cover state and has no
    // entry in pcStateFills.
    printf("<span><svg viewBox=\"0 0 28 14\" aria-hidden=\"true\"><rect width=\"28\" height=\"14\" fill=\"url(#p-mixed)\" "
           "stroke=\"#333\"/></svg>runs too narrow to draw apart, drawn together (the tooltip tells them)</span></p>\n");
}

static void printCheckWord(const InfoFacts& facts) {
    const RunSettings& settings = *facts.pSettings;
    const CheckWordReport& word = facts.checkWord;
    const uint32_t u32Check = settings.u32CheckAddress;
    printf("<section id=\"check-word\"><h2>The check word</h2>\n<p>0x%06X-0x%06X%s", u32Check, u32Check + 1u,
           settings.u8PatchRequested ? "" : " (no -p: left out all the same)");
    // Blocks count from 1 here, so 0 means that the check word lies in no block.
    if (word.u32Block != 0) printf(", inside block %u (left out of its value)", word.u32Block);
    if (word.u8Straddles) printf("; it straddles two records");
    printf(".</p>\n<table>\n");
    for (uint32_t u32Byte = 0; u32Byte < 2; u32Byte++) {
        const CheckByteFacts& holders = facts.pSurvey->checkByte[u32Byte];
        printf("<tr><th scope=\"row\">%s byte</th><td>", u32Byte == 0 ? "low" : "high");
        if (holders.u32Holders == 0) {
            printf("in no data record");
        } else {
            printf("line%s", plural(holders.u32Holders));
            // u32Holders counts every record that holds the byte, but the arrays keep only the
            // first u32MaxHolderLines, so both limits are needed. With room for 4 and 6 holders,
            // four lines are listed, and the ellipsis with the total of 6 follows.
            for (uint32_t u32Holder = 0; u32Holder < holders.u32Holders && u32Holder < u32MaxHolderLines; u32Holder++)
                printf(" %llu (0x%02X)", ull(holders.u64HolderLine[u32Holder]), holders.u8HolderValue[u32Holder]);
            if (holders.u32Holders > u32MaxHolderLines) printf(" &#8230; (%u records)", holders.u32Holders);
        }
        printf("</td></tr>\n");
    }
    // Each of these figures has a flag that says whether it is known. Without it the row is left
    // out, since 0x0000 is a possible value and would be taken for one.
    if (word.u8InFile) printf("<tr><th scope=\"row\">in the file now</th><td>0x%04X</td></tr>\n", word.u16InFile);
    if (word.u8Loaded) printf("<tr><th scope=\"row\">as a loader leaves it</th><td>0x%04X</td></tr>\n", word.u16Loaded);
    // Whether the image holds the value is told only when a patch was asked for (-p); otherwise
    // the row gives the value alone.
    if (facts.outcome.u8ValueKnown)
        printf("<tr><th scope=\"row\">the value</th><td>0x%04X%s</td></tr>\n", facts.outcome.u16Value,
               settings.u8PatchRequested ? (word.u8HoldsValue ? " (the image holds it)" : " (the image does not hold it)")
                                         : "");
    printf("</table>\n</section>\n");
}

static void printFileFacts(const ImageSurvey& survey) {
    printf("<section id=\"file\"><h2>The file</h2>\n<table>\n");
    printFigureRow("lines", survey.u64Lines);
    printFigureRow("lines ending in CR LF", survey.u64CrLfLines);
    printFigureRow("lines ending in LF", survey.u64LfLines);
    // The index is the digit of the record type, S0 to S9; types that do not occur get no row.
    for (uint32_t u32Type = 0; u32Type < 10; u32Type++) {
        if (survey.u64RecordsOfType[u32Type] == 0) continue;
        char u8Name[16];
        snprintf(u8Name, sizeof(u8Name), "S%u records", u32Type);
        printFigureRow(u8Name, survey.u64RecordsOfType[u32Type]);
    }
    if (survey.u64OtherLines != 0) printFigureRow("other lines", survey.u64OtherLines);
    printf("<tr><th scope=\"row\">header</th><td colspan=\"2\">");
    if (survey.u8HasHeader) {
        // The header's text comes from the image and can hold any characters, so it has to be
        // escaped before it goes into the page.
        printHtmlText(survey.u8Header);
    } else {
        printf("none");
    }
    printf("</td></tr>\n");
    // The table points into the survey rather than copying from it. A further fact that has a
    // count and a first line needs only a line here.
    const struct {
        const char* pcName;
        const LineFact* pFact;
    } facts[] = {{"wrong checksums", &survey.badChecksum},
                 {"records out of address order", &survey.outOfOrder},
                 {"lines over 98 characters", &survey.longLine},
                 {"S2 lines that are no record", &survey.skippedLines},
                 {"data records after the termination record", &survey.dataAfterTermination}};
    for (const auto& fact : facts) {
        // A count of 0 is printed as well, so the reader sees that the fact was looked at; only
        // the line number is left out, as there is no first line to name.
        printf("<tr><th scope=\"row\">%s</th><td class=\"n\">%u</td><td>", fact.pcName, fact.pFact->u32Count);
        if (fact.pFact->u32Count != 0) printf("the first at line %llu", ull(fact.pFact->u64FirstLine));
        printf("</td></tr>\n");
    }
    printf("<tr><th scope=\"row\">last line ends with a line end</th><td colspan=\"2\">%s</td></tr>\n",
           survey.u8NoFinalLineEnd ? "no" : "yes");
    printf("</table>\n</section>\n");
}

// The warnings, each an item of a list with its fix, then the fix for all.
static void printWarnings(const WarningList& warnings) {
    // Without warnings there is nothing to fix, so the return skips the Fix all part too.
    if (warnings.u32Count == 0) {
        fputs("<p>None.</p>\n", stdout);
        return;
    }
    fputs("<ol>\n", stdout);
    for (uint32_t u32Warning = 0; u32Warning < warnings.u32Count; u32Warning++) {
        const Warning& warning = warnings.warning[u32Warning];
        // An allowed warning stays in the list, greyed by its class and marked in words, so that
        // it can be told apart without colour. The count in the verdict leaves it out.
        printf("<li class=\"warning%s\" data-kind=\"%s\"><p>%s", warning.u8Allowed ? " allowed" : "",
               warningKindName(warning.kind), warning.u8Allowed ? "(allowed) " : "");
        printHtmlText(warning.u8Text);
        fputs("</p>", stdout);
        if (warning.u32Commands != 0) {
            fputs("<pre class=\"fix\"><code>", stdout);
            // The last argument asks for HTML text: the && between two commands and any quotes
            // must be escaped inside the code element.
            printFixLine(warning.commands, warning.u32Commands, true);
            fputs("</code></pre>", stdout);
        }
        fputs("</li>\n", stdout);
    }
    fputs("</ol>\n<h3>Fix all</h3>\n", stdout);
    // A reason for holding the fix back comes before the commands are looked at, so none are shown
    // beside it. The reason must come without a full stop, because one is added here.
    if (warnings.pcFixAllHeldBack != nullptr) {
        fputs("<p class=\"fix-all\">None: ", stdout);
        printHtmlText(warnings.pcFixAllHeldBack);
        fputs(".</p>\n", stdout);
    } else if (warnings.u32FixAllCommands == 0) {
        fputs("<p class=\"fix-all\">No warning left has a command.</p>\n", stdout);
    } else {
        fputs("<pre class=\"fix-all\"><code>", stdout);
        printFixLine(warnings.fixAll, warnings.u32FixAllCommands, true);
        fputs("</code></pre>\n", stdout);
    }
}

// --explain in the verdict: the readings that give the value, or what was tried.
static void printExplain(const ExplainRun& explain, const RunSettings& settings) {
    // The div opened here is closed on both ways out: before the early return when nothing
    // matched, and after the list.
    printf("<div id=\"explain\" data-value=\"%u\" data-tried=\"%u\" data-matches=\"%u\">\n", static_cast<unsigned>(explain.u16Value),
           explain.u32Tried, explain.u32Matches);
    if (explain.u32Matches == 0) {
        char u8Tried[u32TriedWords];
        explainTriedWords(explain, settings, u8Tried);
        printf("<p><strong>0x%04X</strong>: no reading gives it. ", explain.u16Value);
        printHtmlText(u8Tried);
        printf("</p>\n</div>\n");
        return;
    }
    printf("<p><strong>0x%04X</strong>: %u of %u variants tried give it, fewest differences from mhxsum's rule first:</p>\n<ol>\n",
           explain.u16Value, explain.u32Matches, explain.u32Tried);
    // The matches are printed as they are stored, so the order promised in the line above is the
    // one explain.match already has; nothing is sorted here.
    for (uint32_t u32Match = 0; u32Match < explain.u32Matches; u32Match++) {
        char u8Words[u32MatchWords];
        explainMatchWords(explain.match[u32Match], settings, u8Words);
        printf("<li>");
        printHtmlText(u8Words);
        printf("</li>\n");
    }
    printf("</ol>\n</div>\n");
}

// The verdict at the top: the value, the exit status and what mhxsum ends with; the command line.
static void printVerdict(const InfoFacts& facts, const WarningList& warnings) {
    const RunSettings& settings = *facts.pSettings;
    const RunOutcome& outcome = facts.outcome;
    const int s32Status = warnings.s32ExitStatus;
    printf("<section id=\"verdict\" data-exit-status=\"%d\" data-warnings=\"%u\"", s32Status, warnings.u32NotAllowed);
    // The attribute is left out when there is no value, so a reader of the page can tell no value
    // from a value of 0.
    if (outcome.u8ValueKnown) printf(" data-value=\"%u\"", static_cast<unsigned>(outcome.u16Value));
    if (facts.target.u8Known) printf(" data-target=\"%u\"", static_cast<unsigned>(facts.target.u16Value));
    printf(">\n<p class=\"verdict exit-%d\">", s32Status);
    if (outcome.u8ValueKnown) {
        printf("<strong>%s 0x%04X</strong>", algorithmName(settings), outcome.u16Value);
    } else {
        printf("<strong>no value</strong>");
    }
    // With --explain the exit status answers another question, whether a reading gives the value
    // asked about, so the usual meanings of exitMeaning would mislead.
    const char* pcMeaning = facts.pExplain == nullptr ? exitMeaning(s32Status)
                            : s32Status == 0         ? "a reading gives the value asked about"
                                                     : "no reading gives the value asked about";
    printf(" &#8212; exit status %d: %s; %u warning%s</p>\n", s32Status, pcMeaning, warnings.u32NotAllowed,
           plural(warnings.u32NotAllowed));
    if (facts.target.u8Known) {
        // The paragraph stays open after this sentence: under -p the next statement adds what the
        // target finds in the check word, and the closing tag follows in either case.
        printf("<p>A target reading its Flash computes <strong>0x%04X</strong> (0x%02X where the image holds nothing): %s.",
               static_cast<unsigned>(facts.target.u16Value), facts.u8Fill,
               facts.target.u8Agrees        ? "the same as mhxsum's value"
               : outcome.u8ValueKnown ? "not mhxsum's value"
                                      : "mhxsum gives no value");
        if (settings.u8PatchRequested)
            printf(" It finds 0x%04X in the check word (%s): %s.", static_cast<unsigned>(facts.target.u16Word),
                   facts.u8BigEndian ? "high byte first" : "low byte first",
                   facts.target.u8Accepts ? "its value, so it accepts the image" : "not its value, so it rejects the image");
        printf("</p>\n");
    }
    if (facts.pcEndMessage != nullptr) {
        // The message as one line: the line end mhxsum ends it with is no part of its text.
        size_t uLength = strlen(facts.pcEndMessage);
        // The length is tested first because for an empty message uLength - 1 would wrap round and
        // read far outside it. Only one line end is dropped, and by length, so the message itself
        // is not changed.
        if (uLength != 0 && facts.pcEndMessage[uLength - 1] == '\n') uLength--;
        printf("<p>mhxsum ends with <code>");
        printHtmlText(facts.pcEndMessage, uLength);
        printf("</code></p>\n");
    } else if (settings.u8PatchRequested) {
        printf("<p>mhxsum would patch the value at 0x%X.</p>\n", settings.u32CheckAddress);
    }
    if (facts.pExplain != nullptr) printExplain(*facts.pExplain, settings);
    printf("<p>The command line: <code>");
    // The arguments are joined by single blanks and escaped as HTML only; quoting for a shell is
    // done by printFixLine, for the fixes.
    for (int s32Argument = 0; s32Argument < facts.s32Arguments; s32Argument++) {
        if (s32Argument != 0) putchar(' ');
        printHtmlText(facts.ppcArguments[s32Argument]);
    }
    printf("</code></p>\n</section>\n");
}

// The page goes straight to standard output in one pass, so the order of the calls is the order of
// the sections. Each printer closes the elements it opens, except for the image, blocks and
// warnings sections, whose tags are written here around the calls.
void printHtmlReport(const InfoFacts& facts, const WarningList& warnings) {
    const RunSettings& settings = *facts.pSettings;
    // The policy lets the browser use inline styles and nothing else. A script, font or picture
    // added to the page would be blocked unless the policy changes with it, so drawings have to
    // stay inline SVG.
    printf("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>mhxinfo: ");
    // The file name is the user's text and may hold characters such as & or <, so it is escaped in
    // the title and again in the heading.
    printHtmlText(settings.pcMhxFile);
    // The patterns are written once, ahead of the drawings; the bars, the strip and the legend
    // refer to them by id, so each id must stay unique on the page.
    printf("</title>\n<style>%s</style>\n</head>\n<body>\n%s<main>\n<h1>mhxinfo: <code>", pcStyle, pcPatterns);
    printHtmlText(settings.pcMhxFile);
    printf("</code></h1>\n");
    printVerdict(facts, warnings);
    printf("<section id=\"image\"><h2>The image and the blocks</h2>\n");
    printImageStrip(facts);
    printf("</section>\n<section id=\"blocks\"><h2>Blocks</h2>\n");
    // The legend stands once, ahead of the blocks, and serves all their bars.
    printLegend();
    for (uint32_t u32Block = 0; u32Block < facts.u32Blocks; u32Block++) printBlock(facts, u32Block);
    printf("</section>\n");
    printCheckWord(facts);
    printf("<section id=\"warnings\"><h2>Warnings</h2>\n");
    printWarnings(warnings);
    printf("</section>\n");
    printFileFacts(*facts.pSurvey);
    printf("</main>\n</body>\n</html>\n");
}
