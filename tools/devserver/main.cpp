// yarlo-devserver: the reference backend for development runs, demonstrations and integration
// tests. It prints "listening on http://HOST:PORT" once it serves, and stops on SIGTERM/SIGINT.

#include "catalogue.h"
#include "media.h"
#include "server.h"
#include "store.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

extern const char kSeedCatalogue[];
extern const unsigned long kSeedCatalogueSize;

namespace {

const char kUsage[]
    = "Usage: yarlo-devserver --data DIR [--port N] [--host ADDRESS] [--media DIR]\n"
      "                       [--plain-answers]\n"
      "       yarlo-devserver --prepare-media --media DIR\n"
      "\n"
      "--data DIR        SQLite storage (created on first start, kept across restarts)\n"
      "--port N          port to listen on; 0 (the default) picks a free one\n"
      "--host ADDRESS    address to bind (default 127.0.0.1)\n"
      "--media DIR       generated media cache (default DIR/media of --data)\n"
      "--plain-answers   answer the API in clear JSON instead of the encrypted form\n"
      "--prepare-media   generate the media cache and exit\n";

struct Options {
    std::string data;
    std::string media;
    std::string host = "127.0.0.1";
    int port = 0;
    bool plain = false;
    bool prepareOnly = false;
};

int usage(const char *problem)
{
    if (problem)
        std::fprintf(stderr, "yarlo-devserver: %s\n\n", problem);
    std::fputs(kUsage, problem ? stderr : stdout);
    return problem ? 2 : 0;
}

std::atomic<devserver::Server *> g_server { nullptr };
std::atomic<bool> g_finished { false };

void waitForStopSignal(sigset_t stopSignals)
{
    int received = 0;
    sigwait(&stopSignals, &received);
    devserver::Server *server = g_server.load();
    if (!server) {
        // Still generating media: nothing is served yet, so leave at once.
        devserver::terminateMediaJobs();
        std::_Exit(128 + received);
    }
    // stop() may come before the server loop started, so it is repeated until the loop ends.
    // The loop also waits for idle keep-alive connections to time out; once no request is being
    // handled nothing is left to finish (every write is committed before its answer goes out),
    // so the process leaves without that wait.
    for (int i = 0; !g_finished.load(); ++i) {
        server->stop();
        if (server->idle() || i >= 100) {
            std::fflush(stdout);
            std::_Exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int workerCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return int(std::clamp(n, 2u, 8u));
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            return usage(nullptr);
        } else if (arg == "--data" || arg == "--media" || arg == "--host" || arg == "--port") {
            const char *v = value();
            if (!v)
                return usage((arg + " needs a value").c_str());
            if (arg == "--data")
                options.data = v;
            else if (arg == "--media")
                options.media = v;
            else if (arg == "--host")
                options.host = v;
            else {
                char *end = nullptr;
                const long port = std::strtol(v, &end, 10);
                if (!*v || *end || port < 0 || port > 65535)
                    return usage("--port needs a number from 0 to 65535");
                options.port = int(port);
            }
        } else if (arg == "--plain-answers") {
            options.plain = true;
        } else if (arg == "--prepare-media") {
            options.prepareOnly = true;
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    if (options.prepareOnly ? options.media.empty() : options.data.empty())
        return usage(
            options.prepareOnly ? "--prepare-media needs --media DIR" : "--data is required");

    // Stop signals are taken by one thread with sigwait(); every other thread, and every thread
    // started from here on, has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    std::thread(waitForStopSignal, stopSignals).detach();

    try {
        const devserver::Catalogue catalogue(std::string_view(kSeedCatalogue, kSeedCatalogueSize));
        std::error_code ec;
        if (!options.data.empty())
            std::filesystem::create_directories(options.data, ec);
        if (options.media.empty())
            options.media = (std::filesystem::path(options.data) / "media").string();

        const auto report = devserver::prepareMedia(
            options.media, devserver::mediaPlan(catalogue.titles()), workerCount());
        std::printf("media: %d generated, %d reused in %.1f s (%s)\n", report.generated,
            report.reused, report.seconds, options.media.c_str());
        for (const auto &failure : report.failures)
            std::fprintf(stderr, "media: failed %s\n", failure.c_str());
        std::fflush(stdout);
        if (options.prepareOnly)
            return report.failures.empty() ? 0 : 1;

        devserver::Store store((std::filesystem::path(options.data) / "devserver.sqlite").string(),
            catalogue.seedComments());
        devserver::ServerOptions serverOptions;
        serverOptions.host = options.host;
        serverOptions.port = options.port;
        serverOptions.mediaDir = options.media;
        serverOptions.plainAnswers = options.plain;
        devserver::Server server(serverOptions, catalogue, store);
        if (server.bind() < 0) {
            std::fprintf(stderr, "yarlo-devserver: cannot listen on %s:%d\n", options.host.c_str(),
                options.port);
            return 1;
        }
        g_server = &server;
        std::printf("listening on %s\n", server.boundBase().c_str());
        std::fflush(stdout);
        const bool ok = server.run();
        g_finished = true;
        g_server = nullptr;
        return ok ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "yarlo-devserver: %s\n", e.what());
        return 1;
    }
}
