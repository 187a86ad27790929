# SPDX-License-Identifier: Apache-2.0
"""Every serial command of SerialLine reaches a virtual card on a pseudo-terminal, in
the standard form on RS232 and the addressed form on RS485; the calling-service family
drives the card's windows over the same line."""

from __future__ import annotations

import pytest

import tavex
from conftest import expect_one_frame, write_bmp

WELCOME = "欢迎光临"

# (what, call on a SerialLine, pieces of the one event line it leaves)
RS232_CASES = [
    ("start playing", lambda s: s.start_play(), ['"hex":"fe5c4b8913000000510000000000000000ffff"']),
    ("stop playing", lambda s: s.stop_play(), ['"hex":"fe5c4b8913000000520000000000000000ffff"']),
    ("show page", lambda s: s.play_show_page(4), ['"hex":"fe5c4b891500000066000000000200000004fbffff"']),
    ("relay switch", lambda s: s.relay_switch(3, 2), ["ff00ff00fd02" + "ff00" * 5 + "ffff"]),
    ("relay delay", lambda s: s.relay_delay(8, 1), ["ff00" * 7 + "b04fffff"]),
    ("brightness", lambda s: s.set_bright(7), ["0000ff07f8ffff"]),
    ("collected value", lambda s: s.send_collection_data("2015"), ["290011110432303135ffff"]),
    ("collected batch", lambda s: s.send_collection_data_batch([("1", 1), ("2", 2)]),
     ['"name":"collected data batch"', '"type_no":1', '"type_no":2']),
    ("internal text", lambda s: s.send_internal_text("AB", uid=14), ['"uid":"000000014"', '"text":"AB"']),
    ("internal text batch", lambda s: s.send_internal_text_batch(["x", "y"], uids=[15, 16]),
     ['"uid":"000000015"', '"uid":"000000016"', '"last":true']),
    ("voice", lambda s: s.play_voice(WELCOME),
     ['"form":"standard"', "fd000a0100bbb6d3adb9e2c1d90000ffff"]),
    ("voice with tags", lambda s: s.play_voice("AB", volume=0),
     ["fd0008010" + "0" + "[v0]AB".encode().hex() + "0000ffff"]),
    ("line", lambda s: s.send_line_up("A", flash=True), ['"flash":true', '"text":"A"']),
    ("date and time", lambda s: s.send_date_time(uid=456, layout=(2, 3, 4, 5, 6, 7, 8, 1, 30, 100)),
     ['"layout":[2,3,4,5,6,7,8,1,30,100]', "07089ee4234506"]),
    ("clock check", lambda s: s.time_check(), ['"name":"clock check"', '"weekday":"ok"']),
    ("play image group", lambda s: s.play_image_group(p2=2), ["02fd0005000001000200010100ffff"]),
    ("bar-screen settings", lambda s: s.set_bar_screen_params(address=5, value1=4, value2=1, choice=1, level=3),
     ['"hex":"fe0100119748040102030000550555000000' ]),
    ("bar-screen text", lambda s: s.send_bar_screen_content("测试", address=3, colour=2, loop_times=3,
                                                             power_off_save=True),
     ['"address":3', '"power_off_save":true', '"loop_times":3', '"text":"测试"', '"colour":2']),
]

RS485_CASES = [
    ("show page", lambda s: s.play_show_page(3), ['"form":"rs485"', '"code":"0x36"', '"page":3']),
    ("relay switch", lambda s: s.relay_switch(2, 1), ['"form":"rs485"', '"code":"0x32"']),
    ("relay delay", lambda s: s.relay_delay(1, 16), ['"form":"rs485"', '"code":"0x32"']),
    ("collected value", lambda s: s.send_collection_data("7", type_no=3),
     ['"form":"rs485"', '"type_no":3', '"text":"7"']),
    ("internal text", lambda s: s.send_internal_text("AB", uid=17),
     ['"form":"rs485"', '"crc":"ok"', '"uid":"000000017"']),
    ("voice", lambda s: s.play_voice("AB"), ['"form":"rs485-voice"', '"hex":"fe01000c9973fd0004010041421c"']),
    ("clock check", lambda s: s.time_check(), ['"form":"rs485"', '"code":"0x34"', '"weekday":"ok"']),
    ("play image group", lambda s: s.play_image_group(), ['"form":"rs485"', '"code":"0x35"']),
]


