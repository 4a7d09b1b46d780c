#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Text from outside mhxinfo is never markup or code, in any form of its report.

One table of hostile strings (markup, character references, quotes, command substitution, a
parameter, backquotes, over-long UTF-8, C1 controls and a noncharacter, a control character, a
leading '-') crossed with every place where text from the image or the command line reaches the
report: the image's name, the procedure file's name, the folder mhxinfo is called from (its
mhxsum goes into the fixes), an options file's name, its image name and its last word (in a
warning's text), and the S0 header. For each: the text report holds the text as it is; the JSON
report is valid UTF-8 and JSON and gives it back byte for byte (bytes that are no UTF-8 as
Latin-1); the HTML page is valid UTF-8 with no code point that HTML forbids, has the same elements
as the page made with a harmless string in its place, and shows the text as written; and every
fix, run in a shell as printed, hands each program exactly the arguments of the JSON report's fix,
with the names unchanged, and runs nothing else.
"""
import argparse
import codecs
import html.parser
import json
import os
import shutil
import subprocess
import sys
import tempfile

HDR = b"S00600004844521B\r\n"
END = b"S804000000FB\r\n"
PLAIN = b"PLAIN"

# Each string goes where a name goes (a file name holds no '/'), and, without its spaces, into an
# options file's words.
HOSTILE = [
    ("markup", b"<script>x"),
    ("character_reference", b"&amp;x"),
    ("double_quote", b'"x'),
    ("single_quote", b"'x"),
    ("command_substitution", b"$(touch pwned)"),
    ("parameter", b"$HOME"),
    ("backquote", b"`touch pwned`"),
    ("over_long_utf8", b"\xc0\xbc\xe0\x80\xbc"),
    ("c1_control_byte", b"\x85x"),
    ("c1_control_utf8", b"\xc2\x85x"),
    ("noncharacter_utf8", b"\xef\xbf\xbex"),
    ("control_character", b"\tx"),
    ("utf8_letter", b"\xc3\xa9x"),
    ("leading_dash", b"-x"),
]


def record(address, data):
    body = bytes([len(data) + 4]) + address.to_bytes(3, "big") + data
    return b"S2" + body.hex().upper().encode() + b"%02X\r\n" % (0xFF - sum(body) & 0xFF)


def header(text):
    body = bytes([len(text) + 3, 0, 0]) + text
    return b"S0" + body.hex().upper().encode() + b"%02X\r\n" % (0xFF - sum(body) & 0xFF)


# A hole at 0x1010-0x1017 and a blank check word at 0x101E: one fix rewrites the image (srec_cat
# reads its name), one patches it (mhxsum writes to its name), and the fix for all does both.
HOLED = record(0x1000, bytes(range(16))) + record(0x1018, bytes(range(6)) + b"\xff\xff")


def each_byte_as_latin1(error):
    return chr(error.object[error.start]), error.start + 1


codecs.register_error("latin1-each", each_byte_as_latin1)
codecs.register_error("named-each", lambda error: ("\\x%02X" % error.object[error.start], error.start + 1))


def as_json(text):
    """What a JSON string must hold for these bytes: well-formed UTF-8 as its characters, every
    other byte as the Latin-1 character of that value."""
    return text.decode("utf-8", "latin1-each")


def forbidden_in_html(char):
    code = ord(char)
    return ((code < 0x20 and char not in "\t\n\r") or 0x7F <= code <= 0x9F or 0xFDD0 <= code <= 0xFDEF
            or code & 0xFFFE == 0xFFFE)


def as_html(text):
    """What a page must show for these bytes: well-formed UTF-8 as its characters; any other byte,
    and each byte of a control character or noncharacter, named as the four characters \\xNN (never
    hidden behind U+FFFD)."""
    shown = text.decode("utf-8", "named-each")
    return "".join("".join("\\x%02X" % b for b in c.encode("utf-8")) if forbidden_in_html(c) or c in "\t\n\r" else c
                   for c in shown)


def as_header(text):
    """The S0 header as the report shows it: printable ASCII kept, any other byte as '?'."""
    return "".join(chr(b) if 0x20 <= b < 0x7F else "?" for b in text[:64])


class Page(html.parser.HTMLParser):
    """A page's elements in order (tag and attribute names) and its text, element by element; the
    text of <pre> elements (the commands) apart."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements, self.texts, self.commands, self.stack = [], [], [], []

    def handle_starttag(self, tag, attrs):
        self.elements.append((tag, tuple(sorted(name for name, _ in attrs))))
        if tag not in ("meta", "br", "img", "input", "link", "hr"):
            self.stack.append(tag)
        if tag == "pre":
            self.commands.append("")

    def handle_startendtag(self, tag, attrs):
        self.elements.append((tag, tuple(sorted(name for name, _ in attrs))))

    def handle_endtag(self, tag):
        if tag in self.stack:
            while self.stack.pop() != tag:
                pass

    def handle_data(self, data):
        if "pre" in self.stack:
            self.commands[-1] += data
        elif data.strip():
            self.texts.append(("/".join(self.stack), data))


