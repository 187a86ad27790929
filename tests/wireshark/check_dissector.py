#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The Wireshark dissector reads what the virtual card reads.

The example host program sends one command of every family to a network card (UDP, TCP,
the card server) and to a serial card (RS232, RS485, bar screens), each card writing a
capture with --pcap; then image groups whose frames the library cuts into several UDP
datagrams. For every frame, the values tshark decodes with the dissector (texts, pages,
relays, type and value, clocks, fragment numbers, ...) must equal the values in the
card's own JSON event, frame for frame, and every answer must be judged confirmed.
The same comparison runs on a capture of the loopback interface made with tcpdump
(where it can run: it needs root; the test then runs in a network namespace of its own).

A card that answers late, refuses or stays silent then shows that an answer to another
command is flagged, and that each answer's result is the one the library returned for
its call, on a network and a serial line. Captures made here from the cards' frames show
a wrong XOR and a wrong CRC as expert warnings; a frame cut short, or a capture file
that ends inside a packet, must not stop the dissector.

    check_dissector.py CARDSIM HOST-EXAMPLE LIBRARY DISSECTOR WORK-DIR
Addresses 127.206.0.0/16, card-server port 12700 (tests/README.md).
"""
import ctypes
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

CARDSIM, HOST, LIBRARY, DISSECTOR, WORK = (os.path.abspath(a) for a in sys.argv[1:6])
NET_CARD, SERIAL_CARD, LATE_CARD, REFUSING_CARD, SERVER_PORT = (
    "127.206.0.1", "127.206.0.2", "127.206.0.3", "127.206.0.4", 12700)
EXPERTS = {"tavex.xor.bad", "tavex.crc.bad", "tavex.check.bad", "tavex.length.bad", "tavex.trailer.bad",
           "tavex.truncated", "tavex.refused", "tavex.answer.other_command", "tavex.answer.unasked",
           "tavex.unknown"}
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, file=sys.stderr)


# ---------------------------------------------------------------- running things
def wait_for(process, text, what, seconds=20):
    seen = b""
    deadline = time.monotonic() + seconds
    while text not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stdout], [], [], left)[0]:
            process.kill()
            raise SystemExit(f"{what} did not get ready: {seen!r}")
        chunk = os.read(process.stdout.fileno(), 4096)
        if not chunk:
            raise SystemExit(f"{what} ended: {seen!r}")
        seen += chunk


def start_card(name, *args):
    process = subprocess.Popen([CARDSIM, *args, "--events", f"{WORK}/{name}.events", "--pcap", f"{WORK}/{name}.pcap"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    wait_for(process, b"ready (pid", f"the {name} card")
    return process


def start_tcpdump():
    """tcpdump on the loopback interface, or None (with the reason) where it cannot run."""
    if not shutil.which("tcpdump"):
        return None, "tcpdump is not installed (scripts/install-deps installs it)"
    if os.geteuid() != 0:
        return None, "tcpdump needs root; run the test as root to check a capture of the loopback interface"
    process = subprocess.Popen(["tcpdump", "-i", "lo", "-n", "-U", "--immediate-mode", "-Z", "root", "-w",
                                f"{WORK}/loopback.pcap", "net", "127.206.0.0/16"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seen = b""
    deadline = time.monotonic() + 20
    while b"listening on" not in seen:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([process.stderr], [], [], left)[0]:
            process.kill()
            return None, f"tcpdump did not start: {seen!r}"
        chunk = os.read(process.stderr.fileno(), 4096)
        if not chunk:
            return None, f"tcpdump ended: {seen!r}"
        seen += chunk
    return process, None


def tshark(capture, *options):
    run = subprocess.run(["tshark", "-n", "-X", f"lua_script:{DISSECTOR}", "-r", capture, *options],
                         capture_output=True, text=True, timeout=120)
    for line in (run.stdout + run.stderr).splitlines():
        if "Lua Error" in line or "lua_script" in line and "rror" in line:
            fail(f"{os.path.basename(capture)}: {line}")
    return run


def write_bitmap(path, width, height):
    """A 24-bit picture of coloured stripes, so that its planes are not all alike."""
    row = bytearray()
    for x in range(width):
        row += bytes([255 if x % 24 < 8 else 0, 255 if x % 24 >= 16 else 0, 255 if 4 <= x % 24 < 12 else 0])
    pixels = b"".join(bytes(row) if y % 2 else bytes(row[3:] + row[:3]) for y in range(height))
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54))
        out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0))
        out.write(pixels)


# ---------------------------------------------------------------- meaning
# What a frame says, as comparable values: the same projection of the card's JSON event
# and of the dissector's fields.
RS485_CODE_COMMANDS = {0x32: 0x61, 0x34: 0x63, 0x35: 0x67, 0x36: 0x66, 0x37: 0x65}


def standard_meaning(command, f):
    m = {"command": command}
    if command == 0x31:
        m["records"] = [(r["uid"], r["kind"], r.get("text") if r["kind"] == "7" else None,
                         (r["fragment_no"], r["fragment_count"]) if r["kind"] == "8" else None)
                        for r in f.get("records", [])]
    elif command == 0x22:
        program = f["program"]
        m["program"] = (program["number"], [(p["start"], p["end"], [(t["uid"], t["kind"], t["x"], t["y"], t["width"],
                                                                      t["height"]) for t in p["templates"]])
                                            for p in program["pages"]])
    elif command == 0x60:
        m["at"] = (f["x"], f["y"], f["text"])
    elif command == 0x61:
        m["relays"] = [(r["relay"], "state" if "state" in r else "delay", r.get("state", r.get("delay")))
                       for r in f["relays"]]
    elif command in (0x62, 0x63):
        m["clock"] = f["clock"]
    elif command == 0x64:
        m["line"] = (f["window"], f["stop_time"], f["flash"], [(p["colour"], p["text"]) for p in f["pieces"]])
    elif command == 0x65:
        m["values"] = [(v["type_no"], v["text"]) for v in f["values"]]
    elif command == 0x66:
        m["page"] = f["page"]
    elif command == 0x67:
        m["play"] = (f["group"], int(f["mode"], 16))
    elif command == 0x68:
        m["voice"] = (f["text"], f.get("volume"), f.get("sound_prefix"), f.get("voice_tag"))
    elif command in (0x6C, 0x78):
        m["fragment"] = (f["fragment_no"], f["fragment_count"])
        if command == 0x78:
            m["area"] = (f["x"], f["y"], f["width"], f["height"])
    elif command == 0x76:
        m["brightness"] = (f["option"], f["level"])
    return m


def event_meaning(event):
    f, form = event.get("fields", {}), event["form"]
    command = int(event["command"], 16) if "command" in event else None
    if form == "standard":
        return {"form": form, **standard_meaning(command, f)}
    if form == "rs485":
        inner = (standard_meaning(int(f["frame"]["command"], 16), f["frame"]) if command == 0x54
                 else standard_meaning(RS485_CODE_COMMANDS[command], f))
        return {"form": form, "code": command, "address": f["address"], **inner}
    if form == "rs485-voice":
        return {"form": form, "address": f["address"], **standard_meaning(0x68, f)}
    if form == "bar-content":
        return {"form": form, "address": f["address"], "bar": (f["text"], f.get("mark"))}
    return {"form": form, "address": f["address"], "bar": f["level"]}


def number(text):
    return int(text, 16) if text.startswith("0x") else int(text)


def dissected_meaning(fields):
    """The same projection from the dissector's fields, (name, show) in document order."""
    def all_of(name):
        return [show for n, show in fields if n == name]

    def first(name):
        values = all_of(name)
        return values[0] if values else None

    form = first("tavex.form")
    form = {"bar": None}.get(form, form)
    if form is None:
        form = "bar-settings" if first("tavex.bar.code") == "0x48" else "bar-content"

    def grouped(starter, members):
        groups = []
        for name, show in fields:
            if name == starter:
                groups.append({name: show})
            elif name in members and groups:
                groups[-1].setdefault(name, show)
        return groups

    def standard(command):
        m = {"command": command}
        if command == 0x31:
            records = grouped("tavex.record", {"tavex.record.uid", "tavex.record.kind", "tavex.text",
                                               "tavex.fragment.no", "tavex.fragment.count"})
            m["records"] = [(r["tavex.record.uid"], chr(number(r["tavex.record.kind"])),
                             r.get("tavex.text") if number(r["tavex.record.kind"]) == 0x37 else None,
                             (int(r["tavex.fragment.no"]), int(r["tavex.fragment.count"]))
                             if number(r["tavex.record.kind"]) == 0x38 else None) for r in records]
        elif command == 0x22:
            pages = []
            for name, show in fields:
                if name == "tavex.program.start":
                    pages.append([show, None, []])
                elif name == "tavex.program.end":
                    pages[-1][1] = show
                elif name == "tavex.template.uid":
                    pages[-1][2].append([show])
                elif name in ("tavex.template.kind", "tavex.x", "tavex.y", "tavex.width", "tavex.height") and pages:
                    pages[-1][2][-1].append(show if name == "tavex.template.kind" else int(show))
            m["program"] = (first("tavex.program.number"), [(s, e, [tuple(t) for t in ts]) for s, e, ts in pages])
        elif command == 0x60:
            m["at"] = (int(first("tavex.x")), int(first("tavex.y")), first("tavex.text"))
        elif command == 0x61:
            m["relays"] = [(int(r["tavex.relay"]), "state" if "tavex.relay.state" in r else "delay",
                            int(r.get("tavex.relay.state", r.get("tavex.relay.delay", -1))))
                           for r in grouped("tavex.relay", {"tavex.relay.state", "tavex.relay.delay"})]
        elif command in (0x62, 0x63):
            m["clock"] = first("tavex.clock")
        elif command == 0x64:
            pieces = grouped("tavex.colour", {"tavex.text"})
            m["line"] = (int(first("tavex.window")), int(first("tavex.stop_time")), first("tavex.flash") == "1",
                         [(p["tavex.colour"], p.get("tavex.text")) for p in pieces])
        elif command == 0x65:
            m["values"] = [(int(v["tavex.type"]), v.get("tavex.value")) for v in grouped("tavex.type", {"tavex.value"})]
        elif command == 0x66:
            m["page"] = int(first("tavex.page"))
        elif command == 0x67:
            m["play"] = (int(first("tavex.image_group")), number(first("tavex.play.mode")))
        elif command == 0x68:
            tags = [first(n) for n in ("tavex.voice.volume", "tavex.voice.sound", "tavex.voice.tag")]
            m["voice"] = (first("tavex.text"), *[None if t is None else int(t) for t in tags])
        elif command in (0x6C, 0x78):
            m["fragment"] = (int(first("tavex.fragment.no")), int(first("tavex.fragment.count")))
            if command == 0x78:
                m["area"] = tuple(int(first(n)) for n in ("tavex.x", "tavex.y", "tavex.width", "tavex.height"))
        elif command == 0x76:
            m["brightness"] = (int(first("tavex.brightness.option")), int(first("tavex.brightness.level")))
        return m

    if form == "standard":
        return {"form": form, **standard(number(first("tavex.command")))}
    if form == "rs485":
        code = number(first("tavex.rs485.code"))
        inner = standard(number(first("tavex.command")) if code == 0x54 else RS485_CODE_COMMANDS.get(code, code))
        return {"form": form, "code": code, "address": first("tavex.rs485.address"), **inner}
    if form == "rs485-voice":
        return {"form": form, "address": int(first("tavex.voice.address")), **standard(0x68)}
    if form == "bar-content":
        return {"form": form, "address": int(first("tavex.bar.address")), "bar": (first("tavex.text"),
                                                                                 first("tavex.bar.mark"))}
    return {"form": form, "address": int(first("tavex.bar.address")), "bar": int(first("tavex.bar.level"))}


