# SPDX-License-Identifier: Apache-2.0
"""Virtual cards for the binding's tests: tavex-cardsim processes on 127.202.0.0/16, card
servers on ports 12300-12399, serial cards on pseudo-terminals mapped to COM ports.

TAVEX_LIBRARY and TAVEX_CARDSIM name the library and the virtual card; without them the
build folder of this source tree is used (except for the library when TAVEX_TEST_INSTALLED
is 1).
"""

from __future__ import annotations

import itertools
import json
import os
import select
import subprocess
import time
from collections.abc import Iterator
from pathlib import Path
from typing import Any

import pytest

ROOT = Path(__file__).resolve().parents[3]
# TAVEX_TEST_INSTALLED=1: the tests run against an installed package (a wheel) that finds
# the library it carries by itself.
INSTALLED = os.environ.get("TAVEX_TEST_INSTALLED") == "1"
if not INSTALLED:
    os.environ.setdefault("TAVEX_LIBRARY", str(ROOT / "build" / "library" / "libTavex.so"))
CARDSIM = os.environ.get("TAVEX_CARDSIM", str(ROOT / "build" / "tools" / "tavex-cardsim"))

import tavex  # noqa: E402  (after TAVEX_LIBRARY is settled)

_addresses = (f"127.202.{n // 250}.{n % 250 + 2}" for n in itertools.count())
_server_ports = iter(range(12300, 12400))
_com_ports = itertools.count(40)


def next_address() -> str:
    return next(_addresses)


def next_server_port() -> int:
    return next(_server_ports)


def next_com_port() -> int:
    return next(_com_ports)


class CardSim:
    """One tavex-cardsim process with its own events and state files; stopped by its PID."""

    def __init__(self, directory: Path, *args: str) -> None:
        self.dir = directory
        self.events_path = directory / "events.jsonl"
        self.state_path = directory / "state.json"
        self.link = str(directory / "tty")
        argv = [CARDSIM, *[a.replace("{dir}", str(directory)) for a in args],
                "--events", str(self.events_path), "--state", str(self.state_path)]
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.output = b""
        if not self._wait_for(b"ready", 5.0):
            self.stop()
            raise RuntimeError(f"tavex-cardsim did not get ready: {self.output.decode(errors='replace')}")

    def _wait_for(self, text: bytes, seconds: float) -> bool:
        assert self.process.stdout is not None
        deadline = time.monotonic() + seconds
        while text not in self.output:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return False
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                return False
            self.output += chunk
        return True

    def stop(self) -> int:
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process.stdout is not None:
            self.process.stdout.close()
        return self.process.returncode

    def events(self, *pieces: str, event: str | None = "frame") -> list[dict[str, Any]]:
        """Decoded events, optionally only those of one kind and whose line holds every piece."""
        found = []
        if not self.events_path.exists():
            return found
        for line in self.events_path.read_text(encoding="utf-8").splitlines():
            record = json.loads(line)
            if event is not None and record.get("event") != event:
                continue
            if all(p in line for p in pieces):
                found.append(record)
        return found

    def lines(self) -> list[str]:
        return self.events_path.read_text(encoding="utf-8").splitlines() if self.events_path.exists() else []

    def state(self) -> dict[str, Any]:
        return json.loads(self.state_path.read_text(encoding="utf-8"))


@pytest.fixture(scope="session", autouse=True)
def library() -> tavex.Library:
    lib = tavex.load_library()
    # The system picks the UDP source port: tests elsewhere may use the default 8801.
    tavex.bind_network_card("127.0.0.1", 0)
    return lib


@pytest.fixture(autouse=True)
def short_timeouts() -> None:
    # Generous enough for a busy machine: only unanswered sends wait it out.
    tavex.set_timeout(150, 150)
    tavex.set_resend_times(0)


@pytest.fixture
def make_card(tmp_path: Path) -> Iterator[Any]:
    cards: list[CardSim] = []

    def start(*args: str) -> CardSim:
        directory = tmp_path / f"card{len(cards)}"
        directory.mkdir()
        card = CardSim(directory, *args)
        cards.append(card)
        return card

    yield start
    for card in cards:
        assert card.stop() == 0, card.output.decode(errors="replace")


@pytest.fixture
def net_card(make_card: Any) -> CardSim:
    """A virtual card on UDP 8800 and TCP 8900 of its own address (``.address``)."""
    address = next_address()
    card = make_card("--address", address, "--listen")
    card.address = address  # type: ignore[attr-defined]
    return card


@pytest.fixture
def serial_card(make_card: Any) -> CardSim:
    """A virtual card on a pseudo-terminal mapped to its own COM port (``.com``)."""
    card = make_card("--serial", "--link", "{dir}/tty")
    card.com = next_com_port()  # type: ignore[attr-defined]
    tavex.map_com_port(card.com, card.link)  # type: ignore[attr-defined]
    return card


def received(card: CardSim) -> list[str]:
    """The card's event lines for frames, broken input and frames for other addresses."""
    kinds = ('"event":"frame"', '"event":"error"', '"event":"ignored"')
    return [line for line in card.lines() if any(k in line for k in kinds)]


def expect_one_frame(card: CardSim, call: Any, *pieces: str, result: int = 0) -> str:
    """Runs ``call``, checks its result and that the card received exactly one frame whose
    event line holds every piece; returns that line."""
    before = len(received(card))
    assert call() == result
    lines = received(card)
    assert len(lines) == before + 1, lines[before:]
    line = lines[-1]
    for piece in pieces:
        assert piece in line, f"{piece} not in {line}"
    return line


def write_bmp(path: Path, width: int, height: int, black: Any) -> Path:
    """A 24-bit BMP, white except where ``black(x, y)`` is true."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):  # bottom-up
        row = bytearray()
        for x in range(width):
            row += b"\0\0\0" if black(x, y) else b"\xff\xff\xff"
        rows.append(bytes(row) + b"\0" * (stride - width * 3))
    pixels = b"".join(rows)
    header = (b"BM" + (54 + len(pixels)).to_bytes(4, "little") + b"\0\0\0\0" + (54).to_bytes(4, "little")
              + (40).to_bytes(4, "little") + width.to_bytes(4, "little", signed=True)
              + height.to_bytes(4, "little", signed=True) + (1).to_bytes(2, "little") + (24).to_bytes(2, "little")
              + b"\0" * 4 + len(pixels).to_bytes(4, "little") + b"\0" * 16)
    path.write_bytes(header + pixels)
    return path
