// fakeserver --listen 127.0.0.1:PORT --data DIR [--cert FILE --key FILE]
// A loopback back-office server for the demo and for manual tests. Prints
// "listening on URL" once it accepts connections and runs until SIGINT/SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "FakeServer.h"
#include "ServiceRegistry.h"

namespace {

int usage() {
    std::cerr << "usage: fakeserver --listen HOST:PORT --data DIR [--cert FILE --key FILE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using dokarscan::fakeserver::FakeServer;
    FakeServer::Options options;
    std::string listen = "127.0.0.1:0";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--listen" && (v = value()))
            listen = v;
        else if (arg == "--data" && (v = value()))
            options.dataDir = v;
        else if (arg == "--cert" && (v = value()))
            options.certFile = v;
        else if (arg == "--key" && (v = value()))
            options.keyFile = v;
        else
            return usage();
    }
    if (options.certFile.empty() != options.keyFile.empty()) return usage();
    auto colon = listen.rfind(':');
    if (colon == std::string::npos) return usage();
    options.host = listen.substr(0, colon);
    try {
        options.port = std::stoi(listen.substr(colon + 1));
    } catch (const std::exception&) {
        return usage();
    }

    // Block the stop signals before any server thread starts, then wait for them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        FakeServer server(options);
        dokarscan::fakeserver::ServiceRegistry::installAll(server, options.dataDir);
        server.start();
        std::cout << "listening on " << server.baseUrl() << std::endl;
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.stop();
    } catch (const std::exception& e) {
        std::cerr << "fakeserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
