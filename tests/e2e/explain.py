#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""mhxinfo --explain VALUE against values computed outside it.

- The catalogue: every CRC-16 model's check value (the CRC of "123456789") from Debian's
  python3-crccheck, and the sums of python3-crccheck's checksums, each explained by its own name
  as the only difference from mhxsum's rule, on an image that holds exactly those bytes.
- Rows on small images with holes, records out of order and two blocks: a value made by one kind
  of variant (the loader's image filled by srec_cat, or only the bytes written; other ranges; the
  check word; another model; the bytes swapped; mhxsum itself over other ranges) is explained
  first by that variant; a value no variant gives reports no match with exit status 2.
- Generated images (the target model's): a value made by a random variant of the loader's image
  is explained by that variant, and nothing with more differences is listed before it.
- The option's value: hex of at most 16 bits, or a one-line message and exit status 1.

Skipped without python3-crccheck or srec_cat (exit 77), and failing then where CI=true.
"""
import argparse
import html
import json
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "oracle"))
import targetModel  # noqa: E402  (the loader model, and images with every pitfall)

try:
    import crccheck.checksum
    import crccheck.crc
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")  # Debian's package under another Python
    try:
        import crccheck.checksum
        import crccheck.crc
    except ImportError:
        crccheck = None

CATALOGUE = ["CRC-16/ARC", "CRC-16/CDMA2000", "CRC-16/CMS", "CRC-16/DDS-110", "CRC-16/DECT-R", "CRC-16/DECT-X",
             "CRC-16/DNP", "CRC-16/EN-13757", "CRC-16/GENIBUS", "CRC-16/GSM", "CRC-16/IBM-SDLC",
             "CRC-16/ISO-IEC-14443-3-A", "CRC-16/KERMIT", "CRC-16/LJ1200", "CRC-16/M17", "CRC-16/MAXIM-DOW",
             "CRC-16/MCRF4XX", "CRC-16/MODBUS", "CRC-16/NRSC-5", "CRC-16/OPENSAFETY-A", "CRC-16/OPENSAFETY-B",
             "CRC-16/PROFIBUS", "CRC-16/RIELLO", "CRC-16/SPI-FUJITSU", "CRC-16/T10-DIF", "CRC-16/TELEDISK",
             "CRC-16/TMS37157", "CRC-16/UMTS", "CRC-16/USB", "CRC-16/XMODEM"]
# The published check value and parameters of the one model python3-crccheck 1.0 does not have yet.
PUBLISHED = {"CRC-16/M17": 0x772B}
PARAMETERS = {"CRC-16/M17": dict(width=16, poly=0x5935, initvalue=0xFFFF)}


def crc_class(name):
    """python3-crccheck's class of a catalogue model, by its name (CRC-16/IBM-3740: mhxsum's)."""
    wanted = re.sub(r"[^a-z0-9]", "", name.lower())
    for attribute in dir(crccheck.crc):
        if attribute.lower() == wanted:
            return getattr(crccheck.crc, attribute)
    return None


def crc(name, data):
    if name in PARAMETERS:
        engine = crccheck.crc.Crc(**PARAMETERS[name])
        engine.process(data)
        return engine.final()
    return crc_class("CRC-16/IBM-3740" if name == "CRC16" else name).calc(data)


def sums(data):
    """The sums, from python3-crccheck's checksums (words over an even length; an odd last byte is
    a word with 0x00, as the definition pads it)."""
    padded = data + b"\0" * (len(data) % 2)
    total = crccheck.checksum.Checksum8.calc(data)
    wide = sum(data) & 0xFFFF
    return {"SUM8": total, "SUM16": wide, "SUM8-TWOS": -total & 0xFF, "SUM8-ONES": ~total & 0xFF,
            "SUM16-TWOS": -wide & 0xFFFF, "SUM16-ONES": ~wide & 0xFFFF, "CHECKSUM": (wide + 0xFFFF) & 0xFFFF,
            "WORDSUM16-BE": crccheck.checksum.Checksum16.calc(padded, byteorder="big"),
            "WORDSUM16-LE": crccheck.checksum.Checksum16.calc(padded, byteorder="little")}


def record(kind, address, data):
    width = {1: 2, 2: 3, 3: 4}[kind]
    body = bytes([len(data) + width + 1]) + address.to_bytes(width, "big") + bytes(data)
    return "S%d%s%02X\r\n" % (kind, body.hex().upper(), 0xFF - sum(body) & 0xFF)


def image(records):
    return "S00600004844521B\r\n" + "".join(records) + "S804000000FB\r\n"


class Runner:
    def __init__(self, info, work):
        self.info, self.work, self.failures = info, work, []

    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w", newline="") as handle:
            handle.write(text)
        return path

    def explain(self, value, options, form="--json"):
        run = subprocess.run([self.info] + ([] if form == "--text" else [form]) + ["--explain", "%X" % value] + options,
                             capture_output=True, text=True)
        return run, (json.loads(run.stdout)["explain"] if form == "--json" and run.stdout else None)

    def fail(self, what, detail):
        self.failures.append("%s: %s" % (what, detail))


def variant(algorithm, data="walk", fill=None, ranges="given", check_word="left_out", byte_order="as_is"):
    return {"algorithm": algorithm, "data": data, "fill": fill, "ranges": ranges, "check_word": check_word,
            "byte_order": byte_order}


def fields(match):
    return {key: match[key] for key in ("algorithm", "data", "fill", "ranges", "check_word", "byte_order")}


def differences(match, own):
    return sum([match["data"] != "walk", match["ranges"] != "given", match["check_word"] != "left_out",
                match["algorithm"] != own, match["byte_order"] != "as_is"])


def expect_first(runner, what, value, options, expected, own="CRC16"):
    """VALUE is explained by the expected variant, and nothing simpler explains it."""
    run, explain = runner.explain(value, options)
    if run.returncode != 0 or explain is None:
        runner.fail(what, "exit status %d, %s" % (run.returncode, run.stderr.strip()))
        return
    matches = [fields(m) for m in explain["matches"]]
    if expected not in matches:
        runner.fail(what, "0x%04X: %s not among %s" % (value, expected, matches[:6]))
    elif differences(matches[0], own) != differences(expected, own):
        runner.fail(what, "0x%04X: first %s, expected %s" % (value, matches[0], expected))
    elif any(m["differences"] != differences(m, own) for m in explain["matches"]):
        runner.fail(what, "differences miscounted")
    elif [differences(m, own) for m in matches] != sorted(differences(m, own) for m in matches):
        runner.fail(what, "not fewest differences first")


def catalogue_table(runner):
    """Every model and sum over "123456789", the walk's bytes of the block as given."""
    data = b"123456789"
    path = runner.write("check.mhx", image([record(2, 0x10000, data)]))
    options = ["-ran", "10000,10008", "-mhx", path]
    expected = {name: PUBLISHED.get(name) or crc(name, data) for name in CATALOGUE}
    expected.update(sums(data))
    expected["CRC16"] = crc("CRC16", data)
    for name, value in expected.items():
        expect_first(runner, "catalogue " + name, value, options, variant(name))
    # The words of an odd length: the last byte padded with 0x00.
    run, explain = runner.explain(0x3132 + 0x3334 + 0x3536 + 0x3738 + 0x3900 & 0xFFFF, options)
    if variant("WORDSUM16-BE") not in [fields(m) for m in explain["matches"]]:
        runner.fail("WORDSUM16-BE of an odd length", explain["matches"])


