# SPDX-License-Identifier: Apache-2.0
"""A card on the network (``Card``) and a card on a serial line (``SerialLine``)."""

from __future__ import annotations

from collections.abc import Iterable, Sequence
from enum import IntEnum
from types import TracebackType
from typing import Any

from .library import Library, load_library
from .ranges import check_arguments
from .results import Result, error_for
from .text import PathLike, Text, encode_path, encode_text

__all__ = ["NetMode", "LineType", "UDP", "TCP", "SERVER", "RS232", "RS485", "Card", "SerialLine"]


class NetMode(IntEnum):
    """How a ``Card`` is reached."""

    UDP = 1
    """Datagrams to the card's port 8800."""
    TCP = 2
    """A TCP connection from this host to the card's port 8900."""
    SERVER = 3
    """The connection the card opened to this host's server (``open_server``)."""


class LineType(IntEnum):
    """The kind of serial line a ``SerialLine`` drives."""

    RS232 = 1
    RS485 = 2


UDP, TCP, SERVER = NetMode.UDP, NetMode.TCP, NetMode.SERVER
RS232, RS485 = LineType.RS232, LineType.RS485

DEFAULT_LAYOUT = (1, 1, 1, 1, 1, 1, 0, 1, 1, 1)


def _untagged(choice: int | None) -> int:
    """A voice tag not asked for: -1, which the library leaves out."""
    return -1 if choice is None else choice


def _ascii(value: str, what: str) -> bytes:
    try:
        return encode_text(value.encode("ascii") if isinstance(value, str) else value, what)
    except UnicodeEncodeError:
        raise ValueError(f"{what} {value!r} is not plain ASCII") from None


