#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Differential test: mhxsum against srec_cat and an independent model on generated images.

Each image has records of 1 to 43 data bytes in ascending order, random gaps, one to four blocks and a
check word inside, outside or across records. mhxsum patches a copy; srec_cat must compute the same CRC
over the blocks with the check word left out, must accept every record checksum of the patched file, and
must find the value at the check address, low byte first. Computing without -p, mhxsum must print
the CRC or checksum this script computes over the same bytes. With --info, mhxinfo's JSON report on each
image (and on a copy with its records shuffled) must parse, give mhxsum's value or message, count exactly
the block addresses the records hold, and add each block's figures up to its size. Exits 77 (skipped)
without srec_cat; in CI (CI=true), which installs it, that is a failure.
"""
import json
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def record(address, data, line_end="\r\n"):
    body = bytes([len(data) + 4]) + address.to_bytes(3, "big") + bytes(data)
    return "S2" + body.hex().upper() + "%02X" % (255 - sum(body) % 256) + line_end


def crc16(data, crc=0xFFFF):
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


def make_image(rng):
    """Records as (address, bytes), ascending, with gaps."""
    address = rng.randrange(0x100, 0xF00000)
    records = []
    for _ in range(rng.randrange(1, 40)):
        length = rng.randrange(1, 44)
        records.append((address, bytes(rng.randrange(256) for _ in range(length))))
        address += length
        if rng.random() < 0.3:
            address += rng.randrange(1, 200)
    return records


def make_blocks(rng, records):
    """Blocks whose completing record never holds bytes of the next block."""
    first = records[0][0]
    last = records[-1][0] + len(records[-1][1]) - 1
    cuts = sorted(rng.sample(range(first, last + 1), min(2 * rng.randrange(1, 5), last - first + 1)))
    if len(cuts) % 2:
        cuts = cuts[:-1]
    if len(cuts) < 2:
        return [first, last]
    blocks = []
    for i in range(0, len(cuts), 2):
        lo, hi = cuts[i], cuts[i + 1]
        if blocks:
            # The record that completes the previous block must end before this block starts.
            end = next((a + len(d) - 1 for a, d in records if a + len(d) - 1 >= blocks[-1]), None)
            if end is None or lo <= end:
                continue
        blocks += [lo, hi]
    return blocks


def choose_check(rng, records, blocks):
    kind = rng.choice([0, 0, 1, 2, 2, 3])
    if kind == 0:  # inside a block
        i = rng.randrange(0, len(blocks), 2)
        return rng.randrange(blocks[i], blocks[i + 1] + 1)
    if kind == 1:  # a record's last byte
        a, d = rng.choice(records)
        return a + len(d) - 1
    if kind == 2:  # anywhere in the image
        a, d = rng.choice(records)
        return a + rng.randrange(len(d))
    return rng.randrange(0x100, 0xFFFFFE)  # most likely outside


def expected_failure(records, check):
    holder = next(((a, d) for a, d in records if a <= check < a + len(d)), None)
    if holder is None:
        return "ERROR#300: CRC16/Checksum address not contained in MHX file\n"
    a, d = holder
    if check == a + len(d) - 1:
        following = [r for r in records if r[0] > a]
        if not following or following[0][0] != check + 1:
            return "ERROR#301: CRC16/Checksum address high byte not contained in next MHX record\n"
    return None


def srec_bytes(args, first, end):
    """The bytes srec_cat holds from first up to end, after applying args."""
    out = subprocess.run(["srec_cat"] + args + ["-crop", "0x%X" % first, "0x%X" % end, "-offset", "-0x%X" % first,
                          "-o", "-", "-binary"], capture_output=True, check=True)
    return out.stdout


def info_report(args, where, *options):
    """mhxinfo's JSON report, its exit status and its standard error."""
    run = subprocess.run([args.info, "--json"] + list(options), capture_output=True, text=True)
    try:
        report = json.loads(run.stdout) if run.stdout else None
    except ValueError as error:
        sys.exit("%s: mhxinfo's JSON does not parse (%s):\n%s" % (where, error, run.stdout))
    for block in (report or {}).get("blocks", []):
        parts = block["counted"] + block["check_word"] + block["held_not_counted"]["total"] + block["holes"]["bytes"]
        if parts != block["size"]:
            sys.exit("%s: block figures add up to %d, not %d: %r" % (where, parts, block["size"], block))
    return report, run.returncode, run.stderr


