#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""mhxinfo's facts, one small image each, read back from its JSON report (and, where a row says
so, whole lines of its text report and its exit status): the survey's facts of each line, the
block figures where the coverage is read a word or a cell at a time, the warnings' fixes and the
exit status, and the facts of lines and pieces. Each row names the fact it holds; a value is
compared exactly.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

HDR = "S00600004844521B\r\n"
END = "S804000000FB\r\n"
ABSENT = "(absent)"


def record(kind, address, data, end="\r\n"):
    """An S1, S2 or S3 record line of these data bytes, with its checksum."""
    width = {"S1": 2, "S2": 3, "S3": 4}[kind]
    body = bytes([len(data) + width + 1]) + address.to_bytes(width, "big") + bytes(data)
    return kind + body.hex().upper() + "%02X" % (0xFF - sum(body) & 0xFF) + end


def s2(address, count, end="\r\n"):
    """An S2 record of count bytes (0, 1, 2, ...) at address."""
    return record("S2", address, [b & 0xFF for b in range(count)], end)


def s2data(address, data, end="\r\n"):
    return record("S2", address, bytes.fromhex(data), end)


def stretch(first, last, size=16):
    """S2 records of size bytes from first through last."""
    return "".join(s2(a, min(size, last - a + 1)) for a in range(first, last + 1, size))


# Lines enough after a record for the reader to take it in a batch of common record lines.
PAD = "\r\n" * 60


def without(image_records, holes):
    """Records of 32 bytes over first..last, cut around the single addresses in holes."""
    first, last = image_records
    out = []
    address = first
    for hole in sorted(holes) + [last + 1]:
        while address < hole:
            size = min(32, hole - address)
            out.append(s2(address, size))
            address += size
        address = hole + 1
    return "".join(out)


