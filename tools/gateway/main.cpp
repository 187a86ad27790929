// SPDX-License-Identifier: Apache-2.0
// tavex-gateway: holds card connections and carries out the commands a broker routes to them.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "gateway.h"
#include "gateway_options.h"
#include "gbk_text.h"

int main(int argc, char** argv) {
    using namespace tavexgw;
    tavexcli::UseLocaleEncoding();
    GatewayConfig config;
    bool help = false;
    std::string error;
    if (!ParseGatewayOptions(argc, argv, config, help, error)) {
        std::fprintf(stderr, "tavex-gateway: %s\n\n%s", error.c_str(), GatewayUsage());
        return kExitUsage;
    }
    if (help) {
        std::fputs(GatewayUsage(), stdout);
        return 0;
    }
    // Signals are taken by one thread of ours; every other thread is started with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    Gateway gateway(config);
    if (!gateway.Start(error)) {
        std::fprintf(stderr, "tavex-gateway: %s\n", error.c_str());
        return kExitUnavailable;
    }
    std::thread signals([&] {
        int which = 0;
        sigwait(&stopSignals, &which);
        gateway.Stop();
    });
    std::printf("tavex-gateway %s: ready (pid %ld)\n", config.id.c_str(), static_cast<long>(getpid()));
    std::fflush(stdout);
    gateway.Run();
    signals.join();  // Run returns only once the signal thread has asked it to
    return 0;
}
