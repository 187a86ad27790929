# SPDX-License-Identifier: Apache-2.0
"""The declarations match the header, texts that GBK cannot carry are refused before
anything is sent, and each failure result maps to its exception."""

from __future__ import annotations

import ctypes
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import tavex
from conftest import INSTALLED, ROOT, next_address, next_com_port
from tavex._exports import BUFFER, EXPORTS, TRACE_CALLBACK

C_TYPES = {"int": ctypes.c_int, "const char*": ctypes.c_char_p, "char*": BUFFER, "signed char": ctypes.c_byte,
           "TavexTraceCallback": TRACE_CALLBACK, "void*": ctypes.c_void_p}


def header_exports() -> dict[str, tuple[object, tuple[object, ...]]]:
    text = (ROOT / "include" / "tavex.h").read_text(encoding="utf-8")
    found = {}
    for result, name, args in re.findall(r"TAVEX_API\s+(\w+)\s+TAVEX_CALL\s+(\w+)\(([^)]*)\);", text):
        types = []
        for arg in filter(None, (a.strip() for a in args.split(","))):
            if arg == "void":
                continue
            types.append(C_TYPES[re.sub(r"\s*\w+$", "", arg).replace(" *", "*")])
        found[name] = (None if result == "void" else ctypes.c_int, tuple(types))
    return found


def definition_file_exports() -> set[str]:
    text = (ROOT / "library" / "core" / "Tavex.def").read_text(encoding="utf-8")
    return set(re.findall(r"^\s*([A-Za-z_]\w*)\s+@\d+", text, re.MULTILINE))


def test_every_export_of_the_header_is_declared_with_its_types(library):
    declared = header_exports()
    # The header's parse found every export the library has.
    assert set(declared) == definition_file_exports()
    assert EXPORTS == declared
    assert set(library.functions) == set(declared)


@pytest.mark.parametrize("call,error,message", [
    (lambda c: c.send_internal_text("A😀"), ValueError, r"'😀' \(U\+1F600 GRINNING FACE\) at position 1"),
    (lambda c: c.send_collection_data("한"), ValueError, r"'한' \(U\+D55C HANGUL SYLLABLE HAN\) at position 0"),
    (lambda c: c.play_voice("5 €"), ValueError, r"'€' \(U\+20AC EURO SIGN\) at position 2 cannot be written in GBK"),
    (lambda c: c.send_line_up("A\0B"), ValueError, r"NUL byte at position 1"),
    (lambda c: c.send_coordinate_text(b"\xb0\xa1\0"), ValueError, r"NUL byte at position 2"),
    (lambda c: c.send_internal_text_batch(["ok", "ÿ"]), ValueError, r"'ÿ'.*position 0"),
    (lambda c: tavex.load_library().call("PlayShowPage_Net", c._ip, 1, 2**31), ValueError,
     r"PlayShowPage_Net: argument 3 \(2147483648\)"),
    (lambda c: c.play_show_page("3"), TypeError, r"must be an int, not str"),
    (lambda c: tavex.Card("127.202.0.é"), ValueError, r"not plain ASCII"),
    # bytes are immutable: the library must not write into one.
    (lambda c: tavex.load_library().call("GetServerCards", b"\0" * 64, 64), TypeError, r"must be a ctypes char array"),
])
def test_texts_and_numbers_the_library_cannot_take_are_refused_before_sending(net_card, call, error, message):
    with pytest.raises(error, match=message):
        call(tavex.Card(net_card.address))
    assert net_card.events(event=None)[-1]["event"] == "ready"


def test_gbk_texts_arrive_as_their_bytes(net_card):
    card = tavex.Card(net_card.address)
    assert card.send_coordinate_text("é测试", 0, 0) == tavex.Result.CONFIRMED
    assert card.send_coordinate_text(b"\xb2\xe2\xca\xd4", 0, 0) == tavex.Result.CONFIRMED  # already GBK
    assert [e["fields"]["text"] for e in net_card.events('"name":"coordinate text"')] == ["é测试", "测试"]
    assert tavex.encode_text("é测试") == b"\xa8\xa6\xb2\xe2\xca\xd4"


ERROR_CASES = [
    ("accept", tavex.Result.CONFIRMED, None),
    ("refuse2", tavex.Result.REFUSED, tavex.CardRefused),
    ("refuse3", tavex.Result.REFUSED_STATUS3, tavex.CardRefusedStatus3),
    ("silent", tavex.Result.NO_REPLY, tavex.NoReply),
    ("garbage", tavex.Result.FAILED, tavex.SendFailed),
]


