# SPDX-License-Identifier: Apache-2.0
"""Every network command of Card reaches the virtual card with the bytes the header
documents; TCP and the card's own connection to our server carry them as UDP does."""

from __future__ import annotations

import ctypes
import time

import pytest

import tavex
from conftest import expect_one_frame, next_address, next_server_port

HEADER = "fe5c4b89"
WELCOME = "欢迎光临"
WELCOME_GBK = "bbb6d3adb9e2c1d9"

# (what, call on a Card, pieces of the one event line it leaves)
CASES = [
    ("start playing", lambda c: c.start_play(), ['"hex":"fe5c4b8913000000510000000000000000ffff"']),
    ("stop playing", lambda c: c.stop_play(), ['"hex":"fe5c4b8913000000520000000000000000ffff"']),
    ("show page", lambda c: c.play_show_page(3), ['"hex":"fe5c4b891500000066000000000200000003fcffff"']),
    ("relay switch", lambda c: c.relay_switch(2, 1),
     ['"hex":"fe5c4b8923000000610000000010000000ff00fc03' + "ff00" * 6 + 'ffff"']),
    ("relay delay", lambda c: c.relay_delay(1, 16),
     ['"hex":"fe5c4b8923000000610000000010000000bf40' + "ff00" * 7 + 'ffff"']),
    ("brightness", lambda c: c.set_bright(6), ['"hex":"fe5c4b891700000076000000000400000000ff06f9ffff"']),
    ("collected value", lambda c: c.send_collection_data("2015", type_no=41),
     ['"bytes":28', "000000290011110432303135ffff"]),
    ("collected batch", lambda c: c.send_collection_data_batch([("21.5", 42), ("63%", 43)], extra1=2),
     ['"name":"collected data batch"', "2a00221104" + "32312e35" + "2b00221103" + "363325"]),
    ("internal text", lambda c: c.send_internal_text(WELCOME, uid=5, width=64, height=16, colour_mode=1),
     ['"uid":"000000005"', '"width":64', '"height":16', '"colour_mode":1', f'"text_gbk":"{WELCOME_GBK}"',
      '"extra":[3,1,3]', '"head":"090101"']),
    ("internal text, custom switch", lambda c: c.send_internal_text_custom("AB", uid=6, switch_value=1),
     ['"uid":"000000006"', '"switch_flag":1', '"text":"AB"']),
    ("internal text batch", lambda c: c.send_internal_text_batch(["a", WELCOME], uids=[12, 13]),
     ['"name":"content batch"', '"uid":"000000012"', '"text":"a"', '"uid":"000000013"',
      f'"text":"{WELCOME}"', '"last":true']),
    ("voice", lambda c: c.play_voice("AB", forward_port=3),
     ['"name":"voice"', HEADER + "1c00000068030000000900000" + "0fd000401004142" + "0000ffff"]),
    ("voice with tags", lambda c: c.play_voice("AB", volume=5, sound_prefix=1, voice_tag=1),
     ["fd0016010" + "0" + "[v5]sound101 [m3] AB".encode().hex() + "0000ffff"]),
    ("line", lambda c: c.send_line_up("A"), ["01000a005300011f41" + "0007ffff"]),
    ("line, last page", lambda c: c.send_line_up("AB" * 10, chars_per_page=4, window_no=7),
     ['"window":7', '"text":"ABAB"']),
    ("date and time", lambda c: c.send_date_time(uid=456, head3=2),
     ['"bytes":86', "3030303030303435362c000002" + "303130313031393931323331" + "0e000000" + "55aa0000313231313131"
      + "01000000110000000100818111110" + "1ff0001000100010000002d312c"]),
    ("clock check", lambda c: c.time_check(), ['"name":"clock check"', '"weekday":"ok"', '"clock text":"ok"']),
    ("coordinate text", lambda c: c.send_coordinate_text("AB", 300, 8, extra1=1, extra2=2, extra3=3),
     ["802c010800000123024142ffff"]),
    ("play image group", lambda c: c.play_image_group(), ["01fe0005000001000200010100ffff"]),
]