# name, mhxinfo's arguments before "-mhx f.mhx", the image, and what the report must hold: JSON
# members by path (a number picks an array's element; "warning:KIND" the first warning of that
# kind; ABSENT for none), "status" the exit status, "text" whole lines of the text report, "no_text" texts it must
# not hold.
ROWS = [
    # --- the survey's facts -------------------------------------------------------------------
    ("s2_ranges_touching_out_of_order_are_one", ["-ran", "1000,104F"],
     HDR + s2(0x1040, 16) + s2(0x1010, 16) + s2(0x1000, 16) + s2(0x1030, 16) + s2(0x1020, 16) + END,
     {"file.s2_ranges": {"bytes": 0x50, "joined": False, "ranges": [[0x1000, 0x104F]]}}),
    ("s1_s3_ranges_touching_out_of_order_are_one", ["-ran", "1000,100F"],
     HDR + s2(0x1000, 16) + record("S1", 0x2010, range(16)) + record("S3", 0x2000, range(16)) +
     record("S1", 0x2030, range(16)) + record("S1", 0x2020, range(16)) + END,
     {"file.s1_s3_ranges": {"bytes": 0x40, "joined": False, "ranges": [[0x2000, 0x203F]]}}),
    # Line 4 is fed into block 2 from its first address; its addresses in block 1, complete since
    # line 3, were read after that block was complete.
    ("record_starting_before_its_block", ["-ran", "1000,100F,1010,101F"],
     HDR + s2(0x1000, 8) + s2(0x1012, 4) + s2(0x1008, 16) + s2(0x1018, 8) + END,
     {"blocks.0.counted": 8, "blocks.0.held_not_counted.after_complete": 8, "blocks.0.holes.bytes": 0,
      "blocks.1.counted": 16, "blocks.1.held_by_s2": 16}),
    # mhxsum stops before patching (ERROR#104): the check word as the first records that hold it
    # have it (the low byte the last of its record), and as the last ones leave it.
    ("check_word_first_holders_when_no_patch_is_planned", ["-ran", "1000,1FFF", "-p", "1004"],
     HDR + s2data(0x1000, "0011223344") + s2data(0x1005, "55") + s2data(0x1004, "AABB") + END,
     {"error": "ERROR#104", "check_word.straddles": True, "check_word.value_in_file": 0x5544,
      "check_word.loader_value": 0xBBAA, "check_word.low.lines": [2, 4], "check_word.high.lines": [3, 4]}),
    ("data_after_termination_read_in_batches", ["-ran", "1000,10FF"],
     HDR + stretch(0x1000, 0x107F) + END + stretch(0x1080, 0x10FF) + PAD + END,
     {"file.data_after_termination": {"count": 8, "first_line": 11}, "file.termination.line": 10}),
    # The second stretch, read in a batch of its own, starts below the data before it.
    ("fed_stretch_below_the_data_before_it", ["-ran", "1000,1FFF"],
     HDR + stretch(0x1080, 0x10FF) + "\r\n" + stretch(0x1000, 0x107F) + "\r\n" + stretch(0x1100, 0x11FF) + PAD +
     s2(0x1FF0, 16) + END,
     {"file.out_of_order": {"count": 1, "first_line": 11}, "blocks.0.counted": 0x210}),
    ("address_zero_is_no_hole", ["-ran", "2,5F"], HDR + s2(0, 16) + s2(0x20, 16) + s2(0x50, 16) + END,
     {"blocks.0.held_not_counted.address_zero": 14, "blocks.0.holes": {"bytes": 0x30, "runs": 2,
      "first_runs": [[0x10, 0x1F], [0x30, 0x4F]], "first_runs_cut": False}}),
    # A block of 64 cells of 16 words each: a hole of one address in each of the four whole words
    # that a cell's description takes at once, and in a cell's first and last word.
    ("holes_in_each_word_of_a_cell", ["-ran", "10000,1FFFF"],
     HDR + without((0x10000, 0x1FFFF), [0x10105, 0x104C7, 0x10889, 0x10C4B, 0x11000, 0x113FF]) + END,
     {"blocks.0.counted": 0x10000 - 6, "blocks.0.holes": {"bytes": 6, "runs": 6, "first_runs_cut": False,
      "first_runs": [[a, a] for a in (0x10105, 0x104C7, 0x10889, 0x10C4B, 0x11000, 0x113FF)]}}),
    # Cells of 25 addresses, whose words are cut at both ends.
    ("cells_of_cut_words", ["-ran", "1000,163F"], HDR + stretch(0x1000, 0x10FF, 32) + stretch(0x1108, 0x163F, 32) + END,
     {"blocks.0.counted": 0x638, "blocks.0.holes": {"bytes": 8, "runs": 1, "first_runs": [[0x1100, 0x1107]],
                                                     "first_runs_cut": False}}),
    ("outside_blocks_the_first_stretch", ["-ran", "1000,100F"],
     HDR + s2(0x3000, 16) + s2(0x1000, 16) + s2(0x2000, 16) + END,
     {"file.s2_outside_blocks": {"bytes": 32, "stretches": 2, "first": [0x2000, 0x200F]}}),
    ("check_word_with_its_high_byte_alone_in_a_block", ["-ran", "1000,100F", "-p", "FFF"],
     HDR + s2(0xFF0, 32) + END,
     {"check_word.block": 1, "blocks.0.check_word": 1, "blocks.0.counted": 15},
     {"text": ["check word: 0x000FFF-0x001000, inside block 1 (left out)"]}),

    # Where the data lie counts each address once, whatever the order and however often it is held.
    ("s2_ranges_each_address_once", ["-ran", "1000,100F"], HDR + s2(0x100, 16) + s2(0x100, 16) + s2(0x1000, 16) + END,
     {"file.s2_ranges": {"bytes": 32, "joined": False, "ranges": [[0x100, 0x10F], [0x1000, 0x100F]]}}),
    ("s1_s3_ranges_each_address_once", ["-ran", "1000,100F"],
     HDR + s2(0x1000, 16) + record("S1", 0x2000, range(16)) + record("S3", 0x2008, range(16)) +
     record("S1", 0x2000, range(8)) + END,
     {"file.s1_s3_ranges": {"bytes": 24, "joined": False, "ranges": [[0x2000, 0x2017]]}}),
    ("s2_data_above_the_24_bit_space", ["-ran", "1000,100F"], HDR + s2(0x1000, 16) + s2(0xFFFFF8, 16) + s2(0xFFFFF8, 12) + END,
     {"file.s2_ranges": {"bytes": 32, "joined": False, "ranges": [[0x1000, 0x100F], [0xFFFFF8, 0x1000007]]},
      "file.s2_outside_blocks": {"bytes": 16, "stretches": 1, "first": [0xFFFFF8, 0x1000007]}}),
    # Outside the blocks: each address once, and every stretch, also where the ranges are joined.
    ("s2_outside_blocks_each_address_once", ["-ran", "1000,100F"],
     HDR + s2(0x100, 16) + s2(0x100, 16) + s2(0xFF0, 32) + s2(0x1010, 16) + END,
     {"file.s2_outside_blocks": {"bytes": 48, "stretches": 3, "first": [0x100, 0x10F]}},
     {"text": ["  S2 data outside the blocks: 48 bytes in 3 stretches, the first 0x000100-0x00010F"]}),
    ("s2_outside_blocks_in_more_stretches_than_ranges_are_listed", ["-ran", "1000,100F"],
     HDR + s2(0x1000, 16) + "".join(s2(0x2000 + 32 * i, 16) for i in range(40)) + END,
     {"file.s2_outside_blocks": {"bytes": 640, "stretches": 40, "first": [0x2000, 0x200F]}, "file.s2_ranges.joined": True,
      "file.s2_ranges.bytes": 656},
     {"text": ["  S2 data outside the blocks: 640 bytes in 40 stretches, the first 0x002000-0x00200F"]}),
    # 33 records apart are more ranges than the list holds; the records that follow fill the gaps.
    ("s2_ranges_exact_again_once_the_gaps_are_filled", ["-ran", "1000,100F"],
     HDR + s2(0x1000, 16) + "".join(s2(0x2000 + 32 * i, 16) for i in range(33)) +
     "".join(s2(0x2010 + 32 * i, 16) for i in range(32)) + END,
     {"file.s2_ranges": {"bytes": 16 + 33 * 32 - 16, "joined": False, "ranges": [[0x1000, 0x100F], [0x2000, 0x240F]]}}),
    ("s1_s3_ranges_exact_again_once_the_gaps_are_filled", ["-ran", "1000,100F"],
     HDR + s2(0x1000, 16) + "".join(record("S1", 0x2000 + 8 * i, range(4)) for i in range(40)) +
     "".join(record("S3", 0x2004 + 8 * i, range(4)) for i in range(39)) + END,
     {"file.s1_s3_ranges": {"bytes": 40 * 8 - 4, "joined": False, "ranges": [[0x2000, 0x213B]]}}),

    # Records at load address 0 hold addresses too: an S2 data record after them holds them as well.
    ("held_by_s2_after_a_record_at_load_address_0", ["-ran", "2,2F"], HDR + s2(0, 16) + s2(0x20, 16) + s2(0x8, 8) + END,
     {"blocks.0.held_by_s2": 24, "blocks.0.held_not_counted.address_zero": 14, "blocks.0.counted": 16},
     {"text": ["  held by S2 records        24"]}),

    # A record at load address 0 that the line rule reads past blanks or a lone CR after its
    # checksum is such a record all the same: its addresses, its order, after the termination record.
    ("record_at_load_address_0_read_past_blanks", ["-ran", "2,2F"], HDR + s2(0x10, 16) + s2(0, 16, "  \r\n") + s2(0x20, 16) + END,
     {"blocks.0.held_not_counted.address_zero": 14, "blocks.0.holes.bytes": 0, "file.out_of_order": {"count": 1, "first_line": 3}}),
    ("record_at_load_address_0_read_past_a_lone_cr", ["-ran", "2,2F"],
     HDR + s2(0x10, 16) + END + s2(0, 16, "\rx\r\n") + s2(0x20, 16) + END,
     {"blocks.0.held_not_counted.address_zero": 14, "blocks.0.holes.bytes": 0, "file.out_of_order": {"count": 1, "first_line": 4},
      "file.data_after_termination": {"count": 2, "first_line": 4}}),

    # --- fixes and the exit status -------------------------------------------------------------
    # The record mhxsum patches holds the value, a later one does not: a loader leaves that.
    ("value_held_by_the_patched_record_only", ["-ran", "1000,1003", "-p", "1002"],
     HDR + s2data(0x1000, "11226D29") + s2data(0x1002, "FFFF") + END,
     {"check_word.holds_value": False, "exit_status": 3}, {"status": 3}),
    # srec_cat cannot read an S2 line that is no record: no srec_cat rewrite is offered, and so no
    # patch either (a patch goes into the copy a rewrite writes, never into the image read); a
    # loader skips the line as mhxinfo --fix does, and that is the fix for all.
    ("no_rewrite_where_srec_cat_cannot_read", ["-ran", "1000,101F", "-p", "101E"],
     HDR + s2(0x1000, 8) + "S2050010GG00\r\n" + s2data(0x1010, "000102030405060708090A0B0C0DFFFF") + END,
     {"warning:holes.fix": None, "warning:value_not_held.fix": None,
      "fix": ["mhxinfo", "--fix", "fixed.mhx", "-ran", "1000,101F", "-p", "101E", "-mhx", "f.mhx"], "fix_then": None}),
    # Block 1's last address is held (read after block 1 was complete): the record that
    # completed it holds bytes of block 2, which a rewrite cut at the boundary mends; no fill.
    ("completing_record_without_a_fill_where_the_last_address_is_held", ["-ran", "1000,100F,1010,101F"],
     HDR + s2(0x1000, 8) + s2(0x1012, 14) + s2(0x1008, 8) + s2(0x1010, 2) + s2(0x101F, 1) + END,
     {"blocks.1.held_not_counted.completing_record": 13, "warning:completing_record.fix":
      ["srec_cat", "-multiple", "f.mhx", "-o", "fixed.mhx", "-address-length=3", "-crlf", "-Output_Block_Size=16",
       "-Output_Block_Alignment"]}),
    ("no_fill_of_a_block_without_data", ["-ran", "1000,101F,2000,20FF"],
     HDR + s2(0x1000, 16) + s2(0x1018, 8) + END,
     {"warning:holes.fix": ["srec_cat", "f.mhx", "-fill", "0xFF", "0x1000", "0x1020", "-o", "fixed.mhx",
                            "-address-length=3", "-crlf", "-Output_Block_Size=32", "-Output_Block_Alignment"],
      "warning:block_without_data.fix": None}),
    ("patch_of_a_checksum_image", ["-ran", "1000,100F", "-a", "CHECKSUM", "-p", "100E"],
     HDR + s2data(0x1000, "000102030405060708090A0B0C0DFFFF") + END,
     {"algorithm": "Checksum",
      "warning:value_not_held.fix": ["srec_cat", "f.mhx", "-o", "fixed.mhx", "-address-length=3", "-crlf",
                                     "-Output_Block_Size=16", "-Output_Block_Alignment"],
      "warning:value_not_held.fix_then": ["mhxsum", "-ran", "1000,100F", "-a", "CHECKSUM", "-p", "100E", "-mhx",
                                          "fixed.mhx"]}),

    # --- lines and pieces ----------------------------------------------------------------------
    # A count of 43 data bytes is as many as a line holds: a shorter line is a short record.
    ("short_record_of_43_bytes", ["-ran", "1000,101F"], HDR + s2(0x1000, 16) + "S22F00101000112233\r\n" + END,
     {"read_failure": {"line": 3, "reason": "short_record"}, "error": "ERROR#103"}),
    ("long_record_of_44_bytes", ["-ran", "1000,101F"], HDR + s2(0x1000, 16) + "S23000101000112233\r\n" + END,
     {"read_failure": {"line": 3, "reason": "long_record"}, "error": "ERROR#103"}),
    # A count of 4 holds no data: no record, with or without a line end.
    ("count_of_four_among_batched_records", ["-ran", "1000,103F"],
     HDR + stretch(0x1000, 0x101F) + "S204001020AB\r\n" + "S204001020ABCD\r\n" + stretch(0x1020, 0x103F) + PAD + END,
     {"file.skipped_lines": {"count": 2, "first_line": 4, "why": "length"}, "file.records.S2": 6,
      "blocks.0.counted": 0x40}),
    ("count_of_four_last_without_line_end", ["-ran", "1000,100F"], HDR + s2(0x1000, 16) + "S204001000EB",
     {"file.skipped_lines.count": 1, "file.final_line_end": False, "warning:no_final_line_end": ABSENT}),
    # A 99-character piece of a longer line, then common record lines: the first of them ends
    # that line, which an editor counts once, and the termination record after them is a line of
    # its own.
    ("records_right_after_a_piece", ["-ran", "1000,10FF"],
     HDR + "x" * 99 + stretch(0x1000, 0x10FF) + END + PAD,
     {"file.long_lines": {"count": 1, "first_line": 2}, "file.records.S2": 16, "file.records.S8": 1,
      "file.other_lines": 61, "file.termination.line": 18, "blocks.0.counted": 0x100}),
]

