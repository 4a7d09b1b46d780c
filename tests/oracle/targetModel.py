#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""mhxinfo's target value against a model of what a target computes over its own Flash.

The model reads the image as a loader does: lines split at LF (a CR right before the LF belongs to
the line end), the file ended by a byte 0x1A, and every S1, S2 or S3 line of hex pairs whose count
matches loaded at address + i in file order, the last write winning, whatever its checksum, length
or load address. A line with a byte-order mark or blanks before the S, or a lower-case s, is not
loaded. The target walks each block of -ran in the order given, address by address, skipping the
check word, and reads 0xFF (or the --fill byte) where nothing was loaded, into CRC-16/CCITT-FALSE
or, with -a CHECKSUM, the byte sum from 0xFFFF. The check word as loaded is low byte first (high
byte first with --big-endian).

Generated images mix holes, records out of order, bytes written again (with other or the same
bytes), S1 and S3 records, a record at load address 0, wrong checksums, lines a loader skips,
long records, a check word held by no record, and check words
patched with the target value in either byte order. For each, mhxinfo --json must report the
model's value and fill byte, "agrees" exactly when its own value is that value, and exit 3 exactly
when -p is given and the check word as loaded is not that value (else 0, 1 or 2); and where
mhxsum's value is not the target's, a warning names a cause of it. Where the fix for all patches, it
is run as printed (srec_cat, then mhxsum) in a folder of its own: the image read stays as it was,
and the image it writes has the same target value, which its check word holds.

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
HEADER = b"S00600004844521B"
TERMINATIONS = [b"S804000000FB", b"S9030000FC"]
BOM = b"\xef\xbb\xbf"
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


def load(raw):
    """What a loader leaves in memory: address -> byte."""
    end = raw.find(b"\x1a")
    lines = (raw if end < 0 else raw[:end]).split(b"\n")
    memory = {}
    for number, text in enumerate(lines):
        if number < len(lines) - 1 and text.endswith(b"\r"):
            text = text[:-1]
        match = RECORD.fullmatch(text)
        if not match:
            continue
        body = bytes.fromhex(match.group(2).decode())
        width = WIDTH[int(match.group(1))]
        if body[0] != len(body) - 1 or body[0] < width + 2:
            continue
        address = int.from_bytes(body[1:1 + width], "big")
        for i, byte in enumerate(body[1 + width:-1]):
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


class Case:
    """An image and the command line around it."""

    def __init__(self):
        self.blocks, self.lines = [], []  # lines: records, the termination record, perhaps CUT
        self.check, self.fill, self.big_endian, self.algorithm = None, None, False, "CRC16"
        self.patched = None  # "little" or "big": the check word holds the target value in that order
        self.line_end = b"\r\n"

    def image(self):
        parts = [HEADER] + [r.text() if isinstance(r, Record) else r for r in self.lines]
        return b"".join(part + (b"" if part == CUT else self.line_end) for part in parts)

    def end(self):
        """Where records stop being read: CUT, or else the termination record."""
        return self.lines.index(CUT) if CUT in self.lines else len(self.lines) - 1

    def records_loaded(self):
        return [r for r in self.lines[:self.end()] if isinstance(r, Record) and r.loaded()]

    def arguments(self, info, path):
        options = [info, "--json"]
        options += [] if self.fill is None else ["--fill", "%02X" % self.fill]
        options += ["--big-endian"] if self.big_endian else []
        options += ["-ran", ",".join("%X,%X" % block for block in self.blocks), "-mhx", path]
        options += [] if self.check is None else ["-p", "%X" % self.check]
        return options + ([] if self.algorithm == "CRC16" else ["-a", "CHECKSUM"])


def random_bytes(rng, size):
    return bytes(rng.randrange(256) for _ in range(size))


def lay_records(rng, first, end, dense, edges=None):
    """S2 records from first up to end, ascending, of 1 to 32 data bytes (some up to 0x60, rarely
    the longest a count allows), with holes unless dense; with edges, none longer than 32 bytes
    and none across an address of edges."""
    records, address = [], first
    while address < end:
        size = rng.randrange(1, 33) if edges or rng.random() < 0.8 else \
            rng.choice([rng.randrange(33, 0x61), 0xFB if rng.random() < 0.2 else 16])
        size = min([size, 0x1000000 - address] + [edge - address for edge in edges or () if edge > address])
        records.append(Record(2, address, random_bytes(rng, size)))
        address += size
        if not dense and rng.random() < 0.15:
            address += rng.randrange(1, 0x100)
    return records


