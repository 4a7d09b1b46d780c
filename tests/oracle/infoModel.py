#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""mhxinfo's facts against a model of the walk and the records, on generated images.

Each image mixes what makes the facts hard: S2 records in ascending runs (read in batches) and
alone, in any order, repeated line for line, 16 bytes apart outside the blocks (more stretches
than a list of ranges keeps) and then the gaps between them filled, S2 records at load address 0
(also with blanks or a lone CR after the checksum, which the line rule reads past), S1 and S3
records, and a termination record among the data. The model computes from the records as written,
by the rules of the README and the manual, address by address: what each block address is to the
value (counted, or held and not counted and why, or a hole), the addresses S2 data records hold
in each block and outside every block, where the data lie as ranges, and which records are out of
order or after the termination record. Every figure of mhxinfo's JSON report that it computes
must be the model's.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

HDR = "S00600004844521B\r\n"
END = "S804000000FB\r\n"
MAX_RANGES = 32


def line(kind, address, data, after=""):
    """A record line; after: characters between the checksum and the line end."""
    width = {"S1": 2, "S2": 3, "S3": 4}[kind]
    body = bytes([len(data) + width + 1]) + address.to_bytes(width, "big") + bytes(data)
    return kind + body.hex().upper() + "%02X" % (0xFF - sum(body) & 0xFF) + after + "\r\n"


def make_image(rng):
    """Blocks as (first, last) pairs, and the records in file order as (kind, address, data,
    after), with ("S8", 0, b"", "") for a termination record among them."""
    low = rng.choice([0, 2, 0x10, 0x100])
    count = rng.randrange(1, 4)
    cuts = sorted(rng.sample(range(low + 1, 0x700), 2 * count))
    if rng.random() < 0.3:
        cuts[0] = low  # a block from the lowest addresses, where records at load address 0 lie
    blocks = [(cuts[i], cuts[i + 1]) for i in range(0, 2 * count, 2)]
    records = []

    def data(size):
        return bytes(rng.randrange(256) for _ in range(size))

    for _ in range(rng.randrange(1, 16)):
        shape = rng.random()
        if shape < 0.3:  # an ascending run, as a linker writes it
            address = rng.randrange(0x1, 0x780)
            for _ in range(rng.randrange(2, 12)):
                size = rng.randrange(1, 44)
                records.append(("S2", address, data(size), ""))
                address += size
        elif shape < 0.4:  # a record anywhere (often over the addresses a record at 0 holds), perhaps with blanks after it
            address = rng.randrange(0x1, 0x40) if rng.random() < 0.4 else rng.randrange(0x1, 0x780)
            records.append(("S2", address, data(rng.randrange(1, 43)), rng.choice(["", "", "  "])))
        elif shape < 0.5 and records:  # a line again
            records.append(rng.choice(records))
        elif shape < 0.6:  # a record at load address 0, its line read past blanks or a lone CR
            records.append(("S2", 0, data(rng.randrange(1, 43)), rng.choice(["", "  ", " \r", "\rx"])))
        elif shape < 0.7:  # S1 and S3 data, some of it beyond 24 bits
            kind = rng.choice(["S1", "S3"])
            address = rng.randrange(0, 0x780) if kind == "S1" or rng.random() < 0.7 else 0x8000000 + rng.randrange(0x100)
            records.append((kind, address, data(rng.randrange(1, 43)), ""))
        elif shape < 0.8:  # records 16 bytes apart outside the blocks, and maybe the gaps filled after
            first = rng.randrange(0x800, 0x900)
            apart = rng.randrange(1, 45)
            records += [("S2", first + 32 * i, data(16), "") for i in range(apart)]
            if rng.random() < 0.5:
                gaps = [("S2", first + 32 * i + 16, data(16), "") for i in range(apart - 1)]
                rng.shuffle(gaps)
                records += gaps
        elif shape < 0.85:
            records.append(("S8", 0, b"", ""))
        else:  # S1 or S3 records apart, more than a list keeps
            kind = rng.choice(["S1", "S3"])
            first = rng.randrange(0x900, 0xA00)
            records += [(kind, first + 8 * i, data(4), "") for i in range(rng.randrange(1, 40))]
    if rng.random() < 0.3:
        rng.shuffle(records)
    return blocks, records