def srec_cat_bytes(path, runs, fill):
    """The bytes srec_cat gives for each (first, last) of runs in turn: filled with the fill byte,
    or (fill None) only those the image holds, in address order."""
    out = b""
    for first, last in runs:
        if fill is None:
            text = subprocess.run(["srec_cat", path, "-crop", "0x%X" % first, "0x%X" % (last + 1), "-o", "-",
                                   "-address-length=3"], capture_output=True, text=True, check=True).stdout
            out += b"".join(bytes.fromhex(line[10:-2]) for line in text.split() if line.startswith("S2"))
        else:
            out += subprocess.run(["srec_cat", path, "-fill", "0x%02X" % fill, "0x%X" % first, "0x%X" % (last + 1),
                                   "-crop", "0x%X" % first, "0x%X" % (last + 1), "-offset", "-0x%X" % first, "-o", "-",
                                   "-binary"], capture_output=True, check=True).stdout
    return out


def mhxsum_value(tool, options):
    run = subprocess.run([tool] + options, capture_output=True, text=True)
    return int(re.search(r"Generated (?:CRC16|Checksum): 0x([0-9A-F]{4})", run.stderr).group(1), 16)


def kinds_of_variant(runner, tool):
    """Two blocks over data with a hole in each and records out of order; -p at the check word."""
    rng = random.Random(31)
    memory = bytes(rng.randrange(256) for _ in range(0x200))
    pieces = [(0x000, 0x40), (0x60, 0x100), (0x140, 0x1A0), (0x100, 0x140), (0x1B0, 0x200)]  # 0x1A0..0x1AF a hole too
    records = [record(2, 0x20000 + a, memory[a:a + 16][:b - a]) for first, end in pieces for a in range(first, end, 16)
               for b in [min(a + 16, end)]]
    path = runner.write("kinds.mhx", image(records))
    blocks = [(0x20000, 0x200EF), (0x20100, 0x201FD)]
    check = 0x201FE
    ran = ",".join("%X,%X" % block for block in blocks)
    options = ["-ran", ran + "", "-mhx", path]
    with_p = ["-ran", "20000,200EF,20100,201FF", "-mhx", path, "-p", "%X" % check]
    blocks_p = [(0x20000, 0x200EF), (0x20100, 0x201FF)]
    no_check = [(0x20000, 0x200EF), (0x20100, 0x201FD)]
    meeting = ["-ran", "20000,200FF,20100,201FD", "-mhx", path]

    def own(ranges, algorithm="CRC16"):
        return mhxsum_value(tool, ["-ran", ranges, "-mhx", path] + ([] if algorithm == "CRC16" else ["-a", algorithm]))

    rows = [
        ("the target's view", crc("CRC16", srec_cat_bytes(path, no_check, 0xFF)), with_p,
         variant("CRC16", "loader", 255)),
        ("fill 0x00", crc("CRC16", srec_cat_bytes(path, no_check, 0x00)), with_p, variant("CRC16", "loader", 0)),
        ("only the bytes written", crc("CRC16", srec_cat_bytes(path, no_check, None)), with_p,
         variant("CRC16", "loader", None)),
        ("the check word included", crc("CRC16", srec_cat_bytes(path, blocks_p, 0xFF)), with_p,
         variant("CRC16", "loader", 255, check_word="included")),
        ("one span, another model", crc("CRC-16/XMODEM", srec_cat_bytes(path, [(0x20000, 0x201FD)], 0x00)), options,
         variant("CRC-16/XMODEM", "loader", 0, "span")),
        ("block 2 alone, another model", crc("CRC-16/ARC", srec_cat_bytes(path, [blocks[1]], None)), options,
         variant("CRC-16/ARC", "loader", None, {"block": 2})),
        ("each last address plus one, where the blocks would meet", 0, meeting, None),
        ("mhxsum over exclusive ends", own("20000,200EE,20100,201FC"), options, variant("CRC16", ranges="exclusive_end")),
        ("mhxsum over one more", own("20000,200F0,20100,201FE", "CHECKSUM"), ["-a", "CHECKSUM"] + options,
         variant("CHECKSUM", ranges="one_more")),
        ("mhxsum's value swapped", own(ran), options, variant("CRC16", byte_order="swapped")),
        ("mhxsum with the check word included", own("20000,200EF,20100,201FF"), with_p,
         variant("CRC16", check_word="included")),
    ]
    for what, value, row_options, expected in rows:
        if what == "mhxsum's value swapped":
            value = (value >> 8 | value << 8) & 0xFFFF
        if expected is None:
            # Blocks that would meet are no valid list: that reading is not tried, and said so.
            run, explain = runner.explain(0x5A5A, row_options, "--text")
            if "ranges that are no valid -ran list" not in run.stdout:
                runner.fail(what, run.stdout)
            continue
        expect_first(runner, what, value, row_options, expected,
                     own="CHECKSUM" if "CHECKSUM" in row_options else "CRC16")
    # A value no reading gives: none, exit status 2, and the count tried; the same in text and HTML.
    tried = {}
    for value in range(0x10000):
        if value % 997 == 0:
            run, explain = runner.explain(value, with_p)
            if not explain["matches"]:
                tried = explain
                break
    run, _ = runner.explain(tried["value"], with_p, "--html")
    if run.returncode != 2 or 'data-matches="0"' not in run.stdout:
        runner.fail("no match, HTML", "exit status %d" % run.returncode)
    if tried["tried"] < 1000:
        runner.fail("no match", "only %d variants tried" % tried["tried"])
    # The text lines and the page's list say the same.
    value = crc("CRC16", srec_cat_bytes(path, no_check, 0xFF))
    page, _ = runner.explain(value, with_p, "--html")
    plain = subprocess.run([runner.info, "--explain", "%X" % value] + with_p, capture_output=True, text=True)
    items = [html.unescape(item) for item in re.findall(r"<li>(.*?)</li>", page.stdout)]
    if plain.stdout.splitlines()[1:] != ["0x%04X = %s" % (value, item) for item in items] or not items:
        runner.fail("text and page", "%s against %s" % (plain.stdout.splitlines()[1:3], items[:2]))
    if "0x%04X = CRC16 over the loader's image, 0xFF where nothing is written (the target's view)" % value \
            not in plain.stdout.splitlines():
        runner.fail("the target's view in words", plain.stdout)


