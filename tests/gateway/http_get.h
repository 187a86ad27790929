// SPDX-License-Identifier: Apache-2.0
// One plain HTTP/1.0 GET on loopback, for reading a gateway's /health and /metrics in the
// tests and benchmarks: the status and the body, status 0 when nothing answered.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace tavex::test {

struct HttpAnswer {
    int status = 0;
    std::string body;
};

inline HttpAnswer HttpGet(const std::string& host, int port, const std::string& path, int timeoutMs = 10000) {
    HttpAnswer answer;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &to.sin_addr);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) close(fd);
        return answer;
    }
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return answer;
    }
    // HTTP/1.0: the server closes the connection after the answer.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[8192];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    const auto space = text.find(' ');
    const auto bodyAt = text.find("\r\n\r\n");
    if (text.rfind("HTTP/", 0) != 0 || space == std::string::npos || bodyAt == std::string::npos) return answer;
    answer.status = std::atoi(text.c_str() + space + 1);
    answer.body = text.substr(bodyAt + 4);
    return answer;
}

}  // namespace tavex::test
