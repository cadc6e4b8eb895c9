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
#include <sys/stat.h>
#include <unistd.h>

extern const char kSeedCatalogue[];
extern const unsigned long kSeedCatalogueSize;

namespace {

const char kUsage[]
    = "Usage: yarlo-devserver --data DIR [--port N] [--host ADDRESS] [--media DIR]\n"
      "                       [--plain-answers] [--request-read-ms N]\n"
      "       yarlo-devserver --prepare-media --media DIR\n"
      "\n"
      "--data DIR        SQLite storage (created on first start, kept across restarts)\n"
      "--port N          port to listen on; 0 (the default) picks a free one\n"
      "--host ADDRESS    address to bind (default 127.0.0.1)\n"
      "--media DIR       generated media cache (default DIR/media of --data)\n"
      "--plain-answers   answer the API in clear JSON instead of the encrypted form\n"
      "--request-read-ms N  time a client has to send one request's head and body\n"
      "                  (default 10000)\n"
      "--prepare-media   generate the media cache and exit\n";

struct Options {
    std::string data;
    std::string media;
    std::string host = "127.0.0.1";
    int port = 0;
    int requestReadMs = 10000;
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

// The data directory holds accounts, tokens and the store: only this user may enter it. One made
// here is private from the start; one this user owns is made private; one that belongs to
// someone else and that others may write is refused, since whoever can write it can swap the
// store under the server. Empty when the directory is fit to use, else why not.
std::string preparePrivateDirectory(const std::string &path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "the data directory " + path + " cannot be made";
    if (st.st_uid != ::geteuid()) {
        if (st.st_mode & (S_IWGRP | S_IWOTH))
            return "the data directory " + path
                + " belongs to another user and others may write it; give the server a "
                  "directory of its own";
        return {};
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        if (::chmod(path.c_str(), S_IRWXU) != 0)
            return "the data directory " + path + " is open to other users and cannot be closed";
        std::fprintf(stderr,
            "yarlo-devserver: the data directory %s was open to other users (mode %04o); it is "
            "now 0700\n",
            path.c_str(), unsigned(st.st_mode & 07777));
    }
    // Files of earlier runs, made before the server kept them private.
    for (const char *name :
        { "devserver.sqlite", "devserver.sqlite-wal", "devserver.sqlite-shm" }) {
        const std::string file = (std::filesystem::path(path) / name).string();
        struct stat fileStat { };
        if (::stat(file.c_str(), &fileStat) == 0 && fileStat.st_uid == ::geteuid()
            && (fileStat.st_mode & (S_IRWXG | S_IRWXO)))
            ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
    }
    return {};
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
        } else if (arg == "--data" || arg == "--media" || arg == "--host" || arg == "--port"
            || arg == "--request-read-ms") {
            const char *v = value();
            if (!v)
                return usage((arg + " needs a value").c_str());
            if (arg == "--data")
                options.data = v;
            else if (arg == "--media")
                options.media = v;
            else if (arg == "--host")
                options.host = v;
            else if (arg == "--request-read-ms") {
                char *end = nullptr;
                const long ms = std::strtol(v, &end, 10);
                if (!*v || *end || ms < 100 || ms > 600000)
                    return usage("--request-read-ms needs a number from 100 to 600000");
                options.requestReadMs = int(ms);
            } else {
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
    // The store, its journal and everything else written from here on: this user's alone.
    ::umask(077);
    std::thread(waitForStopSignal, stopSignals).detach();

    try {
        const devserver::Catalogue catalogue(std::string_view(kSeedCatalogue, kSeedCatalogueSize));
        if (!options.data.empty()) {
            const std::string problem = preparePrivateDirectory(options.data);
            if (!problem.empty()) {
                std::fprintf(stderr, "yarlo-devserver: %s\n", problem.c_str());
                return 1;
            }
        }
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
        serverOptions.requestReadMs = options.requestReadMs;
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
