# SPDX-License-Identifier: Apache-2.0
"""Every byte on every line: ``with tavex.trace(callback):`` has the library tell
``callback`` of each frame it writes and each answer it reads while the block runs.

    def show(event):
        print(event.line, event.peer, event.kind, event.data.hex(), event.note)

    with tavex.trace(show):
        card.start_play()

The callback runs on the thread that made the call, inside it, and must not call the
library; an exception it raises is raised again when the block ends (the first one, if
several). Blocks may nest: the inner one's callback hears the calls made inside it.
"""

from __future__ import annotations

import ctypes
import threading
from collections.abc import Callable, Iterator
from contextlib import contextmanager
from dataclasses import dataclass

from ._exports import TRACE_CALLBACK
from .library import Library, load_library

__all__ = ["TraceEvent", "trace"]

KINDS = {1: "attempt", 2: "written", 3: "read", 4: "timed out", 5: "note", 6: "result"}
LINES = {1: "udp", 2: "tcp", 3: "server", 4: "serial", 5: "calling"}


@dataclass(frozen=True)
class TraceEvent:
    """One event of a call: ``kind`` is "attempt", "written", "read", "timed out", "note"
    or "result"; ``line`` "udp", "tcp", "server", "serial" (the ``_Com`` commands) or
    "calling" (the calling-service family); ``data`` the bytes written or read."""

    kind: str
    line: str
    peer: str
    attempt: int
    data: bytes
    milliseconds: int
    result: int
    note: str


def _event_of(event: ctypes.Structure) -> TraceEvent:
    data = ctypes.string_at(event.bytes, event.length) if event.bytes and event.length > 0 else b""
    return TraceEvent(KINDS.get(event.kind, str(event.kind)), LINES.get(event.line, str(event.line)),
                      (event.peer or b"").decode("ascii", "replace"), event.attempt, data, event.milliseconds,
                      event.result, (event.note or b"").decode("utf-8", "replace"))


_lock = threading.Lock()
_active: list[object] = []  # the C callbacks of the open blocks, innermost last


@contextmanager
def trace(callback: Callable[[TraceEvent], object], *, library: Library | None = None) -> Iterator[None]:
    """Calls ``callback`` with a ``TraceEvent`` for everything the library does on its
    lines while the block runs."""
    lib = library or load_library()
    set_callback = lib.functions["SetTraceCallback"]
    raised: list[BaseException] = []

    def forward(event: ctypes.Structure, _context: object) -> None:
        try:
            callback(_event_of(event.contents))
        except BaseException as error:  # nothing may unwind through the library
            if not raised:
                raised.append(error)

    c_callback = TRACE_CALLBACK(forward)
    with _lock:
        _active.append(c_callback)
        set_callback(c_callback, None)
    try:
        yield
    finally:
        with _lock:
            _active.remove(c_callback)
            # Once this returns no call of the block's callback runs any more.
            set_callback(_active[-1] if _active else TRACE_CALLBACK(), None)
    if raised:
        raise raised[0]
