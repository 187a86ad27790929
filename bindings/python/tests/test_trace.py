# SPDX-License-Identifier: Apache-2.0
"""``with tavex.trace(callback):`` tells of every frame and answer: the frames written are
the ones the virtual card read, on every kind of line, and nothing is told after the block."""

from __future__ import annotations

import pytest

import tavex

# (line fixture, how to reach the card, expected line name)
LINES = [
    ("net_card", lambda card: tavex.Card(card.address, line=tavex.UDP), "udp"),
    ("net_card", lambda card: tavex.Card(card.address, line=tavex.TCP), "tcp"),
    ("serial_card", lambda card: tavex.SerialLine(card.com, 9600), "serial"),
    ("serial_card", lambda card: tavex.SerialLine(card.com, 9600, tavex.RS485, address="1"), "serial"),
]


@pytest.mark.parametrize("fixture, reach, line", LINES, ids=["udp", "tcp", "rs232", "rs485"])
def test_the_trace_tells_what_the_card_read(request, fixture, reach, line):
    card = request.getfixturevalue(fixture)
    events: list[tavex.TraceEvent] = []
    target = reach(card)
    with tavex.trace(events.append):
        result = target.play_show_page(3)
    assert target.play_show_page(4) == 0  # after the block: not traced
    assert result == 0
    assert {e.line for e in events} == {line}
    assert [e.kind for e in events][0] == "attempt"
    assert events[-1].kind == "result" and events[-1].result == int(result)
    written = [e.data.hex() for e in events if e.kind == "written"]
    assert written == [frame["hex"] for frame in card.events()][:1]
    answers = [e for e in events if e.kind == "read" and not e.note]
    assert len(answers) == 1 and answers[0].data[:1] == b"\xfe"


def test_a_silent_card_times_out_and_an_exception_comes_back(make_card):
    from conftest import next_address
    address = next_address()
    make_card("--address", address, "--listen", "--reply", "silent")
    card = tavex.Card(address)
    kinds: list[str] = []

    def refuse(event: tavex.TraceEvent) -> None:
        kinds.append(event.kind)
        if event.kind == "result":
            raise RuntimeError("from the callback")

    with pytest.raises(RuntimeError, match="from the callback"):
        with tavex.trace(refuse):
            assert card.start_play() == 2
    assert kinds == ["attempt", "written", "timed out", "result"]
