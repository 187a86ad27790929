// SPDX-License-Identifier: Apache-2.0
// Addresses as the tools take them: a dotted IPv4 address, or a host name that the system
// resolves to one before any call (the library takes dotted addresses only).
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <string>

namespace tavextools {

// Strict dotted quad ("192.168.0.231", no shorthand forms or leading zeros); nothing for
// any other text.
inline std::optional<in_addr> ParseDottedIpv4(const std::string& text) {
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
    return address;
}

inline std::string FormatDottedIpv4(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

struct ResolvedIpv4 {
    std::string ip;          // dotted, empty when the name gave none
    std::string error;       // why not, in the resolver's words
    bool temporary = false;  // the resolver could not answer now; the name may be fine
    bool lookedUp = false;   // the text was taken for a host name
};

// A dotted address as it is; a host name ("localhost", "card-7.example") as the first
// IPv4 address the system's resolver gives for it. A text whose last part begins with a
// digit is an address in some other form ("127.1", "0x7f000001") and is refused rather
// than read the way inet_aton would: no host name ends that way.
inline ResolvedIpv4 ResolveIpv4(const std::string& name) {
    if (const auto dotted = ParseDottedIpv4(name)) return {FormatDottedIpv4(*dotted), "", false, false};
    const std::size_t lastDot = name.rfind('.');
    const std::size_t lastPart = lastDot == std::string::npos ? 0 : lastDot + 1;
    if (name.empty() || lastPart >= name.size() || (name[lastPart] >= '0' && name[lastPart] <= '9')) {
        return {"", "not an IPv4 address", false, false};
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (status != 0) return {"", ::gai_strerror(status), status == EAI_AGAIN || status == EAI_FAIL, true};
    ResolvedIpv4 resolved{"", "no IPv4 address", false, true};
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        resolved = {FormatDottedIpv4(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr), "", false, true};
        break;
    }
    ::freeaddrinfo(found);
    return resolved;
}

}  // namespace tavextools
