// SPDX-License-Identifier: Apache-2.0
#include "calling/window_send.h"

#include "calling/call_log.h"
#include "commands/bar_screen.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "transport/serial_session.h"
#include "transport/trace.h"

namespace tavex {

WindowSendStyle NextWindowSendStyle(const ShowStyle& style, std::size_t textLength) {
    WindowSendStyle send;
    if (style.EffectMode == kEffectFlashPending) {
        send.effect = 0;
        send.loopCount = 1;
        send.flashLength = static_cast<std::int32_t>(textLength & 0xFF);
        send.usesPendingFlash = true;
    } else {
        send.effect = style.EffectMode;
        send.loopCount = style.LoopCount;
        send.flashLength = 0;
    }
    return send;
}

std::optional<FrameRecord> BuildWindowFrame(std::string_view text, std::int32_t ledNo, std::int32_t moduleCount,
                                            const ShowStyle& style, const WindowSendStyle& send) {
    // Below two modules a block has no room for text at all.
    if (moduleCount < 2) return std::nullopt;
    BarScreenContent content;
    content.text = text;
    content.address = ledNo;
    content.colour = kWindowTextColour;
    content.charsPerScreen = moduleCount;
    content.loopTimes = send.loopCount;
    content.moveIn = send.effect;
    content.moveOut = send.effect;
    content.stopTime = style.StayTime;
    content.speed = style.Speed;
    content.flashStart = kWindowFlashStart;
    content.flashLength = send.flashLength;
    content.prefixLength = kWindowMarkLength;
    content.powerOffSave = 0;
    return EncodeBarScreenContent(content);
}

int SendToWindow(std::string_view text, std::int32_t ledNo) {
    return CallingGuarded(kCallingNotSent, [&] {
        SerialSession line;
        trace::TraceCall call(TAVEX_LINE_CALLING, trace::On() ? line.Describe() : std::string());
        if (!line.IsOpen()) {
            trace::Note("the calling-service line is not open");
            return call.Finished(kCallingNotSent);
        }

        CallingServiceState& state = CallingService();
        const WindowSendStyle send = NextWindowSendStyle(state.Style, text.size());
        const std::optional<FrameRecord> frame = BuildWindowFrame(text, ledNo, state.ModuleCount, state.Style, send);
        // A text that cannot be sent leaves a pending flash for the next one.
        if (!frame) return call.Finished(kCallingNotSent);
        if (send.usesPendingFlash) {
            state.Style.EffectMode = 0;
            state.Style.LoopCount = 1;
        }

        call.Attempt(1);
        return call.Finished(line.Exchange(std::span(&*frame, 1)).value_or(kCallingNotSent));
    });
}

void ClearAddr() {
    // An exception ends the walk; it is logged like any other of the family.
    CallingGuarded(0, [] {
        const std::vector<std::int32_t>& windows = CallingService().WindowList;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const std::int32_t ledNo = windows[i];
            SendToWindow("  ", ledNo);
            WriteCallLog("ClearAddr", std::string("LedAddr") + std::string(kFullWidthColon) + LogS(ledNo));
            platform::sleep_ms(ReceiveTimeOut());
        }
        return 0;
    });
}

std::string InThreeAdjusted(std::string_view text, const ShowStyle& style) {
    const std::size_t length = text.size();
    const bool inThree = style.EffectMode == kEffectFromRight && style.StayTime == 0;
    if (inThree && (length == 15 || length == 17 || length == 19)) {
        // Appended rather than " " + std::string(text): GCC 12 at -O3 warns falsely
        // (-Wrestrict) about the insert that operator+ does.
        std::string shifted(1, ' ');
        shifted.append(text);
        return shifted;
    }
    return std::string(text);
}

std::optional<std::string> AlignedWindowText(std::string_view text, std::int32_t moduleCount, std::int32_t alignment) {
    if (alignment != 1 && alignment != 2) return std::string(text);
    const std::int64_t blockBytes = WindowTextBytes(moduleCount);
    const auto length = static_cast<std::int64_t>(text.size());
    if (length >= blockBytes) return std::string(text);
    // The padded text fills one block; a block that big can never fit a frame, so do not
    // build a text of that size only to refuse it.
    if (blockBytes > kFrameCapacity) return std::nullopt;
    const std::int64_t pad = alignment == 2 ? blockBytes - length : (blockBytes - length) / 2;
    return std::string(static_cast<std::size_t>(pad), ' ') + std::string(text);
}

}  // namespace tavex
