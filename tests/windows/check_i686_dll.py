#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks the 32-bit Tavex.dll without running it (this kernel runs no 32-bit code):

- every export of the module-definition file is at its ordinal under its plain name;
- the code each export points at returns with "ret $N", N being the stdcall argument
  bytes of its prototype in the public header (4 per argument), and with nothing else,
  so a host that calls it by that prototype finds its stack as it left it;
- the DLL imports from Windows system DLLs only (no MinGW runtime DLL to ship).

    check_i686_dll.py DLL DEF-FILE HEADER
"""
import re
import subprocess
import sys

OBJDUMP = "i686-w64-mingw32-objdump"
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ws2_32.dll", "advapi32.dll", "user32.dll", "ntdll.dll"}


def def_exports(path):
    exports = {}
    for line in open(path, encoding="utf-8"):
        m = re.match(r"\s*([A-Za-z_]\w*)\s+@(\d+)", line)
        if m:
            exports[m.group(1)] = int(m.group(2))
    return exports


def header_argument_bytes(path):
    text = re.sub(r"/\*.*?\*/", " ", open(path, encoding="utf-8").read(), flags=re.S)
    sizes = {}
    for m in re.finditer(r"TAVEX_API\s+[\w\s\*]+?\bTAVEX_CALL\s+(\w+)\s*\(([^)]*)\)", text):
        name, args = m.group(1), m.group(2).strip()
        if args in ("", "void"):
            sizes[name] = 0
            continue
        total = 0
        for arg in args.split(","):
            # Only ints, chars and pointers cross this interface; each takes one 4-byte slot.
            if re.search(r"\b(double|long\s+long|int64_t)\b", arg) and "*" not in arg:
                total += 8
            else:
                total += 4
        sizes[name] = total
    return sizes


def main(dll, def_path, header_path):
    problems = []
    exports = def_exports(def_path)
    arg_bytes = header_argument_bytes(header_path)

    table = subprocess.run([OBJDUMP, "-p", dll], check=True, capture_output=True, text=True).stdout
    image_base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", table, re.M).group(1), 16)
    base = int(re.search(r"Ordinal Base (\d+)", table).group(1))
    rva_at = {}
    for m in re.finditer(r"\[\s*\d+\] \+base\[\s*(\d+)\] ([0-9a-fA-F]+) Export RVA", table):
        rva_at[int(m.group(1))] = int(m.group(2), 16)
    name_section = table.split("[Ordinal/Name Pointer] Table", 1)[-1].split("\n\n", 1)[0]
    ordinal_of = {}
    for m in re.finditer(r"\[\s*(\d+)\]\s+(\S+)", name_section):
        ordinal_of[m.group(2)] = int(m.group(1)) + base
    imports = [m.lower() for m in re.findall(r"DLL Name: (\S+)", table)]

    code = subprocess.run([OBJDUMP, "-d", "--no-show-raw-insn", dll], check=True, capture_output=True,
                          text=True).stdout
    # Function bodies: from one label to the next.
    bodies = {}
    current = None
    for line in code.splitlines():
        label = re.match(r"^([0-9a-f]+) <(.+)>:$", line)
        if label:
            current = []
            bodies[int(label.group(1), 16)] = (label.group(2), current)
        elif current is not None and re.match(r"^\s*[0-9a-f]+:\s", line):
            current.append(line.split(":", 1)[1].strip())

    for name, ordinal in sorted(exports.items(), key=lambda e: e[1]):
        if ordinal_of.get(name) != ordinal:
            problems.append(f"{name}: exported at ordinal {ordinal_of.get(name)} by that name, not {ordinal}")
            continue
        if name not in arg_bytes:
            problems.append(f"{name}: no prototype in the header")
            continue
        address = image_base + rva_at.get(ordinal, 0)
        if address not in bodies:
            problems.append(f"{name}: ordinal {ordinal} points at no function start")
            continue
        label, body = bodies[address]
        expected = arg_bytes[name]
        returns = [i for i in body if re.match(r"^ret[lw]?\b", i)]
        want = f"ret    ${expected:#x}" if expected else "ret"
        wrong = [r for r in returns if re.sub(r"^ret[lw]?", "ret", r).strip() != want]
        if not returns:
            problems.append(f"{name} ({label}): no return instruction found")
        elif wrong:
            problems.append(f"{name} ({label}): returns with {sorted(set(wrong))}, its prototype needs '{want}'")
    for name in sorted(set(ordinal_of) - set(exports)):
        problems.append(f"{name}: exported but not in {def_path}")
    for dll_name in imports:
        if dll_name not in SYSTEM_DLLS:
            problems.append(f"imports {dll_name}, which is not a Windows system DLL")

    if problems:
        print(f"{dll}: " + "\n  ".join(["stdcall check failed:"] + problems), file=sys.stderr)
        return 1
    print(f"{dll}: {len(exports)} exports at their ordinals, undecorated, each returning with the "
          f"stdcall 'ret $N' of its prototype; imports {', '.join(sorted(set(imports)))}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
