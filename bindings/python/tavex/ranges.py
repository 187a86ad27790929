# SPDX-License-Identifier: Apache-2.0
"""What each export argument's field on the card can carry, from the table the
command-line tool checks with too (``argument_ranges.json``, ``tools/common/README.md``
in the source tree: one entry per argument with a range, ``export``, ``argument``,
``low``, ``high`` and for some ``absent``, a value meaning "not given").

The library itself sends such a value cut to its field (page 300 arrives as page 44);
the classes of this package refuse it first with ``ValueError`` naming the argument.
``Library.call`` below them passes whatever the C types carry, as the library does.
"""

from __future__ import annotations

import json
import re
from collections.abc import Sequence
from pathlib import Path
from typing import Any

from ._exports import ARGUMENTS

__all__ = ["ABSENT", "RANGES", "check_arguments", "parameter_name"]

TABLE = Path(__file__).resolve().parent / "argument_ranges.json"


def _load(path: Path) -> tuple[dict[tuple[str, str], tuple[int, int]], dict[tuple[str, str], int]]:
    ranges, absent = {}, {}
    for entry in json.loads(path.read_text(encoding="utf-8"))["ranges"]:
        export, argument = entry["export"], entry["argument"]
        if argument not in ARGUMENTS.get(export, ()):
            raise ValueError(f"{path}: {export} has no argument {argument!r}")
        ranges[(export, argument)] = (int(entry["low"]), int(entry["high"]))
        if "absent" in entry:
            absent[(export, argument)] = int(entry["absent"])
    return ranges, absent


RANGES: dict[tuple[str, str], tuple[int, int]]
"""(export, argument): (low, high), both included."""
ABSENT: dict[tuple[str, str], int]
"""(export, argument): the value that means "not given", taken besides the range."""
RANGES, ABSENT = _load(TABLE)

# Where this package's keyword differs from the header's name turned into snake case.
_KEYWORDS = {"relayNo": "relay", "comPort": "port", **{f"d{n}": f"layout[{n - 1}]" for n in range(1, 11)}}
_EXPORT_KEYWORDS = {("AddTemplate_InternalText", f"p{n}"): name
                    for n, name in enumerate(("head1", "head2", "head3", "extra1", "extra2", "extra3"), start=1)}


def parameter_name(export: str, argument: str) -> str:
    """The name this package's classes give an export's argument."""
    return _EXPORT_KEYWORDS.get((export, argument)) or _KEYWORDS.get(argument) \
        or re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", argument).lower()


def check_arguments(export: str, args: Sequence[Any]) -> None:
    """Raises ``ValueError`` for the first argument of ``export`` outside its range."""
    for argument, value in zip(ARGUMENTS[export], args):
        bounds = RANGES.get((export, argument))
        if bounds is None or not isinstance(value, int) or value == ABSENT.get((export, argument)):
            continue
        if not bounds[0] <= value <= bounds[1]:
            raise ValueError(f"{parameter_name(export, argument)} = {value} is outside {bounds[0]}..{bounds[1]}, "
                             f"what the card's field for {export}'s {argument} can carry")
