#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks the built manual pages: man renders each without a warning, and each page
names every subcommand and option its program's --help lists, so the two cannot drift
apart.

    check_man_pages.py MAN-DIR PAGE=PROGRAM [PAGE=PROGRAM ...]
"""
import os
import re
import subprocess
import sys


def rendered(page_path):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MAN_KEEP_FORMATTING="")
    run = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page_path],
                         capture_output=True, text=True, env=env)
    problems = [] if run.returncode == 0 else [f"man exited with {run.returncode}"]
    problems += [f"man: {line}" for line in run.stderr.splitlines() if line.strip()]
    # man pads its output with backspaced bold/underline when asked; plain text here.
    text = re.sub(r".\x08", "", run.stdout)
    return text, problems


def help_words(program):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([program, "--help"], capture_output=True, text=True, env=env)
    if run.returncode != 0:
        raise SystemExit(f"{program} --help exited with {run.returncode}: {run.stderr}")
    options = set(re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]+)", run.stdout))
    # The tavex command lists its subcommands as indented words under "Subcommands:".
    subcommands = set()
    block = re.search(r"^Subcommands:\n((?:  \S.*\n)+)", run.stdout, re.M)
    if block:
        subcommands = {line.split()[0] for line in block.group(1).splitlines()}
    return options | subcommands


def main():
    man_dir, pairs = sys.argv[1], sys.argv[2:]
    failures = []
    for pair in pairs:
        page, program = pair.split("=", 1)
        text, problems = rendered(os.path.join(man_dir, page))
        failures += [f"{page}: {p}" for p in problems]
        if "NAME" not in text or "SYNOPSIS" not in text:
            failures.append(f"{page}: no NAME or SYNOPSIS section")
        for word in sorted(help_words(program)):
            if not re.search(rf"(?<![\w-]){re.escape(word)}(?![\w-])", text):
                failures.append(f"{page}: does not mention {word} (from {os.path.basename(program)} --help)")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