@pytest.mark.parametrize("what,call,pieces", RS232_CASES, ids=[c[0] for c in RS232_CASES])
def test_every_rs232_command_sends_its_bytes(serial_card, what, call, pieces):
    line = tavex.SerialLine(serial_card.com, 9600)
    expect_one_frame(serial_card, lambda: call(line), '"channel":"serial"', *pieces)
    assert serial_card.events(event="error") == []


@pytest.mark.parametrize("what,call,pieces", RS485_CASES, ids=[c[0] for c in RS485_CASES])
def test_every_rs485_command_sends_its_addressed_form(serial_card, what, call, pieces):
    line = tavex.SerialLine(serial_card.com, 9600, tavex.RS485, address="1")
    expect_one_frame(serial_card, lambda: call(line), *pieces)


@pytest.mark.parametrize("call", [
    lambda s: s.start_play(), lambda s: s.stop_play(), lambda s: s.set_bright(),
    lambda s: s.send_line_up("A"), lambda s: s.send_date_time(),
    lambda s: s.send_bar_screen_content("A"), lambda s: s.set_bar_screen_params(),
], ids=["start", "stop", "brightness", "line", "date and time", "bar text", "bar settings"])
def test_commands_not_offered_on_rs485_fail_without_sending(serial_card, call):
    line = tavex.SerialLine(serial_card.com, 9600, tavex.RS485)
    assert call(line) == tavex.Result.FAILED
    with pytest.raises(tavex.SendFailed):
        call(tavex.SerialLine(serial_card.com, 9600, tavex.RS485, raise_errors=True))
    assert serial_card.events() == []


def test_device_argument_maps_the_port(serial_card, tmp_path):
    line = tavex.SerialLine(serial_card.com + 100, 19200, device=serial_card.link)
    expect_one_frame(serial_card, line.start_play, '"name":"start playing"')
    with pytest.raises(ValueError, match="COM0"):
        tavex.SerialLine(0, device=serial_card.link)
    tavex.map_com_port(serial_card.com + 100, None)


def test_image_group_over_the_serial_line(serial_card, tmp_path):
    a = write_bmp(tmp_path / "a.bmp", 32, 16, lambda x, y: x < 8)
    b = write_bmp(tmp_path / "b.bmp", 32, 16, lambda x, y: y < 4)
    line = tavex.SerialLine(serial_card.com)
    expect_one_frame(serial_card, lambda: line.send_image_group([a, b], width=32, height=16, uid=21),
                     '"fragment_no":1', '"last":true')
    assert serial_card.events('"uid":"000000021"')


def test_calling_service_writes_to_the_windows(serial_card, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # the call log goes to cs_logs/ here
    service = tavex.CallingService(serial_card.com, 9600, raise_errors=True)
    with service:
        assert service.init_led(64, cols=4) == tavex.Result.CONFIRMED
        assert service.set_led_show_style(speed=1) == tavex.Result.CONFIRMED
        expect_one_frame(serial_card, lambda: service.send_str_to_led(1, "ABC"),
                         '"name":"bar-screen text"', '"address":1', '"mark":"①"', '"text":"ABC"')
        expect_one_frame(serial_card, lambda: service.send_str_to_led(12, "请A12345"),
                         '"address":12', '"text":"请A12345"')
        assert service.get_device_status("ok") == tavex.Result.CONFIRMED
        assert service.clear_led() == tavex.Result.CONFIRMED
        # No voice module is installed here: the prompt is not sent.
        with pytest.raises(tavex.NotSent):
            service.send_audio(1, 2, "A0153", 10)
    assert list((tmp_path / "cs_logs").iterdir())
    # After closing, texts are not sent.
    assert tavex.CallingService(serial_card.com).send_str_to_led(1, "X") == tavex.Result.NOT_SENT