class _Line:
    """The commands a card takes on every line; subclasses add the line's arguments.

    A line is also a context manager: leaving the ``with`` block closes it (see
    ``close``)."""

    _suffix = ""

    def __init__(self, raise_errors: bool, library: Library | None) -> None:
        self.raise_errors = raise_errors
        """Raise a ``TavexError`` subclass instead of returning a failure result."""
        self.library = library or load_library()
        self.closed = False

    def __enter__(self) -> "_Line":
        return self

    def __exit__(self, kind: type[BaseException] | None, value: BaseException | None,
                 traceback: TracebackType | None) -> None:
        self.close()

    def close(self) -> None:
        """Ends this object's use: later commands raise ``RuntimeError``."""
        self.closed = True

    # -- plumbing
    def _line_args(self) -> tuple[Any, ...]:
        raise NotImplementedError

    def _where(self) -> str:
        raise NotImplementedError

    def _finish(self, name: str, code: int) -> Result:
        result = Result(code)
        if self.raise_errors and result != Result.CONFIRMED:
            raise error_for(result, name, self._where())
        return result

    def _call(self, name: str, *args: Any) -> Result:
        if self.closed:
            raise RuntimeError(f"{self!r} is closed")
        check_arguments(name, args)
        return self._finish(name, self.library.call(name, *args))

    def _send(self, stem: str, text: bytes | None, *values: Any) -> Result:
        head = () if text is None else (text,)
        return self._call(stem + self._suffix, *head, *self._line_args(), *values)

    # -- play and device control
    def start_play(self) -> Result:
        """Switches the screen on by software."""
        return self._send("StartPlay", None)

    def stop_play(self) -> Result:
        """Switches the screen off by software."""
        return self._send("StopPlay", None)

    def play_show_page(self, page: int = 1) -> Result:
        """Shows the stored show page ``page`` (hosts count from 1)."""
        return self._send("PlayShowPage", None, page)

    def relay_switch(self, relay: int, state: int) -> Result:
        """Switches relay 1..8; ``state`` 1 or 2 (the card's meaning)."""
        return self._send("RelaySwitch", None, relay, state)

    def relay_delay(self, relay: int, delay: int) -> Result:
        """Sets relay 1..8's delay, 1..16 (the card's unit); other values clear it."""
        return self._send("RelayDelay", None, relay, delay)

    def set_bright(self, level: int = 6, option: int = 0) -> Result:
        """Sets the brightness level; ``option`` is the byte sent ahead of it."""
        return self._send("SetBright", None, option, level)

    # -- collected data
    def send_collection_data(self, text: Text, type_no: int = 41, extra1: int = 1, extra2: int = 1,
                             extra3: int = 1) -> Result:
        """Sends one collected value, tagged with its type number."""
        return self._send("SendCollectionData", encode_text(text), type_no, extra1, extra2, extra3)

    def send_collection_data_batch(self, values: Iterable[tuple[Text, int]], extra1: int = 1, extra2: int = 1,
                                   extra3: int = 1) -> Result:
        """Sends several ``(text, type_no)`` values in one frame. Not thread-safe: the
        library collects a batch in one process-wide buffer."""
        items = [(encode_text(text), type_no) for text, type_no in values]
        return self._batch("SendMulCollectionData", items,
                           lambda item: (item[0], item[1], 0, extra1, extra2, extra3))

    # -- internal text
    def send_internal_text(self, text: Text, *, width: int = 192, height: int = 64, uid: int = 1,
                           colour_mode: int = 0, head1: int = 9, head2: int = 1, head3: int = 1,
                           extra1: int = 3, extra2: int = 1, extra3: int = 3, option_digit: int = 1,
                           switch_flag: int = 0, raw_byte: int = 0) -> Result:
        """Sends a text the card draws with its own font into a ``width`` x ``height``
        area; ``colour_mode`` 0 single, 1 double, 2 full colour."""
        return self._send("SendInternalText", encode_text(text), width, height, uid, colour_mode, head1, head2,
                          head3, extra1, extra2, extra3, option_digit, switch_flag, raw_byte)

    def send_internal_text_batch(self, texts: Sequence[Text], *, uids: Sequence[int] | None = None,
                                 width: int = 192, height: int = 64, colour_mode: int = 0, head1: int = 9,
                                 head2: int = 1, head3: int = 1, extra1: int = 3, extra2: int = 1,
                                 extra3: int = 3, option_digit: int = 1, switch_flag: int = 0,
                                 raw_byte: int = 0) -> Result:
        """Sends several internal texts in one frame, ``uids`` one per text (1, 2, ...
        when not given). Not thread-safe (one process-wide batch buffer)."""
        encoded = [encode_text(t) for t in texts]
        numbers = list(uids) if uids is not None else list(range(1, len(encoded) + 1))
        if len(numbers) != len(encoded):
            raise ValueError(f"{len(encoded)} texts but {len(numbers)} uids")
        values = (colour_mode, head1, head2, head3, extra1, extra2, extra3, option_digit, switch_flag, raw_byte)
        return self._batch("SendMulInternalText", list(zip(encoded, numbers)),
                           lambda item: (item[0], width, height, item[1]) + values)

    def _batch(self, stem: str, items: list[Any], arguments: Any) -> Result:
        if not items:
            raise ValueError("a batch needs at least one item")
        total = len(items)
        result = Result.CONFIRMED
        for index, item in enumerate(items, start=1):
            text, *values = arguments(item)
            result = self._send(stem, text, *values, index, total)
            if result != Result.CONFIRMED:
                break  # a refused item: the last call would not send what was collected
        return result

    # -- date, time and clock
    def send_date_time(self, *, uid: int = 1, colour_mode: int = 0, layout: Sequence[int] = DEFAULT_LAYOUT,
                       head3: int = 2, raw_byte: int = 0) -> Result:
        """Shows the card's own clock, laid out by the ten ``layout`` values."""
        if len(layout) != 10:
            raise ValueError(f"layout takes ten values, not {len(layout)}")
        return self._send("SendDateTime", None, uid, colour_mode, *layout, head3, raw_byte)

    def time_check(self) -> Result:
        """Sets the card's clock to this computer's local time."""
        return self._send("TimeCheck", None)

    # -- image groups
    def send_image_group(self, paths: Sequence[PathLike], *, width: int = 192, height: int = 64, uid: int = 1,
                         colour_mode: int = 0, b10: int = 9, b11: int = 2, b12: int = 1, sel35: int = 1,
                         flag34: int = 0) -> Result:
        """Converts the BMP or PNG files for a ``width`` x ``height`` area and sends them
        as one image group. Not thread-safe (one process-wide group buffer)."""
        encoded = [encode_path(p, "image path") for p in paths]
        if not encoded:
            raise ValueError("an image group needs at least one image")
        result = Result.CONFIRMED
        for number, path in enumerate(encoded, start=1):
            result = self._send("SendImageGroup", path, width, height, uid, colour_mode, b10, b11, b12, sel35,
                                flag34, number, len(encoded))
            if result != Result.CONFIRMED:
                break
        return result

    def play_image_group(self, p1: int = 1, p2: int = 1, p3: int = 0, p4: int = 1, p5: int = 2, p6: int = 1,
                         p7: int = 1, p8: int = 0, p9: int = 1, p10: int = 0) -> Result:
        """Plays an image group stored on the card (ten values, the card's meaning)."""
        return self._send("PlayImageGroup", None, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10)