def ranges_of(addresses):
    runs = []
    for address in sorted(addresses):
        if runs and runs[-1][1] == address - 1:
            runs[-1][1] = address
        else:
            runs.append([address, address])
    return runs


def model(blocks, records):
    """The facts by the rules, address by address."""
    def block_of(address):
        return next((k for k, (first, last) in enumerate(blocks) if first <= address <= last), None)

    check_word = {0, 1}  # without -p the check word is at address 0
    state = {}           # block address -> "counted" or the reason it was not
    s2_held, other_held = set(), set()
    current, entered = 0, False
    out_of_order = []
    after_termination = []
    termination = None
    previous_end = 0
    for number, (kind, address, data, _) in enumerate(records, start=2):
        if kind == "S8":
            termination = termination or number
            continue
        last = address + len(data) - 1
        # Out of order: any data record that starts below the end of the data record before it.
        if address < previous_end:
            out_of_order.append(number)
        previous_end = address + len(data)
        if termination:
            after_termination.append(number)
        if kind != "S2":
            other_held.update(range(address, last + 1))
            for x in range(address, last + 1):
                if block_of(x) is not None and x not in check_word:
                    state.setdefault(x, "s1_s3_records")
            continue
        if address == 0:  # never read as data: its addresses keep their first S2 reason
            for x in range(address, last + 1):
                if block_of(x) is not None and x not in check_word and state.get(x, "s1_s3_records") == "s1_s3_records":
                    state[x] = "address_zero"
            continue
        s2_held.update(range(address, last + 1))
        # The walk: a record enters the current block when it reaches the block's first address,
        # feeds its addresses there, and completes the block when it reaches its last address.
        before = current
        fed = False
        if current < len(blocks):
            entered = entered or last >= blocks[current][0]
            fed = entered
            if last >= blocks[current][1]:
                current, entered = current + 1, False
        for x in range(address, last + 1):
            k = block_of(x)
            if k is None or x in check_word:
                continue
            if fed and k == before:
                state[x] = "counted"
            elif state.get(x, "s1_s3_records") == "s1_s3_records":
                state[x] = "after_complete" if k < before or before >= len(blocks) else "completing_record"
    facts = {"blocks": [], "file": {}}
    for first, last in blocks:
        kinds = [state.get(x) for x in range(first, last + 1) if x not in check_word]
        facts["blocks"].append({
            "counted": kinds.count("counted"),
            "held_not_counted": {reason: kinds.count(reason) for reason in (
                "after_complete", "completing_record", "address_zero", "s1_s3_records")},
            "holes": kinds.count(None),
            "held_by_s2": sum(1 for x in range(first, last + 1) if x in s2_held),
        })
    outside = ranges_of(x for x in s2_held if block_of(x) is None)
    facts["file"] = {
        "s2_ranges": (len(s2_held), ranges_of(s2_held)),
        "s1_s3_ranges": (len(other_held), ranges_of(other_held)),
        "s2_outside_blocks": {"bytes": sum(b - a + 1 for a, b in outside), "stretches": len(outside),
                              "first": outside[0] if outside else None},
        "out_of_order": {"count": len(out_of_order), "first_line": out_of_order[0] if out_of_order else 0},
        "data_after_termination": {"count": len(after_termination),
                                   "first_line": after_termination[0] if after_termination else 0},
    }
    return facts


