#pragma once

// The HTTP side of the reference backend: the address text, the encrypted API, media with range
// requests, the external danmaku feed, and the loopback-only test knobs under /admin/.

#include "admin.h"
#include "api.h"
#include "catalogue.h"
#include "request_watch.h"
#include "store.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace devserver {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string mediaDir;
    bool plainAnswers = false;
    // How long a client may take to send one request's head and body.
    int requestReadMs = 10000;
};

class Server {
public:
    Server(ServerOptions options, const Catalogue &catalogue, Store &store);

    // Binds the listening socket; the port (the chosen one for port 0), or -1.
    int bind();
    // Serves until stop(); false when the server could not run.
    bool run();
    // Safe from any thread; wakes requests that wait out an injected latency.
    void stop();

    std::string boundBase() const;
    // No API request is being handled (idle keep-alive connections do not count).
    bool idle() const { return m_inFlight.load() == 0; }

private:
    struct Call {
        const httplib::Request &http;
        const Json &body;
        std::string base;
    };
    using Endpoint = Json (Server::*)(const Call &);

    void installRoutes();
    void handleApi(const httplib::Request &req, httplib::Response &res);
    void handleAdmin(const httplib::Request &req, httplib::Response &res);
    void handleMedia(const httplib::Request &req, httplib::Response &res);
    void handleFeed(const httplib::Request &req, httplib::Response &res);
    // Applies an injected fault to a plain (not encrypted) answer; true when it answered. A
    // fault that shapes the body is left in `shape` when the handler can give its real content.
    bool plainFault(
        const httplib::Request &req, httplib::Response &res, std::string *shape = nullptr);
    void writeFault(const Fault &fault, httplib::Response &res, bool encrypted);
    // Sleeps, unless the server stops first; false when it stopped.
    bool pause(int milliseconds);

    std::string baseFor(const httplib::Request &req) const;
    Json expand(Json value, const std::string &base) const;
    User requireUser(const Call &call);

    Json home(const Call &call);
    Json config(const Call &call);
    Json userInfo(const Call &call);
    Json upgrade(const Call &call);
    Json library(const Call &call);
    Json search(const Call &call);
    Json roomSearch(const Call &call);
    Json vodInfo(const Call &call);
    Json loveVod(const Call &call);
    Json historyVod(const Call &call);
    Json login(const Call &call);
    Json registerUser(const Call &call);
    Json analysis(const Call &call);
    Json comments(const Call &call);
    Json commentAdd(const Call &call);
    Json periphery(const Call &call);
    Json danmaku(const Call &call);
    Json danmakuAdd(const Call &call);
    Json roomCreate(const Call &call);
    Json roomJoin(const Call &call);
    Json roomState(const Call &call);
    Json roomSync(const Call &call);
    Json roomMessage(const Call &call);
    Json roomLeave(const Call &call);

    ServerOptions m_options;
    const Catalogue &m_catalogue;
    Store &m_store;
    AdminState m_admin;
    RequestWatch m_watch;
    httplib::Server m_http;
    std::map<std::string, Endpoint, std::less<>> m_endpoints;
    int m_port = -1;
    std::atomic<int> m_inFlight { 0 };

    // Episodes the flaky line has already been asked for.
    std::mutex m_flakyMutex;
    std::set<std::string> m_flakyAsked;

    std::mutex m_stopMutex;
    std::condition_variable m_stopCondition;
    bool m_stopping = false;
};

} // namespace devserver
