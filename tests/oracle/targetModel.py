#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""mhxinfo's target value and --fix against a model of a loader and a target reading its own Flash.

The model reads the image as a loader does: lines split at LF (a CR right before the LF belongs to
the line end), the file ended by a byte 0x1A, and every S1, S2 or S3 line of hex pairs whose count
matches loaded at address + i in file order, the last write winning, whatever its checksum, length
or load address, also after the termination record. A line with a byte-order mark or blanks before
the S, or a lower-case s, is not loaded. The target walks each block of -ran in the order given,
address by address, skipping the check word, and reads 0xFF (or the --fill byte) where nothing was
loaded, into CRC-16/CCITT-FALSE or, with -a CHECKSUM, the byte sum from 0xFFFF. The check word as
loaded is low byte first (high byte first with --big-endian).

Generated images mix holes, records out of order, bytes written again (with other or the same
bytes), S1 and S3 records (some above 0xFFFFFF), a record at load address 0, wrong checksums, lines
a loader skips, records after the termination record, long records, mostly one record length or
none, termination records with start addresses, two header lines, mixed line ends, a check word
held by no record, check words patched with the target value in either byte order, and now and
then --allow with some kinds. For each, mhxinfo --json must report the model's value and fill
byte, "agrees" exactly when its own value is that value, and exit 3 exactly when -p is given and
the check word as loaded is not that value (else 0, 1 or 2); and where mhxsum's value is not the
target's, a warning names a cause of it.

Then --fix. The model says where it must refuse: a line that looks like a data record but is not
loaded; unless allowed, a loaded record with a wrong checksum, a block no loaded byte lies in, or
(with -p) a check word holding bytes that are neither all the fill byte nor the target value in
the order asked for; and, whatever the image, OUT being IN (by a symbolic or hard link, ./ or the
full path), OUT's folder missing, or IN read from a pipe. There the fix for all must be null, and
mhxinfo --fix must exit 1 with a message "mhxinfo: --fix: " and leave OUT as it was (absent, or
a file already there). Elsewhere the fix for all, where there is one, is mhxinfo --fix fixed.mhx
with the options, and it and a direct mhxinfo --fix OUT (or --fix=OUT, over a file already there)
must leave IN unchanged, exit 0, and write OUT as IN's loader image with every block filled and
the check word holding IN's target value, outside the blocks the same bytes at the same addresses;
with IN's header lines first, its termination record last (as S8 where its address fits in 24
bits), each line ended as IN's first line; S2 records (S3 above 0xFFFFFF), upper case, each
checksum right, in ascending address order, none across a block edge, the one at address 0
holding that byte alone, none longer than IN's most common data length (32 at most), and no more
of them than needed plus one per run. mhxinfo with the same options on OUT exits as --fix did,
with no warning, and mhxsum on a copy of OUT computes IN's target value (with -p the copy stays
as it is, unless --big-endian). A block holding address 0, which mhxsum never counts, may leave
exit 2 or 3 and is left out of the mhxsum check.

