// SPDX-License-Identifier: Apache-2.0
// Shared pieces of the immediate-command traffic tests: a fixture with short time-outs
// and the standard frame a payload should arrive in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/test_bytes.h"
#include "core/settings.h"
#include "protocol/standard_frame.h"
#include "support/fake_card.h"
#include "support/test_address.h"
#include "tavex.h"
#include "transport/serial_session.h"

namespace tavex::test {

class CommandTraffic : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSettings();
        SetTimeOut(40, 40);
    }
    static int Opens() { return ProbeSerialSessionForTest().opens; }

    const std::string cardIp_ = TestAddress();  // the running test's own card
    const char* const card_ = cardIp_.c_str();
};

// Every card in these tests accepts whatever it gets.
inline ReplyPolicy Accepting() { return AlwaysReply(CardReply(0x31, '1')); }

inline Bytes StandardFrame(std::uint8_t command, std::uint8_t subCommand, const Bytes& payload) {
    auto frame = BuildFrame(RecordOf(payload.data(), payload.size()), command, subCommand);
    return frame ? frame->bytes() : Bytes{};
}

// The datagrams of one frame cut at 1408 bytes, joined again.
inline Bytes Joined(const std::vector<Bytes>& datagrams) {
    Bytes out;
    for (const auto& d : datagrams) out.insert(out.end(), d.begin(), d.end());
    return out;
}

inline Bytes PayloadOf(const Bytes& frame) { return Bytes(frame.begin() + 17, frame.end() - 2); }

}  // namespace tavex::test
