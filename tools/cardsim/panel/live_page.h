// SPDX-License-Identifier: Apache-2.0
// The live page of --http: the panel picture, replaced as commands arrive (the page
// listens to server-sent events), with the command log and the listed display values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cardsim::panel {

class LivePage {
public:
    LivePage();
    ~LivePage();
    LivePage(const LivePage&) = delete;
    LivePage& operator=(const LivePage&) = delete;

    // The connections served at once (open pages, their requests, idle sockets); more
    // are refused until some close. Sockets that send no request close after 10 s.
    static constexpr unsigned kMaxConnections = 4096;

    // Listens on host:port (IPv4) and serves every connection from one thread of its own.
    bool Start(const std::string& host, int port, std::string& error);

    // The newest picture and its JSON ({"model": ..., "log": [...]}); the version the
    // page sees counts the publications.
    void Publish(std::vector<std::uint8_t> png, std::string json);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cardsim::panel
