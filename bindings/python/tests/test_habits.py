# SPDX-License-Identifier: Apache-2.0
"""What Python developers expect of a package: results that read the right way in an
``if``, type hints that resolve, lines that are context managers, and exceptions that
say which card and which call."""

from __future__ import annotations

import inspect
import os
import re
import typing

import pytest

import tavex
from conftest import ROOT, next_address, next_com_port


def header_result_texts() -> dict[int, str]:
    """TavexResultText of include/tavex.h: result code -> its line of English."""
    header = (ROOT / "include" / "tavex.h").read_text(encoding="utf-8")
    codes = {m[0]: int(m[1]) for m in re.findall(r"#define (TAVEX_RESULT_\w+) (\d+)", header)}
    body = header[header.index("TavexResultText(int result)"):]
    body = body[:body.index("default:")]
    texts = {}
    for name, literals in re.findall(r"case (TAVEX_RESULT_\w+):\s*return((?:\s*\"[^\"]*\")+);", body):
        texts[codes[name]] = "".join(re.findall(r"\"([^\"]*)\"", literals))
    return texts


def test_results_are_true_when_confirmed_and_say_what_they_mean():
    texts = header_result_texts()
    assert set(texts) == {0, 1, 2, 3, 4, 102, 201}
    for code, text in texts.items():
        result = tavex.Result(code)
        assert result.meaning == text
        assert bool(result) is result.ok is (code == 0)
    assert tavex.Result.CONFIRMED == 0 and tavex.Result(-7).meaning == "not a Tavex result"


def public_callables() -> list[tuple[str, object]]:
    found = []
    for name in tavex.__all__:
        obj = getattr(tavex, name)
        if inspect.isclass(obj):
            for member, value in inspect.getmembers(obj):
                if member.startswith("_") and member not in ("__init__", "__enter__", "__exit__"):
                    continue
                if isinstance(inspect.getattr_static(obj, member), property):
                    value = inspect.getattr_static(obj, member).fget
                if inspect.isfunction(value) and value.__module__.startswith("tavex"):
                    found.append((f"{name}.{member}", value))
        elif inspect.isfunction(obj):
            found.append((name, obj))
    return found


def test_every_public_type_hint_resolves():
    checked = public_callables()
    assert any(name == "Card.send_program" for name, _ in checked)
    unresolved = []
    for name, function in checked:
        try:
            typing.get_type_hints(function)
        except Exception as error:  # noqa: BLE001 - every kind of failure is the finding
            unresolved.append(f"{name}: {error!r}")
    assert unresolved == []


def open_descriptors_of(path: str) -> list[str]:
    target = os.path.realpath(path)
    found = []
    for fd in os.listdir("/proc/self/fd"):
        try:
            if os.readlink(f"/proc/self/fd/{fd}") == target:
                found.append(fd)
        except OSError:
            pass
    return found


def test_a_serial_line_in_a_with_block_lets_its_port_go(serial_card):
    with tavex.SerialLine(serial_card.com, device=serial_card.link) as line:
        assert line.play_show_page(3)
        assert open_descriptors_of(serial_card.link), "the library holds the port while the line is in use"
    assert open_descriptors_of(serial_card.link) == []
    with pytest.raises(RuntimeError, match=f"SerialLine\\({serial_card.com}, .* is closed"):
        line.play_show_page(3)
    # The port opens afresh for the next line (the mapping is made again here).
    with tavex.SerialLine(serial_card.com, device=serial_card.link) as again:
        assert again.play_show_page(4)
    assert [e["fields"]["page"] for e in serial_card.events('"name":"play show page"')] == [3, 4]


def test_a_card_in_a_with_block_is_closed_after_it(net_card):
    with tavex.Card(net_card.address) as card:
        assert card.start_play()
    with pytest.raises(RuntimeError, match="is closed"):
        card.start_play()
    assert len(net_card.events()) == 1


@pytest.mark.parametrize("make,pieces", [
    (lambda address, com: tavex.Card(address, raise_errors=True), ["card {address} over UDP", "PlayShowPage_Net"]),
    (lambda address, com: tavex.Card(address, tavex.TCP, raise_errors=True),
     ["card {address} over TCP", "PlayShowPage_Net"]),
], ids=["udp", "tcp"])
def test_an_exception_names_the_card_and_the_call(make_card, make, pieces):
    address = next_address()
    make_card("--address", address, "--listen", "--reply", "refuse2")
    with pytest.raises(tavex.CardRefused) as caught:
        make(address, None).play_show_page(2)
    message = str(caught.value)
    for piece in pieces:
        assert piece.format(address=address) in message, message
    assert "the card refused the command (status 2)" in message
    assert caught.value.card == pieces[0].format(address=address) and caught.value.call == "PlayShowPage_Net"


def test_a_serial_exception_names_the_port_and_address(make_card):
    card = make_card("--serial", "--link", "{dir}/tty", "--rs485-address", "5", "--reply", "refuse2")
    com = next_com_port()
    with tavex.SerialLine(com, line=tavex.RS485, address="5", device=card.link, raise_errors=True) as line:
        with pytest.raises(tavex.CardRefused, match=f"PlayShowPage_Com to the card at RS485 address 5 on COM{com}"):
            line.play_show_page(2)
