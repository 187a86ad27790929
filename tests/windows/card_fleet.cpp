// SPDX-License-Identifier: Apache-2.0
// A fleet of cards that dial in to a card server, for the Windows leg: card i connects
// from its own loopback address (FIRST plus i, 250 to a /24), reads the greeting,
// answers it and every frame after it with "accepted", and connects again whenever its
// connection ends. Runs until it is killed.
//   tavex-card-fleet COUNT FIRST-ADDRESS SERVER-IP:PORT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/dial_in_fleet.h"

namespace {

using Clock = std::chrono::steady_clock;
// How often the cards that are down dial again.
constexpr auto kRedial = std::chrono::milliseconds(250);

}  // namespace

int main(int argc, char** argv) {
    using tavex::test::ParseIpv4;
    const std::string server = argc == 4 ? argv[3] : "";
    const std::size_t colon = server.rfind(':');
    const int count = argc == 4 ? std::atoi(argv[1]) : 0;
    const std::uint32_t first = argc == 4 ? ParseIpv4(argv[2]) : 0;
    const std::uint32_t serverIp = colon == std::string::npos ? 0 : ParseIpv4(server.substr(0, colon));
    const int port = colon == std::string::npos ? 0 : std::atoi(server.c_str() + colon + 1);
    if (count <= 0 || first == 0 || serverIp == 0 || port <= 0 || port > 65535) {
        std::fprintf(stderr, "usage: %s COUNT FIRST-ADDRESS SERVER-IP:PORT\n", argv[0]);
        return 2;
    }
    tavex::test::DialInFleet::Counts counts;
    tavex::test::DialInFleet fleet(count, first, counts);
    fleet.Dial(0, count, serverIp, static_cast<std::uint16_t>(port));
    auto nextRedial = Clock::now() + kRedial;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextRedial - Clock::now()).count();
        fleet.Serve(static_cast<int>(left > 0 ? left : 0));
        if (Clock::now() >= nextRedial) {
            // Refused (the server is not listening yet) or ended: dialled again.
            fleet.Redial();
            nextRedial = Clock::now() + kRedial;
        }
    }
}
