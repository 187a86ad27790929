#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The Wireshark dissector against captures the virtual card wrote.

The example host program sends one command of every family to a network card (UDP, TCP,
the card server) and to a serial card (RS232, RS485, bar screens), each card writing a
capture with --pcap. tshark with the dissector must decode, frame for frame, what the
card's own decoder logged; every reply must be judged. Captures made here from the
card's frames then show a wrong XOR and a wrong CRC as expert warnings, and a frame cut
short, or a capture file that ends inside a packet, must not stop the dissector.

    check_dissector.py CARDSIM HOST-EXAMPLE DISSECTOR WORK-DIR
Addresses 127.206.0.0/16, card-server port 12700 (tests/README.md).
"""
import json
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

CARDSIM, HOST, DISSECTOR, WORK = (os.path.abspath(a) for a in sys.argv[1:5])
NET_CARD, SERIAL_CARD, SERVER_PORT = "127.206.0.1", "127.206.0.2", 12700
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, file=sys.stderr)


def start_card(name, *args):
    process = subprocess.Popen([CARDSIM, *args, "--events", f"{WORK}/{name}.events", "--pcap", f"{WORK}/{name}.pcap"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    seen = b""
    deadline = time.monotonic() + 20
    while b"ready (pid" not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
            process.kill()
            raise SystemExit(f"the {name} card did not get ready: {seen!r}")
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            raise SystemExit(f"the {name} card ended: {seen!r}")
        seen += chunk
    return process


def tshark(capture, *options):
    run = subprocess.run(["tshark", "-n", "-X", f"lua_script:{DISSECTOR}", "-r", capture, *options],
                         capture_output=True, text=True, timeout=120)
    for line in (run.stdout + run.stderr).splitlines():
        if "Lua Error" in line or "lua_script" in line and "rror" in line:
            fail(f"{os.path.basename(capture)}: {line}")
    return run


def frames(capture):
    """The frames tshark decoded, in order: one dict per top-level tavex protocol item."""
    run = tshark(capture, "-T", "pdml")
    try:
        root = ElementTree.fromstring(run.stdout)
    except ElementTree.ParseError as error:
        fail(f"{capture}: tshark's PDML does not parse ({error}); stderr: {run.stderr}")
        return []
    found = []
    for packet in root.iter("packet"):
        number = int(packet.find("proto[@name='geninfo']/field[@name='num']").get("show"))
        for proto in packet.findall("proto[@name='tavex']"):
            fields, experts = {}, set()
            for element in proto.iter():
                name = element.get("name", "")
                if name.startswith("tavex.") and name.endswith((".bad", ".truncated", ".refused", ".unknown")):
                    experts.add(name)
            nested = set(proto.findall(".//proto[@name='tavex']//field"))
            for element in proto.iter("field"):
                if element in nested:
                    continue
                fields.setdefault(element.get("name"), []).append(element.get("show"))
            first = {k: v[0] for k, v in fields.items()}
            first["uids"] = fields.get("tavex.record.uid", [])
            first["packet"] = number
            first["experts"] = experts
            found.append(first)
    return found


def key_of_dissected(frame):
    form = frame.get("tavex.form")
    if form == "standard":
        return (form, frame.get("tavex.command"), int(frame.get("tavex.length", -1)), tuple(frame["uids"]))
    command = frame.get("tavex.rs485.code") if form == "rs485" else ("0x68" if form == "rs485-voice" else None)
    return (form, command, int(frame.get("tavex.rs485.length", -3)) + 2, ())


def key_of_logged(event):
    command = event.get("command")
    command = None if command is None else "0x%02x" % int(command, 16)
    uids = ()
    if event["form"] == "standard":
        uids = tuple(r.get("uid") for r in event.get("fields", {}).get("records", []))
    return (event["form"], command, event["bytes"], uids)


def compare(name):
    capture = f"{WORK}/{name}.pcap"
    logged = [json.loads(line) for line in open(f"{WORK}/{name}.events", encoding="utf-8")]
    expected = [key_of_logged(e) for e in logged if e.get("event") == "frame"]
    decoded = frames(capture)
    to_card = [key_of_dissected(f) for f in decoded if f.get("tavex.direction") == "to card"
               and f.get("tavex.command") != "0x62"]
    if to_card != expected:
        for i, (a, b) in enumerate(zip(to_card, expected)):
            if a != b:
                fail(f"{name}: frame {i + 1} decoded as {a}, the card logged {b}")
                break
        else:
            fail(f"{name}: {len(to_card)} frames decoded, the card logged {len(expected)}")
    # The card's greeting on a new connection is no reply to anything.
    replies = [f for f in decoded if f.get("tavex.direction") == "from card" and f.get("tavex.command") != "0x62"]
    unjudged = [f["packet"] for f in replies if f.get("tavex.reply.judgement") != "confirmed"]
    if not replies or unjudged:
        fail(f"{name}: replies not judged confirmed in packets {unjudged[:10]} ({len(replies)} replies)")
    bad = [(f["packet"], sorted(f["experts"])) for f in decoded if f["experts"]]
    if bad:
        fail(f"{name}: expert warnings on a good capture: {bad[:5]}")
    families = sorted({k[1] for k in to_card if k[1]})
    print(f"{name}: {len(to_card)} frames to the card decoded as the card logged them, {len(replies)} replies "
          f"judged; commands {' '.join(families)}")
    return logged


def write_capture(path, payloads):
    """A capture of UDP datagrams from the host to the card's port 8800; a payload given
    as (bytes, cut) is recorded cut to its first `cut` bytes, as a short snapshot would."""
    with open(path, "wb") as out:
        out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for n, item in enumerate(payloads):
            payload, cut = item if isinstance(item, tuple) else (item, len(item))
            udp = struct.pack(">HHHH", 8801, 8800, 8 + len(payload), 0) + payload
            ip = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), n, 0, 64, 17, 0,
                             bytes([127, 0, 0, 1]), bytes([127, 206, 0, 1]))
            packet = b"\x02\0\0\0\0\x02" + b"\x02\0\0\0\0\x01" + b"\x08\x00" + ip + udp
            kept = len(packet) - len(payload) + cut
            out.write(struct.pack("<IIII", 1700000000 + n, 0, kept, len(packet)))
            out.write(packet[:kept])


def xor_of(frame):
    x = 0
    for b in frame[1:-1]:
        x ^= b
    return x


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    cards = [start_card("network", "--address", NET_CARD, "--listen", "--connect", f"127.0.0.1:{SERVER_PORT}"),
             start_card("serial", "--address", SERIAL_CARD, "--serial", "--link", f"{WORK}/tty",
                        "--rs485-address", "1")]
    try:
        host = subprocess.run([HOST, "--server", str(SERVER_PORT), NET_CARD, "1", f"{WORK}/tty", "1"], cwd=WORK,
                              capture_output=True, text=True, timeout=150)
        if host.returncode != 0:
            fail(f"the example host ended with {host.returncode}: {host.stdout[-2000:]}")
    finally:
        for card in cards:
            card.send_signal(signal.SIGTERM)
        for card in cards:
            card.wait(timeout=30)

    compare("network")
    serial = compare("serial")

    # Checks that do not match: frames the serial card logged, one byte changed.
    frame_hex = {}
    for event in serial:
        if event.get("event") == "frame":
            frame_hex.setdefault((event["form"], event.get("command")), bytes.fromhex(event["hex"]))
    plain = bytearray(frame_hex[("rs485", "0x36")])
    plain[-1] ^= 0x5A
    with_crc = bytearray(frame_hex[("rs485", "0x54")])
    with_crc[-3] ^= 0x01  # CRC low byte; the XOR is made right again so only the CRC is wrong
    with_crc[-1] = xor_of(with_crc)
    good = frame_hex[("standard", "0x66")]
    write_capture(f"{WORK}/corrupt.pcap", [bytes(plain), bytes(with_crc), good])
    decoded = frames(f"{WORK}/corrupt.pcap")
    by_packet = {f["packet"]: f for f in decoded}
    expectations = [(1, "tavex.xor.status", "bad", "tavex.xor.bad"), (2, "tavex.crc.status", "bad", "tavex.crc.bad"),
                    (2, "tavex.xor.status", "good", None)]
    for packet, field, value, expert in expectations:
        got = by_packet.get(packet, {})
        if got.get(field) != value or (expert and expert not in got.get("experts", set())):
            fail(f"corrupt.pcap packet {packet}: {field} is {got.get(field)}, experts {got.get('experts')}")
    if by_packet.get(3, {}).get("experts"):
        fail(f"corrupt.pcap: the good frame got {by_packet[3]['experts']}")
    # Wireshark's own expert summary lists both as checksum warnings.
    warnings = tshark(f"{WORK}/corrupt.pcap", "-z", "expert,warn", "-q").stdout
    for text in ("XOR is 0x", "CRC is 0x"):
        if not any("Checksum" in line and "TAVEX" in line and text in line for line in warnings.splitlines()):
            fail(f"corrupt.pcap: no checksum warning '{text}...' in the expert summary: {warnings}")

    # A frame cut short by the snapshot length, then a whole one; and a real capture
    # file that ends in the middle of a packet.
    fragment = frame_hex[("standard", "0x31")]
    write_capture(f"{WORK}/cut.pcap", [(fragment, 40), good])
    decoded = frames(f"{WORK}/cut.pcap")
    by_packet = {f["packet"]: f for f in decoded}
    if "tavex.truncated" not in by_packet.get(1, {}).get("experts", set()):
        fail(f"cut.pcap: the cut frame is not marked cut short: {by_packet.get(1)}")
    if by_packet.get(2, {}).get("tavex.command") != "0x66" or by_packet[2]["experts"]:
        fail(f"cut.pcap: the frame after the cut one is not decoded: {by_packet.get(2)}")
    whole = open(f"{WORK}/network.pcap", "rb").read()
    with open(f"{WORK}/network-cut.pcap", "wb") as out:
        out.write(whole[:len(whole) * 2 // 3])
    complete = frames(f"{WORK}/network-cut.pcap")
    before = [f for f in frames(f"{WORK}/network.pcap") if f["packet"] <= (complete[-1]["packet"] if complete else 0)]
    if not complete or [key_of_dissected(f) for f in complete[:-1]] != [key_of_dissected(f) for f in before[:-1]]:
        fail(f"network-cut.pcap: {len(complete)} frames decoded before the end, {len(before)} expected")
    print(f"corrupt.pcap and cut.pcap checked; network-cut.pcap: {len(complete)} frames decoded before the cut")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
