#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The programs around the library are hosts of libTavex.so like any customer's: their
sources include no header of the library's inside (library/), only tavex.h, and each
built program records libTavex.so.1 and carries none of the exports itself. So a change
inside the library cannot silently break them.

    check_plain_hosts.py SOURCE_DIR LIBRARY_DEF [PROGRAM ...]
"""
import os
import re
import subprocess
import sys

# Directories whose sources must use tavex.h alone.
HOSTS = ["tools/tavex", "tools/gateway", "tools/common", "tools/cardpanel", "demo"]
# The virtual card is the card, not a host: it builds its answers with the library's frame
# builder and checks frames with its checksums, and nothing else of the inside.
CARD = "tools/cardsim"
CARD_MAY_INCLUDE = {"protocol/standard_frame.h", "protocol/rs485_frame.h", "protocol/crc16_modbus.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)


def library_headers(source_dir):
    root = os.path.join(source_dir, "library")
    headers = set()
    for folder, _, files in os.walk(root):
        for f in files:
            if f.endswith((".h", ".hpp")):
                headers.add(os.path.relpath(os.path.join(folder, f), root).replace(os.sep, "/"))
    return headers


def sources(source_dir, top):
    for folder, _, files in os.walk(os.path.join(source_dir, top)):
        for f in files:
            if f.endswith((".h", ".hpp", ".c", ".cpp", ".cc")):
                yield os.path.join(folder, f)


def internal_includes(source_dir, headers, top):
    """(file, header) for every include of a library header below top."""
    for path in sources(source_dir, top):
        for included in INCLUDE.findall(open(path, encoding="utf-8", errors="replace").read()):
            name = included[len("library/"):] if included.startswith("library/") else included
            if name in headers:
                yield os.path.relpath(path, source_dir), name


def exports(def_file):
    names = set()
    for line in open(def_file, encoding="utf-8"):
        m = re.match(r"\s*([A-Za-z_]\w*)\s+@\d+", line)
        if m:
            names.add(m.group(1))
    return names


def program_problems(program, export_names):
    problems = []
    dynamic = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    if "[libTavex.so.1]" not in dynamic:
        problems.append("does not load libTavex.so.1")
    symbols = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True).stdout
    own = {line.split()[-1] for line in symbols.splitlines() if line.strip()} & export_names
    if own:
        problems.append("carries the library's exports itself: " + ", ".join(sorted(own)[:5]))
    return problems


def main():
    source_dir, def_file, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
    headers = library_headers(source_dir)
    failures = []
    for top in HOSTS:
        for path, header in internal_includes(source_dir, headers, top):
            failures.append(f"{path}: includes the library's {header}; hosts use tavex.h")
    for path, header in internal_includes(source_dir, headers, CARD):
        if header not in CARD_MAY_INCLUDE:
            failures.append(f"{path}: includes the library's {header}; the card uses only "
                            + ", ".join(sorted(CARD_MAY_INCLUDE)))
    names = exports(def_file)
    for program in programs:
        failures += [f"{os.path.basename(program)}: {p}" for p in program_problems(program, names)]
    for f in failures:
        print(f)
    print(f"{len(HOSTS)} host folders, the card and {len(programs)} programs checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