def parse_page(raw, where, failures):
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        failures.append("%s: the page is not UTF-8: %s" % (where, error))
        return None
    bad = sorted({"U+%04X" % ord(c) for c in text if forbidden_in_html(c)})
    if bad:
        failures.append("%s: the page holds code points HTML forbids: %s" % (where, ", ".join(bad)))
    page = Page()
    page.feed(text)
    page.close()
    return page


def parse_json(raw, where, failures):
    try:
        return json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        failures.append("%s: the JSON report is not valid (%s)" % (where, error))
        return None


def fix_lines(text):
    """Each warning's fix line and the fix for all, as bytes, in order."""
    lines = []
    for line in text.split(b"\n"):
        if line.startswith(b"  fix: "):
            lines.append(line[len(b"  fix: "):])
        elif line.startswith(b"fix all: ") and not line.startswith(b"fix all: none"):
            lines.append(line[len(b"fix all: "):])
    return lines


def json_fixes(report):
    """The commands of each warning's fix, then of the fix for all: lists of argument lists."""
    fixes = [[w["fix"]] + ([w["fix_then"]] if w["fix_then"] else []) for w in report["warnings"] if w["fix"]]
    if report["fix"]:
        fixes.append([report["fix"]] + ([report["fix_then"]] if report["fix_then"] else []))
    return fixes


