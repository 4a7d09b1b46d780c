#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The documentation as a test: runs every example of the README and of the manual pages, in order,
and compares what each command prints (standard output and standard error together) with what the
page shows; checks that .ci/run runs every other command the README shows (its sh blocks), and that
every source and script carries its licence line. Exits 77 (skipped) without srec_cat, which many
examples use; in CI (CI=true), which installs it, that is a failure.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
LICENCE = "SPDX-License-Identifier: MIT"


def fenced_blocks(text, language):
    """The blocks fenced as ```language, each as a list of lines, indentation removed."""
    blocks = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        match = re.match(r"^( *)```" + re.escape(language) + r"$", lines[i])
        if not match:
            i += 1
            continue
        indent = len(match.group(1))
        block = []
        i += 1
        while not re.match(r"^ *```$", lines[i]):
            block.append(lines[i][indent:])
            i += 1
        blocks.append(block)
        i += 1
    return blocks


def man_examples(text):
    """The literal displays of a manual page that hold commands ("$ "), with mdoc escapes undone."""
    blocks = []
    block = None
    for line in text.split("\n"):
        if line.startswith(".Bd -literal"):
            block = []
        elif line.startswith(".Ed"):
            if block and any(entry.startswith("$ ") for entry in block):
                blocks.append(block)
            block = None
        elif block is not None:
            block.append(line.replace("\\e", "\\").replace("\\&", "").replace("\\-", "-"))
    return blocks


def run_examples(name, blocks, work, env):
    """Runs each "$ command" of the blocks in work; returns the list of failures."""
    failures = []
    for block in blocks:
        steps = []
        for line in block:
            if line.startswith("$ "):
                steps.append((line[2:], []))
            elif steps:
                steps[-1][1].append(line)
        for command, expected in steps:
            result = subprocess.run(["bash", "-c", command], cwd=work, env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=60)
            got = result.stdout.decode("utf-8", "replace").rstrip("\n")
            want = "\n".join(expected).rstrip("\n")
            if got != want:
                failures.append("%s: $ %s\n--- shown\n%s\n--- printed\n%s" % (name, command, want, got))
    return failures


def sources(root):
    try:
        listed = subprocess.run(["git", "ls-files"], cwd=root, capture_output=True, text=True, check=True)
        files = listed.stdout.split()
    except (OSError, subprocess.CalledProcessError):
        files = [os.path.relpath(os.path.join(d, f), root) for d, _, names in os.walk(root) for f in names]
    pattern = re.compile(r"(\.(cpp|h|sh|py|cmake|in|1)|CMakeLists\.txt|^\.ci/run)$")
    return [f for f in files if pattern.search(f) and not f.startswith(("build", "fuzz/corpus/"))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the source tree")
    parser.add_argument("--bin", required=True, help="the folder holding the built tools")
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    failures = []

    # Every source and script carries its licence line near the top.
    for path in sources(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as handle:
            head = "".join(handle.readline() for _ in range(3))
        if LICENCE not in head:
            failures.append("%s: no licence line at the top" % path)

    # The README's sh blocks are the set-up commands; .ci/run runs each of them as written.
    readme = open(os.path.join(root, "README.md"), encoding="utf-8").read()
    ci_run = open(os.path.join(root, ".ci", "run"), encoding="utf-8").read()
    for block in fenced_blocks(readme, "sh"):
        for line in block:
            if line.strip() and line.strip() not in ci_run:
                failures.append("README command not run by .ci/run: %s" % line.strip())

    if shutil.which("srec_cat") is None:
        for failure in failures:
            print(failure)
        if os.environ.get("CI") == "true":
            print("srec_cat not found (Debian: srecord), which CI installs: the examples failed")
            sys.exit(1)
        print("srec_cat not found (Debian: srecord): the examples are skipped")
        sys.exit(1 if failures else SKIP)

    env = dict(os.environ, PATH=os.path.realpath(args.bin) + os.pathsep + os.environ["PATH"], LC_ALL="C")
    pages = [("README.md", fenced_blocks(readme, "console"))]
    for page in sorted(os.listdir(os.path.join(root, "man"))):
        text = open(os.path.join(root, "man", page), encoding="utf-8").read()
        pages.append((os.path.join("man", page), man_examples(text)))
    for name, blocks in pages:
        with tempfile.TemporaryDirectory() as work:
            # The README names the images examples/NAME; the manual pages name them as a user would.
            shutil.copytree(os.path.join(root, "examples"), os.path.join(work, "examples"))
            # The README names the tools as a reader who built them has them: build/NAME.
            os.symlink(os.path.realpath(args.bin), os.path.join(work, "build"))
            if name != "README.md":
                for image in os.listdir(os.path.join(root, "examples")):
                    shutil.copy(os.path.join(root, "examples", image), work)
            failures += run_examples(name, blocks, work, env)
            print("%s: %d examples" % (name, sum(1 for b in blocks for line in b if line.startswith("$ "))))

    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
