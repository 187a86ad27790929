# SPDX-License-Identifier: Apache-2.0
"""The library's process-wide settings and its card connection server."""

from __future__ import annotations

import ctypes

from typing import Any

from .library import Library, load_library
from .ranges import check_arguments
from .results import Result, check
from .text import PathLike, encode_path

__all__ = ["set_timeout", "set_receive_timeout", "set_resend_times", "bind_network_card", "set_chn_code_mode",
           "map_com_port", "open_server", "close_server", "server_cards"]


def _lib(library: Library | None) -> Library:
    return library or load_library()


def _call(library: Library | None, name: str, *args: Any) -> int:
    check_arguments(name, args)
    return _lib(library).call(name, *args)


def set_timeout(send_ms: int, receive_ms: int, *, library: Library | None = None) -> None:
    """Send and receive time-outs in milliseconds (below 10 counts as 10; default 100)."""
    _call(library, "SetTimeOut", send_ms, receive_ms)


def set_receive_timeout(ms: int, *, library: Library | None = None) -> None:
    """Sets both time-outs to ``ms``."""
    _call(library, "SetReceiveTimeOut", ms)


def set_resend_times(times: int, *, library: Library | None = None) -> int:
    """Re-sends after an unanswered attempt: 0 means one attempt, 2 up to three."""
    return _call(library, "SetReSendTimes", times)


def bind_network_card(ip: str = "127.0.0.1", port: int = 8801, *, library: Library | None = None) -> int:
    """Local address and port of UDP sends; "127.0.0.1" means any local address and
    port 0 lets the system choose. Returns ``port``."""
    return _call(library, "BindNetworkCard", ip.encode("ascii"), port)


def set_chn_code_mode(mode: int, *, library: Library | None = None) -> None:
    """Accepted for compatibility; has no effect."""
    _call(library, "SetChnCodeMode", mode)


def map_com_port(port: int, device: PathLike | None, *, library: Library | None = None) -> Result:
    """Makes ``COM<port>`` open ``device`` (e.g. a ``/dev/serial/by-id/...`` link);
    ``None`` removes the mapping. Raises ``ValueError`` when the library refuses it."""
    path = None if device is None else encode_path(device, "device path")
    if _call(library, "MapComPort", port, path) != 0:
        raise ValueError(f"COM{port} cannot be mapped to {device!r} (port below 1 or path too long)")
    return Result.CONFIRMED


def open_server(port: int, *, library: Library | None = None) -> Result:
    """Listens on TCP ``port`` for cards that connect to this host (net mode SERVER)."""
    return check(_call(library, "OpenServer", port), "OpenServer", f"the card server on port {port}")


def close_server(*, library: Library | None = None) -> Result:
    """Stops every running server and closes the card connections."""
    return check(_call(library, "CloseServer"), "CloseServer")


def server_cards(*, library: Library | None = None) -> list[str]:
    """IP addresses of the cards connected to the card server, in the order they connected."""
    lib = _lib(library)
    size = -lib.call("GetServerCards", None, 0)
    while True:
        buffer = ctypes.create_string_buffer(max(size, 1))
        count = lib.call("GetServerCards", buffer, len(buffer))
        if count >= 0:
            text = buffer.value.decode("ascii")
            return text.split(",") if text else []
        # A card connected between the two calls: ask again with the size it needs now.
        size = -count
