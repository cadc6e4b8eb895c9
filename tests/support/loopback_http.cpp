/*
 * Runs an httplib server on a thread of its own: start() binds, launches the thread and returns
 * once the server accepts, and the destructor stops and joins it.
 */
#include "support/loopback_http.h"

#include <chrono>
#include <stdexcept>

namespace testsupport {

LoopbackHttp::LoopbackHttp() : m_server(std::make_unique<httplib::Server>())
{
    // Idle keep-alive connections would hold stop() for the default five seconds.
    m_server->set_keep_alive_timeout(0);
    m_server->set_read_timeout(1, 0);
}

LoopbackHttp::~LoopbackHttp()
{
    // Not joinable when start() was never called or its bind failed; there is nothing to stop
    // then.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

void LoopbackHttp::start()
{
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() has an effect only on a running server, so a destructor that ran earlier could wait
    // in join() for good.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

QString LoopbackHttp::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

} // namespace testsupport
