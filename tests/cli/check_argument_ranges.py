#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks tools/common/argument_ranges.json against tavex.h: every entry names an export
the header declares and one of that export's parameters, once; low <= high; and the _Net
and _Com forms of a command agree on every argument they share (the tools check once for
either line, the bindings by the name they call).

    check_argument_ranges.py ARGUMENT_RANGES_JSON TAVEX_H
"""
import json
import re
import sys


def declarations(header):
    text = re.sub(r"/\*.*?\*/", " ", open(header, encoding="utf-8").read(), flags=re.S)
    found = {}
    for name, params in re.findall(r"TAVEX_API\s+[\w\s\*]+?TAVEX_CALL\s+(\w+)\s*\(([^)]*)\)", text):
        names = [p.split()[-1].lstrip("*") for p in params.split(",") if p.strip() and p.strip() != "void"]
        found[name] = names
    return found


def main():
    table = json.load(open(sys.argv[1], encoding="utf-8"))["ranges"]
    exports = declarations(sys.argv[2])
    failures = []
    seen = {}
    for entry in table:
        key = (entry["export"], entry["argument"])
        where = "%s(%s)" % key
        if entry["export"] not in exports:
            failures.append(f"{where}: tavex.h declares no such export")
        elif entry["argument"] not in exports[entry["export"]]:
            failures.append(f"{where}: the export has no such parameter ({', '.join(exports[entry['export']])})")
        if not isinstance(entry["low"], int) or not isinstance(entry["high"], int) or entry["low"] > entry["high"]:
            failures.append(f"{where}: low {entry['low']} and high {entry['high']} are no range")
        if key in seen:
            failures.append(f"{where}: listed twice")
        seen[key] = entry
    for (name, argument), entry in seen.items():
        if name.endswith("_Net"):
            other = seen.get((name[:-4] + "_Com", argument))
            if other and {k: v for k, v in other.items() if k != "export"} != \
                    {k: v for k, v in entry.items() if k != "export"}:
                failures.append(f"{name} and its _Com form differ on {argument}")
    for f in failures:
        print(f)
    print(f"{len(table)} ranges of {len({e['export'] for e in table})} exports checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