# A 0x1A followed by more bytes, at the end of a read of the file of any usual size and on either
# side of it: the bytes after it count as following it whether or not they were read yet.
for size in (0x10000, 0x20000, 0x40000):
    for offset in (size - 2, size - 1, size, size + 1):
        lead = HDR + s2(0x1000, 16)
        filler = "\n" * (offset - len(lead))
        ROWS.append(("ctrl_z_at_offset_0x%X" % offset, ["-ran", "1000,100F"], lead + filler + "\x1A" + END,
                     {"file.ctrl_z": {"offset": offset, "bytes_follow": True}}))


def member(report, path):
    """The member at a dotted path, or ABSENT."""
    value = report
    for key in path.split("."):
        if key.startswith("warning:"):
            kinds = [w for w in value["warnings"] if w["kind"] == key[len("warning:"):]]
            value = kinds[0] if kinds else ABSENT
        elif isinstance(value, list):
            value = value[int(key)] if int(key) < len(value) else ABSENT
        else:
            value = value.get(key, ABSENT) if isinstance(value, dict) else ABSENT
    return value


def run(info, work, args, form):
    """mhxinfo called as from the path, so that its fixes name mhxsum as from the path too."""
    return subprocess.run(["mhxinfo"] + form + args + ["-mhx", "f.mhx"], executable=info, cwd=work,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


def check_row(info, root, name, args, image, want, more, failures):
    work = os.path.join(root, name)
    os.makedirs(work)
    with open(os.path.join(work, "f.mhx"), "w", newline="", encoding="latin-1") as handle:
        handle.write(image)
    json_run = run(info, work, args, ["--json"])
    try:
        report = json.loads(json_run.stdout)
    except ValueError as error:
        failures.append("%s: the JSON report does not parse (%s)" % (name, error))
        return
    for path, expected in want.items():
        got = member(report, path)
        if got != expected:
            failures.append("%s: %s is %s, expected %s" % (name, path, json.dumps(got), json.dumps(expected)))
    text_run = run(info, work, args, [])
    text = text_run.stdout.decode("latin-1")
    if "status" in more and (text_run.returncode, json_run.returncode) != (more["status"], more["status"]):
        failures.append("%s: exit status %d (JSON %d), expected %d" % (name, text_run.returncode, json_run.returncode,
                                                                       more["status"]))
    for line in more.get("text", []):
        if "\n" + line + "\n" not in "\n" + text:
            failures.append("%s: no line %r in the text report:\n%s" % (name, line, text))
    for part in more.get("no_text", []):
        if part in text:
            failures.append("%s: %r in the text report" % (name, part))
    with open(os.path.join(work, "f.mhx"), newline="", encoding="latin-1") as handle:
        if handle.read() != image:
            failures.append("%s: mhxinfo changed the image" % name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--info", required=True, help="the mhxinfo to test")
    parser.add_argument("--row", help="run only the rows whose names hold this")
    args = parser.parse_args()
    info = os.path.realpath(args.info)
    failures = []
    root = tempfile.mkdtemp(prefix="mhxinfo-facts-")
    try:
        for row in ROWS:
            name, options, image, want = row[:4]
            if args.row and args.row not in name:
                continue
            check_row(info, root, name, options, image, want, row[4] if len(row) > 4 else {}, failures)
    finally:
        shutil.rmtree(root)
    for failure in failures:
        print(failure)
    print("%d rows: %s" % (len(ROWS), "%d failures" % len(failures) if failures else "every fact as expected"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