def make_case(rng, plain=False):
    """A case; plain: only what srec_cat reads as a loader does (no wrong checksum, no skipped
    line, no 0x1A byte). Some are clean, where mhxsum's value is the target's: the blocks given
    in order and held whole by ascending S2 records cut at their edges."""
    case = Case()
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
        case.lines = lay_records(rng, start, end, True, [a + b for block in blocks for a, b in zip(block, (0, 1))])
        case.lines += [rng.choice(TERMINATIONS)]
        finish_case(rng, case, base, span, plain, clean)
        return case
    records = lay_records(rng, start, end, rng.random() < 0.3)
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
    if not plain:
        for r in rng.sample(records, min(len(records), rng.choice([0, 0, 0, 1, 2]))):
            r.bad_checksum = True
        for _ in range(rng.choice([0, 0, 0, 1, 2])):  # lines a loader skips, over bytes that matter
            old = rng.choice(records)
            skipped = Record(old.kind, old.address, random_bytes(rng, len(old.data)))
            choice = rng.randrange(3)
            skipped.prefix = [BOM, rng.choice([b" ", b"  ", b"\t"]), b""][choice]
            skipped.small_s = choice == 2
            records.insert(rng.randrange(len(records) + 1), skipped)
    case.lines = records + [rng.choice(TERMINATIONS)]
    if not plain and rng.random() < 0.05:
        case.lines.insert(rng.randrange(len(case.lines)), CUT)  # the lines from there on are not read
    finish_case(rng, case, base, span, plain, clean)
    return case


def finish_case(rng, case, base, span, plain, clean):
    """Line ends, algorithm, fill byte, byte order and check word."""
    case.line_end = b"\r\n" if rng.random() < 0.6 else b"\n"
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
            case.lines.insert(case.end(), Record(2 if address <= 0xFFFFFF else 3, address, [byte]))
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


def check_fix(case, raw, run, work):
    """None when the fix for all, run as printed in a folder of its own, leaves an image whose
    check word the model's target accepts (where it patches), with the same target value, and the
    image read unchanged; else (expected, got). Only where srec_cat is there to run it."""
    report = json.loads(run.stdout)
    commands = [c for c in (report["fix"], report["fix_then"]) if c]
    if case.check is None or not any("-p" in c for c in commands) or shutil.which("srec_cat") is None:
        return None
    folder = tempfile.mkdtemp(dir=work)
    with open(os.path.join(folder, "image.mhx"), "wb") as handle:
        handle.write(raw)
    for command in commands:
        command = [os.path.basename(c) if c.endswith("image.mhx") else c for c in command]
        if os.sep in command[0]:  # mhxsum named as mhxinfo was called, from here
            command[0] = os.path.abspath(command[0])
        done = subprocess.run(command, cwd=folder, capture_output=True)
        if done.returncode != 0:
            return "the fix for all runs", "%s ended with %d" % (shlex.join(command), done.returncode)
    with open(os.path.join(folder, "image.mhx"), "rb") as handle:
        if handle.read() != raw:
            return "the image read unchanged", "the fix changed it"
    with open(os.path.join(folder, "fixed.mhx"), "rb") as handle:
        fixed = load(handle.read())
    fill = 0xFF if case.fill is None else case.fill
    value = target_value(load(raw), case.blocks, case.check, fill, case.algorithm)
    after = target_value(fixed, case.blocks, case.check, fill, case.algorithm)
    word = loaded_word(fixed, case.check, fill, case.big_endian)
    if after != value or word != value:
        return ("after the fix for all: target 0x%04X, check word 0x%04X" % (value, value),
                "target 0x%04X, check word 0x%04X" % (after, word))
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("info", help="the mhxinfo to test")
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=2028)
    args = parser.parse_args()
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
            raw = case.image()
            with open(path, "wb") as handle:
                handle.write(raw)
            run = subprocess.run(case.arguments(args.info, path), capture_output=True, text=True, errors="replace")
            result = compare(case, raw, run) or check_fix(case, raw, run, work)
            if result is None:
                continue
            wrong += 1
            kept = kept or tempfile.mkdtemp(prefix="mhxinfo-target-wrong-")
            image = os.path.join(kept, "image%d.mhx" % n)
            shutil.copy(path, image)
            print("%s\n  expected: %s\n  got:      %s" % (shlex.join(case.arguments(args.info, image)), *result))
    finally:
        shutil.rmtree(work)
    print("%d images (seed %d): %s" % (args.count, args.seed, "%d disagree with the target model (images in %s)" % (
        wrong, kept) if wrong else "mhxinfo's target value is the model's in every one"))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
