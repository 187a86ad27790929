# SPDX-License-Identifier: Apache-2.0
"""The wheel's platform: with a copy of the library inside the package (put there by
whoever builds the wheel, e.g. the test command) the wheel is tagged for this machine's
platform, since it then holds machine code; without one it stays pure and the package
looks for the library at run time (tavex.load_library)."""

from pathlib import Path

from setuptools import setup
from setuptools.dist import Distribution

LIBRARY_FILES = ("libTavex.so", "Tavex.dll")


def carries_library() -> bool:
    package = Path(__file__).resolve().parent / "tavex"
    return any((package / name).is_file() for name in LIBRARY_FILES)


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
            return (python, abi, platform) if self.root_is_pure else ("py3", "none", platform)

    commands["bdist_wheel"] = PlatformWheel
except ImportError:  # building an sdist or installing in place needs no wheel package
    pass

setup(distclass=LibraryDistribution, cmdclass=commands)
