# SPDX-License-Identifier: Apache-2.0
"""The calling-service family: queue-calling window displays on one serial line."""

from __future__ import annotations

from types import TracebackType
from typing import Any

from .library import Library, load_library
from .ranges import check_arguments
from .results import Result, error_for
from .text import Text, encode_text

__all__ = ["CallingService"]

LED_WINDOWS = 2  # the only LED type that acts


class CallingService:
    """Window displays on ``COM<port>``. ``open`` / ``close`` (or ``with``), then
    ``send_str_to_led``. Every call is logged under ``cs_logs/`` in the current working
    directory. One thread at a time.

    Results are ``Result.CONFIRMED``, ``LINE_NOT_OPEN`` (102) or ``NOT_SENT`` (201), and for
    texts also ``FAILED``, ``NO_REPLY`` and ``REFUSED``; with ``raise_errors=True`` the
    matching ``TavexError`` is raised instead.
    """

    def __init__(self, port: int, baud_rate: int = 9600, *, device_model: Text = "LED", raise_errors: bool = False,
                 library: Library | None = None) -> None:
        self.port = port
        self.baud_rate = baud_rate
        self.device_model = device_model
        self.raise_errors = raise_errors
        self.library = library or load_library()

    def _finish(self, name: str, code: int) -> Result:
        result = Result(code)
        if self.raise_errors and result != Result.CONFIRMED:
            raise error_for(result, name, f"the window displays on COM{self.port}")
        return result

    def _run(self, name: str, *args: Any) -> int:
        check_arguments(name, args)
        return self.library.call(name, *args)

    def open(self, *, port_type: int = 1, connection_type: int = 0, timeout: int = 1000,
             extended_port: int = 0) -> Result:
        """Opens the serial line (the arguments besides port and speed are only logged)."""
        return self._finish("OpenConnection", self._run(
            "OpenConnection", encode_text(self.device_model, "device model"), port_type, self.port, self.baud_rate,
            connection_type, timeout, extended_port))

    def close(self) -> Result:
        """Closes the serial line and unbinds the voice module."""
        return self._finish("CloseConnection", self._run("CloseConnection"))

    def __enter__(self) -> "CallingService":
        self.open()
        return self

    def __exit__(self, kind: type[BaseException] | None, value: BaseException | None,
                 traceback: TracebackType | None) -> None:
        self.library.call("CloseConnection")

    def init_led(self, width: int, *, led_type: int = LED_WINDOWS, left: int = 0, top: int = 0, height: int = 16,
                 rows: int = 1, cols: int = 4) -> Result:
        """Sets the window width in pixels (``width`` / 16 modules)."""
        return self._finish("InitLED", self._run("InitLED", led_type, left, top, width, height, rows, cols))

    def clear_led(self, led_type: int = LED_WINDOWS) -> Result:
        """Blanks every window written to."""
        return self._finish("ClearLED", self._run("ClearLED", led_type))

    def set_led_show_style(self, *, speed: int = 1, in_effect: int = 0, format: int = 0, wait: int = 0,
                           logic_id: Text = "", led_type: int = LED_WINDOWS) -> Result:
        """Sets the effect of the texts sent next."""
        return self._finish("SetLedShowStyle", self._run(
            "SetLedShowStyle", led_type, encode_text(logic_id, "logic id"), speed, wait, in_effect, format))

    def send_str_to_led(self, led_no: int, text: Text, *, led_type: int = LED_WINDOWS, logic_id: Text = "",
                        where: int = 0, cols: int = 0) -> Result:
        """Sends ``text`` to window ``led_no`` (one attempt)."""
        return self._finish("SendStrToLed", self._run(
            "SendStrToLed", led_type, led_no, encode_text(logic_id, "logic id"), where, cols, encode_text(text)))

    def get_device_status(self, status: Text = "") -> Result:
        """Logged only; returns CONFIRMED."""
        return self._finish("GetDeviceStatus", self._run("GetDeviceStatus", encode_text(status, "status")))

    def send_audio(self, audio_type: int, audio_no: int, queue_no: Text, window_no: int) -> int:
        """Hands an audio prompt to the voice module and returns its result unchanged
        (201 when no module is bound; only that raises with ``raise_errors``)."""
        code = self._run("SendAudio", audio_type, audio_no, encode_text(queue_no, "queue number"), window_no)
        if self.raise_errors and code == Result.NOT_SENT:
            raise error_for(code, "SendAudio", f"the voice module of COM{self.port}")
        return code
