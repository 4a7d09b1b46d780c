#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""mhxinfo --html in a real browser: pages made from small pitfall images open in headless
chromium with no console message; the DOM holds each block's segments (their count, their reasons,
their addresses in the tooltips, and the lines of the records that lie there, also where a cell of
the drawing holds several records); a header and a file name made of HTML and script show as text
and run nothing; narrow runs are drawn together, a few at a time, with an honest note, and the
segments cover each block from its first address to its last; every page is valid HTML (tidy);
every table's rows have the same columns; an error message and a file name with line ends and other
control characters read without a replacement character; and a screenshot of the example image's
page, made as a user types the command (mhxinfo --html ...), is a PNG that is not blank. With
--screenshot FILE it only writes that screenshot (the README's picture). Exits 77 (skipped) without
chromium or tidy; in CI (CI=true), which installs them, that is a failure.
"""
import argparse
import html.parser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77
HDR = "S00600004844521B\r\n"
END = "S804000000FB\r\n"


def record(kind, address, data):
    width = {"S1": 2, "S2": 3}[kind]
    body = bytes([len(data) + width + 1]) + address.to_bytes(width, "big") + data
    return kind + body.hex().upper() + "%02X" % (0xFF - sum(body) & 0xFF) + "\r\n"


def header(text):
    body = bytes([len(text) + 3, 0, 0]) + text.encode()
    return "S0" + body.hex().upper() + "%02X" % (0xFF - sum(body) & 0xFF) + "\r\n"


def data(first, last, kind="S2"):
    return "".join(record(kind, a, bytes(range(min(16, last - a + 1)))) for a in range(first, last + 1, 16))


# name, mhxinfo arguments before -mhx, image, and the segments each block must show: (class, first,
# last) in order.
PAGES = [
    ("holes", ["-ran", "1000,103F"], HDR + data(0x1000, 0x100F) + data(0x1030, 0x103F) + END,
     [[("counted", 0x1000, 0x100F), ("hole", 0x1010, 0x102F), ("counted", 0x1030, 0x103F)]]),
    ("out_of_order", ["-ran", "1000,101F"], HDR + data(0x1010, 0x101F) + data(0x1000, 0x100F) + END,
     [[("after-complete", 0x1000, 0x100F), ("counted", 0x1010, 0x101F)]]),
    ("completing_record", ["-ran", "1000,100F,1010,101F"], HDR + record("S2", 0x1008, bytes(16)) + data(0x1018, 0x101F) + END,
     [[("hole", 0x1000, 0x1007), ("counted", 0x1008, 0x100F)],
      [("completing-record", 0x1010, 0x1017), ("counted", 0x1018, 0x101F)]]),
    ("s1_records", ["-ran", "1000,101F"], HDR + data(0x1000, 0x100F, "S1") + data(0x1010, 0x101F) + END,
     [[("s1-s3-records", 0x1000, 0x100F), ("counted", 0x1010, 0x101F)]]),
    ("address_zero", ["-ran", "0,1F"], HDR + data(0x0, 0xF) + data(0x10, 0x1F) + END,
     [[("check-word", 0x0, 0x1), ("address-zero", 0x2, 0xF), ("counted", 0x10, 0x1F)]]),
    ("check_word", ["-ran", "1000,100F", "-p", "1004"], HDR + data(0x1000, 0x100F) + END,
     [[("counted", 0x1000, 0x1003), ("check-word", 0x1004, 0x1005), ("counted", 0x1006, 0x100F)]]),
]
# (address, data bytes) of the records of the cell_lines page, in file order, 0 bytes for a blank
# line; and the tooltips of its block's segments.
CELL_RECORDS = [(0x1000, 15), (0x100F, 1), (0x1010, 8), (0x1018, 8), (0x1020, 15), (0x102F, 1), (0, 0),
                (0x1050, 16), (0x1040, 16), (0, 0), (0x1078, 8), (0x1070, 8), (0, 0), (0x10A0, 16), (0x10B0, 1),
                (0, 0), (0x1FF0, 16)]
CELL_TITLES = ["0x1000-0x102F, 48 bytes: counted; records on lines 2 to 7 lie here",
               "0x1030-0x103F, 16 bytes: hole (no record holds it)",
               "0x1040-0x105F, 32 bytes: counted; records on lines 9 to 10 lie here",
               "0x1060-0x106F, 16 bytes: hole (no record holds it)",
               "0x1070-0x107F, 16 bytes: counted; records on lines 12 to 13 lie here",
               "0x1080-0x109F, 32 bytes: hole (no record holds it)",
               "0x10A0-0x10B0, 17 bytes: counted; records on lines 15 to 16 lie here",
               "0x10B1-0x1FEF, 3903 bytes: hole (no record holds it)",
               "0x1FF0-0x1FFF, 16 bytes: counted; records on line 18 lie here"]
# A header and a file name of HTML and script: shown as those characters, run as nothing.
HOSTILE_HEADER = "<script>document.title='ran'</script>&amp;"
HOSTILE_NAME = "\"><img src=x onerror=\"document.title='ran'\">.mhx"
# A file name with a tab, a line end and a byte that is no UTF-8 (0xE9), on an image that ends before
# its block does: the message's line end and the name's control characters, each said or left out.
CONTROL_NAME = "a\tb\nc" + os.fsdecode(b"\xe9") + ".mhx"
CONTROL_SHOWN = "a\\x09b\\x0Ac\\xE9.mhx"
SCREENSHOT_ARGS = ["--html", "-ran", "7F8000,7FBFFF,7FC000,7FFFFF", "-mhx", "paged.mhx"]


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, **kwargs)


def chromium(page, work, *args):
    """Headless chromium on a page: its standard output and the console lines of its log."""
    result = run(["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--user-data-dir=" + os.path.join(work, "profile"), "--enable-logging=stderr", "--v=0",
                  *args, "file://" + page])
    log = result.stderr.decode("utf-8", "replace")
    console = [line for line in log.splitlines() if "CONSOLE" in line or "Refused" in line or "Uncaught" in line]
    return result.stdout.decode("utf-8", "replace"), console


def make_page(info, work, name, args, image, image_name="f.mhx"):
    with open(os.path.join(work, image_name), "w", newline="") as handle:
        handle.write(image)
    # Called as a user calls it, by its name: the page shows the command line as typed.
    result = run(["mhxinfo", "--html", *args, "-mhx", image_name], executable=info, cwd=work)
    page = os.path.join(work, name + ".html")
    with open(page, "wb") as handle:
        handle.write(result.stdout)
    return page, result


def tidy_errors(page):
    result = run(["tidy", "-q", "-e", page])
    return [] if result.returncode == 0 else [result.stderr.decode("utf-8", "replace").strip()]


def segments(dom):
    """The segments of each block bar, in order: (class, first, last, title)."""
    blocks = []
    for bar in re.findall(r'<svg class="bar".*?</svg>', dom, re.S):
        blocks.append([(m.group(1), int(m.group(2)), int(m.group(3)), m.group(4)) for m in re.finditer(
            r'<rect class="seg ([a-z0-9-]+)" data-first="(\d+)" data-last="(\d+)"[^>]*><title>(.*?)</title>', bar, re.S)])
    return blocks


class Tables(html.parser.HTMLParser):
    """The tables of a DOM: for each, its rows, each as the columns its cells span."""

    def __init__(self):
        super().__init__()
        self.tables = []

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.tables.append([])
        elif tag == "tr" and self.tables:
            self.tables[-1].append(0)
        elif tag in ("td", "th") and self.tables and self.tables[-1]:
            self.tables[-1][-1] += int(dict(attrs).get("colspan") or 1)


def ragged_tables(dom):
    """The tables whose rows do not all span the same columns, as lists of their rows' widths."""
    parser = Tables()
    parser.feed(dom)
    return [table for table in parser.tables if len(set(table)) > 1]


def verdict_text(dom):
    """The verdict section's paragraphs as text, tags removed."""
    section = re.search(r'<section id="verdict".*?</section>', dom, re.S)
    paragraphs = re.findall(r"<p[^>]*>(.*?)</p>", section.group(0), re.S) if section else []
    return [re.sub(r"<[^>]+>", "", p) for p in paragraphs]


def tiling_errors(drawn, first, last):
    """Segments that do not follow one another from the block's first address to its last."""
    errors = []
    at = first
    for kind, seg_first, seg_last, _ in drawn:
        if seg_first != at or seg_last < seg_first:
            errors.append("%s segment 0x%X-0x%X where 0x%X comes next" % (kind, seg_first, seg_last, at))
        at = seg_last + 1
    if at != last + 1:
        errors.append("the segments end at 0x%X, the block at 0x%X" % (at - 1, last))
    return errors


def png_is_drawn(path):
    """The PNG decodes and holds more than a few distinct byte values: something is drawn."""
    with open(path, "rb") as handle:
        raw = handle.read()
    if raw[:8] != b"\x89PNG\r\n\x1a\n":
        return False
    at, idat, width = 8, b"", 0
    while at < len(raw):
        length, kind = struct.unpack(">I4s", raw[at:at + 8])
        if kind == b"IHDR":
            width = struct.unpack(">I", raw[at + 8:at + 12])[0]
        if kind == b"IDAT":
            idat += raw[at + 8:at + 8 + length]
        at += 12 + length
    pixels = zlib.decompress(idat)
    return width > 0 and len(set(pixels)) > 16


def screenshot(info, out, work):
    examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
    shutil.copy(os.path.join(examples, "paged.mhx"), os.path.join(work, "paged.mhx"))
    # The command as a user types it, not the path of the build that made the picture.
    result = run(["mhxinfo", *SCREENSHOT_ARGS], executable=info, cwd=work)
    page = os.path.join(work, "paged.html")
    with open(page, "wb") as handle:
        handle.write(result.stdout)
    _, console = chromium(page, work, "--hide-scrollbars", "--window-size=1100,1300", "--screenshot=" + os.path.abspath(out))
    return page, console


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--info", required=True, help="the mhxinfo to test")
    parser.add_argument("--screenshot", help="only write the example page's screenshot to this PNG file")
    args = parser.parse_args()
    missing = [name for name in ("chromium", "tidy") if shutil.which(name) is None]
    if missing:
        if os.environ.get("CI") == "true":
            print("%s not found (Debian: chromium, tidy), which CI installs: failed" % " and ".join(missing))
            sys.exit(1)
        print("%s not found (Debian: chromium, tidy): skipped" % " and ".join(missing))
        sys.exit(SKIP)
    info = os.path.abspath(args.info)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        if args.screenshot:
            _, console = screenshot(info, args.screenshot, work)
            sys.exit(1 if console or not png_is_drawn(args.screenshot) else 0)
        doms = {}
        for name, options, image, want in PAGES:
            page, result = make_page(info, work, name, options, image)
            failures += ["%s: %s" % (name, e) for e in tidy_errors(page)]
            dom, console = chromium(page, work, "--dump-dom")
            doms[name] = dom
            failures += ["%s: console: %s" % (name, line) for line in console]
            got = segments(dom)
            shown = [[(kind, first, last) for kind, first, last, _ in block] for block in got]
            if shown != want:
                failures.append("%s: segments %r, expected %r" % (name, shown, want))
            for block in got:
                for kind, first, last, title in block:
                    if not title.startswith("0x%X-0x%X, " % (first, last)):
                        failures.append("%s: %s segment's title %r" % (name, kind, title))
        # The lines of the records in each segment's tooltip, also where they were read in batches.
        page, _ = make_page(info, work, "lines", ["-ran", "1000,1FFF"], HDR + data(0x1000, 0x17FF) + data(0x1900, 0x1FFF) + END)
        dom, console = chromium(page, work, "--dump-dom")
        doms["lines"] = dom
        failures += ["lines: console: %s" % line for line in console]
        titles = [title for block in segments(dom) for _, _, _, title in block]
        want = ["0x1000-0x17FF, 2048 bytes: counted; records on lines 2 to 129 lie here",
                "0x1800-0x18FF, 256 bytes: hole (no record holds it)",
                "0x1900-0x1FFF, 1792 bytes: counted; records on lines 130 to 241 lie here"]
        if titles != want:
            failures.append("lines: titles %r, expected %r" % (titles, want))
        # The lines in the tooltips where a cell of the drawing (a 256th of the block, 16 addresses
        # here) holds several records: fed stretches read in one batch (a blank line ends each; the
        # blank lines at the end let the last one be read in a batch too) whose records start and
        # end on cell edges and on a cell's last address, and records out of order, whose first
        # line lies in a later cell than their last.
        page, _ = make_page(info, work, "cell_lines", ["-ran", "1000,1FFF"], HDR + "".join(
            record("S2", a, bytes(n)) if n else "\r\n" for a, n in CELL_RECORDS) + "\r\n" * 64 + END)
        dom, console = chromium(page, work, "--dump-dom")
        failures += ["cell_lines: console: %s" % line for line in console]
        titles = [title for block in segments(dom) for _, _, _, title in block]
        if titles != CELL_TITLES:
            failures.append("cell_lines: titles %r, expected %r" % (titles, CELL_TITLES))
        # Narrow runs are drawn together, and the page says how many and what they hold: the
        # segments cover the block from its first address to its last, one after the other, and a
        # segment drawn together stays narrow.
        gaps = "".join(record("S2", a, bytes(6)) for a in range(0x1000, 0x5000, 8))
        page, _ = make_page(info, work, "narrow", ["-ran", "1000,4FFF"], HDR + gaps + END)
        dom, console = chromium(page, work, "--dump-dom")
        doms["narrow"] = dom
        failures += ["narrow: console: %s" % line for line in console]
        drawn = [s for block in segments(dom) for s in block]
        mixed = [s for s in drawn if s[0] == "mixed"]
        if not mixed or not all(re.match(r"\d+ runs of at most 6 bytes in 0x", s[3]) for s in mixed):
            failures.append("narrow: no honest mixed segments: %r" % mixed[:3])
        failures += ["narrow: %s" % e for e in tiling_errors(drawn, 0x1000, 0x4FFF)]
        for _, first, last, title in mixed:
            # Held 6 bytes of every 8 from 0x1000: the runs, and their addresses, in the segment.
            held = sum(1 for x in range(first, last + 1) if x % 8 < 6)
            runs = sum(1 for x in range(first, last + 1) if x == first or x % 8 in (0, 6))
            told = re.match(r"(\d+) runs of at most 6 bytes in 0x[0-9A-F]+-0x[0-9A-F]+, drawn together: ([^;]*)", title)
            holds = told and dict((kind, int(n)) for n, kind in re.findall(r"(\d+) ([a-z-]+)", told.group(2)))
            if not told or int(told.group(1)) != runs or holds != {"counted": held, "hole": last - first + 1 - held}:
                failures.append("narrow: mixed segment %r: %d runs, %d counted and %d hole expected" % (
                    title, runs, held, last - first + 1 - held))
                break
            if (last - first + 1) * 100 > 0x4000:
                failures.append("narrow: mixed segment %r wider than 1%% of the block" % title)
                break
        if len(dom) > 200000:
            failures.append("narrow: %d bytes of DOM" % len(dom))
        # HTML and script in the header and the file name: text, and nothing runs.
        page, result = make_page(info, work, "hostile", ["-ran", "1000,100F"],
                                 header(HOSTILE_HEADER) + data(0x1000, 0x100F) + END, HOSTILE_NAME)
        failures += ["hostile: %s" % e for e in tidy_errors(page)]
        dom, console = chromium(page, work, "--dump-dom")
        doms["hostile"] = dom
        failures += ["hostile: console: %s" % line for line in console]
        if re.search(r"<script|<img", dom, re.I) or "<title>mhxinfo: " not in dom or "ran" in re.sub(r"[^<]*", "", dom.split("<title>")[1].split("</title>")[0]):
            failures.append("hostile: markup from the image in the page:\n%s" % dom[:2000])
        escaped_header = HOSTILE_HEADER.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        if escaped_header not in dom or "&lt;img src=x onerror=" not in dom:
            failures.append("hostile: the header or the name does not read as written")
        # An error message ends with a line end, and a file name may hold control characters: the
        # page says each byte that is no text as \xNN and leaves the message's line end out, never a
        # replacement character.
        page, result = make_page(info, work, "control", ["-ran", "1000,101F"], HDR + data(0x1000, 0x100F) + END,
                                 CONTROL_NAME)
        failures += ["control: %s" % e for e in tidy_errors(page)]
        dom, console = chromium(page, work, "--dump-dom")
        doms["control"] = dom
        failures += ["control: console: %s" % line for line in console]
        if "\ufffd" in dom:
            failures.append("control: a replacement character on the page: %r" % dom[dom.index("\ufffd") - 80:][:160])
        ends = "mhxsum ends with ERROR#104: MHX file does not contain all Flash block data"
        if ends not in verdict_text(dom):
            failures.append("control: the verdict does not say %r: %r" % (ends, verdict_text(dom)))
        if "<code>%s</code></h1>" % CONTROL_SHOWN not in dom:
            failures.append("control: the heading does not name %s: %r" % (CONTROL_SHOWN, dom[dom.find("<h1"):][:200]))
        # The example page's picture, and its command line as typed.
        png = os.path.join(work, "example.png")
        page, console = screenshot(info, png, work)
        failures += ["screenshot: console: %s" % line for line in console]
        if not png_is_drawn(png):
            failures.append("screenshot: blank or no PNG")
        dom, _ = chromium(page, work, "--dump-dom")
        doms["screenshot"] = dom
        typed = "The command line: mhxinfo " + " ".join(SCREENSHOT_ARGS)
        if typed not in verdict_text(dom):
            failures.append("screenshot: the command line is not %r: %r" % (typed, verdict_text(dom)))
        # Every table's columns line up: each row spans as many columns as the others.
        for name, dom in sorted(doms.items()):
            for table in ragged_tables(dom):
                failures.append("%s: a table whose rows span %s columns" % (name, table))
    for failure in failures:
        print(failure)
    print("%d pages checked in chromium, %d failures" % (len(PAGES) + 5, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