def frames(capture):
    """Every tavex item tshark shows, in order: its fields as (name, show), its packet, its
    addresses and its experts."""
    run = tshark(capture, "-T", "pdml")
    try:
        root = ElementTree.fromstring(run.stdout)
    except ElementTree.ParseError as error:
        fail(f"{capture}: tshark's PDML does not parse ({error}); stderr: {run.stderr}")
        return []
    found = []
    for packet in root.iter("packet"):
        number_ = int(packet.find("proto[@name='geninfo']/field[@name='num']").get("show"))
        ip = packet.find("proto[@name='ip']")
        addresses = {f.get("name"): f.get("show") for f in ip.iter("field")} if ip is not None else {}
        for proto in packet.findall("proto[@name='tavex']"):
            fields = [(el.get("name"), el.get("show")) for el in proto.iter("field") if el.get("name", "")]
            found.append({
                "packet": number_, "fields": fields, "values": dict(reversed(fields)),
                "experts": {n for n, _ in fields if n in EXPERTS},
                "src": addresses.get("ip.src"), "dst": addresses.get("ip.dst"),
            })
    return found


def to_card(frame):
    return frame["values"].get("tavex.direction") == "to card"


def is_part(frame):
    return frame["values"].get("tavex.form") == "part"


def compare(name, capture, events, card=None):
    """The dissector's reading of `capture` against the card's events, frame for frame."""
    decoded = [f for f in frames(capture) if not is_part(f) and (card is None or card in (f["src"], f["dst"]))]
    # The card server's greeting is logged as a greeting, not as a frame.
    sent = [f for f in decoded if to_card(f) and f["values"].get("tavex.command") != "0x62"]
    expected = [e for e in events if e.get("event") == "frame"]
    for i, (frame, event) in enumerate(zip(sent, expected)):
        try:
            got = dissected_meaning(frame["fields"])
        except (KeyError, TypeError, ValueError, IndexError) as error:
            got = f"unreadable ({error!r})"
        want = event_meaning(event)
        if got != want:
            fail(f"{name}: frame {i + 1} (packet {frame['packet']}) reads {got}; the card read {want}")
            break
    if len(sent) != len(expected):
        fail(f"{name}: {len(sent)} frames decoded, the card logged {len(expected)}")
    answers = [f for f in decoded if not to_card(f) and f["values"].get("tavex.command") != "0x62"]
    unjudged = [f["packet"] for f in answers if f["values"].get("tavex.reply.judgement") != "confirmed"]
    if not answers or unjudged:
        fail(f"{name}: answers not judged confirmed in packets {unjudged[:10]} ({len(answers)} answers)")
    bad = [(f["packet"], sorted(f["experts"] - {"tavex.answer.unasked"})) for f in decoded
           if f["experts"] - {"tavex.answer.unasked"}]
    if bad:
        fail(f"{name}: expert warnings on a good capture: {bad[:5]}")
    parts = [f for f in frames(capture) if is_part(f)]
    commands = sorted({e.get("command", e["form"]) for e in expected})
    print(f"{name}: {len(sent)} frames read as the card read them ({len(parts)} datagrams put together), "
          f"{len(answers)} answers confirmed; commands {' '.join(commands)}")
    return decoded


