# SPDX-License-Identifier: Apache-2.0
"""tavex.mqtt against a real broker and gateway: a result for a held card, a clear
time-out for a card nobody holds."""

from __future__ import annotations

import os
import shutil
import subprocess
from collections.abc import Iterator
from pathlib import Path

import pytest

from conftest import ROOT, CardSim, next_address, next_server_port

mqtt = pytest.importorskip("tavex.mqtt", reason="paho-mqtt is not installed")
MOSQUITTO = shutil.which("mosquitto") or ("/usr/sbin/mosquitto" if Path("/usr/sbin/mosquitto").exists() else None)
GATEWAY = os.environ.get("TAVEX_GATEWAY", str(ROOT / "build" / "tools" / "gateway" / "tavex-gateway"))
pytestmark = pytest.mark.skipif(MOSQUITTO is None or not Path(GATEWAY).exists(),
                                reason="needs mosquitto and tavex-gateway")


class Child:
    """A program whose output is read until it says `ready`; stopped by its PID."""

    def __init__(self, argv: list[str], ready: bytes) -> None:
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.output = b""
        self.wait_for(ready)

    def wait_for(self, text: bytes) -> None:
        assert self.process.stdout is not None
        while text not in self.output:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError(f"ended before {text!r}: {self.output.decode(errors='replace')}")
            self.output += line

    def stop(self) -> None:
        self.process.terminate()
        self.process.wait(timeout=10)


@pytest.fixture
def fleet(tmp_path: Path) -> Iterator[tuple[str, str]]:
    host = next_address()
    broker_port = next_server_port()
    server_port = next_server_port()
    config = tmp_path / "mosquitto.conf"
    config.write_text(f"listener {broker_port} {host}\nallow_anonymous true\nlog_dest stderr\n"
                      + ("user root\n" if os.geteuid() == 0 else ""))
    broker = Child([MOSQUITTO, "-c", str(config)], b" running")
    url = f"mqtt://{host}:{broker_port}"
    gateway = Child([GATEWAY, "--broker", url, "--id", "py", "--server-port", str(server_port)], b": ready")
    card_dir = tmp_path / "card"
    card_dir.mkdir()
    card_ip = next_address()
    card = CardSim(card_dir, "--address", card_ip, "--connect", f"127.0.0.1:{server_port}")
    try:
        gateway.wait_for(f"card {card_ip} connected".encode())
        yield url, card_ip
    finally:
        card.stop()
        gateway.stop()
        broker.stop()


def test_a_held_card_answers_and_a_card_nobody_holds_times_out(fleet: tuple[str, str]) -> None:
    url, card_ip = fleet
    result = mqtt.send(url, card_ip, "text", "Hello", width=64, height=16, timeout=10.0)
    assert result["result"] == 0 and result["name"] == "confirmed" and result["gateway"] == "py"
    assert result["command"] == "text"

    nobody = next_address()
    with pytest.raises(TimeoutError, match=f"no gateway has ever announced the card {nobody}"):
        mqtt.send(url, nobody, "play", timeout=0.5)