First the model itself is checked: the CRC and checksum catalogue values, and srec_cat (Debian
srecord) filling and cropping the blocks of images it can read and computing the same value. That
check is skipped without srec_cat, and fails then when CI=true.
"""
import argparse
import json
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

WIDTH = {1: 2, 2: 3, 3: 4}  # address bytes of S1, S2, S3
RECORD = re.compile(rb"S([123])((?:[0-9A-Fa-f]{2})+)")
TERMINATION = re.compile(rb"S([789])((?:[0-9A-Fa-f]{2})+)")
TERMINATION_WIDTH = {7: 4, 8: 3, 9: 2}
HEADER = b"S00600004844521B"
TERMINATIONS = [b"S804000000FB", b"S9030000FC"]
BOM = b"\xef\xbb\xbf"
# Kinds the generator allows now and then: three that let --fix go on, one that never does, one other.
ALLOWED = ["check_word_not_blank", "bad_checksum", "block_without_data", "unread_record_line", "holes"]
CUT = b"\x1a"  # in a case's lines: the byte that ends the file, at the start of the next line


# ---- The model ---------------------------------------------------------------------------------

def crc16_bitwise(data, crc=0xFFFF):
    """CRC-16/CCITT-FALSE straight from its definition."""
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


TABLE = [crc16_bitwise([0], crc=byte << 8) for byte in range(256)]


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc = ((crc << 8) & 0xFFFF) ^ TABLE[(crc >> 8) ^ byte]
    return crc


def checksum(data):
    return (0xFFFF + sum(data)) & 0xFFFF


def read_lines(raw):
    """The lines a loader reads: up to a byte 0x1A, split at LF, a CR right before the LF dropped."""
    end = raw.find(CUT)
    lines = (raw if end < 0 else raw[:end]).split(b"\n")
    return [text[:-1] if number < len(lines) - 1 and text.endswith(b"\r") else text for number, text in enumerate(lines)]


def record_fields(text, pattern=RECORD, widths=WIDTH, least=1):
    """(type digit, address, data, checksum right) of a record line whose count matches and that
    holds at least least data bytes, else None."""
    match = pattern.fullmatch(text)
    if not match:
        return None
    body = bytes.fromhex(match.group(2).decode())
    width = widths[int(match.group(1))]
    if body[0] != len(body) - 1 or body[0] < width + 1 + least:
        return None
    return int(match.group(1)), int.from_bytes(body[1:1 + width], "big"), body[1 + width:-1], sum(body) & 0xFF == 0xFF


def survey_lines(raw):
    """What a loader makes of each line: the data records it loads, (type, address, data, checksum
    right), in file order; the lines that look like one but are not loaded (a byte-order mark or
    blanks before the S, a lower-case s); the S0 lines; the termination records (type, address)."""
    found = {"records": [], "unread": [], "headers": [], "terminations": []}
    for number, text in enumerate(read_lines(raw)):
        fields = record_fields(text)
        if fields:
            found["records"].append(fields)
            continue
        bare = text[len(BOM):] if text.startswith(BOM) else text
        bare = bare.lstrip(b" \t")
        bare = b"S" + bare[1:] if bare.startswith(b"s") else bare
        if bare != text and record_fields(bare):
            found["unread"].append(number + 1)
        elif text.startswith(b"S0"):
            found["headers"].append(text)
        elif record_fields(text, TERMINATION, TERMINATION_WIDTH, 0):
            found["terminations"].append(record_fields(text, TERMINATION, TERMINATION_WIDTH, 0)[:2])
    return found


def load(raw, records=None):
    """What a loader leaves in memory: address -> byte."""
    memory = {}
    for kind, address, data, good in survey_lines(raw)["records"] if records is None else records:
        for i, byte in enumerate(data):
            memory[address + i] = byte
    return memory


def target_bytes(memory, blocks, check, fill):
    """The bytes the target reads, in its order."""
    skipped = set() if check is None else {check, (check + 1) & 0xFFFFFFFF}
    return bytes(memory.get(a, fill) for first, last in blocks for a in range(first, last + 1) if a not in skipped)


def target_value(memory, blocks, check, fill, algorithm):
    data = target_bytes(memory, blocks, check, fill)
    return checksum(data) if algorithm == "CHECKSUM" else crc16(data)


def loaded_word(memory, check, fill, big_endian):
    low, high = memory.get(check, fill), memory.get((check + 1) & 0xFFFFFFFF, fill)
    return (low << 8 | high) if big_endian else (high << 8 | low)


# ---- Generated images ---------------------------------------------------------------------------

class Record:
    def __init__(self, kind, address, data):
        self.kind, self.address, self.data = kind, address, bytearray(data)
        self.bad_checksum = False
        self.lower = False   # hex digits in lower case
        self.prefix = b""    # a byte-order mark or blanks: not loaded
        self.small_s = False  # "s2...": not loaded

    def loaded(self):
        return not self.prefix and not self.small_s

    def holds(self, address):
        return self.address <= address < self.address + len(self.data)

    def text(self):
        body = bytes([len(self.data) + WIDTH[self.kind] + 1]) + self.address.to_bytes(WIDTH[self.kind], "big") + self.data
        digits = (body + bytes([(0xFF - sum(body) + self.bad_checksum) & 0xFF])).hex()
        return self.prefix + (b"s" if self.small_s else b"S") + b"%d" % self.kind + (digits if self.lower else digits.upper()).encode()


def termination_line(kind, address):
    """An S7, S8 or S9 record with its start address."""
    body = bytes([TERMINATION_WIDTH[kind] + 1]) + address.to_bytes(TERMINATION_WIDTH[kind], "big")
    return b"S%d" % kind + (body + bytes([0xFF - sum(body) & 0xFF])).hex().upper().encode()


class Case:
    """An image and the command line around it."""

    def __init__(self):
        self.blocks, self.lines = [], []  # lines: records, the termination record, perhaps CUT
        self.headers = [HEADER]
        self.check, self.fill, self.big_endian, self.algorithm = None, None, False, "CRC16"
        self.allow = []
        self.patched = None  # "little" or "big": the check word holds the target value in that order
        self.line_end = b"\r\n"  # the first line's; with mixed, the others' are drawn from mixed
        self.mixed, self.final_end = None, True

    def image(self):
        parts = self.headers + [r.text() if isinstance(r, Record) else r for r in self.lines]
        ends = random.Random(self.mixed)
        out = []
        for number, part in enumerate(parts):
            end = self.line_end if number == 0 or self.mixed is None else ends.choice([b"\r\n", b"\n"])
            out.append(part + (b"" if part == CUT or (number == len(parts) - 1 and not self.final_end) else end))
        return b"".join(out)

    def end(self):
        """Where lines stop being read: CUT, or else the end of the file."""
        return self.lines.index(CUT) if CUT in self.lines else len(self.lines)

    def insertion(self):
        """Where a record still read goes: before the termination record, or else before CUT."""
        read = self.lines[:self.end()]
        terminations = [i for i, line in enumerate(read) if not isinstance(line, Record)]
        return terminations[0] if terminations else self.end()

    def records_loaded(self):
        return [r for r in self.lines[:self.end()] if isinstance(r, Record) and r.loaded()]

    def arguments(self, info, path, own=("--json",)):
        options = [info] + list(own)
        options += [] if not self.allow else ["--allow", ",".join(self.allow)]
        options += [] if self.fill is None else ["--fill", "%02X" % self.fill]
        options += ["--big-endian"] if self.big_endian else []
        return options + self.mhxsum_options(path)

    def mhxsum_options(self, path):
        options = ["-ran", ",".join("%X,%X" % block for block in self.blocks), "-mhx", path]
        options += [] if self.check is None else ["-p", "%X" % self.check]
        return options + ([] if self.algorithm == "CRC16" else ["-a", "CHECKSUM"])


def random_bytes(rng, size):
    return bytes(rng.randrange(256) for _ in range(size))


def lay_records(rng, first, end, dense, edges=None, typical=None):
    """S2 records from first up to end, ascending, of 1 to 32 data bytes (some up to 0x60, rarely
    the longest a count allows; with typical, mostly that many), with holes unless dense; with
    edges, none longer than 32 bytes and none across an address of edges."""
    records, address = [], first
    while address < end:
        size = rng.randrange(1, 33) if edges or rng.random() < 0.8 else \
            rng.choice([rng.randrange(33, 0x61), 0xFB if rng.random() < 0.2 else 16])
        size = min(typical, 32 if edges else typical) if typical and rng.random() < 0.9 else size
        size = min([size, 0x1000000 - address] + [edge - address for edge in edges or () if edge > address])
        records.append(Record(2, address, random_bytes(rng, size)))
        address += size
        if not dense and rng.random() < 0.15:
            address += rng.randrange(1, 0x100)
    return records


def make_termination(rng):
    """The termination record: S8 or S9 at 0 mostly, else S7, S8 or S9 with a start address."""
    if rng.random() < 0.6:
        return rng.choice(TERMINATIONS)
    kind = rng.choice([7, 8, 9])
    top = {7: rng.choice([0x1000000, 1 << 32]), 8: 0x1000000, 9: 0x10000}[kind]
    return termination_line(kind, rng.randrange(top))


def make_case(rng, plain=False):
    """A case; plain: only what srec_cat reads as a loader does (no wrong checksum, no skipped
    line, no 0x1A byte). Some are clean, where mhxsum's value is the target's: the blocks given
    in order and held whole by ascending S2 records cut at their edges."""
    case = Case()
    typical = rng.choice([None] * 3 + [16, 32, 24, 10, 0x40])
    clean = rng.random() < 0.15
    base = rng.choice([0x100, 0x10000, 0x7F8000, 0xFFF800] + ([] if clean else [0]))
    span = rng.choice([0x100, 0x400, 0x800])
    count = rng.choice([1, 1, 2, 2, 3, 4, rng.randrange(5, 11)])
    cuts = sorted(rng.sample(range(base, base + span), 2 * count))
    if base == 0 and rng.random() < 0.6:
        cuts[0] = 0  # where a record at load address 0 lies
    if base == 0xFFF800 and rng.random() < 0.5:
        cuts[-1] = 0xFFFFFF
    blocks = [(cuts[i], cuts[i + 1]) for i in range(0, 2 * count, 2)]
    case.blocks = blocks[:]

    start = base if base == 0 and cuts[0] == 0 else max(0, base - rng.randrange(0, 0x40))
    end = min(base + span + rng.randrange(0, 0x40), 0x1000000)
    if clean:
        end = max(end, cuts[-1] + 1)
        case.lines = lay_records(rng, start, end, True, [a + b for block in blocks for a, b in zip(block, (0, 1))], typical)
        case.lines += [make_termination(rng)]
        finish_case(rng, case, base, span, plain, clean)
        return case
    records = lay_records(rng, start, end, rng.random() < 0.3, typical=typical)
    if rng.random() < 0.25:  # S1 and S3 records among them
        for r in records:
            if rng.random() < 0.3 and r.address + len(r.data) <= 0x10000 and len(r.data) <= 0xFC:
                r.kind = 1
            elif rng.random() < 0.3 and len(r.data) <= 0xFA:
                r.kind = 3
    if rng.random() < 0.15:
        rng.shuffle(records)
    elif rng.random() < 0.2 and len(records) > 1:
        for _ in range(rng.randrange(1, 4)):  # a few records out of order
            i, j = rng.randrange(len(records)), rng.randrange(len(records))
            records[i], records[j] = records[j], records[i]
    for _ in range(rng.randrange(0, 4) if rng.random() < 0.4 else 0):  # bytes written again, later
        old = rng.choice(records)
        offset = rng.randrange(len(old.data))
        size = rng.randrange(1, min(len(old.data) - offset, 32) + 1)
        same = old.data[offset:offset + size] if rng.random() < 0.3 else random_bytes(rng, size)
        records.insert(rng.randrange(records.index(old) + 1, len(records) + 1), Record(2, old.address + offset, same))
    if rng.random() < 0.2:
        for r in records:
            r.lower = rng.random() < 0.5
    if not plain and rng.random() < 0.6:  # else tidy: all read, every checksum right
        for r in rng.sample(records, min(len(records), rng.choice([0, 0, 0, 1, 2]))):
            r.bad_checksum = True
        for _ in range(rng.choice([0, 0, 0, 1, 2])):  # lines a loader skips, over bytes that matter
            old = rng.choice(records)
            skipped = Record(old.kind, old.address, random_bytes(rng, len(old.data)))
            choice = rng.randrange(3)
            skipped.prefix = [BOM, rng.choice([b" ", b"  ", b"\t"]), b""][choice]
            skipped.small_s = choice == 2
            records.insert(rng.randrange(len(records) + 1), skipped)
    if not plain and rng.random() < 0.1:  # S3 records above 0xFFFFFF, or across it
        for _ in range(rng.randrange(1, 4)):
            size = rng.randrange(1, 33)
            address = rng.choice([0x1000000 + rng.randrange(0x100), rng.randrange(0x1000000, 0xFFFFFF00),
                                  (1 << 32) - size, 0x1000000 - rng.randrange(1, size + 1)])
            records.insert(rng.randrange(len(records) + 1), Record(3, address, random_bytes(rng, size)))
    case.lines = records + [make_termination(rng)]
    if not plain and rng.random() < 0.05:  # records after the termination record, still loaded
        for _ in range(rng.randrange(1, 3)):
            case.lines.append(case.lines.pop(rng.randrange(len(case.lines) - 1)))
    if not plain and rng.random() < 0.05:
        case.lines.insert(rng.randrange(len(case.lines)), CUT)  # the lines from there on are not read
    finish_case(rng, case, base, span, plain, clean)
    return case


def finish_case(rng, case, base, span, plain, clean):
    """Header lines, line ends, algorithm, fill byte, byte order, check word and kinds allowed."""
    case.headers += [b"S0030000FC"] if rng.random() < 0.1 else []
    case.line_end = b"\r\n" if rng.random() < 0.6 else b"\n"
    if not plain:
        case.mixed = rng.random() if rng.random() < 0.1 else None
        case.final_end = rng.random() < 0.95
        case.allow = rng.sample(ALLOWED, rng.randrange(1, 4)) if rng.random() < 0.4 else []
    case.algorithm = "CHECKSUM" if rng.random() < 0.25 else "CRC16"
    case.fill = rng.choice([None] * 14 + [0x00] * 4 + [0xFF, rng.randrange(256)])
    case.big_endian = rng.random() < 0.3
    if rng.random() < 0.7:
        place_check_word(rng, case, base, span, plain, clean)


def place_check_word(rng, case, base, span, plain, clean):
    """A check word inside a block (only there when clean), across its edges, in a hole or outside
    every block, patched with the target value (mostly low byte first) or not."""
    first, last = rng.choice(case.blocks)
    where = rng.random()
    if clean or where < 0.5:
        check = rng.randrange(first, last if clean else last + 1)
    elif where < 0.7:
        check = rng.choice([last - 1, last, max(first - 1, 0)])
    else:
        check = rng.randrange(base, base + span - 1)
    case.check = check
    if not clean and rng.random() < 0.3:  # held by no record: the records there go, or are skipped
        for r in [r for r in case.lines if isinstance(r, Record) and (r.holds(check) or r.holds(check + 1))]:
            if plain or rng.random() < 0.5:
                case.lines.remove(r)
            else:
                r.prefix = BOM
        return
    if rng.random() < 0.4:
        return
    order = "little" if rng.random() < 0.7 else "big"
    memory = {}
    for r in case.records_loaded():
        for i, byte in enumerate(r.data):
            memory[r.address + i] = byte
    fill = 0xFF if case.fill is None else case.fill
    word = target_value(memory, case.blocks, check, fill, case.algorithm).to_bytes(2, order)
    for address, byte in zip((check, check + 1), word):
        holders = [r for r in case.records_loaded() if r.holds(address)]
        if holders:
            holders[-1].data[address - holders[-1].address] = byte
        else:  # a record of its own, still read
            case.lines.insert(case.insertion(), Record(2 if address <= 0xFFFFFF else 3, address, [byte]))
    case.patched = order


# ---- The model against srec_cat ----------------------------------------------------------------

def srec_cat_value(path, case):
    """The value srec_cat computes over the blocks of the image at path, filled and with the check
    word left out, as (value, bytes)."""
    fill = 0xFF if case.fill is None else case.fill
    runs, skipped = [], set() if case.check is None else {case.check, case.check + 1}
    for first, last in case.blocks:
        for a in range(first, last + 1):
            if a in skipped:
                continue
            if runs and runs[-1][1] == a - 1:
                runs[-1][1] = a
            else:
                runs.append([a, a])
    arguments, position = ["srec_cat", "-multiple"], 0  # the last record wins, as in a loader
    for first, last in runs:
        arguments += [path, "-crop", "0x%X" % first, "0x%X" % (last + 1),
                      "-fill", "0x%02X" % fill, "0x%X" % first, "0x%X" % (last + 1), "-offset", "%d" % (position - first)]
        position += last + 1 - first
    stream = subprocess.run(arguments + ["-o", "-", "-binary"], capture_output=True, check=True).stdout
    algorithm = ["-crc16-b-e", "%d" % position, "-broken"] if case.algorithm == "CRC16" else \
        ["-checksum-positive-b-e", "%d" % position, "2", "1"]
    out = subprocess.run(["srec_cat", "-", "-binary"] + algorithm + ["-crop", "%d" % position, "%d" % (position + 2),
                         "-offset", "-%d" % position, "-o", "-", "-binary"], input=stream, capture_output=True, check=True).stdout
    value = int.from_bytes(out, "big")
    return ((0xFFFF + value) & 0xFFFF if case.algorithm == "CHECKSUM" else value), stream


# What the loader leaves from a few bytes: (file, {address: byte}). Checksums are not looked at.
LOADER_CASES = [
    (b"S2050010005500\r\n", {0x1000: 0x55}),
    (b"S2050010aa5500\n", {0x10AA: 0x55}),                        # lower-case digits
    (b"S104000011EA\nS306000000FF2200\n", {0: 0x11, 0xFF: 0x22}),  # S1 at load address 0, S3
    (b"S2050010005500\nS20600100066770F\n", {0x1000: 0x66, 0x1001: 0x77}),  # the last write wins
    (b"s2050010005500\n\xef\xbb\xbfS2050010005500\n S2050010005500\n\tS2050010005500\n", {}),
    (b"S2060010005500\nS2050010005500F\nS20400100000\nS5050010005500\n", {}),  # count, odd digits, no data
    (b"S2050010005500 \r\n", {}),                                 # a blank after the checksum
    (b"S2050010005500\r\r\n", {}),                                # a CR not before LF is the line's
    (b"S2050010005500\r", {}),
    (b"S2050010005500", {0x1000: 0x55}),                            # the last line needs no line end
    (b"S2050010005500\x1a\nS2050010016600\n", {0x1000: 0x55}),   # 0x1A ends the file
    (b"S2050010\x1a005500\n", {}),
]


def check_model(rng, work):
    """The loader table, the catalogue values, the fast CRC against the definition, and srec_cat
    on plain images. Returns a failure message or None."""
    for raw, memory in LOADER_CASES:
        if load(raw) != memory:
            return "model: %r loads %r, not %r" % (raw, load(raw), memory)
    if crc16(b"123456789") != 0x29B1 or checksum(b"123456789") != 0x01DC:
        return "model: catalogue values wrong"
    for size in range(40):
        data = random_bytes(rng, size)
        if crc16(data) != crc16_bitwise(data):
            return "model: table CRC differs from the definition on %s" % data.hex()
    if shutil.which("srec_cat") is None:
        if os.environ.get("CI") == "true":
            return "srec_cat not installed (Debian: srecord), which CI installs: the model is unchecked"
        print("srec_cat not installed (Debian: srecord): the model's cross-check against it is skipped")
        return None
    path = os.path.join(work, "plain.mhx")
    for _ in range(24):
        case = make_case(rng, plain=True)
        with open(path, "wb") as handle:
            handle.write(case.image())
        memory = load(case.image())
        fill = 0xFF if case.fill is None else case.fill
        want = target_value(memory, case.blocks, case.check, fill, case.algorithm)
        got, stream = srec_cat_value(path, case)
        if (got, stream) != (want, target_bytes(memory, case.blocks, case.check, fill)):
            kept = tempfile.mkdtemp(prefix="mhxinfo-target-model-")
            shutil.copy(path, kept)
            return "model: 0x%04X, srec_cat 0x%04X on %s (%s)" % (want, got, os.path.join(kept, "plain.mhx"),
                                                                  " ".join(case.arguments("mhxinfo", "plain.mhx")[1:]))
    return None


# ---- mhxinfo against the model -----------------------------------------------------------------

# The warnings that name a cause of a difference between mhxsum's value and the target's: where the
# two differ, one of them is always there (a difference no warning explains is mhxinfo's fault).
CAUSES = {"holes", "after_complete", "completing_record", "address_zero", "s1_s3_records", "counted_twice",
          "out_of_order", "overwritten", "address_zero_in_block", "block_without_data", "no_s2_records",
          "skipped_lines", "unread_record_line", "read_failure", "no_final_line_end", "ctrl_z"}


def compare(case, raw, run):
    """None when mhxinfo's report and exit status are the model's, else (expected, got)."""
    memory = load(raw)
    fill = 0xFF if case.fill is None else case.fill
    value = target_value(memory, case.blocks, case.check, fill, case.algorithm)
    mismatch = case.check is not None and loaded_word(memory, case.check, fill, case.big_endian) != value
    if case.patched and value >> 8 != value & 0xFF and mismatch != (case.patched != ("big" if case.big_endian else "little")):
        sys.exit("the generator's patched check word is not the model's: %r" % raw)
    status = "3" if mismatch else "0, 1 or 2"
    try:
        report = json.loads(run.stdout)
        target, own = {name: report["target"][name] for name in ("value", "fill", "agrees")}, report["value"]
    except (ValueError, KeyError, TypeError):
        return "target value 0x%04X, exit %s" % (value, status), "no target in the report (%r), exit %d" % (
            (run.stdout or run.stderr)[:80], run.returncode)
    want = {"value": value, "fill": fill, "agrees": own == value}
    kinds = {warning["kind"] for warning in report["warnings"]}
    if own is not None and own != value and not kinds & CAUSES:
        return "a warning naming why mhxsum's value differs", "only %s" % sorted(kinds)
    if target == want and (run.returncode == 3) == mismatch and 0 <= run.returncode <= 3:
        return None
    return ("target %s, exit %s" % (json.dumps(want), status),
            "target %s, exit %d (mhxsum's value %s)" % (json.dumps(target), run.returncode, json.dumps(own)))


# ---- mhxinfo --fix against the model ------------------------------------------------------------

def address_zero_block(case):
    """A block holds address 0, where mhxsum counts nothing, or, without -p, address 1, which mhxsum
    then leaves out with address 0 as its check word: the known cases --fix leaves with 2 or 3."""
    return case.blocks[0][0] == 0 or (case.check is None and case.blocks[0][0] <= 1)


def check_word_bytes(case, value):
    """{address: byte} of the check word holding value in the byte order asked for."""
    word = value.to_bytes(2, "big" if case.big_endian else "little")
    return {case.check: word[0], case.check + 1: word[1]}


def refusals(case, found, memory, value, mhxsum_value):
    """Why --fix must refuse this image with these options, by the model: a list, empty when it
    must write. A check word holds what may be program data where a byte a record writes there is
    not the fill byte, and the word is neither the target's value in the byte order asked for nor
    mhxsum's value (mhxsum_value, None when mhxsum gives none) as mhxsum patches it, low byte first:
    an image patched before it changed is no program data. A check word at address 0, or reaching
    above 0xFFFFFF, is one no S2 record that mhxsum reads holds."""
    fill = 0xFF if case.fill is None else case.fill
    why = ["unread record line(s) %s" % found["unread"]] if found["unread"] else []
    if "bad_checksum" not in case.allow and not all(good for _, _, _, good in found["records"]):
        why.append("a loaded record with a wrong checksum")
    if "block_without_data" not in case.allow:
        why += ["block %X,%X holds no byte" % block for block in case.blocks
                if not any(a in memory for a in range(block[0], block[1] + 1))]
    if case.check is not None and (case.check == 0 or case.check >= 0xFFFFFF):
        why.append("the check word at %X, which no S2 record mhxsum reads holds" % case.check)
    if case.check is not None and "check_word_not_blank" not in case.allow:
        held = {a: memory[a] for a in check_word_bytes(case, value) if a in memory}
        low_first = memory.get(case.check, fill) | memory.get(case.check + 1, fill) << 8
        if (any(byte != fill for byte in held.values()) and any(byte != check_word_bytes(case, value)[a] for a, byte in held.items())
                and low_first != mhxsum_value):
            why.append("the check word holds %s" % {"%X" % a: "%02X" % b for a, b in held.items()})
    return why


def record_bound(found):
    """The lengths --fix may cut records to: the most common data length among the loaded data
    records (any of them when several are as common), 32 when above 32."""
    counts = {}
    for _, _, data, _ in found["records"]:
        counts[len(data)] = counts.get(len(data), 0) + 1
    top = max(counts.values(), default=0)
    return sorted({min(size, 32) for size, n in counts.items() if n == top} or {32})


def check_out(case, raw, found, memory, value, out):
    """None when out, the image --fix wrote from raw, is the one asked for, else (expected, got):
    IN's header lines first and its termination record last (as S8 where its address fits), each
    line ended as IN's first line; in between S2 records (S3 above 0xFFFFFF), upper case, each
    checksum right, in ascending address order, none across a block edge, the one at address 0
    holding that byte alone, none longer than IN's most common data length (32 at most) and no
    more of them than one short record more than needed per run; loaded, IN's loader image with
    the blocks filled and the check word holding IN's target value."""
    fill = 0xFF if case.fill is None else case.fill
    first_end = raw.find(b"\n")
    end = b"\r\n" if first_end > 0 and raw[first_end - 1:first_end] == b"\r" else b"\n"
    if not out.endswith(end) or out.count(b"\n") != out.count(end) or out.count(b"\r") != out.count(b"\r\n"):
        return "every line ended by %r" % end, "other line ends (%r...)" % out[:80]
    lines = out[:-len(end)].split(end)
    headers = found["headers"]
    if lines[:len(headers)] != headers or any(line.startswith(b"S0") for line in lines[len(headers):]):
        return "the header lines %r first, no other" % headers, "%r" % lines[:len(headers) + 1]
    body = lines[len(headers):]
    if found["terminations"]:
        kind, address = found["terminations"][0]
        want = termination_line(8 if address <= 0xFFFFFF else 7, address)
        if not body or body[-1] != want:
            return "the termination record %r last" % want, "%r" % (body[-1:] or None)
    if body and body[-1][:2] in (b"S7", b"S8", b"S9") and record_fields(body[-1], TERMINATION, TERMINATION_WIDTH, 0):
        body = body[:-1]
    records, last = [], -1
    for line in body:
        fields = record_fields(line)
        if not fields or not fields[3] or line != line.upper() or fields[0] not in (2, 3):
            return "S2 or S3 records, upper case, each checksum right", "%r" % line
        kind, address, data, _ = fields
        if address <= last or (kind == 2) != (address + len(data) - 1 <= 0xFFFFFF) or not data \
                or (kind == 3 and address <= 0xFFFFFF):
            return "records in ascending address order, each address once, S2 within 24 bits, S3 above", \
                "%r after a record ending at 0x%X" % (line, last)
        if address == 0 and len(data) != 1:
            return "the record at address 0 holding that byte alone", "%r" % line
        for first, final in case.blocks:
            if address < first <= address + len(data) - 1 or address <= final < address + len(data) - 1:
                return "no record across an edge of block %X,%X" % (first, final), "%r" % line
        records.append((address, len(data)))
        last = address + len(data) - 1
    want = dict(memory)
    for first, final in case.blocks:
        for a in range(first, final + 1):
            want.setdefault(a, fill)
    if case.check is not None:
        want.update(check_word_bytes(case, value))
    got = load(out)
    if got != want:
        a = min(a for a in set(got) | set(want) if got.get(a) != want.get(a))
        return "IN's loader image, blocks filled, check word 0x%04X: at 0x%X %s" % (value, a, want.get(a)), \
            "%s (%d addresses, not %d)" % (got.get(a), len(got), len(want))
    # Runs of addresses cut at the block edges, at 1 and at 0x1000000, and how many records each takes.
    edges = {1, 0x1000000} | {a for first, final in case.blocks for a in (first, final + 1)}
    runs, previous = [], None
    for address, size in records:
        if previous is None or address != previous or address in edges:
            runs.append([0, 0])
        runs[-1][0] += size
        runs[-1][1] += 1
        previous = address + size
    bounds = record_bound(found)
    longest = max([size for _, size in records], default=0)
    fits = [bound for bound in bounds if longest <= bound and all(n <= -(-size // bound) + 1 for size, n in runs)]
    if not fits:
        return "records of at most %s bytes, at most one short record more than needed per run" % "/".join(map(str, bounds)), \
            "the longest %d bytes, runs (bytes, records) %s" % (longest, [tuple(r) for r in runs if r[1] > -(-r[0] // bounds[-1]) + 1][:4])
    return None


def check_fix(case, raw, run, folder):
    """None when the fix for all is what --fix makes of it: null where --fix must refuse, else null
    or mhxinfo --fix fixed.mhx with the options, which, run as printed in a folder of its own,
    leaves the image read unchanged and writes the image check_out asks for; else (expected, got)."""
    report = json.loads(run.stdout)
    fix = report["fix"]
    if report["fix_then"] is not None:
        return "fix_then null", "%s" % shlex.join(report["fix_then"])
    found = survey_lines(raw)
    memory = load(raw, found["records"])
    fill = 0xFF if case.fill is None else case.fill
    value = target_value(memory, case.blocks, case.check, fill, case.algorithm)
    why = refusals(case, found, memory, value, report["value"])
    if why:
        return None if fix is None else ("no fix for all, as --fix refuses (%s)" % "; ".join(why), shlex.join(fix))
    if fix is None:
        return None
    if fix[1:3] != ["--fix", "fixed.mhx"] and fix[1] != "--fix=fixed.mhx":
        return "the fix for all: mhxinfo --fix fixed.mhx <the options>", shlex.join(fix)
    os.mkdir(folder)
    with open(os.path.join(folder, "image.mhx"), "wb") as handle:
        handle.write(raw)
    command = [os.path.basename(c) if c.endswith("image.mhx") else c for c in fix]
    if os.sep in command[0]:  # mhxinfo as called, from here
        command[0] = os.path.abspath(command[0])
    done = subprocess.run(command, cwd=folder, capture_output=True)
    if done.returncode not in ((0, 2, 3) if address_zero_block(case) else (0,)):
        return "the fix for all ends with %s" % "/".join(map(str, (0, 2, 3) if address_zero_block(case) else (0,))), \
            "%s ended with %d: %r" % (shlex.join(command), done.returncode, done.stderr[:200])
    with open(os.path.join(folder, "image.mhx"), "rb") as handle:
        if handle.read() != raw:
            return "the image read unchanged", "the fix changed it"
    if not os.path.exists(os.path.join(folder, "fixed.mhx")):
        return "the fix for all writes fixed.mhx", "%s wrote nothing" % shlex.join(command)
    with open(os.path.join(folder, "fixed.mhx"), "rb") as handle:
        problem = check_out(case, raw, found, memory, value, handle.read())
    return problem and ("after the fix for all: " + problem[0], problem[1], "(cd %s && %s)" % (folder, shlex.join(command)))


# How the direct run names its files: most write a new file, some refuse whatever the image holds.
HOW = ["new"] * 14 + ["equals", "existing", "symlink", "dot", "hardlink", "absolute", "missing", "pipe"]


def check_direct(case, raw, folder, info, mhxsum, how, mhxsum_value):
    """None when mhxinfo --fix OUT with the case's options refuses exactly where the model says it
    must (exit 1, a message "mhxinfo: --fix: ", OUT not written) and else writes the image
    check_out asks for, on which mhxinfo (same options) exits as --fix did, 0 and with no warning
    unless a block holds address 0, and mhxsum computes the target value of the image read (on a
    copy: patching it again changes nothing, low byte first); the image read unchanged; else
    (expected, got, the command)."""
    found = survey_lines(raw)
    memory = load(raw, found["records"])
    fill = 0xFF if case.fill is None else case.fill
    value = target_value(memory, case.blocks, case.check, fill, case.algorithm)
    why = refusals(case, found, memory, value, mhxsum_value)
    os.mkdir(folder)
    image = os.path.join(folder, "image.mhx")
    with open(image, "wb") as handle:
        handle.write(raw)
    out, source, before = "out.mhx", "image.mhx", None
    if how == "existing":
        before = b"S00600004844521B\nnot an image yet\n"
        with open(os.path.join(folder, out), "wb") as handle:
            handle.write(before)
    elif how in ("symlink", "hardlink"):
        if how == "symlink":
            os.symlink("image.mhx", os.path.join(folder, out))
        else:
            os.link(image, os.path.join(folder, out))
        before = raw
    elif how in ("dot", "absolute"):
        out, before = ("./image.mhx" if how == "dot" else image), raw
    elif how == "missing":
        out = os.path.join("missing", "out.mhx")
    elif how == "pipe":
        source = "/dev/stdin"
    why += {"symlink": ["OUT is IN"], "hardlink": ["OUT is IN"], "dot": ["OUT is IN"], "absolute": ["OUT is IN"],
            "missing": ["OUT's folder is missing"], "pipe": ["IN is a pipe"]}.get(how, [])
    command = case.arguments(info, source, ["--fix=" + out] if how == "equals" else ["--fix", out])
    done = subprocess.run(command, cwd=folder, capture_output=True, input=raw if how == "pipe" else None)
    shown = "(cd %s && %s%s)" % (folder, shlex.join(command), " < image.mhx" if how == "pipe" else "")
    with open(image, "rb") as handle:
        if handle.read() != raw or (how == "symlink" and not os.path.islink(os.path.join(folder, out))):
            return "the image read unchanged", "changed (exit %d, %r)" % (done.returncode, done.stderr[:200]), shown
    path = os.path.join(folder, out)
    if why:
        written = open(path, "rb").read() if os.path.exists(path) else None
        if done.returncode == 1 and done.stderr.startswith(b"mhxinfo: --fix: ") and written == before:
            return None
        return ("a refusal (%s): exit 1, mhxinfo: --fix: ..., OUT %s" % ("; ".join(why), "as it was" if before else "absent"),
                "exit %d, %r, OUT %s" % (done.returncode, done.stderr[:200], "as it was" if written == before else
                                         "absent" if written is None else "written"), shown)
    statuses = (0, 2, 3) if address_zero_block(case) else (0,)
    if done.returncode not in statuses or not os.path.exists(path):
        return "exit %s, OUT written" % "/".join(map(str, statuses)), "exit %d, %r" % (done.returncode, done.stderr[:300]), shown
    with open(path, "rb") as handle:
        written = handle.read()
    problem = check_out(case, raw, found, memory, value, written)
    if problem:
        return problem + (shown,)
    survey = subprocess.run(case.arguments(info, path), capture_output=True, text=True, errors="replace")
    try:
        kinds = [w["kind"] for w in json.loads(survey.stdout)["warnings"]]
    except (ValueError, KeyError, TypeError):
        kinds = ["no report: %r" % survey.stdout[:80]]
    if survey.returncode != done.returncode or (not address_zero_block(case) and (survey.returncode or kinds)):
        return ("mhxinfo on OUT: exit %d as --fix, no warning" % done.returncode,
                "exit %d, warnings %s" % (survey.returncode, kinds), shown)
    if address_zero_block(case):
        return None
    copy = os.path.join(folder, "copy.mhx")
    shutil.copy(path, copy)
    summed = subprocess.run([mhxsum] + case.mhxsum_options(copy), capture_output=True, text=True, errors="replace")
    said = re.findall(r"0x([0-9A-F]{4})", summed.stderr)
    with open(copy, "rb") as handle:
        same = handle.read() == written or case.big_endian
    if summed.returncode != 0 or [int(v, 16) for v in said] != [value] or (case.check is not None and not same):
        return ("mhxsum on a copy of OUT: 0x%04X%s" % (value, ", the copy unchanged" if case.check is not None else ""),
                "exit %d, %r%s" % (summed.returncode, summed.stderr.strip()[:200], "" if same else ", the copy changed"),
                shown + " && " + shlex.join([mhxsum] + case.mhxsum_options(copy)))
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("info", help="the mhxinfo to test")
    parser.add_argument("--mhxsum", help="the mhxsum beside it (by default the one in mhxinfo's folder)")
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=2028)
    parser.add_argument("--keep", help="the folder to keep the cases that disagree in (by default a new one)")
    args = parser.parse_args()
    mhxsum = args.mhxsum or os.path.join(os.path.dirname(os.path.abspath(args.info)),
                                         "mhxsum" + os.path.splitext(args.info)[1])
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="mhxinfo-target-")
    kept = None
    wrong = 0
    try:
        problem = check_model(rng, work)
        if problem:
            print(problem)
            return 1
        path = os.path.join(work, "image.mhx")
        for n in range(args.count):
            case = make_case(rng)
            how = rng.choice(HOW)
            raw = case.image()
            with open(path, "wb") as handle:
                handle.write(raw)
            run = subprocess.run(case.arguments(args.info, path), capture_output=True, text=True, errors="replace")
            folders = [os.path.join(work, "fix%d" % n), os.path.join(work, "direct%d" % n)]
            results = [compare(case, raw, run)]
            if results[0] is None:
                results = [check_fix(case, raw, run, folders[0]), check_direct(case, raw, folders[1], args.info, mhxsum, how,
                                                                                      json.loads(run.stdout)["value"])]
            if results == [None] * len(results):
                continue
            wrong += 1
            kept = kept or args.keep or tempfile.mkdtemp(prefix="mhxinfo-target-wrong-")
            os.makedirs(kept, exist_ok=True)
            image = os.path.join(kept, "image%d.mhx" % n)
            shutil.copy(path, image)
            for folder in folders:
                if os.path.isdir(folder):
                    shutil.copytree(folder, os.path.join(kept, os.path.basename(folder)), symlinks=True, dirs_exist_ok=True)
            print(shlex.join(case.arguments(args.info, image)))
            for result in filter(None, results):
                print("  expected: %s\n  got:      %s" % result[:2])
                if len(result) > 2:
                    print("  run:      %s" % result[2].replace(work, kept))
    finally:
        shutil.rmtree(work)
    print("%d images (seed %d): %s" % (args.count, args.seed, "%d disagree with the target model (cases in %s)" % (
        wrong, kept) if wrong else "mhxinfo's target value and --fix are the model's in every one"))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
