// SPDX-License-Identifier: Apache-2.0
// tavex-gateway: holds card connections and carries out the commands a broker routes to them.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "framereader/trace_line.h"
#include "gateway.h"
#include "gateway_options.h"
#include "gbk_text.h"
#include "metrics_server.h"
#include "trace_listener.h"

namespace {

// --trace: the library's trace lines into the gateway's log (the listener takes a plain
// function; it calls it under its own lock, one event at a time).
const tavexgw::GatewayLog* traceLog = nullptr;
void TraceToLog(const TavexTraceEvent& event) {
    traceLog->Trace(framereader::TraceLine(event));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tavexgw;
    tavexcli::UseLocaleEncoding();
    GatewayRun run;
    std::string help;
    std::string error;
    if (!ParseGatewayOptions(argc, argv, run, help, error)) {
        std::fprintf(stderr, "tavex-gateway: %s (tavex-gateway --help lists the options)\n", error.c_str());
        return kExitUsage;
    }
    if (!help.empty()) {
        std::fputs(help.c_str(), stdout);
        return 0;
    }
    // Signals are taken by one thread of ours; every other thread is started with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);  // our own wake-up, when Run ends by itself
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const GatewayLog log(run.config.id, run.config.logLevel);
    if (run.config.trace) {
        traceLog = &log;
        tavexcli::PrintTrace(&TraceToLog);
    }
    Gateway gateway(run.config);
    if (!gateway.Start(error)) {
        std::fprintf(stderr, "tavex-gateway: %s\n", error.c_str());
        return kExitUnavailable;
    }
    MetricsServer metrics([&gateway] { return gateway.MetricsText(); }, [&gateway] { return gateway.CheckHealth(); });
    if (!run.metrics.empty() && !metrics.Start(run.metrics, error)) {
        std::fprintf(stderr, "tavex-gateway: %s\n", error.c_str());
        return kExitUnavailable;
    }
    std::thread signals([&] {
        int which = 0;
        sigwait(&stopSignals, &which);
        gateway.Stop();
    });
    std::printf("tavex-gateway %s: ready (pid %ld)\n", run.config.id.c_str(), static_cast<long>(getpid()));
    std::fflush(stdout);
    const int status = gateway.Run();
    metrics.Stop();
    pthread_kill(signals.native_handle(), SIGUSR1);
    signals.join();
    return status;
}