def walk_model(records, blocks):
    """The walk by its rules, address by address: which block addresses are counted, and why each
    other address a record holds is not (the first reason seen stands; counted overrides)."""
    state = {}
    index, in_block, done = 0, False, not blocks
    block_of = lambda x: next((k for k in range(0, len(blocks), 2) if blocks[k] <= x <= blocks[k + 1]), None)
    for a, d in records:
        last = a + len(d) - 1
        fed = False
        if not done:
            in_block = in_block or last >= blocks[index]
            fed = in_block
        for x in range(a, last + 1):
            k = block_of(x)
            if k is None or x in (0, 1):
                continue
            if fed and k == index:
                state[x] = "counted"
            elif x not in state:
                state[x] = "after_complete" if done or k < index else "completing_record"
        if not done and last >= blocks[index + 1]:
            in_block, index = False, index + 2
            done = index >= len(blocks)
    return state


def check_ranges(report, records, blocks, where):
    """Where the S2 data lie: the addresses the records hold, as ranges, and those outside every block."""
    held = sorted({x for a, d in records if a != 0 for x in range(a, a + len(d))})
    ranges = []
    for x in held:
        if ranges and ranges[-1][1] == x - 1:
            ranges[-1][1] = x
        else:
            ranges.append([x, x])
    listed = report["file"]["s2_ranges"]
    if not listed["joined"] and listed["ranges"] != ranges:
        sys.exit("%s: s2_ranges %r, model %r" % (where, listed["ranges"][:4], ranges[:4]))
    if listed["bytes"] != len(held):
        sys.exit("%s: s2_ranges bytes %d" % (where, listed["bytes"]))
    outside = [x for x in held if not any(blocks[k] <= x <= blocks[k + 1] for k in range(0, len(blocks), 2))]
    if report["file"]["s2_outside_blocks"]["bytes"] != len(outside):
        sys.exit("%s: s2_outside_blocks %r, model %d" % (where, report["file"]["s2_outside_blocks"], len(outside)))


def target_model(records, blocks, algorithm, check, fill=0xFF):
    """What a target computes: every record written in file order (the last write wins), each block
    read in address order, the fill byte where nothing was written, the check word left out."""
    image = {}
    for a, d in records:
        for i, byte in enumerate(d):
            image[a + i] = byte
    skip = set() if check is None else {check, (check + 1) & 0xFFFFFFFF}
    data = bytes(image.get(x, fill) for k in range(0, len(blocks), 2)
                 for x in range(blocks[k], blocks[k + 1] + 1) if x not in skip)
    value = (0xFFFF + sum(data)) & 0xFFFF if algorithm == "CHECKSUM" else crc16(data)
    if check is None:
        return value, None
    return value, image.get(check, fill) | image.get((check + 1) & 0xFFFFFFFF, fill) << 8


