# SPDX-License-Identifier: Apache-2.0
"""Result codes of the sending exports and the exceptions that stand for them."""

from __future__ import annotations

from enum import IntEnum


class Result(IntEnum):
    """What a sending export returned.

    A result is true when the card confirmed, so ``if card.start_play():`` reads the way
    it is meant. This differs from the int it equals (``Result.CONFIRMED == 0`` still
    holds, ``bool(0)`` is False): test ``result.ok``, or compare with ``==``, where the
    intent should be plain to a C reader.
    """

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

    @property
    def ok(self) -> bool:
        """True when the card confirmed the command."""
        return self.value == 0

    def __bool__(self) -> bool:
        return self.ok

    @property
    def meaning(self) -> str:
        """One line of English for the result (as ``TavexResultText`` in tavex.h)."""
        return _MEANINGS.get(self.value, "not a Tavex result")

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


_MEANINGS = {
    0: "the card confirmed the command",
    1: "failed without a usable answer (bad arguments, no connection or port, no recognised reply, or not "
       "offered on this line)",
    2: "no reply from the card within the time-out (or the serial read failed)",
    3: "the card refused the command (status 2)",
    4: "the card refused the command (status 3)",
    102: "the serial line is not open",
    201: "not sent",
}


class TavexError(Exception):
    """A sending export did not return CONFIRMED: ``result`` holds what it returned,
    ``call`` the export, ``card`` the card or line it went to ("" when none)."""

    result: Result

    def __init__(self, result: int, call: str = "", card: str = "") -> None:
        self.result = Result(result)
        self.call = call
        self.card = card
        where = " ".join(filter(None, (call, f"to {card}" if card else "")))
        super().__init__(f"{where + ': ' if where else ''}{self.result.meaning} ({self.result.name}, "
                         f"{int(self.result)})")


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


def error_for(result: int, call: str = "", card: str = "") -> TavexError:
    """The exception for a failure code (``TavexError`` itself for undocumented codes)."""
    return _ERRORS.get(int(result), TavexError)(result, call, card)


def check(result: int, call: str = "", card: str = "") -> Result:
    """Returns ``Result.CONFIRMED`` for 0 and raises the matching ``TavexError`` otherwise."""
    if result != 0:
        raise error_for(result, call, card)
    return Result.CONFIRMED