@pytest.mark.parametrize("reply,result,exception", ERROR_CASES, ids=[c[0] for c in ERROR_CASES])
def test_each_failure_result_maps_to_its_exception(make_card, reply, result, exception):
    address = next_address()
    make_card("--address", address, "--listen", "--reply", reply)
    outcome = tavex.Card(address).play_show_page(2)
    assert outcome == result and type(outcome) is tavex.Result
    raising = tavex.Card(address, raise_errors=True)
    if exception is None:
        assert raising.play_show_page(2) == tavex.Result.CONFIRMED
        return
    with pytest.raises(exception) as caught:
        raising.play_show_page(2)
    assert isinstance(caught.value, tavex.TavexError)
    assert caught.value.result == result
    assert caught.value.call == "PlayShowPage_Net"


def test_calling_service_codes_map_to_their_exceptions(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    port = next_com_port()
    tavex.map_com_port(port, tmp_path / "no-such-device")
    service = tavex.CallingService(port)
    assert service.open() == tavex.Result.LINE_NOT_OPEN
    with pytest.raises(tavex.LineNotOpen):
        tavex.CallingService(port, raise_errors=True).open()
    assert service.send_str_to_led(1, "A") == tavex.Result.NOT_SENT
    with pytest.raises(tavex.NotSent):
        tavex.CallingService(port, raise_errors=True).send_str_to_led(1, "A")
    assert service.close() == tavex.Result.CONFIRMED


def test_undocumented_codes_stay_results():
    assert tavex.Result(-7).name == "CODE_-7" and tavex.Result(-7) == -7
    assert type(tavex.error_for(55)) is tavex.TavexError
    assert tavex.check(0) == tavex.Result.CONFIRMED


def test_the_library_is_loaded_once(library):
    assert tavex.load_library() is library
    assert tavex.load_library(library.path) is library
    with pytest.raises(RuntimeError, match="already loaded"):
        tavex.load_library("/elsewhere/libTavex.so")


def _load_in_child(environment: dict[str, str], code: str) -> subprocess.CompletedProcess[str]:
    env = {k: v for k, v in os.environ.items() if k != "TAVEX_LIBRARY"}
    env.update(environment)
    env["PYTHONPATH"] = str(Path(tavex.__file__).parents[1])
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=30)


def test_library_search_order(library, tmp_path):
    # TAVEX_LIBRARY that does not load is an error naming it, not a silent fall-back.
    child = _load_in_child({"TAVEX_LIBRARY": str(tmp_path / "nothing.so")}, "import tavex; tavex.load_library()")
    assert child.returncode != 0 and "nothing.so" in child.stderr
    # An explicit path wins over TAVEX_LIBRARY.
    child = _load_in_child({"TAVEX_LIBRARY": str(tmp_path / "nothing.so")},
                           f"import tavex; print(tavex.load_library({library.path!r}).path)")
    assert child.returncode == 0 and child.stdout.strip() == library.path
    # Without either, the loader's search (here LD_LIBRARY_PATH) finds it.
    child = _load_in_child({"LD_LIBRARY_PATH": str(Path(library.path).parent)},
                           "import tavex; print(tavex.load_library().path)")
    assert child.returncode == 0, child.stderr
    # find_library answers with the SONAME (libTavex.so.1) of a versioned library.
    assert Path(child.stdout.strip()).name.startswith("libTavex.so")


def test_a_library_next_to_the_package_is_found(library, tmp_path):
    import shutil
    package = tmp_path / "site" / "tavex"
    shutil.copytree(Path(tavex.__file__).parent, package, ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(library.path, package / "libTavex.so")
    env = {k: v for k, v in os.environ.items() if k not in ("TAVEX_LIBRARY", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(tmp_path / "site")
    child = subprocess.run([sys.executable, "-c", "import tavex; print(tavex.load_library().path)"], env=env,
                           capture_output=True, text=True, timeout=30)
    assert child.returncode == 0, child.stderr
    assert child.stdout.strip() == str(package / "libTavex.so")


@pytest.mark.skipif(not INSTALLED, reason="for an installed wheel that carries the library")
def test_an_installed_wheel_uses_the_library_it_carries():
    package = Path(tavex.__file__).resolve().parent
    assert package != ROOT / "bindings" / "python" / "tavex", "the source tree's package was imported"
    assert "site-packages" in package.parts, package
    assert "TAVEX_LIBRARY" not in os.environ
    assert Path(tavex.load_library().path).resolve().parent == package