@pytest.mark.parametrize("what,call,pieces", CASES, ids=[c[0] for c in CASES])
def test_every_network_command_sends_its_bytes(net_card, what, call, pieces):
    card = tavex.Card(net_card.address, line=tavex.UDP)
    expect_one_frame(net_card, lambda: call(card), '"channel":"udp"', *pieces)
    assert net_card.events(event="error") == []


def test_tcp_carries_the_same_frame(net_card):
    card = tavex.Card(net_card.address, line=tavex.TCP)
    expect_one_frame(net_card, lambda: card.play_show_page(3), '"channel":"tcp"',
                     '"hex":"fe5c4b891500000066000000000200000003fcffff"')


def test_settings_reach_the_wire(net_card):
    # The bound local address is the datagram's source the card sees.
    assert tavex.bind_network_card("127.202.255.1", 0) == 0
    try:
        expect_one_frame(net_card, tavex.Card(net_card.address).start_play, '"peer":"127.202.255.1:')
    finally:
        tavex.bind_network_card("127.0.0.1", 0)
    tavex.set_chn_code_mode(1)  # accepted, no effect
    tavex.set_receive_timeout(50)


def test_resend_reaches_a_card_that_answers_late(make_card):
    address = next_address()
    sim = make_card("--address", address, "--listen", "--reply", "silent,accept")
    card = tavex.Card(address)
    assert tavex.set_resend_times(1) == 1
    assert card.start_play() == tavex.Result.CONFIRMED
    assert len(sim.events('"name":"start playing"')) == 2


def test_server_connection_reaches_the_card_that_connected(make_card):
    address = next_address()
    port = next_server_port()
    assert tavex.open_server(port) == tavex.Result.CONFIRMED
    try:
        sim = make_card("--address", address, "--connect", f"{address}:{port}")
        card = tavex.Card(address, line=tavex.SERVER)
        # The server registers the card once it has the answer to its greeting; until
        # then a send finds no card and fails at once.
        deadline = time.monotonic() + 5
        while card.stop_play() == tavex.Result.FAILED and time.monotonic() < deadline:
            time.sleep(0.005)
        expect_one_frame(sim, lambda: card.play_show_page(2), '"channel":"server"', '"page":2')
        assert sim.events(event="greeting")
    finally:
        assert tavex.close_server() == tavex.Result.CONFIRMED


def _server_cards_once(expected: list[str]) -> list[str]:
    """The server's card list once it equals ``expected``, or as it is after five seconds:
    cards connect and hang up on their own schedule."""
    deadline = time.monotonic() + 5
    while (cards := tavex.server_cards()) != expected and time.monotonic() < deadline:
        time.sleep(0.005)
    return cards


def test_server_cards_lists_the_connected_cards_in_order(make_card):
    first, second = next_address(), next_address()
    port = next_server_port()
    assert tavex.open_server(port) == tavex.Result.CONFIRMED
    try:
        assert tavex.server_cards() == []
        sim = make_card("--address", first, "--connect", f"{first}:{port}")
        assert _server_cards_once([first]) == [first]
        make_card("--address", second, "--connect", f"{second}:{port}")
        assert _server_cards_once([first, second]) == [first, second]
        assert sim.stop() == 0
        assert _server_cards_once([second]) == [second]
    finally:
        assert tavex.close_server() == tavex.Result.CONFIRMED
    assert tavex.server_cards() == []


class _GrowingList:
    """Stands in for the library: the list grows by one card between each size asked for
    and the buffer that follows, twice, before it fits."""

    def __init__(self) -> None:
        self.lists = [b"127.0.0.2", b"127.0.0.2,127.0.0.3", b"127.0.0.2,127.0.0.3,127.0.0.4"]
        self.sizes: list[int] = []

    def call(self, name: str, buffer, size: int) -> int:
        assert name == "GetServerCards"
        self.sizes.append(size)
        text = self.lists[min(len(self.sizes) - 1, len(self.lists) - 1)]
        if buffer is None or size < len(text) + 1:
            return -(len(text) + 1)
        ctypes.memmove(buffer, text + b"\0", len(text) + 1)
        return text.count(b",") + 1


def test_server_cards_asks_again_when_the_list_grew_in_between():
    growing = _GrowingList()
    assert tavex.server_cards(library=growing) == ["127.0.0.2", "127.0.0.3", "127.0.0.4"]
    assert growing.sizes == [0, 10, 20, 30]
