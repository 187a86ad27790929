# SPDX-License-Identifier: Apache-2.0
"""Drive LED display controller cards through the Tavex library (ctypes, no other
dependency).

    import tavex
    card = tavex.Card("192.168.0.231", line=tavex.UDP)
    card.send_internal_text("欢迎光临", width=128, height=32, uid=456)

Texts are ``str`` (encoded to GBK; a character GBK lacks raises ``ValueError``) or
GBK ``bytes``. Commands return a ``Result``; pass ``raise_errors=True`` to get a
``TavexError`` subclass instead of a failure result. The library is found through
``load_library``: an explicit path, ``TAVEX_LIBRARY``, next to this package, then the
system's loader.
"""

from .calling import CallingService
from .library import Library, library_file_name, load_library
from .lines import RS232, RS485, SERVER, TCP, UDP, Card, LineType, NetMode, SerialLine
from .program import Program
from .results import (CardRefused, CardRefusedStatus3, LineNotOpen, NoReply, NotSent, Result, SendFailed, TavexError,
                      check, error_for)
from .settings import (bind_network_card, close_server, map_com_port, open_server, server_cards, set_chn_code_mode,
                       set_receive_timeout, set_resend_times, set_timeout)
from .text import encode_path, encode_text
from .trace import TraceEvent, trace

__all__ = [
    "Card", "SerialLine", "CallingService", "Program", "NetMode", "LineType", "UDP", "TCP", "SERVER", "RS232",
    "RS485", "Result", "TavexError", "SendFailed", "NoReply", "CardRefused", "CardRefusedStatus3", "LineNotOpen",
    "NotSent", "check", "error_for", "Library", "load_library", "library_file_name", "set_timeout",
    "set_receive_timeout", "set_resend_times", "bind_network_card", "set_chn_code_mode", "map_com_port",
    "open_server", "close_server", "server_cards", "encode_text", "encode_path", "trace", "TraceEvent",
]
__version__ = "1.0.0"