class Card(_Line):
    """A card on the network, by its IPv4 address.

    >>> card = Card("192.168.0.231", line=UDP)
    >>> card.play_show_page(3)
    <Result.CONFIRMED: 0>

    Methods return a ``Result``; with ``raise_errors=True`` they raise the matching
    ``TavexError`` subclass instead of returning a failure.
    """

    _suffix = "_Net"

    def __init__(self, ip: str, line: NetMode | int = NetMode.UDP, *, raise_errors: bool = False,
                 library: Library | None = None) -> None:
        super().__init__(raise_errors, library)
        self.ip = ip
        self.line = int(line)
        self._ip = _ascii(ip, "card address")

    def __repr__(self) -> str:
        mode = NetMode(self.line).name if self.line in NetMode._value2member_map_ else str(self.line)
        return f"Card({self.ip!r}, line={mode})"

    def _line_args(self) -> tuple[Any, ...]:
        return (self._ip, self.line)

    def _where(self) -> str:
        mode = NetMode(self.line).name if self.line in NetMode._value2member_map_ else f"net mode {self.line}"
        return f"card {self.ip} over {mode}"

    def __enter__(self) -> "Card":
        return self

    def send_internal_text_custom(self, text: Text, *, width: int = 192, height: int = 64, uid: int = 1,
                                  colour_mode: int = 0, head1: int = 9, head2: int = 1, head3: int = 1,
                                  extra1: int = 3, extra2: int = 1, extra3: int = 3, option_digit: int = 1,
                                  switch_value: int = 0) -> Result:
        """As ``send_internal_text``, with the switch flag set only by ``switch_value`` 1."""
        return self._call("SendInternalText_Net_Custom", encode_text(text), self._ip, self.line, width, height,
                          uid, colour_mode, head1, head2, head3, extra1, extra2, extra3, option_digit, switch_value)

    def play_voice(self, text: Text, *, forward_port: int = 1, rs485_address: str = "",
                   volume: int | None = None, sound_prefix: int | None = None,
                   voice_tag: int | None = None) -> Result:
        """Has the speech module on the card's port ``forward_port`` (1, 2 RS232; 3 RS485)
        read ``text`` aloud; ``volume``, ``sound_prefix`` (1..3) and ``voice_tag`` (1, 2)
        add the module's tags."""
        data = encode_text(text)
        address = _ascii(rs485_address, "RS485 address")
        if volume is None and sound_prefix is None and voice_tag is None:
            return self._call("PlayVoice_Net", data, self._ip, address, self.line, forward_port)
        return self._call("PlayVoice2_Net", data, self._ip, address, self.line, forward_port,
                          -1 if volume is None else volume, _untagged(sound_prefix), _untagged(voice_tag))

    def send_line_up(self, text: Text, *, stop_time: int = 1, colour: int = 1, window_no: int = 1,
                     flash: bool = False, chars_per_page: int | None = None) -> Result:
        """Sends a queue-calling line to window ``window_no``; ``colour`` 1 red, 2 green,
        else yellow (bytes 0x1F, 0x1E, 0x0A in the text change it). With
        ``chars_per_page`` only the last page of a long text is sent."""
        data = encode_text(text)
        if chars_per_page is None:
            return self._send("SendLineUp", data, stop_time, colour, window_no, int(flash))
        return self._call("SendLineUp2_Net", data, self._ip, self.line, stop_time, colour, window_no, int(flash),
                          chars_per_page)

    def send_coordinate_text(self, text: Text, x: int = 0, y: int = 0, *, extra1: int = 1, extra2: int = 1,
                             extra3: int = 1) -> Result:
        """Places a text at ``x``, ``y`` on the display."""
        return self._send("SendCoordinateText", encode_text(text), x, y, extra1, extra2, extra3)

    def send_multimedia(self, path: PathLike, *, width: int = 192, height: int = 64, x: int = 0, y: int = 0,
                        colour_mode: int = 0, long_form: bool = True, a10: int = 0, a11: int = 0) -> Result:
        """Sends one picture as multimedia, converted for ``width`` x ``height`` at
        ``x``, ``y``."""
        return self._send("SendMultimedia", encode_path(path, "image path"), int(long_form), x, y, width, height,
                          colour_mode, a10, a11)

    def send_program(self, program: Program) -> Result:
        """Sends a display program built with ``Program`` (``program.send(self)``)."""
        return program.send(self)