def generated(runner, count):
    """A random reading of the loader's image of generated images, by the target model."""
    rng = random.Random(2031)
    path = os.path.join(runner.work, "generated.mhx")
    names = ["CRC16"] + CATALOGUE
    for n in range(count):
        case = targetModel.make_case(rng)
        raw = case.image()
        with open(path, "wb") as handle:
            handle.write(raw)
        memory = targetModel.load(raw)
        blocks = case.blocks
        ranges = rng.choice(["given", "exclusive_end", "one_more", "span", "block"])
        if ranges == "exclusive_end":
            runs = [(f, l - 1) for f, l in blocks]
        elif ranges == "one_more":
            runs = [(f, l + 1) for f, l in blocks]
        elif ranges == "span":
            runs = [(blocks[0][0], blocks[-1][1])]
        elif ranges == "block":
            block = rng.randrange(len(blocks))
            runs = [blocks[block]]
        else:
            runs = blocks
        flat = [a for run in runs for a in run]
        if any(b <= a for a, b in zip(flat, flat[1:])) or flat[-1] > 0xFFFFFF or \
                (ranges in ("span", "block") and len(blocks) < 2):
            continue
        fill = rng.choice([0xFF, 0x00, None])
        included = case.check is not None and rng.random() < 0.5
        skipped = set() if case.check is None or included else {case.check, case.check + 1}
        data = bytes(memory.get(a, fill) for first, last in runs for a in range(first, last + 1)
                     if a not in skipped and (fill is not None or a in memory))
        if not data:
            continue  # no byte: no reading (every algorithm's start value would explain anything)
        algorithm = rng.choice(names + list(sums(b"").keys()))
        value = crc(algorithm, data) if algorithm in names else sums(data)[algorithm]
        swapped = rng.random() < 0.3
        if swapped:
            value = (value >> 8 | value << 8) & 0xFFFF
        expected = variant(algorithm, "loader", fill, {"block": block + 1} if ranges == "block" else ranges,
                           "included" if included else "left_out", "swapped" if swapped and value != (
                               value >> 8 | value << 8) & 0xFFFF else "as_is")
        options = case.arguments(runner.info, path)[2:]
        expect_first_or_equal(runner, "generated image %d (%s)" % (n, " ".join(options)), value, options, expected,
                              case.algorithm, raw)


