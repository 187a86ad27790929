# SPDX-License-Identifier: Apache-2.0
"""Numbers the card's field cannot carry are refused by the classes, naming the argument,
before anything is sent; the table they come from is the one the command-line tool uses;
the raw layer below passes them on as the library does."""

from __future__ import annotations

import json
import re

import pytest

import tavex
from conftest import ROOT
from tavex._exports import ARGUMENTS
from tavex.ranges import RANGES, TABLE, _load, parameter_name

# (what, call on a Card or SerialLine, the argument's name in the message, the value)
CASES = [
    ("page", lambda c: c.play_show_page(300), "page", 300),
    ("brightness level", lambda c: c.set_bright(256), "level", 256),
    ("brightness option", lambda c: c.set_bright(6, option=-1), "option", -1),
    ("collected type", lambda c: c.send_collection_data("7", type_no=999), "type_no", 999),
    ("batch item type", lambda c: c.send_collection_data_batch([("1", 1), ("2", 256)]), "type_no", 256),
    ("text head byte", lambda c: c.send_internal_text("A", head2=300), "head2", 300),
    ("text raw byte", lambda c: c.send_internal_text("A", raw_byte=256), "raw_byte", 256),
    ("clock layout", lambda c: c.send_date_time(layout=(1, 1, 1, 1, 1, 1, 0, 1, 1, 400)), "layout[9]", 400),
    ("line window", lambda c: c.send_line_up("A", window_no=256), "window_no", 256),
]
SERIAL_CASES = [
    ("serial page", lambda s: s.play_show_page(256), "page", 256),
    ("bar screen stop time", lambda s: s.send_bar_screen_content("A", stop_time=256), "stop_time", 256),
    ("bar screen address", lambda s: s.set_bar_screen_params(address=300), "address", 300),
]


@pytest.mark.parametrize("what,call,name,value", CASES, ids=[c[0] for c in CASES])
def test_the_card_refuses_what_its_field_cannot_carry(net_card, what, call, name, value):
    with pytest.raises(ValueError, match=rf"^{re.escape(name)} = {value} is outside \d+\.\.\d+"):
        call(tavex.Card(net_card.address))
    assert net_card.events() == []


@pytest.mark.parametrize("what,call,name,value", SERIAL_CASES, ids=[c[0] for c in SERIAL_CASES])
def test_a_serial_line_refuses_what_its_field_cannot_carry(serial_card, what, call, name, value):
    with pytest.raises(ValueError, match=rf"^{name} = {value} is outside"):
        call(tavex.SerialLine(serial_card.com))
    assert serial_card.events() == []


def test_the_edges_of_a_range_are_sent(net_card):
    low, high = RANGES[("PlayShowPage_Net", "page")]
    card = tavex.Card(net_card.address)
    assert card.play_show_page(low) and card.play_show_page(high)
    assert [e["fields"]["page"] for e in net_card.events('"name":"play show page"')] == [low, high]


def test_a_program_refuses_out_of_range_values_when_built():
    program = tavex.Program().add_page(1).add_area(1, 0, 0, 64, 16)
    with pytest.raises(ValueError, match=r"^head1 = 256 is outside 0\.\.255"):
        program.add_internal_text(1, "A", head1=256)
    assert "2 steps" in repr(program)


def test_the_raw_layer_passes_the_value_on_as_the_library_does(net_card):
    # The library sends the low byte: 300 arrives as page 44.
    result = tavex.load_library().call("PlayShowPage_Net", net_card.address.encode(), 1, 300)
    assert result == 0
    assert [e["fields"]["page"] for e in net_card.events('"name":"play show page"')] == [44]


def test_the_argument_names_are_the_headers():
    header = (ROOT / "include" / "tavex.h").read_text(encoding="utf-8")
    declared = {}
    for name, args in re.findall(r"TAVEX_API\s+\w+\s+TAVEX_CALL\s+(\w+)\(([^)]*)\);", header):
        declared[name] = tuple(re.search(r"(\w+)$", a.strip()).group(1) for a in args.split(",")
                               if a.strip() and a.strip() != "void")
    assert ARGUMENTS == declared


def test_the_table_names_real_arguments_and_the_messages_name_the_keywords():
    entries = json.loads(TABLE.read_text(encoding="utf-8"))["ranges"]
    assert entries and len(RANGES) == len(entries)
    for entry in entries:
        assert entry["argument"] in ARGUMENTS[entry["export"]]
        assert entry["low"] <= entry["high"]
    assert parameter_name("RelaySwitch_Net", "relayNo") == "relay"
    assert parameter_name("SendInternalText_Net", "colourMode") == "colour_mode"
    assert parameter_name("SendDateTime_Com", "d3") == "layout[2]"


def test_a_table_entry_for_an_argument_that_does_not_exist_is_refused(tmp_path):
    bad = tmp_path / "ranges.json"
    bad.write_text(json.dumps({"ranges": [{"export": "PlayShowPage_Net", "argument": "pgae", "low": 0, "high": 255}]}))
    with pytest.raises(ValueError, match="PlayShowPage_Net has no argument 'pgae'"):
        _load(bad)
