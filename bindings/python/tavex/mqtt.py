# SPDX-License-Identifier: Apache-2.0
"""Commands for cards held by tavex-gateway, through an MQTT broker (optional: needs
paho-mqtt, Debian's python3-paho-mqtt).

    from tavex import mqtt
    result = mqtt.send("mqtt://127.0.0.1:1883", "10.1.0.21", "text", "Hello", width=192, height=32)
    if result["result"] != 0: print(result["meaning"])

``send`` publishes the command for the card and waits for its result: the object
``tavex --json`` prints, with ``id``, ``name``, ``ms`` and ``gateway``. Options go under
their ``tavex`` long names with "_" for "-" (``colour_mode=1``); ``True`` is a flag.
No result within ``timeout`` seconds raises ``TimeoutError`` saying what the card's
presence is; a broker that cannot be reached or refuses raises ``ConnectionError``.
"""

from __future__ import annotations

import json
import os
import ssl
import threading
import uuid
from typing import Any
from urllib.parse import urlsplit

try:
    import paho.mqtt.client as paho
except ImportError as error:  # pragma: no cover - depends on the machine
    raise ImportError("tavex.mqtt needs paho-mqtt (Debian: python3-paho-mqtt)") from error

__all__ = ["send"]


def _broker(url: str) -> tuple[str, int, bool]:
    parts = urlsplit(url)
    if parts.scheme not in ("mqtt", "mqtts") or not parts.hostname:
        raise ValueError(f"{url!r} is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]")
    tls = parts.scheme == "mqtts"
    return parts.hostname, parts.port or (8883 if tls else 1883), tls


def _why(claims: dict[str, dict[str, Any]], card: str) -> str:
    if not claims:
        return f"no gateway has ever announced the card {card}"
    gateway, presence = max(claims.items(), key=lambda c: (bool(c[1].get("online")), c[1].get("since", "")))
    if not presence.get("online"):
        return f"the card {card} is offline (last held by gateway {gateway}, since {presence.get('since', '?')})"
    return f"the card {card} is held by gateway {gateway}, which did not answer"


def send(broker: str, card: str, command: str, *args: str | int, id: str | None = None, timeout: float = 10.0,
         username: str | None = None, password_file: str | os.PathLike[str] | None = None,
         cafile: str | None = None, certfile: str | None = None, keyfile: str | None = None,
         topic_prefix: str = "tavex", **options: Any) -> dict[str, Any]:
    host, port, tls = _broker(broker)
    command_id = id or f"py-{uuid.uuid4().hex}"
    message: dict[str, Any] = {"id": command_id, "command": command, "args": [str(a) for a in args],
                               "expires": int(timeout * 1000)}
    for name, value in options.items():
        message[name.replace("_", "-")] = value
    # Each gateway writes results and claims under its own name (the last level).
    result_topic = f"{topic_prefix}/cards/{card}/result/+"
    online_topic = f"{topic_prefix}/cards/{card}/online/+"

    done = threading.Event()
    connected = threading.Event()
    state: dict[str, Any] = {"result": None, "claims": {}, "refused": None}

    def on_connect(client: paho.Client, _userdata: Any, _flags: Any, rc: int) -> None:
        if rc != 0:
            state["refused"] = paho.connack_string(rc)
        else:
            client.subscribe([(result_topic, 1), (online_topic, 1)])
        connected.set()

    def on_message(_client: paho.Client, _userdata: Any, msg: Any) -> None:
        try:
            payload = json.loads(msg.payload)
        except ValueError:
            return
        gateway = msg.topic.rsplit("/", 1)[-1]
        if msg.topic.startswith(online_topic[:-1]) and isinstance(payload, dict):
            state["claims"][gateway] = payload
        elif (isinstance(payload, dict) and payload.get("id") == command_id
              and state["claims"].get(gateway, {}).get("online")):
            state["result"] = payload
            done.set()

    client = paho.Client(client_id=f"tavex-py-{command_id}", clean_session=True)
    client.on_connect = on_connect
    client.on_message = on_message
    if username is not None:
        password = None
        if password_file is not None:
            with open(password_file, encoding="utf-8") as f:
                password = f.readline().rstrip("\r\n")
        client.username_pw_set(username, password)
    if tls:
        client.tls_set(ca_certs=cafile, certfile=certfile, keyfile=keyfile, cert_reqs=ssl.CERT_REQUIRED)
    try:
        client.connect(host, port, keepalive=30)
    except (OSError, ssl.SSLError) as error:
        raise ConnectionError(f"cannot reach the broker at {host}:{port}: {error}") from error
    client.loop_start()
    try:
        if not connected.wait(min(timeout, 10.0)):
            raise ConnectionError(f"no answer from the broker at {host}:{port}")
        if state["refused"] is not None:
            raise ConnectionError(f"the broker at {host}:{port} refused the connection: {state['refused']}")
        # Subscribed before publishing: the broker takes one client's packets in order.
        client.publish(f"{topic_prefix}/cards/{card}/command", json.dumps(message), qos=1)
        if not done.wait(timeout):
            raise TimeoutError(f"no result for command {command_id} within {timeout:g} s: "
                               f"{_why(state['claims'], card)}")
        return state["result"]
    finally:
        client.disconnect()
        client.loop_stop()
