# SPDX-License-Identifier: Apache-2.0
"""The platform tag of a wheel that carries libTavex.so, read from the library itself.

A package index accepts a Linux wheel only under a manylinux tag: the library may need
no shared library beyond the policy's list, and ``manylinux_2_X`` promises that it runs
on every glibc from 2.X on, X being the newest glibc symbol version it names. The C++
runtime (libstdc++, libgcc_s) is on the policy's list, but its versions vary from system
to system, so this project links it in and counts any need for it as outside the policy.
"""

from __future__ import annotations

import re
import struct
from dataclasses import dataclass, field
from pathlib import Path

# The libraries the manylinux policy lets a wheel take from the system (x86-64), less the
# C++ runtime, which the library carries.
SYSTEM_LIBRARIES = frozenset({
    "libc.so.6", "libm.so.6", "libdl.so.2", "librt.so.1", "libpthread.so.0", "libresolv.so.2", "libutil.so.1",
    "libnsl.so.1", "ld-linux-x86-64.so.2", "libX11.so.6", "libXext.so.6", "libXrender.so.1", "libICE.so.6",
    "libSM.so.6", "libGL.so.1", "libgobject-2.0.so.0", "libgthread-2.0.so.0", "libglib-2.0.so.0",
})
GLIBC_VERSION = re.compile(r"GLIBC_2\.(\d+)(?:\.\d+)?")

_SHT_DYNAMIC, _SHT_VERNEED = 6, 0x6FFFFFFE
_DT_NEEDED = 1
_EM_X86_64 = 62


@dataclass
class Needs:
    """What an ELF shared object asks of the system."""

    machine: int = 0
    libraries: list[str] = field(default_factory=list)
    versions: dict[str, set[str]] = field(default_factory=dict)  # library: symbol versions


def read_needs(path: str | Path) -> Needs:
    """The DT_NEEDED entries and the version needs (.gnu.version_r) of a 64-bit
    little-endian ELF file."""
    data = Path(path).read_bytes()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise ValueError(f"{path} is not a 64-bit little-endian ELF file")
    machine = struct.unpack_from("<H", data, 18)[0]
    shoff = struct.unpack_from("<Q", data, 0x28)[0]
    shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]

    def string(section: int, offset: int) -> str:
        start = sections[section][4] + offset
        return data[start:data.index(b"\0", start)].decode()

    needs = Needs(machine=machine)
    for _name, kind, _flags, _addr, offset, size, link, info, _align, entsize in sections:
        if kind == _SHT_DYNAMIC:
            for at in range(offset, offset + size, entsize):
                tag, value = struct.unpack_from("<qQ", data, at)
                if tag == _DT_NEEDED:
                    needs.libraries.append(string(link, value))
        elif kind == _SHT_VERNEED:
            at = offset
            for _ in range(info):
                _version, count, file, aux, following = struct.unpack_from("<HHIII", data, at)
                versions = needs.versions.setdefault(string(link, file), set())
                entry = at + aux
                for _ in range(count):
                    _hash, _vflags, _other, name, after = struct.unpack_from("<IHHII", data, entry)
                    versions.add(string(link, name))
                    entry += after
                at += following
    return needs


def policy_faults(needs: Needs) -> list[str]:
    """Everything that keeps the library out of the manylinux policy (empty when none)."""
    faults = []
    if needs.machine != _EM_X86_64:
        faults.append(f"machine {needs.machine} is not x86-64")
    for library in needs.libraries:
        if library not in SYSTEM_LIBRARIES:
            versions = ", ".join(sorted(needs.versions.get(library, ())))
            faults.append(f"needs {library}{f' ({versions})' if versions else ''}, which is not on the policy's list")
    for library, versions in sorted(needs.versions.items()):
        if library in SYSTEM_LIBRARIES:
            faults += [f"needs {v} of {library}" for v in sorted(versions) if not GLIBC_VERSION.fullmatch(v)]
    return faults


def manylinux_tag(path: str | Path) -> str:
    """``manylinux_2_X_x86_64`` for the library at ``path``; ``ValueError`` listing the
    faults when it is outside the policy."""
    needs = read_needs(path)
    faults = policy_faults(needs)
    if faults:
        raise ValueError(f"{path}: " + "; ".join(faults))
    minors = [int(m.group(1)) for versions in needs.versions.values() for v in versions
              if (m := GLIBC_VERSION.fullmatch(v))]
    return f"manylinux_2_{max(minors, default=17)}_x86_64"
