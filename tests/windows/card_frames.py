#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints what a virtual card decoded (its --events file) in a form that two runs of the
same host program can be compared by: only the frames, greetings and errors, in order
per line (UDP, TCP, server connection, serial),
without the card's own times and the peers' port numbers (the system picks those), and
with the two things that legitimately differ between runs masked: the host's clock and
the random material and program numbers. A frame that carries either keeps its decoded
fields (masked) but not its raw bytes, whose checks cover the masked digits.

    card_frames.py EVENTS-FILE
"""
import json
import re
import sys

KEPT = {"frame", "greeting", "error"}
CLOCK_KEYS = {"digits", "clock"}
# Templates whose material number the library draws at random: line-up and collected data.
RANDOM_KINDS = {"5", "6"}


def volatile_texts(value, clocks, numbers):
    """Collects the clock texts and the random numbers anywhere in a frame's fields."""
    if isinstance(value, dict):
        for key, item in value.items():
            if key in CLOCK_KEYS and isinstance(item, str) and item:
                clocks.add(item)
            elif key == "program" and isinstance(item, dict) and isinstance(item.get("number"), str):
                numbers.append(item["number"])
        if value.get("kind") in RANDOM_KINDS and isinstance(value.get("uid"), str):
            numbers.append(value["uid"])
        for item in value.values():
            volatile_texts(item, clocks, numbers)
    elif isinstance(value, list):
        for item in value:
            volatile_texts(item, clocks, numbers)


def main(path):
    events = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line:
                events.append(json.loads(line))
    events = [e for e in events if e.get("event") in KEPT]
    # Lines run side by side (a card connects to the host's server whenever it gets
    # there), so the order counts within each line only.
    events.sort(key=lambda e: str(e.get("channel")))

    # A random number is drawn once and then travels in several frames (index, content),
    # so each gets a mask of its own; clock texts all look alike.
    masks = {}
    drawn = 0
    for event in events:
        clocks, numbers = set(), []
        volatile_texts(event.get("fields"), clocks, numbers)
        for text in numbers:
            if text not in masks:
                drawn += 1
                masks[text] = f"<random {drawn}>"
        for text in clocks:
            masks.setdefault(text, "<clock>")

    for event in events:
        event.pop("time", None)
        event.pop("seq", None)
        if isinstance(event.get("peer"), str):
            peer = re.sub(r":\d+$", ":<port>", event["peer"])
            # Wine binds a UDP socket named to a local address to any address instead (for
            # broadcasts), so its datagrams leave from the interface's first address.
            if event.get("channel") == "udp":
                peer = re.sub(r"^[\d.]+:", "<host>:", peer)
            # Pseudo-terminals get whatever number is free.
            event["peer"] = re.sub(r"^/dev/pts/\d+$", "<pseudo-terminal>", peer)
        if isinstance(event.get("summary"), str):
            # Summaries give numbers without their leading zeros.
            for volatile, mask in masks.items():
                if volatile.isdigit() and mask != "<clock>":
                    event["summary"] = re.sub(rf"\b{int(volatile)}\b", mask, event["summary"])
        text = json.dumps(event, ensure_ascii=False, sort_keys=True)
        touched = False
        for volatile, mask in sorted(masks.items(), key=lambda m: -len(m[0])):
            if volatile in text:
                text = text.replace(volatile, mask)
                touched = True
        if touched:
            event = json.loads(text)
            for key in [k for k in event if k.endswith("hex")]:
                del event[key]
            text = json.dumps(event, ensure_ascii=False, sort_keys=True)
        print(text)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