def check_info(args, path, image, records, blocks, ran, algorithm, want, check, rng, where):
    """mhxinfo on the image as it is, with -p, and with its records shuffled."""
    report, status, err = info_report(args, where, "-ran", ran, "-mhx", path, "-a", algorithm)
    if err or report["value"] != want:
        sys.exit("%s: mhxinfo value %r (%r), mhxsum 0x%04X" % (where, report and report["value"], err, want))
    check_ranges(report, records, blocks, where)
    if report["target"]["value"] != target_model(records, blocks, algorithm, None)[0]:
        sys.exit("%s: mhxinfo target %r, model 0x%04X" % (where, report["target"], target_model(records, blocks, algorithm, None)[0]))
    held = set(a + i for a, d in records for i in range(len(d)))
    for k, block in enumerate(report["blocks"]):
        first, last = blocks[2 * k], blocks[2 * k + 1]
        model = sum(1 for x in range(first, last + 1) if x in held and x not in (0, 1))
        if block["counted"] != model or block["holes"]["bytes"] != last - first + 1 - model - block["check_word"]:
            sys.exit("%s: block %d counted %d (model %d): %r" % (where, k + 1, block["counted"], model, block))
        runs = []
        for x in range(first, last + 1):
            if x in held or x in (0, 1):
                continue
            if runs and runs[-1][1] == x - 1:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        listed = runs[:10000]
        if (block["holes"]["runs"] != len(runs) or block["holes"]["first_runs"] != listed
                or block["holes"]["first_runs_cut"] != (len(runs) > len(listed))):
            sys.exit("%s: block %d holes %r, model %d runs %r" % (where, k + 1, block["holes"], len(runs), runs[:3]))
    if status != (2 if any(b["holes"]["bytes"] for b in report["blocks"]) else 0):
        sys.exit("%s: mhxinfo exit status %d for %r" % (where, status, report["warnings"]))
    report, status, err = info_report(args, where, "-ran", ran, "-mhx", path, "-a", algorithm, "-p", "%X" % check)
    failure = expected_failure(records, check)
    # The target's verdict comes first: exit status 3 exactly where the check word a loader leaves
    # (the fill byte where no record writes) is not the target's value.
    target, word = target_model(records, blocks, algorithm, check)
    if report["target"]["value"] != target:
        sys.exit("%s: mhxinfo -p %X: target 0x%04X, model 0x%04X" % (where, check, report["target"]["value"], target))
    expected = 3 if word != target else 1 if failure is not None else status
    if (failure or "") != err or status != expected or (status == 1) != (failure is not None and word == target):
        sys.exit("%s: mhxinfo -p %X: status %d, %r, expected %r (status %d)" % (where, check, status, err, failure, expected))
    with open(path, newline="") as f:
        if f.read() != image:
            sys.exit("%s: mhxinfo changed the file" % where)
    # Records in any order: mhxinfo's value is mhxsum's, and its figures still add up.
    shuffled = records[:]
    rng.shuffle(shuffled)
    other = path + ".shuffled"
    # One record with a wrong checksum, which mhxsum does not read and mhxinfo must count.
    lines = [record(a, d) for a, d in shuffled]
    bad = rng.randrange(len(lines))
    lines[bad] = lines[bad][:-4] + "%02X" % ((int(lines[bad][-4:-2], 16) + 1) % 256) + lines[bad][-2:]
    with open(other, "w", newline="") as f:
        f.write("".join(lines))
    sum_run = subprocess.run([args.tool, "-ran", ran, "-mhx", other, "-a", algorithm], capture_output=True, text=True)
    report, status, err = info_report(args, where + " shuffled", "-ran", ran, "-mhx", other, "-a", algorithm)
    check_ranges(report, shuffled, blocks, where + " shuffled")
    # Records out of order: the target's value from the loader's image, read a second time.
    if report is not None and report["target"]["value"] != target_model(shuffled, blocks, algorithm, None)[0]:
        sys.exit("%s shuffled: mhxinfo target %r, model 0x%04X" % (where, report["target"],
                                                                  target_model(shuffled, blocks, algorithm, None)[0]))
    if report is not None and report["file"]["bad_checksums"] != {"count": 1, "first_line": bad + 1}:
        sys.exit("%s shuffled: wrong checksum at line %d, mhxinfo %r" % (where, bad + 1, report["file"]["bad_checksums"]))
    if sum_run.returncode == 0:
        if status == 1 or report["value"] != int(sum_run.stderr.strip().split("0x")[1], 16):
            sys.exit("%s shuffled: mhxinfo %r, mhxsum %r" % (where, report and report["value"], sum_run.stderr))
        state = walk_model(shuffled, blocks)
        for k, block in enumerate(report["blocks"]):
            first, last = blocks[2 * k], blocks[2 * k + 1]
            kinds = [state.get(x) for x in range(first, last + 1)]
            want = {"counted": kinds.count("counted"), "after_complete": kinds.count("after_complete"),
                    "completing_record": kinds.count("completing_record"), "holes": kinds.count(None)}
            got = {"counted": block["counted"], "after_complete": block["held_not_counted"]["after_complete"],
                   "completing_record": block["held_not_counted"]["completing_record"],
                   "holes": block["holes"]["bytes"]}
            if got != want:
                sys.exit("%s shuffled: block %d: mhxinfo %r, model %r" % (where, k + 1, got, want))
    elif status != 1 or err != sum_run.stderr:
        sys.exit("%s shuffled: mhxinfo %d %r, mhxsum %r" % (where, status, err, sum_run.stderr))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--info", help="mhxinfo, to check its reports too")
    args = parser.parse_args()
    if shutil.which("srec_cat") is None:
        if os.environ.get("CI") == "true":
            print("srec_cat not installed (Debian: srecord), which CI installs: failed")
            return 1
        print("srec_cat not installed (Debian: srecord): skipped")
        return SKIP

    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="mhxsum-diff-")
    compared = refused = 0
    try:
        for n in range(args.count):
            records = make_image(rng)
            while records[-1][0] + len(records[-1][1]) - records[0][0] < 2:
                records = make_image(rng)  # a block needs two addresses
            blocks = make_blocks(rng, records)
            check = choose_check(rng, records, blocks)
            image = "S00600004844521B\r\n" + "".join(record(a, d) for a, d in records) + "S804000000FB\r\n"
            path = os.path.join(work, "img.mhx")
            with open(path, "w", newline="") as f:
                f.write(image)
            ran = ",".join("%X" % b for b in blocks)
            # Computing without -p: the CRC or the checksum of every block byte, by an independent model.
            in_blocks = bytes(b for a, d in records for i, b in enumerate(d)
                              if any(blocks[k] <= a + i <= blocks[k + 1] for k in range(0, len(blocks), 2)))
            algorithm = "CHECKSUM" if n % 2 else "CRC16"
            want = (0xFFFF + sum(in_blocks)) & 0xFFFF if n % 2 else crc16(in_blocks)
            label = "Checksum" if n % 2 else "CRC16"
            compute = subprocess.run([args.tool, "-ran", ran, "-mhx", path, "-a", algorithm], capture_output=True,
                                     text=True)
            if (compute.returncode, compute.stderr) != (0, "\nGenerated %s: 0x%04X\n" % (label, want)):
                sys.exit("image %d (seed %d): -ran %s -a %s: expected 0x%04X, got %d %r"
                         % (n, args.seed, ran, algorithm, want, compute.returncode, compute.stderr))
            if args.info:
                check_info(args, path, image, records, blocks, ran, algorithm, want, check, rng,
                           "image %d (seed %d)" % (n, args.seed))
            run = subprocess.run([args.tool, "-ran", ran, "-mhx", path, "-p", "%X" % check], capture_output=True,
                                 text=True)
            where = "image %d (seed %d): -ran %s -p %X" % (n, args.seed, ran, check)
            failure = expected_failure(records, check)
            if failure is not None:
                if (run.returncode, run.stderr) != (1, failure):
                    sys.exit("%s: expected %r, got %d %r" % (where, failure, run.returncode, run.stderr))
                with open(path, newline="") as f:
                    if f.read() != image:
                        sys.exit("%s: a failed run changed the file" % where)
                refused += 1
                continue
            if run.returncode != 0 or run.stdout != "":
                sys.exit("%s: exit %d, %r" % (where, run.returncode, run.stderr))
            value = int(run.stderr.split("'")[1], 16)

            crop = []
            for i in range(0, len(blocks), 2):
                crop += ["0x%X" % blocks[i], "0x%X" % (blocks[i + 1] + 1)]
            oracle_args = [path, "-crop"] + crop
            oracle_args += ["-exclude", "0x%X" % check, "0x%X" % (check + 2)]
            oracle_args += ["-crc16-b-e", "0x1000000", "-broken"]
            oracle = int.from_bytes(srec_bytes(oracle_args, 0x1000000, 0x1000002), "big")
            if oracle != value:
                sys.exit("%s: mhxsum 0x%04X, srec_cat 0x%04X" % (where, value, oracle))
            # srec_cat refuses a record with a wrong checksum; the word must read back low byte first.
            word = srec_bytes([path], check, check + 2)
            if word != bytes([value & 0xFF, value >> 8]):
                sys.exit("%s: check word reads %s" % (where, word.hex()))
            again = subprocess.run([args.tool, "-ran", ran, "-mhx", path, "-p", "%X" % check], capture_output=True,
                                   text=True)
            if again.stderr != run.stderr:
                sys.exit("%s: second patch differs: %r" % (where, again.stderr))
            compared += 1
    finally:
        shutil.rmtree(work)
    print("%d images: all computed values equal to the model; %d patched CRCs equal to srec_cat and"
          " patched files accepted, %d patches refused as expected" % (args.count, compared, refused))
    return 0


if __name__ == "__main__":
    sys.exit(main())
