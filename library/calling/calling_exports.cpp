// SPDX-License-Identifier: Apache-2.0
// Exports of the calling-service family: queue-calling window displays on the shared
// serial line, every call logged, audio prompts handed to the outside voice module.
#include <algorithm>
#include <string>

#include "calling/call_log.h"
#include "calling/calling_service.h"
#include "calling/voice_module.h"
#include "calling/window_send.h"
#include "tavex.h"
#include "transport/serial_session.h"

using namespace tavex;

namespace {

// Pause around reopening the line, shorter than the `_Com` exports' own.
constexpr int kOpenPauseMs = 10;

}  // namespace

extern "C" {

// Only port and baudRate choose the line; the model, port type, connection type, timeout and
// extended port go no further than the log. A null deviceModel is logged and then refused before
// the line is touched.
TAVEX_API int TAVEX_CALL OpenConnection(const char* deviceModel, int portType, int port, int baudRate,
                                        int connectionType, int timeout, signed char extendedPort) {
    return CallingGuarded(kCallingLineNotOpen, [&] {
        WriteCallLog("OpenConnection", "DeviceModel: " + std::string(LogText(deviceModel)) + "  PortType: " +
                                           LogU(portType) + "  Port: " + LogU(port) + "  Baudrate: " + LogU(baudRate) +
                                           "  ConnectionType: " + LogU(connectionType) + "  Timeout: " + LogU(timeout) +
                                           "  ExtendedPort: " + LogS8(extendedPort));
        if (deviceModel == nullptr) return kCallingLineNotOpen;
        const std::string portName = "COM" + LogU(port);

        // From here a failure leaves whatever the line is now: open means connected.
        try {
            {
                // The inner block ends this session object before the voice module is bound and
                // before the return below makes another one.
                SerialSession line;
                // A line already open for this port and rate returns here, so a repeated call does
                // not bind the voice module again.
                if (line.IsOpenFor(portName, baudRate)) return kCallingOk;
                line.EnsureOpen(portName, baudRate, kOpenPauseMs);
            }
            BindVoiceModule();
        } catch (const std::exception& error) {
            WriteCallLog("exception", error.what());
        } catch (...) {
        }
        // The result asks the line itself, not whether the steps above finished: when the line
        // opened but binding the voice module threw, the caller still gets kCallingOk.
        return SerialSession().IsOpen() ? kCallingOk : kCallingLineNotOpen;
    });
}

// ModuleCount, Style and WindowList outlive the connection, so a ClearLED after reopening still
// walks the windows used before. If Disconnect throws, the voice module stays bound and the result
// is kCallingNotSent.
TAVEX_API int TAVEX_CALL CloseConnection(void) {
    return CallingGuarded(kCallingNotSent, [] {
        WriteCallLog("CloseConnection", "Close");
        SerialSession().Disconnect();
        UnbindVoiceModule();
        return kCallingOk;
    });
}

TAVEX_API int TAVEX_CALL InitLED(int ledType, int left, int top, int width, int height, int rows, int cols) {
    return CallingGuarded(kCallingNotSent, [&] {
        WriteCallLog("InitLED", "LedType: " + LogU(ledType) + "  Left: " + LogS(left) + "  Top: " + LogS(top) +
                                    "  Width: " + LogS(width) + "  Height: " + LogS(height) + "  Rows: " + LogU(rows) +
                                    "  Cols: " + LogU(cols));
        // Integer division drops a partial module: 128 gives 8 and 100 gives 6. A width below 32
        // gives fewer than two modules, and BuildWindowFrame then builds no frame, so later texts
        // return kCallingNotSent.
        if (ledType == kLedTypeWindow) CallingService().ModuleCount = width / 16;
        return kCallingOk;
    });
}

// The host gets kCallingOk even when a window could not be blanked, because ClearAddr drops the
// result of its sends and stops exceptions itself.
TAVEX_API int TAVEX_CALL ClearLED(int ledType) {
    return CallingGuarded(kCallingOk, [&] {
        WriteCallLog("ClearLED", "LedType: " + LogU(ledType));
        if (ledType == kLedTypeWindow) ClearAddr();
        return kCallingOk;
    });
}

// Nothing is sent here; the style is stored and takes effect with the next SendStrToLed. logicId
// and wait are only logged.
TAVEX_API int TAVEX_CALL SetLedShowStyle(int ledType, const char* logicId, int speed, int wait, int in, int format) {
    return CallingGuarded(kCallingNotSent, [&] {
        WriteCallLog("SetLedShowStyle", "LedType: " + LogU(ledType) + "  LogicID: " + std::string(LogText(logicId)) +
                                            "  Speed: " + LogU(speed) + "  Wait: " + LogU(wait) + "  In: " + LogU(in) +
                                            "  Format: " + LogU(format));
        if (ledType != kLedTypeWindow) return kCallingOk;
        ShowStyle style;
        style.StayTime = 1;
        // The unsigned cast checks both ends at once: -1 turns into a huge number and falls back
        // to 1, as 8 does, while 0 to 7 pass.
        style.Speed = static_cast<unsigned>(speed) <= 7 ? speed : 1;
        style.LoopCount = 65535;
        style.EffectMode = 0;
        // The value is stored unchecked, since AlignedWindowText pads only for 1 and 2 and leaves
        // the text as it is for other values.
        style.Alignment = format;
        switch (in) {
            case 1:  // static; the next text flashes and plays once
                // LoopCount may stay 65535, because NextWindowSendStyle sends 1 while the flash is
                // pending. SendToWindow then resets the effect to 0 and the loop count to 1, but
                // the stay of 255 remains for later texts.
                style.EffectMode = kEffectFlashPending;
                style.StayTime = 255;
                break;
            case 2:  // in from the right, stays 5 s
                style.EffectMode = kEffectFromRight;
                style.Alignment = 0;
                break;
            case 3:  // in from the right without a stay (and without keeping characters whole)
                style.EffectMode = kEffectFromRight;
                // A stay of 0 together with this effect is the pair that InThreeAdjusted and the
                // frame encoder both test for, so change them together.
                style.StayTime = 0;
                style.Alignment = 0;
                break;
            case 4:  // in from the top
                style.EffectMode = kEffectFromTop;
                style.StayTime = 0;
                style.Alignment = 0;
                break;
            default:
                break;
        }
        // The whole style is replaced, so a flash still pending from an earlier call is dropped.
        CallingService().Style = style;
        return kCallingOk;
    });
}

TAVEX_API int TAVEX_CALL SendStrToLed(int ledType, int ledNo, const char* logicId, int where, int cols,
                                      const char* pcString) {
    // Until the text went out a failure means "not sent"; afterwards the send's result stands.
    int failure = kCallingNotSent;
    // CallingGuarded holds a reference to failure, so a throw after the send, such as from
    // push_back, returns the window's reply instead of kCallingNotSent.
    return CallingGuarded(failure, [&] {
        const std::string_view text = LogText(pcString);
        // Built before the null checks so that refused calls are logged too. Len counts the host's
        // bytes, without any spaces added below.
        const std::string entry = "LedType: " + LogU(ledType) + "  LogicID: " + std::string(LogText(logicId)) +
                                  "  LEDNo: " + LogU(ledNo) + "  Where: " + LogU(where) + "  Cols: " + LogU(cols) +
                                  "  PcString: " + std::string(text) +
                                  "  Len: " + LogS(static_cast<std::int32_t>(text.size()));
        WriteCallLog("SendStrToLed", entry);
        if (pcString == nullptr || logicId == nullptr) return kCallingNotSent;
        if (ledType != kLedTypeWindow) return kCallingOk;

        CallingServiceState& state = CallingService();
        const std::string adjusted = InThreeAdjusted(text, state.Style);
        WriteCallLog("SendStrToLed", entry);
        // With 8 modules a block carries 14 bytes, so a 4-byte text gets 5 leading spaces when
        // centred and 10 when right-aligned.
        const std::optional<std::string> shown = AlignedWindowText(adjusted, state.ModuleCount, state.Style.Alignment);
        const int result = shown ? SendToWindow(*shown, ledNo) : kCallingNotSent;
        failure = result;

        std::vector<std::int32_t>& windows = state.WindowList;
        // The window is remembered even when the send failed, so ClearLED will try it too. The
        // search keeps each number in the list once.
        if (std::find(windows.begin(), windows.end(), ledNo) == windows.end()) windows.push_back(ledNo);
        WriteCallLog(kWindowCountEntry, std::to_string(windows.size()));
        return result;
    });
}

TAVEX_API int TAVEX_CALL GetDeviceStatus(const char* deviceStatus) {
    return CallingGuarded(kCallingNotSent, [&] {
        WriteCallLog("GetDeviceStatus", "DeviceStatus: " + std::string(LogText(deviceStatus)));
        return kCallingOk;
    });
}

TAVEX_API int TAVEX_CALL SendAudio(int audioType, int audioNo, const char* queueNo, int wndNo) {
    return CallingGuarded(kVoiceNotSent, [&] {
        WriteCallLog("SendAudio", "AudioType: " + LogU(audioType) + "  AudioNo: " + LogU(audioNo) +
                                      "  QueueNo: " + std::string(LogText(queueNo)) + "  WndNo: " + LogU(wndNo));
        // The module gets no null text, and is not called when nothing is bound.
        if (queueNo == nullptr) return kVoiceNotSent;
        // The voice module's own return value goes to the host unchanged. The serial line's state
        // plays no part here.
        return CallVoiceEntry(audioType, audioNo, queueNo, wndNo).value_or(kVoiceNotSent);
    });
}

}  // extern "C"