class SerialLine(_Line):
    """A card on serial port ``COM<port>`` (RS232, or RS485 with ``address``).

    ``device`` maps the port to a device path first (``map_com_port``), e.g.
    ``SerialLine(1, 9600, device="/dev/ttyUSB0")``. The library keeps the port open
    between calls and shares it with every serial command.
    """

    _suffix = "_Com"

    def __init__(self, port: int, baud_rate: int = 9600, line: LineType | int = LineType.RS232, *,
                 address: str = "1", device: PathLike | None = None, raise_errors: bool = False,
                 library: Library | None = None) -> None:
        super().__init__(raise_errors, library)
        self.port = port
        self.baud_rate = baud_rate
        self.line = int(line)
        self.address = address
        self._address = _ascii(address, "RS485 address")
        self._mapped = False
        if device is not None:
            mapped = self.library.call("MapComPort", port, encode_path(device, "device path"))
            if mapped != 0:
                raise ValueError(f"COM{port} cannot be mapped to {device!r}")
            self._mapped = True

    def __enter__(self) -> "SerialLine":
        return self

    def close(self) -> None:
        """Lets the serial port go (the library holds it from the first command until
        another port is named, so other programs could not open it) and removes the
        mapping of ``device`` this line made; later commands raise ``RuntimeError``.
        The port is the library's one serial port: a ``CallingService`` on it must open
        again, another line's next command opens it afresh."""
        if self.closed:
            return
        self.library.call("CloseConnection")
        if self._mapped:
            self.library.call("MapComPort", self.port, None)
            self._mapped = False
        super().close()

    def _where(self) -> str:
        if self.line == LineType.RS485:
            return f"the card at RS485 address {self.address} on COM{self.port}"
        return f"the card on COM{self.port}"

    def __repr__(self) -> str:
        kind = LineType(self.line).name if self.line in LineType._value2member_map_ else str(self.line)
        return f"SerialLine({self.port}, {self.baud_rate}, line={kind}, address={self.address!r})"

    def _line_args(self) -> tuple[Any, ...]:
        return (self._address, self.line, self.port, self.baud_rate)

    def play_voice(self, text: Text, *, volume: int | None = None, sound_prefix: int | None = None,
                   voice_tag: int | None = None) -> Result:
        """Has the speech module read ``text`` aloud; the tags as in ``Card.play_voice``."""
        data = encode_text(text)
        if volume is None and sound_prefix is None and voice_tag is None:
            return self._send("PlayVoice", data)
        return self._send("PlayVoice2", data, -1 if volume is None else volume, _untagged(sound_prefix),
                          _untagged(voice_tag))

    def send_line_up(self, text: Text, *, stop_time: int = 1, colour: int = 1, window_no: int = 1,
                     flash: bool = False) -> Result:
        """Sends a queue-calling line (RS232 only)."""
        return self._send("SendLineUp", encode_text(text), stop_time, colour, window_no, int(flash))

    def set_bar_screen_params(self, *, address: int = 0, value1: int = 0, value2: int = 0, choice: int = 0,
                              level: int = 0, switch_value: int = 0) -> Result:
        """Sends a bar screen's settings frame (RS232 only)."""
        return self._call("SetParams4BarScreen_Com", self.line, self.port, self.baud_rate, address, value1, value2,
                          choice, level, switch_value)

    def send_bar_screen_content(self, text: Text, *, address: int = 0, colour: int = 1, chars_per_screen: int = 4,
                                total_screens: int = 1, sub_screen_no: int = 1, loop_times: int = 0,
                                move_in: int = 0, move_out: int = 0, stop_time: int = 1, speed: int = 1,
                                flash_start: int = 0, flash_length: int = 0, power_off_save: bool = False) -> Result:
        """Shows a text on a single-line bar screen (RS232 only): ``colour`` 1 red,
        2 green, 3 yellow; ``loop_times`` 0 loops for ever; ``stop_time`` in units of
        5 s (255 static); ``speed`` 0 fastest .. 7 slowest; move styles 0..8."""
        return self._call("SendContent2BarScreen_Com", encode_text(text), self.line, self.port, self.baud_rate,
                          address, colour, chars_per_screen, total_screens, sub_screen_no, loop_times, move_in,
                          move_out, stop_time, speed, flash_start, flash_length, int(power_off_save))


# For the hints of Card.send_program; program imports this module's Card at its top, so
# this import comes once Card exists.
from .program import Program  # noqa: E402
