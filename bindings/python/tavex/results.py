# SPDX-License-Identifier: Apache-2.0
"""Result codes of the sending exports and the exceptions that stand for them."""

from __future__ import annotations

from enum import IntEnum


class Result(IntEnum):
    """What a sending export returned."""

    CONFIRMED = 0
    """The card confirmed the command."""
    FAILED = 1
    """Failed without a usable answer: refused arguments, no socket or port, connection
    refused, card not connected to the server, no recognised reply, command not offered
    on that line."""
    NO_REPLY = 2
    """No reply within the time-out (network), or reading the serial port failed."""
    REFUSED = 3
    """The card refused the command (status "2")."""
    REFUSED_STATUS3 = 4
    """The card refused the command (status "3", network only)."""
    LINE_NOT_OPEN = 102
    """Calling-service family: the serial line did not open."""
    NOT_SENT = 201
    """Calling-service family: not sent."""

    @classmethod
    def _missing_(cls, value: object) -> "Result | None":
        # A code the library does not document (the voice module's own results pass
        # through SendAudio) still comes back as a Result rather than raising.
        if not isinstance(value, int):
            return None
        member = int.__new__(cls, value)
        member._name_ = f"CODE_{value}"
        member._value_ = value
        return member


class TavexError(Exception):
    """A sending export did not return CONFIRMED; ``result`` holds what it returned."""

    result: Result

    def __init__(self, result: int, call: str = "") -> None:
        self.result = Result(result)
        self.call = call
        where = f"{call}: " if call else ""
        super().__init__(f"{where}{self.result.name} ({int(self.result)})")


class SendFailed(TavexError):
    """Result 1: failed without a usable answer."""


class NoReply(TavexError):
    """Result 2: the card did not answer in time."""


class CardRefused(TavexError):
    """Result 3: the card refused the command (status "2")."""


class CardRefusedStatus3(CardRefused):
    """Result 4: the card refused the command (status "3")."""


class LineNotOpen(TavexError):
    """Result 102: the calling-service serial line did not open."""


class NotSent(TavexError):
    """Result 201: the calling-service command was not sent."""


_ERRORS: dict[int, type[TavexError]] = {
    Result.FAILED: SendFailed,
    Result.NO_REPLY: NoReply,
    Result.REFUSED: CardRefused,
    Result.REFUSED_STATUS3: CardRefusedStatus3,
    Result.LINE_NOT_OPEN: LineNotOpen,
    Result.NOT_SENT: NotSent,
}


def error_for(result: int, call: str = "") -> TavexError:
    """The exception for a failure code (``TavexError`` itself for undocumented codes)."""
    return _ERRORS.get(int(result), TavexError)(result, call)


def check(result: int, call: str = "") -> Result:
    """Returns ``Result.CONFIRMED`` for 0 and raises the matching ``TavexError`` otherwise."""
    if result != 0:
        raise error_for(result, call)
    return Result.CONFIRMED
