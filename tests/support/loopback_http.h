#pragma once

// A real HTTP server on 127.0.0.1 with an ephemeral port, for tests of the client's HTTP use.
// Handlers run on the server's own threads.

#include <httplib.h>

#include <QString>

#include <memory>
#include <thread>

namespace testsupport {

class LoopbackHttp {
public:
    LoopbackHttp();
    ~LoopbackHttp();

    LoopbackHttp(const LoopbackHttp &) = delete;
    LoopbackHttp &operator=(const LoopbackHttp &) = delete;

    httplib::Server &server() { return *m_server; }
    // Starts listening; register handlers first.
    void start();
    int port() const { return m_port; }
    QString baseUrl() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace testsupport
