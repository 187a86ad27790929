# SPDX-License-Identifier: Apache-2.0
"""Finding and loading the shared library, with every export declared."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import struct
import sys
import threading
from pathlib import Path
from typing import Any

from ._exports import BUFFER, EXPORTS

__all__ = ["Library", "load_library", "library_file_name"]

_INT_RANGES = {
    ctypes.c_int: (-(2**31), 2**31 - 1),
    ctypes.c_byte: (-128, 127),
}


def library_file_name() -> str:
    """The library's file name on this platform."""
    return "Tavex.dll" if sys.platform == "win32" else "libTavex.so"


class Library:
    """The loaded library: ``functions`` maps every export's name to its declared
    ctypes function; ``call`` checks the numbers before calling."""

    def __init__(self, path: str | os.PathLike[str]) -> None:
        self.path = os.fspath(path)
        if sys.platform == "win32":
            # WinDLL: stdcall on 32-bit Windows (the only convention there is on 64-bit).
            self._dll: Any = ctypes.WinDLL(self.path)
        else:
            self._dll = ctypes.CDLL(self.path)
        self.functions: dict[str, Any] = {}
        for name, (restype, argtypes) in EXPORTS.items():
            function = getattr(self._dll, name)
            function.restype = restype
            function.argtypes = list(argtypes)
            self.functions[name] = function

    def call(self, name: str, *args: Any) -> int:
        """Calls export ``name``. Numbers must fit their C type: ctypes would otherwise
        cut them silently and send another value than the caller gave."""
        _, argtypes = EXPORTS[name]
        if len(args) != len(argtypes):
            raise TypeError(f"{name} takes {len(argtypes)} arguments, {len(args)} given")
        for position, (value, ctype) in enumerate(zip(args, argtypes), start=1):
            limits = _INT_RANGES.get(ctype)
            if ctype is BUFFER:
                if value is not None and not (isinstance(value, ctypes.Array) and value._type_ is ctypes.c_char):
                    raise TypeError(f"{name}: argument {position} must be a ctypes char array "
                                    f"(ctypes.create_string_buffer), not {type(value).__name__}")
                continue
            if limits is None:
                if value is not None and not isinstance(value, bytes):
                    raise TypeError(f"{name}: argument {position} must be bytes, not {type(value).__name__}")
                continue
            if not isinstance(value, int):
                raise TypeError(f"{name}: argument {position} must be an int, not {type(value).__name__}")
            if not limits[0] <= value <= limits[1]:
                raise ValueError(f"{name}: argument {position} ({value}) is outside {limits[0]}..{limits[1]}")
        result = self.functions[name](*args)
        return 0 if result is None else int(result)

    def __repr__(self) -> str:
        return f"Library({self.path!r})"


_lock = threading.Lock()
_loaded: Library | None = None


def _candidates(path: str | os.PathLike[str] | None) -> list[str]:
    if path is not None:
        return [os.fspath(path)]
    found = []
    from_environment = os.environ.get("TAVEX_LIBRARY")
    if from_environment:
        found.append(from_environment)
    beside = Path(__file__).resolve().parent / library_file_name()
    if beside.is_file():
        found.append(str(beside))
    # The loader's own search (LD_LIBRARY_PATH, the cache, PATH on Windows).
    found.append(ctypes.util.find_library("Tavex") or library_file_name())
    return found


def load_library(path: str | os.PathLike[str] | None = None) -> Library:
    """Loads the library once per process and returns it.

    Search order: ``path`` when given, else the ``TAVEX_LIBRARY`` environment variable,
    a ``libTavex.so`` / ``Tavex.dll`` next to this package, then the loader's search.
    The first candidate that exists is loaded; an explicit path or ``TAVEX_LIBRARY``
    that cannot be loaded is an error rather than a silent fall-back. Later calls return
    the library already loaded (the library keeps process-wide state, so one copy is
    all a process should use); naming another path then raises ``RuntimeError``.
    """
    global _loaded
    with _lock:
        if _loaded is not None:
            if path is not None and os.path.abspath(os.fspath(path)) != os.path.abspath(_loaded.path):
                raise RuntimeError(f"the library is already loaded from {_loaded.path}")
            return _loaded
        errors = []
        for candidate in _candidates(path):
            try:
                _loaded = Library(candidate)
                return _loaded
            except OSError as error:
                if path is not None or candidate == os.environ.get("TAVEX_LIBRARY"):
                    raise OSError(f"cannot load the Tavex library from {candidate}: {error}") from error
                errors.append(f"{candidate}: {error}")
        bits = struct.calcsize("P") * 8
        beside = Path(__file__).resolve().parent / library_file_name()
        if not beside.is_file():
            # A pure wheel carries no library: say where one would have been found.
            errors.insert(0, f"{beside}: no such file")
        if path is None and not os.environ.get("TAVEX_LIBRARY"):
            errors.insert(0, "TAVEX_LIBRARY: not set")
        raise OSError(
            f"cannot find the Tavex library ({library_file_name()}, {bits}-bit); set TAVEX_LIBRARY "
            "or pass its path to tavex.load_library(). Looked at: " + "; ".join(errors)
        )
