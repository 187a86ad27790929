// SPDX-License-Identifier: Apache-2.0
#include "gateway_metrics.h"

#include <cstdio>

namespace tavexgw {

// Collects the gateway's counts and timings and renders them in the Prometheus text format.
// Histograms add to atomics without a lock, while results and events are counted in maps under a
// mutex. Text copies those maps first and formats the copies, so counting threads don't wait for
// the formatting.
void Histogram::Add(double seconds) {
    // A value equal to a bound stays in that bound's bucket, as "le" demands. One above the last
    // bound ends at index kBounds.size(), so buckets_ needs one slot more than kBounds.
    std::size_t i = 0;
    while (i < kBounds.size() && seconds > kBounds[i]) ++i;
    buckets_[i].fetch_add(1, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_relaxed);
    // Kept as whole nanoseconds, so 0.5 s adds 500000000; any fraction of a nanosecond is dropped.
    sumNanos_.fetch_add(static_cast<long long>(seconds * 1e9), std::memory_order_relaxed);
}

double Histogram::Sum() const { return static_cast<double>(sumNanos_.load()) / 1e9; }

std::string Histogram::Text(const std::string& name, const std::string& help) const {
    std::string text = "# HELP " + name + " " + help + "\n# TYPE " + name + " histogram\n";
    unsigned long long cumulative = 0;
    char line[160];
    for (std::size_t i = 0; i <= kBounds.size(); ++i) {
        // Buckets are stored apart but must be reported as running totals: counts of 2, 3 and 1
        // come out as 2, 5 and 6.
        cumulative += buckets_[i].load();
        if (i < kBounds.size()) {
            std::snprintf(line, sizeof line, "%s_bucket{le=\"%g\"} %llu\n", name.c_str(), kBounds[i], cumulative);
        } else {
            std::snprintf(line, sizeof line, "%s_bucket{le=\"+Inf\"} %llu\n", name.c_str(), cumulative);
        }
        text += line;
    }
    std::snprintf(line, sizeof line, "%s_sum %.9f\n%s_count %llu\n", name.c_str(), Sum(), name.c_str(), Count());
    return text + line;
}

void GatewayMetrics::CountResult(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    // A name's first count creates its entry from zero, so a name not yet counted has no line in
    // the output.
    ++results_[name];
}

void GatewayMetrics::CountEvent(const std::string& event) {
    std::lock_guard<std::mutex> hold(lock_);
    ++events_[event];
}

std::map<std::string, unsigned long long> GatewayMetrics::Results() const {
    std::lock_guard<std::mutex> hold(lock_);
    return results_;
}

std::map<std::string, unsigned long long> GatewayMetrics::Events() const {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
}

std::string GatewayMetrics::Text(const std::vector<Gauge>& gauges) const {
    std::string text;
    // A gauge's name goes in three times beside its help, and snprintf cuts whatever passes 199
    // characters, so keep both short.
    char line[200];
    for (const auto& g : gauges) {
        std::snprintf(line, sizeof line, "# HELP tavex_gateway_%s %s\n# TYPE tavex_gateway_%s gauge\ntavex_gateway_%s %.17g\n",
                      g.name.c_str(), g.help.c_str(), g.name.c_str(), g.name.c_str(), g.value);
        text += line;
    }
    const auto counter = [&text](const std::string& name, const std::string& help, const std::string& label,
                                 const std::map<std::string, unsigned long long>& counts) {
        text += "# HELP tavex_gateway_" + name + " " + help + "\n# TYPE tavex_gateway_" + name + " counter\n";
        for (const auto& [key, n] : counts) {
            // Result and event names are the gateway's own words: no quoting needed.
            text += "tavex_gateway_" + name + "{" + label + "=\"" + key + "\"} " + std::to_string(n) + "\n";
        }
    };
    counter("commands_total", "Commands answered, by the result's name.", "result", Results());
    counter("events_total", "Events an operator should know of, by name.", "event", Events());
    text += latency.Text("tavex_gateway_command_latency_seconds", "From a command's arrival to its answer.");
    text += ownWork.Text("tavex_gateway_own_work_seconds",
                         "The gateway's own work per command carried out, without the card's line and the broker.");
    text += ledgerWait.Text("tavex_gateway_ledger_wait_seconds",
                            "Waiting for the broker to take a command's ledger entry before the card gets it.");
    return text;
}

}  // namespace tavexgw
