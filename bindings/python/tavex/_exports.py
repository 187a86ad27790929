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
    "DropServerCard": (_I, (_T,)),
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

# name: the argument names of include/tavex.h, in order (for messages about them).
ARGUMENTS: dict[str, tuple[str, ...]] = {
    "SetTimeOut": ("sendTimeOut", "receiveTimeOut"),
    "SetReceiveTimeOut": ("timeOut",),
    "SetReSendTimes": ("sendTimes",),
    "BindNetworkCard": ("ip", "port"),
    "SetChnCodeMode": ("codeMode",),
    "MapComPort": ("comPort", "devicePath"),
    "OpenServer": ("port",),
    "CloseServer": (),
    "GetServerCards": ("buffer", "size"),
    "WaitServerCardsChange": ("seen", "timeoutMs"),
    "DropServerCard": ("ip",),
    "SetTraceCallback": ("callback", "context"),
    "StartPlay_Net": ("ip", "netMode"),
    "StartPlay_Com": ("rs485Address", "lineType", "comPort", "baudRate"),
    "StopPlay_Net": ("ip", "netMode"),
    "StopPlay_Com": ("rs485Address", "lineType", "comPort", "baudRate"),
    "PlayShowPage_Net": ("ip", "netMode", "page"),
    "PlayShowPage_Com": ("rs485Address", "lineType", "comPort", "baudRate", "page"),
    "RelaySwitch_Net": ("ip", "netMode", "relayNo", "state"),
    "RelaySwitch_Com": ("rs485Address", "lineType", "comPort", "baudRate", "relayNo", "state"),
    "RelayDelay_Net": ("ip", "netMode", "relayNo", "delay"),
    "RelayDelay_Com": ("rs485Address", "lineType", "comPort", "baudRate", "relayNo", "delay"),
    "SetBright_Net": ("ip", "netMode", "option", "level"),
    "SetBright_Com": ("rs485Address", "lineType", "comPort", "baudRate", "option", "level"),
    "SendCollectionData_Net": ("text", "ip", "netMode", "typeNo", "extra1", "extra2", "extra3"),
    "SendCollectionData_Com": ("text", "rs485Address", "lineType", "comPort", "baudRate", "typeNo", "extra1",
        "extra2", "extra3"),
    "SendMulCollectionData_Net": ("text", "ip", "netMode", "typeNo", "spare", "extra1", "extra2", "extra3", "index",
        "total"),
    "SendMulCollectionData_Com": ("text", "rs485Address", "lineType", "comPort", "baudRate", "typeNo", "spare",
        "extra1", "extra2", "extra3", "index", "total"),
    "SendInternalText_Net": ("text", "ip", "netMode", "width", "height", "uid", "colourMode", "head1", "head2",
        "head3", "extra1", "extra2", "extra3", "optionDigit", "switchFlag", "rawByte"),
    "SendInternalText_Net_Custom": ("text", "ip", "netMode", "width", "height", "uid", "colourMode", "head1",
        "head2", "head3", "extra1", "extra2", "extra3", "optionDigit", "switchValue"),
    "SendInternalText_Com": ("text", "rs485Address", "lineType", "comPort", "baudRate", "width", "height", "uid",
        "colourMode", "head1", "head2", "head3", "extra1", "extra2", "extra3", "optionDigit", "switchFlag",
        "rawByte"),
    "SendMulInternalText_Net": ("text", "ip", "netMode", "width", "height", "uid", "colourMode", "head1", "head2",
        "head3", "extra1", "extra2", "extra3", "optionDigit", "switchFlag", "rawByte", "index", "total"),
    "SendMulInternalText_Com": ("text", "rs485Address", "lineType", "comPort", "baudRate", "width", "height", "uid",
        "colourMode", "head1", "head2", "head3", "extra1", "extra2", "extra3", "optionDigit", "switchFlag",
        "rawByte", "index", "total"),
    "PlayVoice_Net": ("text", "ip", "rs485Address", "netMode", "forwardPort"),
    "PlayVoice2_Net": ("text", "ip", "rs485Address", "netMode", "forwardPort", "volume", "soundPrefix", "voiceTag"),
    "PlayVoice_Com": ("text", "rs485Address", "lineType", "comPort", "baudRate"),
    "PlayVoice2_Com": ("text", "rs485Address", "lineType", "comPort", "baudRate", "volume", "soundPrefix", "voiceTag"),
    "SendLineUp_Net": ("text", "ip", "netMode", "stopTime", "colour", "windowNo", "flash"),
    "SendLineUp2_Net": ("text", "ip", "netMode", "stopTime", "colour", "windowNo", "flash", "charsPerPage"),
    "SendLineUp_Com": ("text", "rs485Address", "lineType", "comPort", "baudRate", "stopTime", "colour", "windowNo",
        "flash"),
    "SendDateTime_Net": ("ip", "netMode", "uid", "colourMode", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9",
        "d10", "head3", "rawByte"),
    "SendDateTime_Com": ("rs485Address", "lineType", "comPort", "baudRate", "uid", "colourMode", "d1", "d2", "d3",
        "d4", "d5", "d6", "d7", "d8", "d9", "d10", "head3", "rawByte"),
    "TimeCheck_Net": ("ip", "netMode"),
    "TimeCheck_Com": ("rs485Address", "lineType", "comPort", "baudRate"),
    "SendCoordinateText_Net": ("text", "ip", "netMode", "x", "y", "extra1", "extra2", "extra3"),
    "SetParams4BarScreen_Com": ("lineType", "comPort", "baudRate", "address", "value1", "value2", "choice", "level",
        "switchValue"),
    "SendContent2BarScreen_Com": ("text", "lineType", "comPort", "baudRate", "address", "colour", "charsPerScreen",
        "totalScreens", "subScreenNo", "loopTimes", "moveIn", "moveOut", "stopTime", "speed", "flashStart",
        "flashLength", "powerOffSave"),
    "AddShowPage": ("pageNo", "startTime", "endTime", "pageParam"),
    "AddArea": ("pageNo", "x", "y", "width", "height"),
    "AddTemplate_InternalText": ("pageNo", "text", "uid", "colourMode", "p1", "p2", "p3", "p4", "p5", "p6", "spare"),
    "AddTemplate_CollectData": ("pageNo", "text", "typeNo", "colourMode", "c1", "c2", "c3"),
    "AddTemplate_DateTime": ("pageNo", "uid", "colourMode", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9",
        "d10", "d11", "spare"),
    "AddTemplate_ImageGroup": ("pageNo", "imagePaths", "uid", "colourMode", "p1", "p2", "p3"),
    "AddTemplate_LineUp": ("pageNo", "text", "a3", "a4", "a5", "a6", "a7", "a8"),
    "SendTemplateData_Net": ("ip", "mode"),
    "SendImageGroup_Net": ("path", "ip", "mode", "width", "height", "uid", "colourMode", "b10", "b11", "b12",
        "sel35", "flag34", "imageNo", "imageCount"),
    "SendImageGroup_Com": ("path", "rs485Address", "lineType", "comPort", "baudRate", "width", "height", "uid",
        "colourMode", "b10", "b11", "b12", "sel35", "flag34", "imageNo", "imageCount"),
    "PlayImageGroup_Net": ("ip", "mode", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"),
    "PlayImageGroup_Com": ("rs485Address", "lineType", "comPort", "baudRate", "p1", "p2", "p3", "p4", "p5", "p6",
        "p7", "p8", "p9", "p10"),
    "SendMultimedia_Net": ("path", "ip", "mode", "longForm", "x", "y", "width", "height", "colourMode", "a10", "a11"),
    "OpenConnection": ("deviceModel", "portType", "port", "baudRate", "connectionType", "timeout", "extendedPort"),
    "CloseConnection": (),
    "InitLED": ("ledType", "left", "top", "width", "height", "rows", "cols"),
    "ClearLED": ("ledType",),
    "SetLedShowStyle": ("ledType", "logicId", "speed", "wait", "in", "format"),
    "SendStrToLed": ("ledType", "ledNo", "logicId", "where", "cols", "pcString"),
    "GetDeviceStatus": ("deviceStatus",),
    "SendAudio": ("audioType", "audioNo", "queueNo", "wndNo"),
}