def expect_first_or_equal(runner, what, value, options, expected, own, raw):
    """Listed, and nothing with more differences before it."""
    run, explain = runner.explain(value, options)
    if explain is None:
        runner.fail(what, "exit status %d, %s" % (run.returncode, run.stderr.strip()))
        return
    matches = [fields(m) for m in explain["matches"]]
    if expected not in matches:
        runner.fail(what, "0x%04X: %s not among %s" % (value, expected, matches[:4]))
        with open(os.path.join(tempfile.gettempdir(), "explain-failed.mhx"), "wb") as handle:
            handle.write(raw)
    elif any(differences(m, own) > differences(expected, own) for m in matches[:matches.index(expected)]):
        runner.fail(what, "a match with more differences before it")
    if run.returncode != 0:
        runner.fail(what, "exit status %d with a match" % run.returncode)


def option_values(runner):
    path = runner.write("value.mhx", image([record(2, 0x10000, b"123456789")]))
    for value, message in [("10000", '"10000" is no 16-bit value in hex'), ("0x", '"0x" is no 16-bit value'),
                           ("G1", '"G1" is no 16-bit value'), ("", '"" is no 16-bit value')]:
        for form in (["--explain", value], ["--explain=" + value]):
            run = subprocess.run([runner.info] + form + ["-ran", "10000,10008", "-mhx", path], capture_output=True,
                                 text=True)
            if run.returncode != 1 or run.stdout or not run.stderr.startswith("mhxinfo: --explain: " + message) or \
                    run.stderr.count("\n") != 1:
                runner.fail("--explain " + repr(value), "exit %d: %s" % (run.returncode, run.stderr))
    for value, parsed in [("0xfFfF", 0xFFFF), ("7", 7), ("0X29b1", 0x29B1)]:
        run = subprocess.run([runner.info, "--json", "--explain=" + value, "-ran", "10000,10008", "-mhx", path],
                             capture_output=True, text=True)
        if json.loads(run.stdout)["explain"]["value"] != parsed:
            runner.fail("--explain=" + value, run.stdout[:200])
    # From a pipe: the loader's bytes as they come; the walk cannot run again, and the answer says so.
    with open(path, "rb") as image_in:
        piped = image_in.read()
    run = subprocess.run([runner.info, "--explain", "%X" % crc("CRC-16/XMODEM", b"123456789"), "-ran", "10000,10008",
                          "-mhx", "/dev/stdin"], input=piped, capture_output=True)
    run.stdout = run.stdout.decode()
    if run.returncode != 0 or "CRC-16/XMODEM (poly 0x1021, init 0x0000, xorout 0x0000) over the loader's image" \
            not in run.stdout:
        runner.fail("from a pipe", run.stdout)
    run = subprocess.run([runner.info, "--explain", "1", "-ran", "10000,10008", "-mhx", "/dev/stdin"], input=piped,
                         capture_output=True)
    run.stdout = run.stdout.decode()
    if run.returncode != 2 or "the walk over any ranges (the file could not be read again)" not in run.stdout:
        runner.fail("from a pipe, no match", run.stdout)
    run = subprocess.run([runner.info, "-ran", "10000,10008", "-mhx", path, "--explain"], capture_output=True, text=True)
    if run.returncode != 1 or run.stderr != "mhxinfo: --explain needs a value in hex (0 to FFFF)\n":
        runner.fail("--explain without a value", run.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--info", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--count", type=int, default=300)
    args = parser.parse_args()
    missing = [name for name, there in (("python3-crccheck", crccheck is not None),
                                        ("srecord", subprocess.run(["sh", "-c", "command -v srec_cat"],
                                                                   capture_output=True).returncode == 0)) if not there]
    if missing:
        print("skipped: install %s" % " ".join(missing))
        return 1 if os.environ.get("CI") == "true" else 77
    with tempfile.TemporaryDirectory(prefix="mhxinfo-explain-") as work:
        runner = Runner(args.info, work)
        catalogue_table(runner)
        kinds_of_variant(runner, args.tool)
        option_values(runner)
        generated(runner, args.count)
    for failure in runner.failures:
        print(failure)
    print("%s" % ("%d failures" % len(runner.failures) if runner.failures else "every value explained as made"))
    return 1 if runner.failures else 0


if __name__ == "__main__":
    sys.exit(main())