def events_of(name):
    return [json.loads(line) for line in open(f"{WORK}/{name}.events", encoding="utf-8")]


# ---------------------------------------------------------------- made-up captures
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


def check_broken_captures(serial_events):
    frame_hex = {}
    for event in serial_events:
        if event.get("event") == "frame":
            frame_hex.setdefault((event["form"], event.get("command")), bytes.fromhex(event["hex"]))
    plain = bytearray(frame_hex[("rs485", "0x36")])
    plain[-1] ^= 0x5A
    with_crc = bytearray(frame_hex[("rs485", "0x54")])
    with_crc[-3] ^= 0x01  # CRC low byte; the XOR is made right again so only the CRC is wrong
    with_crc[-1] = xor_of(with_crc)
    good = frame_hex[("standard", "0x66")]
    write_capture(f"{WORK}/corrupt.pcap", [bytes(plain), bytes(with_crc), good])
    by_packet = {f["packet"]: f for f in frames(f"{WORK}/corrupt.pcap")}
    for packet, field, value, expert in [(1, "tavex.xor.status", "bad", "tavex.xor.bad"),
                                         (2, "tavex.crc.status", "bad", "tavex.crc.bad"),
                                         (2, "tavex.xor.status", "good", None)]:
        got = by_packet.get(packet, {"values": {}, "experts": set()})
        if got["values"].get(field) != value or (expert and expert not in got["experts"]):
            fail(f"corrupt.pcap packet {packet}: {field} is {got['values'].get(field)}, experts {got['experts']}")
    if by_packet.get(3, {}).get("experts"):
        fail(f"corrupt.pcap: the good frame got {by_packet[3]['experts']}")
    # Wireshark's own expert summary lists both as checksum warnings.
    warnings = tshark(f"{WORK}/corrupt.pcap", "-z", "expert,warn", "-q").stdout
    for text in ("XOR is 0x", "CRC is 0x"):
        if not any("Checksum" in line and "TAVEX" in line and text in line for line in warnings.splitlines()):
            fail(f"corrupt.pcap: no checksum warning '{text}...' in the expert summary: {warnings}")

    # A frame cut short by the snapshot length, then a whole one; and a real capture
    # file that ends in the middle of a packet.
    write_capture(f"{WORK}/cut.pcap", [(frame_hex[("standard", "0x31")], 40), good])
    by_packet = {f["packet"]: f for f in frames(f"{WORK}/cut.pcap")}
    if "tavex.truncated" not in by_packet.get(1, {}).get("experts", set()):
        fail(f"cut.pcap: the cut frame is not marked cut short: {by_packet.get(1)}")
    if by_packet.get(2, {}).get("values", {}).get("tavex.command") != "0x66" or by_packet[2]["experts"]:
        fail(f"cut.pcap: the frame after the cut one is not decoded: {by_packet.get(2)}")
    whole = open(f"{WORK}/network.pcap", "rb").read()
    with open(f"{WORK}/network-cut.pcap", "wb") as out:
        out.write(whole[:len(whole) * 2 // 3])
    complete = frames(f"{WORK}/network-cut.pcap")
    last = complete[-1]["packet"] if complete else 0
    before = [f for f in frames(f"{WORK}/network.pcap") if f["packet"] < last]
    if not complete or [f["fields"] for f in complete if f["packet"] < last] != [f["fields"] for f in before]:
        fail(f"network-cut.pcap: {len(complete)} frames decoded before the end, {len(before)} expected")
    print(f"corrupt.pcap and cut.pcap checked; network-cut.pcap: {len(complete)} frames decoded before the cut")


# ---------------------------------------------------------------- the library's own results
def library():
    lib = ctypes.CDLL(LIBRARY)
    for name in ("SendInternalText_Net", "StartPlay_Net", "StopPlay_Net", "SendImageGroup_Net", "StartPlay_Com",
                 "StopPlay_Com", "PlayShowPage_Com", "MapComPort"):
        getattr(lib, name).restype = ctypes.c_int
    return lib


def big_image_groups(lib, picture):
    """Full-colour 192 x 64 pictures: fragments of 2048 bytes, frames of 2124, each cut
    into datagrams of 1408 and 716 on UDP."""
    results = []
    for mode, uid in ((1, 31), (2, 32)):
        results.append(lib.SendImageGroup_Net(picture.encode(), NET_CARD.encode(), mode, 192, 64, uid, 2, 9, 1, 1, 1,
                                              1, 1, 1))
    if results != [0, 0]:
        fail(f"the large image groups gave {results}, not [0, 0]")


def calls_to_misbehaving_cards(lib):
    """(what, result) of each call, in order, to the late card and the refusing serial card."""
    lib.SetReSendTimes(0)  # one attempt a call, so that each policy meets one frame
    lib.SetReceiveTimeOut(150)
    calls = [("content, answered after the call gave up",
              lib.SendInternalText_Net(b"AB", LATE_CARD.encode(), 1, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0))]
    lib.SetReceiveTimeOut(1500)
    calls.append(("start playing, not answered: the late answer comes meanwhile",
                  lib.StartPlay_Net(LATE_CARD.encode(), 1)))
    calls.append(("stop playing, refused with 3", lib.StopPlay_Net(LATE_CARD.encode(), 1)))
    lib.MapComPort(7, f"{WORK}/refusing-tty".encode())
    calls.append(("RS232 start playing, refused with 3", lib.StartPlay_Com(b"1", 1, 7, 9600)))
    calls.append(("RS232 stop playing, refused with 2", lib.StopPlay_Com(b"1", 1, 7, 9600)))
    calls.append(("RS485 show page, refused with 3", lib.PlayShowPage_Com(b"1", 2, 7, 9600, 3)))
    return calls


def check_answers_to_misbehaving_cards(calls, captures):
    """captures: (file, card address, index of the first call that went to that card)."""
    late_capture, late_card, _ = captures[0]
    late = [f for f in frames(late_capture) if not is_part(f) and late_card in (f["src"], f["dst"])]
    other = [f for f in late if "tavex.answer.other_command" in f["experts"]]
    if len(other) != 1 or other[0]["values"].get("tavex.command") != "0x31":
        fail(f"{late_capture}: the late content answer is not the one flagged as another command's: "
             f"{[(f['packet'], sorted(f['experts'])) for f in late]}")
    else:
        start = [f for f in late if f["packet"] == int(other[0]["values"].get("tavex.answer_to", -1))]
        if not start or start[0]["values"].get("tavex.command") != "0x51":
            fail(f"{late_capture}: the late answer is not linked to the start-playing frame")
    # Every other answer: the dissector's result is the one the library returned for the
    # call whose frame it answers.
    judged = 0
    for capture, card, first_call in captures:
        decoded = [f for f in frames(capture) if not is_part(f) and card in (f["src"], f["dst"])]
        requests = [f["packet"] for f in decoded if to_card(f)]
        for f in decoded:
            if to_card(f) or "tavex.answer.other_command" in f["experts"]:
                continue
            call = first_call + requests.index(int(f["values"].get("tavex.answer_to", -1)))
            result = f["values"].get("tavex.reply.result")
            judged += 1
            if result is None or int(result) != calls[call][1]:
                fail(f"{capture}: packet {f['packet']} judged {result}; the library returned {calls[call][1]} "
                     f"for {calls[call][0]}")
    if judged != 4:
        fail(f"{judged} answers of the misbehaving cards judged, 4 expected")
    print(f"misbehaving cards: results {[r for _, r in calls]}; the late answer is flagged, and the refusals "
          f"are judged as the library returned them")


# ---------------------------------------------------------------- the run
def run_cards(tcpdump):
    picture = f"{WORK}/stripes.bmp"
    write_bitmap(picture, 192, 64)
    cards = [start_card("network", "--address", NET_CARD, "--listen", "--connect", f"127.0.0.1:{SERVER_PORT}"),
             start_card("serial", "--address", SERIAL_CARD, "--serial", "--link", f"{WORK}/tty", "--rs485-address",
                        "1"),
             start_card("late", "--address", LATE_CARD, "--listen", "--reply", "late:400,silent,refuse3"),
             start_card("refusing", "--address", REFUSING_CARD, "--serial", "--link", f"{WORK}/refusing-tty",
                        "--reply", "refuse3,refuse2,refuse3")]
    try:
        host = subprocess.run([HOST, "--server", str(SERVER_PORT), NET_CARD, "1", f"{WORK}/tty", "1"], cwd=WORK,
                              capture_output=True, text=True, timeout=150)
        if host.returncode != 0:
            fail(f"the example host ended with {host.returncode}: {host.stdout[-2000:]}")
        lib = library()
        big_image_groups(lib, picture)
        calls = calls_to_misbehaving_cards(lib)
        time.sleep(0.6)  # the late card's last answers; nothing waits on them
    finally:
        for card in cards:
            card.send_signal(signal.SIGTERM)
        for card in cards:
            card.wait(timeout=30)
        if tcpdump:
            tcpdump.send_signal(signal.SIGINT)
            tcpdump.wait(timeout=30)
    return calls


def main():
    # As root, the whole run gets a network namespace of its own, so that tcpdump sees
    # only this test's traffic.
    if (os.geteuid() == 0 and not os.environ.get("TAVEX_DISSECTOR_NAMESPACE") and shutil.which("unshare")
            and subprocess.run(["unshare", "-n", "ip", "link", "set", "lo", "up"], capture_output=True).returncode == 0):
        env = dict(os.environ, TAVEX_DISSECTOR_NAMESPACE="1")
        return subprocess.run(["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "namespace",
                               sys.executable, *sys.argv], env=env).returncode
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    tcpdump, why_not = start_tcpdump()
    calls = run_cards(tcpdump)

    network, serial = events_of("network"), events_of("serial")
    compare("network", f"{WORK}/network.pcap", network)
    compare("serial", f"{WORK}/serial.pcap", serial)
    if tcpdump:
        compare("tcpdump -i lo, network card", f"{WORK}/loopback.pcap", network, NET_CARD)
    else:
        print(f"SKIPPED: the capture of tcpdump -i lo: {why_not}")
    refusing = (f"{WORK}/refusing.pcap", REFUSING_CARD, 3)
    check_answers_to_misbehaving_cards(calls, [(f"{WORK}/late.pcap", LATE_CARD, 0), refusing])
    if tcpdump:
        check_answers_to_misbehaving_cards(calls, [(f"{WORK}/loopback.pcap", LATE_CARD, 0), refusing])
    check_broken_captures(serial)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
