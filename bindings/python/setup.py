# SPDX-License-Identifier: Apache-2.0
"""The wheel's platform: with a copy of the library inside the package (put there by
build_wheel.sh) the wheel holds machine code and is tagged for a platform, on Linux the
manylinux tag the library qualifies for (wheel_platform.py); without one it stays pure
and the package looks for the library at run time (tavex.load_library)."""

import sys
import warnings
from pathlib import Path

from setuptools import setup
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from wheel_platform import manylinux_tag  # noqa: E402

LIBRARY_FILES = ("libTavex.so", "Tavex.dll")


def carries_library() -> bool:
    return any((HERE / "tavex" / name).is_file() for name in LIBRARY_FILES)


def platform_tag(machine: str) -> str:
    library = HERE / "tavex" / "libTavex.so"
    if not machine.startswith("linux_") or not library.is_file():
        return machine
    try:
        return manylinux_tag(library)
    except ValueError as fault:
        warnings.warn(f"the wheel is tagged {machine}, which package indexes refuse, since {fault}. "
                      "The library of the TavexPortable target (build/bindings/portable/libTavex.so) has the "
                      "C++ runtime linked in.")
        return machine


class LibraryDistribution(Distribution):
    # Counts the library as the machine code an extension module would be, so the files
    # go to the platform's library folder and the wheel is not pure.
    def has_ext_modules(self) -> bool:
        return carries_library()


commands = {}
try:
    from wheel.bdist_wheel import bdist_wheel

    class PlatformWheel(bdist_wheel):
        def get_tag(self) -> tuple[str, str, str]:
            python, abi, platform = super().get_tag()
            # The library is reached through ctypes, not the Python C API: any Python 3
            # on that platform can use it.
            return (python, abi, platform) if self.root_is_pure else ("py3", "none", platform_tag(platform))

    commands["bdist_wheel"] = PlatformWheel
except ImportError:  # building an sdist or installing in place needs no wheel package
    if {"bdist_wheel", "dist_info"} & set(sys.argv):  # pip asks for both
        sys.exit(f"building or pip-installing a wheel needs the wheel module, which {sys.executable} lacks "
                 "(Debian: python3-wheel, for Debian's python3)")

setup(distclass=LibraryDistribution, cmdclass=commands)
