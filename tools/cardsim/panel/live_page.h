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

    // Listens on host:port and serves from a thread pool of its own.
    bool Start(const std::string& host, int port, std::string& error);

    // The newest picture and its JSON ({"model": ..., "log": [...]}); the version the
    // page sees counts the publications.
    void Publish(std::vector<std::uint8_t> png, std::string json);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cardsim::panel