def ranges_problem(listed, held, exact):
    """What is wrong with a list of ranges, or None: the exact ranges when there are at most 32,
    else 32 ranges that hold them all, each starting and ending on a held address."""
    if listed["bytes"] != held:
        return "bytes %d, the records hold %d addresses" % (listed["bytes"], held)
    if listed["joined"] != (len(exact) > MAX_RANGES):
        return "joined %r with %d ranges" % (listed["joined"], len(exact))
    if not listed["joined"]:
        return None if listed["ranges"] == exact else "ranges %r, model %r" % (listed["ranges"][:4], exact[:4])
    starts = {a for a, _ in exact}
    ends = {b for _, b in exact}
    covered = all(any(a <= x <= b for a, b in listed["ranges"]) for x, _ in exact)
    if (len(listed["ranges"]) != MAX_RANGES or not covered or any(a not in starts or b not in ends for a, b in listed["ranges"])
            or any(listed["ranges"][i][1] >= listed["ranges"][i + 1][0] for i in range(MAX_RANGES - 1))):
        return "joined ranges %r do not hold the %d exact ones" % (listed["ranges"][:4], len(exact))
    return None


def compare(report, want):
    """Every fact of the report that is not the model's, as (fact, how)."""
    problems = []
    for k, (got, block) in enumerate(zip(report["blocks"], want["blocks"])):
        mine = {"counted": got["counted"], "holes": got["holes"]["bytes"], "held_by_s2": got["held_by_s2"],
                "held_not_counted": {r: got["held_not_counted"][r] for r in block["held_not_counted"]}}
        for fact in ("counted", "holes", "held_by_s2", "held_not_counted"):
            if mine[fact] != block[fact]:
                problems.append(("blocks: " + fact, "block %d: mhxinfo %r, model %r" % (k + 1, mine[fact], block[fact])))
    file = report["file"]
    for name in ("s2_ranges", "s1_s3_ranges"):
        problem = ranges_problem(file[name], *want["file"][name])
        if problem:
            problems.append((name + ": " + problem.split(" ")[0], "%s: %s" % (name, problem)))
    for name in ("s2_outside_blocks", "out_of_order", "data_after_termination"):
        if file[name] != want["file"][name]:
            problems.append((name, "%s: mhxinfo %r, model %r" % (name, file[name], want["file"][name])))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--info", required=True, help="the mhxinfo to test")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=2026)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="mhxinfo-model-")
    wrong = []
    facts = {}
    try:
        path = os.path.join(work, "img.mhx")
        for n in range(args.count):
            blocks, records = make_image(rng)
            text = HDR + "".join(END if kind == "S8" else line(kind, a, d, after) for kind, a, d, after in records) + END
            with open(path, "w", newline="") as handle:
                handle.write(text)
            ran = ",".join("%X,%X" % block for block in blocks)
            run = subprocess.run([args.info, "--json", "-ran", ran, "-mhx", path], capture_output=True, text=True)
            try:
                report = json.loads(run.stdout)
            except ValueError:
                sys.exit("image %d (seed %d): mhxinfo -ran %s: no JSON report (%r)" % (n, args.seed, ran, run.stderr))
            problems = compare(report, model(blocks, records))
            if problems:
                wrong.append("image %d (seed %d), -ran %s: %s" % (n, args.seed, ran, problems[0][1]))
                for fact, _ in problems:
                    facts[fact] = facts.get(fact, 0) + 1
                if len(wrong) == 1:
                    shutil.copy(path, os.path.join(tempfile.gettempdir(), "mhxinfo-model-first-wrong.mhx"))
    finally:
        shutil.rmtree(work)
    for problem in wrong[:20]:
        print(problem)
    for fact in sorted(facts):
        print("%s: not the model's in %d images" % (fact, facts[fact]))
    print("%d images: %s" % (args.count, "%d with a fact that is not the model's (the first kept as %s)" % (
        len(wrong), os.path.join(tempfile.gettempdir(), "mhxinfo-model-first-wrong.mhx")) if wrong
        else "every fact the model's"))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
