# SPDX-License-Identifier: Apache-2.0
"""Display programs built with Program arrive as the index and one material per template;
image groups and multimedia pictures arrive whole."""

from __future__ import annotations

import pytest

import tavex
from conftest import write_bmp


def test_program_arrives_as_index_and_materials(net_card, tmp_path):
    logo = write_bmp(tmp_path / "logo.bmp", 64, 32, lambda x, y: (x // 8 + y // 8) % 2 == 0)
    program = (tavex.Program()
               .add_page(1)
               .add_area(1, 16, 8, 64, 32).add_internal_text(1, "欢迎", uid=301, colour_mode=1)
               .add_area(1, 0, 40, 128, 16).add_collect_data(1, "t", type_no=41, c1=1, c2=2, c3=3)
               .add_page(2, "08:00", "18:00")
               .add_area(2, 0, 0, 96, 16).add_date_time(2, uid=302, layout=(2, 3, 4, 5, 6, 7, 8, 1, 30, 100))
               .add_line_up(2, "w", first=7)
               .add_area(2, 0, 16, 64, 32).add_image_group(2, [logo], uid=303))
    card = tavex.Card(net_card.address)
    assert card.send_program(program) == tavex.Result.CONFIRMED

    index = net_card.events('"name":"program index"')
    assert len(index) == 1
    line = str(index[0])
    for piece in ["'start': '00:00', 'end': '24:00'", "'start': '08:00', 'end': '18:00'",
                  "'uid': '000000301', 'kind': '7', 'x': 16, 'y': 8, 'width': 64, 'height': 32",
                  "'uid': '000000302', 'kind': '1', 'x': 0, 'y': 0, 'width': 96, 'height': 16",
                  "'uid': '000000303', 'kind': '8'"]:
        assert piece in line
    for kind in ['"kind":"7"', '"kind":"6"', '"kind":"1"', '"kind":"5"']:
        assert len(net_card.events('"command":"0x31"', kind)) == 1, kind
    assert net_card.events('"text_gbk":"bbb6d3ad"')
    assert net_card.events(event="error") == []

    # Sent: the library's program is empty, and the same builder can be sent again.
    assert card.send_program(program) == tavex.Result.CONFIRMED
    assert len(net_card.events('"name":"program index"')) == 2


@pytest.mark.parametrize("build,message", [
    (lambda p: p.add_area(1, 0, 0, 8, 8), "no page 1"),
    (lambda p: p.add_page(1).add_internal_text(1, "A"), "no area"),
    (lambda p: p.add_page(1).add_area(1, 0, 0, 8, 8).add_area(1, 8, 0, 8, 8), "no template"),
    (lambda p: p.add_page(1).add_area(1, 0, 0, 8, 8).add_image_group(1, []), "no image"),
    (lambda p: p.add_page(1).add_area(1, 0, 0, 8, 8).add_image_group(1, ["a,b.bmp"]), "','"),
    (lambda p: p.add_page(1).add_area(1, 0, 0, 8, 8).add_date_time(1, layout=(1, 2)), "ten values"),
])
def test_builder_refuses_what_the_library_would(build, message):
    with pytest.raises(ValueError, match=message):
        build(tavex.Program())


def test_a_failed_program_is_kept_and_sent_again(make_card):
    from conftest import next_address
    address = next_address()
    sim = make_card("--address", address, "--listen", "--reply", "refuse2,refuse2,accept")  # the index is tried twice
    program = tavex.Program().add_page(5).add_area(5, 0, 0, 32, 16).add_internal_text(5, "A", uid=9)
    card = tavex.Card(address, raise_errors=True)
    with pytest.raises(tavex.CardRefused) as refused:
        program.send(card)
    assert refused.value.result == tavex.Result.REFUSED
    # Another program cannot go out while the library still holds this one's page.
    with pytest.raises(RuntimeError, match=r"\[5\]"):
        tavex.Program().add_page(6).add_area(6, 0, 0, 8, 8).add_internal_text(6, "B").send(card)
    assert program.send(card) == tavex.Result.CONFIRMED
    assert len(sim.events('"name":"program index"')) == 3  # twice refused, once accepted


def test_image_group_and_multimedia_arrive_whole(net_card, tmp_path):
    first = write_bmp(tmp_path / "a.bmp", 64, 32, lambda x, y: (x // 8 + y // 8) % 2 == 0)
    second = write_bmp(tmp_path / "b.bmp", 64, 32, lambda x, y: x < 16)
    card = tavex.Card(net_card.address)
    # 2 x 128 x 64 double-colour pixels: 4096 bytes, two fragments of 2048.
    assert card.send_image_group([first, second], width=128, height=64, uid=77, colour_mode=1) == tavex.Result.CONFIRMED
    assert net_card.events('"fragment_no":1', '"fragment_bytes":2048')
    assert net_card.events('"fragment_no":2', '"last":true')
    group = net_card.state_path.read_text(encoding="utf-8")
    assert '"image_count": 2' in group and '"complete": true' in group

    before = len(net_card.events())
    assert card.send_multimedia(second, width=64, height=32, colour_mode=2) == tavex.Result.CONFIRMED
    frames = net_card.events()[before:]
    assert frames and all(f["command"] == "0x78" for f in frames)
    # 64 x 32 full colour: 768 bytes, one fragment.
    assert len(frames) == 1

    # An image that cannot be read is refused before anything is sent.
    before = len(net_card.events())
    assert card.send_image_group([tmp_path / "missing.bmp"], width=64, height=32) == tavex.Result.FAILED
    assert card.send_multimedia(tmp_path / "missing.bmp") == tavex.Result.FAILED
    assert len(net_card.events()) == before
