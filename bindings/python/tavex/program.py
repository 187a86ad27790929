# SPDX-License-Identifier: Apache-2.0
"""Display programs: pages, areas and templates, built here and sent in one call."""

from __future__ import annotations

from collections.abc import Sequence
from dataclasses import dataclass, field
from typing import Any

from .library import Library, load_library
from .lines import Card
from .ranges import check_arguments
from .results import Result, error_for
from .text import PathLike, Text, encode_path, encode_text

__all__ = ["Program"]

# Pages the library holds from a program that was added but not sent successfully: the
# library has one program per process and keeps it after a failed send.
_held_pages: set[int] = set()


@dataclass
class _Page:
    areas: list[int] = field(default_factory=list)  # templates per area


class Program:
    """A display program built step by step, then sent whole with ``send``.

    >>> program = Program()
    >>> program.add_page(1).add_area(1, 0, 0, 128, 32).add_internal_text(1, "Welcome", uid=456)
    >>> program.send(Card("192.168.0.231"))

    Each method checks what the library would refuse (an area before its page, a second
    area while the last one is empty, a template before the page's first area) and
    raises ``ValueError`` at once. Templates go to the named page's last area.
    ``send`` hands the steps to the library and sends; the program stays here and can be
    sent again. Only one program can be sent at a time in a process.
    """

    def __init__(self) -> None:
        self._steps: list[tuple[str, tuple[Any, ...]]] = []
        self._pages: dict[int, _Page] = {}

    def __repr__(self) -> str:
        return f"Program({len(self._pages)} pages, {len(self._steps)} steps)"

    def _page(self, page_no: int, what: str) -> _Page:
        page = self._pages.get(page_no)
        if page is None:
            raise ValueError(f"{what}: no page {page_no}; add it with add_page first")
        return page

    def _template(self, page_no: int, what: str, name: str, *args: Any) -> "Program":
        page = self._page(page_no, what)
        if not page.areas:
            raise ValueError(f"{what}: page {page_no} has no area yet")
        check_arguments(name, (page_no,) + args)
        page.areas[-1] += 1
        self._steps.append((name, (page_no,) + args))
        return self

    def add_page(self, page_no: int, start: Text = "00:00", end: Text = "24:00", param: int = 0) -> "Program":
        """Adds page ``page_no``, shown daily from ``start`` to ``end``; adding an
        existing page number again empties that page."""
        step = (page_no, encode_text(start, "start"), encode_text(end, "end"), param)
        check_arguments("AddShowPage", step)
        self._pages[page_no] = _Page()
        self._steps.append(("AddShowPage", step))
        return self

    def add_area(self, page_no: int, x: int, y: int, width: int, height: int) -> "Program":
        """Adds an area (pixels; x and width travel in units of 8) to the page."""
        page = self._page(page_no, "add_area")
        if page.areas and page.areas[-1] == 0:
            raise ValueError(f"add_area: the last area of page {page_no} has no template yet")
        check_arguments("AddArea", (page_no, x, y, width, height))
        page.areas.append(0)
        self._steps.append(("AddArea", (page_no, x, y, width, height)))
        return self

    def add_internal_text(self, page_no: int, text: Text, *, uid: int = 1, colour_mode: int = 0, head1: int = 9,
                          head2: int = 1, head3: int = 1, extra1: int = 3, extra2: int = 1,
                          extra3: int = 3) -> "Program":
        """A text the card draws with its own font (values as ``Card.send_internal_text``)."""
        return self._template(page_no, "add_internal_text", "AddTemplate_InternalText", encode_text(text), uid,
                              colour_mode, head1, head2, head3, extra1, extra2, extra3, 0)

    def add_collect_data(self, page_no: int, text: Text = "", *, type_no: int = 41, colour_mode: int = 0,
                         c1: int = 1, c2: int = 1, c3: int = 1) -> "Program":
        """A place for collected values of ``type_no``."""
        return self._template(page_no, "add_collect_data", "AddTemplate_CollectData", encode_text(text), type_no,
                              colour_mode, c1, c2, c3)

    def add_date_time(self, page_no: int, *, uid: int = 1, colour_mode: int = 0,
                      layout: Sequence[int] = (1, 1, 1, 1, 1, 1, 0, 1, 1, 1), head3: int = 2) -> "Program":
        """The card's clock, laid out by ten values (as ``Card.send_date_time``)."""
        if len(layout) != 10:
            raise ValueError(f"add_date_time: layout takes ten values, not {len(layout)}")
        return self._template(page_no, "add_date_time", "AddTemplate_DateTime", uid, colour_mode, *layout, head3, 0)

    def add_image_group(self, page_no: int, paths: Sequence[PathLike], *, uid: int = 1, colour_mode: int = 0,
                        p1: int = 9, p2: int = 1, p3: int = 1) -> "Program":
        """A group of BMP or PNG images, converted for the area when the program is sent."""
        encoded = [encode_path(p, "image path") for p in paths]
        if not encoded:
            raise ValueError("add_image_group: no image")
        if any(b"," in p for p in encoded):
            raise ValueError("add_image_group: the library splits image paths at ',', so a path cannot hold one")
        return self._template(page_no, "add_image_group", "AddTemplate_ImageGroup", b",".join(encoded), uid,
                              colour_mode, p1, p2, p3)

    def add_line_up(self, page_no: int, text: Text = "", *, head3: int = 1, a4: int = 0, a5: int = 1, a6: int = 2,
                    first: int = 7, a8: int = 0) -> "Program":
        """A queue-calling line place."""
        return self._template(page_no, "add_line_up", "AddTemplate_LineUp", encode_text(text), head3, a4, a5, a6,
                              first, a8)

    def send(self, card: Card, *, raise_errors: bool | None = None) -> Result:
        """Builds the program in the library and sends it to ``card`` (index frame, then
        one frame per template). ``raise_errors`` defaults to the card's setting."""
        library: Library = card.library or load_library()
        stale = _held_pages - set(self._pages)
        if stale:
            raise RuntimeError(f"the library still holds page(s) {sorted(stale)} of a program that was not sent; "
                               "send that program again first")
        for name, args in self._steps:
            if library.call(name, *args) != 0:
                _held_pages.update(self._pages)
                raise ValueError(f"{name}{args!r} was refused by the library")
        _held_pages.update(self._pages)
        result = Result(library.call("SendTemplateData_Net", card._ip, card.line))
        if result == Result.CONFIRMED:
            _held_pages.clear()
        if (card.raise_errors if raise_errors is None else raise_errors) and result != Result.CONFIRMED:
            raise error_for(result, "SendTemplateData_Net", card._where())
        return result
