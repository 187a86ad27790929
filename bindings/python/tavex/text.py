# SPDX-License-Identifier: Apache-2.0
"""Texts for the library: GBK bytes for what a card shows, file-system bytes for paths."""

from __future__ import annotations

import os
import sys
import unicodedata
from typing import Union

Text = Union[str, bytes]
PathLike = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

__all__ = ["Text", "PathLike", "encode_text", "encode_path"]


def _no_nul(data: bytes, what: str) -> bytes:
    # The library reads zero-terminated texts: a NUL would cut the text short unseen.
    at = data.find(b"\0")
    if at >= 0:
        raise ValueError(f"{what} holds a NUL byte at position {at}; the library would stop reading there")
    return data


def _describe(character: str) -> str:
    name = unicodedata.name(character, "")
    return f"{character!r} (U+{ord(character):04X}{' ' + name if name else ''})"


def encode_text(value: Text, what: str = "text") -> bytes:
    """Encodes a text to GBK, the code page cards draw. ``bytes`` pass unchanged (for
    texts already in GBK, or control bytes). A character GBK cannot carry raises
    ``ValueError`` naming the character and its position."""
    if isinstance(value, bytes):
        return _no_nul(value, what)
    if not isinstance(value, str):
        raise TypeError(f"{what} must be str or bytes, not {type(value).__name__}")
    try:
        data = value.encode("gbk")
    except UnicodeEncodeError as error:
        bad = value[error.start]
        raise ValueError(f"{what}: the character {_describe(bad)} at position {error.start} cannot be written in GBK") from None
    return _no_nul(data, what)


def encode_path(value: PathLike, what: str = "path") -> bytes:
    """Encodes a file or device path the way the library opens it: the file-system
    encoding on POSIX, the ANSI code page on Windows."""
    raw = os.fspath(value)
    if isinstance(raw, bytes):
        return _no_nul(raw, what)
    if sys.platform == "win32":
        try:
            data = raw.encode("mbcs", "strict")
        except UnicodeEncodeError as error:
            bad = raw[error.start]
            raise ValueError(f"{what}: the character {_describe(bad)} at position {error.start} is not in the ANSI code page") from None
    else:
        data = os.fsencode(raw)
    return _no_nul(data, what)