class Folder:
    """A scratch folder with the image files, mhxinfo called from a folder of its own beside a
    stand-in mhxsum, and a stand-in srec_cat on the path; each stand-in writes its arguments to
    the log folder."""

    def __init__(self, root, info, bin_name):
        self.work = os.path.join(root, "w")
        self.log = os.path.join(root, "log")
        self.tools = os.path.join(root, "tools")
        os.makedirs(self.work)
        os.makedirs(self.log)
        os.makedirs(self.tools)
        self.bin = os.path.join(self.work.encode(), bin_name)
        os.makedirs(self.bin)
        os.symlink(info, os.path.join(self.bin, b"mhxinfo"))
        self.info = b"./" + bin_name + b"/mhxinfo"
        stand_in = "#!/bin/sh\nprintf '%%s\\0' \"$0\" \"$@\" > \"$FIX_LOG/%s\"\n"
        for folder, name in ((self.tools.encode(), b"srec_cat"), (self.bin, b"mhxsum")):
            path = os.path.join(folder, name)
            with open(path, "w") as handle:
                handle.write(stand_in % name.decode())
            os.chmod(path, 0o755)

    def write(self, name, data):
        with open(os.path.join(self.work.encode(), name), "wb") as handle:
            handle.write(data)

    def run_info(self, args, form=None):
        command = [self.info] + ([form] if form else []) + args
        return subprocess.run(command, cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)

    def run_fix(self, line):
        """The line run by a POSIX shell: its exit status and each stand-in's arguments."""
        for name in os.listdir(self.log):
            os.remove(os.path.join(self.log, name))
        before = sorted(os.listdir(self.work))
        env = dict(os.environ, PATH=self.tools + os.pathsep + os.environ["PATH"], FIX_LOG=self.log)
        done = subprocess.run([b"sh", b"-c", line], cwd=self.work, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        calls = {}
        for name in os.listdir(self.log):
            with open(os.path.join(self.log, name), "rb") as handle:
                calls[name] = handle.read().split(b"\0")[:-1]
        made = [name for name in os.listdir(self.work) if name not in before]
        for name in made:
            os.remove(os.path.join(self.work, name))
        return done.returncode, calls, made, done.stdout


def check_fixes(folder, text, report, image, where, failures):
    """Every fix line of the text report, run in a shell, hands srec_cat and mhxsum exactly the
    arguments of the JSON report's fix; srec_cat reads the image by its name (./NAME for one that
    starts with '-'), and mhxsum patches it or fixed.mhx."""
    image_arg = b"./" + image if image.startswith(b"-") else image
    lines = fix_lines(text)
    fixes = json_fixes(report)
    if len(lines) != len(fixes) or not lines:
        failures.append("%s: %d fix lines in text, %d fixes in JSON" % (where, len(lines), len(fixes)))
        return
    for line, commands in zip(lines, fixes):
        status, calls, made, out = folder.run_fix(line)
        if os.path.basename(commands[0][0]) == b"mhxinfo" or os.path.basename(commands[0][0]) == "mhxinfo":
            # The fix for all is mhxinfo itself: run, it writes fixed.mhx and says so, whatever the names.
            # (and the procedure file, where -d names one).
            if (status not in (0, 2) or "fixed.mhx" not in made or any(m != "fixed.mhx" and not m.endswith(".pro") for m in made)
                    or not out.startswith(b"wrote fixed.mhx: ")):
                failures.append("%s: %r ran with status %d, made %r" % (where, line, status, made))
            continue
        changed = bool(made)
        if status != 0 or changed:
            failures.append("%s: %r ran with status %d%s" % (where, line, status, ", and made files" if changed else ""))
            continue
        got = sorted(([as_json(a) for a in calls[name]] for name in calls), key=lambda c: c[0].endswith("mhxsum"))
        want = sorted(commands, key=lambda c: c[0].endswith("mhxsum"))
        # The stand-ins' own paths are absolute; the programs named in the command, relative.
        if [c[1:] for c in got] != [c[1:] for c in want] or [os.path.basename(c[0]) for c in got] != [
                os.path.basename(c[0]) for c in want]:
            failures.append("%s: %r hands the programs %r, the JSON fix is %r" % (where, line, got, want))
            continue
        srec_cat = calls.get("srec_cat")
        if srec_cat is not None and image_arg not in srec_cat[1:]:
            failures.append("%s: srec_cat does not read %r: %r" % (where, image_arg, srec_cat))
        mhxsum = calls.get("mhxsum")
        if mhxsum is not None and mhxsum[mhxsum.index(b"-mhx") + 1] not in (image, b"fixed.mhx"):
            failures.append("%s: mhxsum does not patch the image: %r" % (where, mhxsum))


def check_page(folder, args, plain_args, substitutions, text, where, failures):
    """The page made with the hostile strings has the elements of the one made with harmless ones,
    shows each text as the harmless page does with the string put back, and each command as the
    text report prints it."""
    page = parse_page(folder.run_info(args, "--html").stdout, where + " (HTML)", failures)
    plain = parse_page(folder.run_info(plain_args, "--html").stdout, where + " (HTML, harmless)", failures)
    if page is None or plain is None:
        return
    if page.elements != plain.elements:
        extra = [e for e in page.elements if e not in plain.elements]
        failures.append("%s (HTML): elements differ from the harmless page's: %r" % (where, extra[:5] or page.elements[:5]))
        return
    want = []
    for path, data in plain.texts:
        for harmless, shown in substitutions:
            data = data.replace(harmless, shown)
        want.append((path, data))
    if page.texts != want:
        diff = [(g, w) for g, w in zip(page.texts, want) if g != w] or [(page.texts, want)]
        failures.append("%s (HTML): text %r, expected %r" % (where, diff[0][0], diff[0][1]))
    commands = [as_html(line) for line in fix_lines(text)]
    if page.commands != commands:
        failures.append("%s (HTML): commands %r, expected %r" % (where, page.commands, commands))


def check_name_row(folder, hostile, where, failures):
    """The image's name, the procedure file's name and mhxinfo's folder."""
    def arguments(text):
        return [b"-ran", b"1000,101F", b"-p", b"101E", b"-d", b"p" + text + b".pro", b"-mhx", text + b".mhx"]
    image = hostile + b".mhx"
    folder.write(image, HDR + HOLED + END)
    folder.write(PLAIN + b".mhx", HDR + HOLED + END)
    text_run = folder.run_info(arguments(hostile))
    text = text_run.stdout
    if text_run.returncode != 3 or not text.startswith(b"image: " + image + b"\n"):
        failures.append("%s (text): status %d, report starts %r" % (where, text_run.returncode, text[:60]))
    if b"\n  procedure file p" + hostile + b".pro: " not in text:
        failures.append("%s (text): the procedure file's name is not shown as given" % where)
    report = parse_json(folder.run_info(arguments(hostile), "--json").stdout, where + " (JSON)", failures)
    if report is not None:
        if report["image"] != as_json(image) or report["procedure_file"]["name"] != as_json(b"p" + hostile + b".pro"):
            failures.append("%s (JSON): image %r, procedure file %r" % (where, report["image"], report["procedure_file"]))
        check_fixes(folder, text, report, image, where, failures)
    check_page(folder, arguments(hostile), arguments(PLAIN), [(PLAIN.decode(), as_html(hostile))], text, where, failures)


def check_options_row(folder, hostile, where, failures):
    """An options file's name, the image name in it and its last word, which a warning quotes."""
    word = hostile.replace(b" ", b"")

    def options_file(text):
        name = b"o" + text + b".opt"
        folder.write(name, b"-ran 1000,101F -mhx i" + text + b".mhx -p 101E -" + text + b"\r\n")
        folder.write(b"i" + text + b".mhx", HDR + HOLED + END)
        return [name]

    plain_args = options_file(PLAIN)
    args = options_file(word)
    text_run = folder.run_info(args)
    text = text_run.stdout
    warning = [line for line in text.split(b"\n") if line.startswith(b"warning: the options file's last word")]
    if text_run.returncode != 3 or len(warning) != 1 or b" -" + word + b"," not in warning[0]:
        failures.append("%s (text): status %d, warning %r" % (where, text_run.returncode, warning))
    report = parse_json(folder.run_info(args, "--json").stdout, where + " (JSON)", failures)
    if report is not None:
        texts = [w["text"] for w in report["warnings"] if w["kind"] == "options_file_last_token"]
        if len(texts) != 1 or " " + as_json(b"-" + word) + "," not in texts[0]:
            failures.append("%s (JSON): the last word's warning %r" % (where, texts))
        check_fixes(folder, text, report, b"i" + word + b".mhx", where, failures)
    check_page(folder, args, plain_args, [(PLAIN.decode(), as_html(word))], text, where, failures)


def check_header_row(folder, hostile, where, failures):
    """The S0 header."""
    shown = as_header(hostile)
    for text, name in ((hostile, b"h.mhx"), (PLAIN, b"hplain.mhx")):
        folder.write(name, header(text) + record(0x1000, bytes(range(16))) + END)
    args = [b"-ran", b"1000,100F", b"-mhx", b"h.mhx"]
    text_run = folder.run_info(args)
    if text_run.returncode != 0 or b'\n  header: "' + shown.encode() + b'"\n' not in text_run.stdout:
        failures.append("%s (text): status %d, report %r" % (where, text_run.returncode, text_run.stdout))
    report = parse_json(folder.run_info(args, "--json").stdout, where + " (JSON)", failures)
    if report is not None and report["file"]["header"] != shown:
        failures.append("%s (JSON): header %r, expected %r" % (where, report["file"]["header"], shown))
    plain_args = [b"-ran", b"1000,100F", b"-mhx", b"hplain.mhx"]
    page = parse_page(folder.run_info(args, "--html").stdout, where + " (HTML)", failures)
    plain = parse_page(folder.run_info(plain_args, "--html").stdout, where + " (HTML, harmless)", failures)
    if page is None or plain is None:
        return
    want = [(p, d.replace(PLAIN.decode(), shown).replace("hplain.mhx", "h.mhx")) for p, d in plain.texts]
    if page.elements != plain.elements or page.texts != want:
        failures.append("%s (HTML): the header is not shown as text: %r" % (
            where, [t for t in page.texts if t not in want][:2] or [e for e in page.elements if e not in plain.elements][:3]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--info", required=True, help="the mhxinfo to test")
    args = parser.parse_args()
    info = os.path.realpath(args.info).encode()
    failures = []
    root = tempfile.mkdtemp(prefix="mhxinfo-outside-")
    try:
        for row, hostile in HOSTILE:
            for place, check in (("name", check_name_row), ("options_file", check_options_row),
                                 ("header", check_header_row)):
                scratch = os.path.join(root, row + "-" + place)
                folder = Folder(scratch, info, b"b" + hostile)
                check(folder, hostile, row + ", " + place, failures)
                if os.path.exists(os.path.join(folder.work, "pwned")):
                    failures.append("%s, %s: a command in a name was run" % (row, place))
    finally:
        shutil.rmtree(root)
    for failure in failures:
        print(failure)
    print("%d hostile strings in names, options files and headers: %s" % (
        len(HOSTILE), "%d failures" % len(failures) if failures else "every form holds them as text"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
