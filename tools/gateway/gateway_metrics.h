// SPDX-License-Identifier: Apache-2.0
// What a running gateway counts, for its info topic and its /metrics page: commands by
// result name, their latency from arrival to answer, the gateway's own work per
// command, and events (broker lost, takeovers, descriptors exhausted).
#pragma once

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tavexgw {

class Histogram {
public:
    // Upper bounds in seconds, Prometheus style (plus +Inf).
    static constexpr std::array<double, 12> kBounds{0.00002, 0.00005, 0.0001, 0.0005, 0.001, 0.005,
                                                    0.01,    0.025,   0.05,   0.1,    0.5,   2.0};
    void Add(double seconds);
    // Prometheus text lines for `name`.
    std::string Text(const std::string& name, const std::string& help) const;
    double Sum() const;
    unsigned long long Count() const { return count_.load(); }

private:
    std::array<std::atomic<unsigned long long>, kBounds.size() + 1> buckets_{};
    std::atomic<unsigned long long> count_{0};
    std::atomic<long long> sumNanos_{0};
};

// A value of the moment for /metrics: name (after "tavex_gateway_"), help, value.
struct Gauge {
    std::string name;
    std::string help;
    double value = 0;
};

class GatewayMetrics {
public:
    void CountResult(const std::string& name);
    void CountEvent(const std::string& event);
    std::map<std::string, unsigned long long> Results() const;
    std::map<std::string, unsigned long long> Events() const;

    // The Prometheus text of the counters and histograms, after the gauges given.
    std::string Text(const std::vector<Gauge>& gauges) const;

    Histogram latency;     // arrival to answer
    Histogram ownWork;     // the gateway's own work (parsing, queueing, building, publishing)
    Histogram ledgerWait;  // waiting for the broker to take a command's ledger entry

private:
    mutable std::mutex lock_;
    std::map<std::string, unsigned long long> results_;
    std::map<std::string, unsigned long long> events_;
};

}  // namespace tavexgw
