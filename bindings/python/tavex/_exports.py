# SPDX-License-Identifier: Apache-2.0
"""Every export of the library with its argument and result types.

The table mirrors include/tavex.h: texts are ``const char*`` (zero-terminated GBK bytes),
buffers the library writes into are ``char*`` (a ``ctypes`` char array), every number is a
32-bit ``int`` except ``OpenConnection``'s last argument (``signed char``).
"""

from __future__ import annotations

import ctypes
import sys
from typing import Any

_T = ctypes.c_char_p
_I = ctypes.c_int
_B = ctypes.c_byte
BUFFER = ctypes.POINTER(ctypes.c_char)  # written by the library


class TraceEventStruct(ctypes.Structure):
    """TavexTraceEvent of the header."""
    _fields_ = [("kind", ctypes.c_int), ("line", ctypes.c_int), ("peer", ctypes.c_char_p), ("attempt", ctypes.c_int),
                ("bytes", ctypes.POINTER(ctypes.c_ubyte)), ("length", ctypes.c_int), ("milliseconds", ctypes.c_int),
                ("result", ctypes.c_int), ("note", ctypes.c_char_p)]


# TavexTraceCallback: stdcall on 32-bit Windows like the exports.
_FUNCTYPE = getattr(ctypes, "WINFUNCTYPE", ctypes.CFUNCTYPE) if sys.platform == "win32" else ctypes.CFUNCTYPE
TRACE_CALLBACK = _FUNCTYPE(None, ctypes.POINTER(TraceEventStruct), ctypes.c_void_p)


def _ints(n: int) -> tuple[Any, ...]:
    return (_I,) * n


NET = (_T, _I)  # ip, netMode
COM = (_T, _I, _I, _I)  # rs485Address, lineType, comPort, baudRate

# name: (result type, argument types); None as result type means void.
EXPORTS: dict[str, tuple[Any, tuple[Any, ...]]] = {
    # settings
    "SetTimeOut": (None, _ints(2)),
    "SetReceiveTimeOut": (None, _ints(1)),
    "SetReSendTimes": (_I, _ints(1)),
    "BindNetworkCard": (_I, (_T, _I)),
    "SetChnCodeMode": (None, _ints(1)),
    "MapComPort": (_I, (_I, _T)),
    # card connection server
    "OpenServer": (_I, _ints(1)),
    "CloseServer": (_I, ()),
    "GetServerCards": (_I, (BUFFER, _I)),
    "WaitServerCardsChange": (_I, _ints(2)),
    # trace
    "SetTraceCallback": (_I, (TRACE_CALLBACK, ctypes.c_void_p)),
    # play and device control
    "StartPlay_Net": (_I, NET),
    "StartPlay_Com": (_I, COM),
    "StopPlay_Net": (_I, NET),
    "StopPlay_Com": (_I, COM),
    "PlayShowPage_Net": (_I, NET + _ints(1)),
    "PlayShowPage_Com": (_I, COM + _ints(1)),
    "RelaySwitch_Net": (_I, NET + _ints(2)),
    "RelaySwitch_Com": (_I, COM + _ints(2)),
    "RelayDelay_Net": (_I, NET + _ints(2)),
    "RelayDelay_Com": (_I, COM + _ints(2)),
    "SetBright_Net": (_I, NET + _ints(2)),
    "SetBright_Com": (_I, COM + _ints(2)),
    # collected data
    "SendCollectionData_Net": (_I, (_T,) + NET + _ints(4)),
    "SendCollectionData_Com": (_I, (_T,) + COM + _ints(4)),
    "SendMulCollectionData_Net": (_I, (_T,) + NET + _ints(7)),
    "SendMulCollectionData_Com": (_I, (_T,) + COM + _ints(7)),
    # internal text
    "SendInternalText_Net": (_I, (_T,) + NET + _ints(13)),
    "SendInternalText_Net_Custom": (_I, (_T,) + NET + _ints(12)),
    "SendInternalText_Com": (_I, (_T,) + COM + _ints(13)),
    "SendMulInternalText_Net": (_I, (_T,) + NET + _ints(15)),
    "SendMulInternalText_Com": (_I, (_T,) + COM + _ints(15)),
    # voice
    "PlayVoice_Net": (_I, (_T, _T, _T) + _ints(2)),
    "PlayVoice2_Net": (_I, (_T, _T, _T) + _ints(5)),
    "PlayVoice_Com": (_I, (_T,) + COM),
    "PlayVoice2_Com": (_I, (_T,) + COM + _ints(3)),
    # queue-calling lines
    "SendLineUp_Net": (_I, (_T,) + NET + _ints(4)),
    "SendLineUp2_Net": (_I, (_T,) + NET + _ints(5)),
    "SendLineUp_Com": (_I, (_T,) + COM + _ints(4)),
    # date, time and clock check
    "SendDateTime_Net": (_I, NET + _ints(14)),
    "SendDateTime_Com": (_I, COM + _ints(14)),
    "TimeCheck_Net": (_I, NET),
    "TimeCheck_Com": (_I, COM),
    # coordinate text
    "SendCoordinateText_Net": (_I, (_T,) + NET + _ints(5)),
    # bar screens
    "SetParams4BarScreen_Com": (_I, _ints(9)),
    "SendContent2BarScreen_Com": (_I, (_T,) + _ints(16)),
    # display programs
    "AddShowPage": (_I, (_I, _T, _T, _I)),
    "AddArea": (_I, _ints(5)),
    "AddTemplate_InternalText": (_I, (_I, _T) + _ints(9)),
    "AddTemplate_CollectData": (_I, (_I, _T) + _ints(5)),
    "AddTemplate_DateTime": (_I, _ints(15)),
    "AddTemplate_ImageGroup": (_I, (_I, _T) + _ints(5)),
    "AddTemplate_LineUp": (_I, (_I, _T) + _ints(6)),
    "SendTemplateData_Net": (_I, NET),
    # image groups and multimedia
    "SendImageGroup_Net": (_I, (_T,) + NET + _ints(11)),
    "SendImageGroup_Com": (_I, (_T,) + COM + _ints(11)),
    "PlayImageGroup_Net": (_I, NET + _ints(10)),
    "PlayImageGroup_Com": (_I, COM + _ints(10)),
    "SendMultimedia_Net": (_I, (_T,) + NET + _ints(8)),
    # calling-service family
    "OpenConnection": (_I, (_T,) + _ints(5) + (_B,)),
    "CloseConnection": (_I, ()),
    "InitLED": (_I, _ints(7)),
    "ClearLED": (_I, _ints(1)),
    "SetLedShowStyle": (_I, (_I, _T) + _ints(4)),
    "SendStrToLed": (_I, (_I, _I, _T, _I, _I, _T)),
    "GetDeviceStatus": (_I, (_T,)),
    "SendAudio": (_I, (_I, _I, _T, _I)),
}
