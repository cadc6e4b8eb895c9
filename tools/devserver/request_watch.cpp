#include "request_watch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace devserver {

using Clock = std::chrono::steady_clock;

struct RequestWatch::Connection {
    // A duplicate of the worker's descriptor: shutting it down ends the worker's read, and
    // holding it keeps the number from being reused by a later connection while watched.
    int fd = -1;
    bool started = false;
    Clock::time_point deadline = Clock::time_point::max();
    RequestWatch *owner = nullptr;
};

namespace {

thread_local std::shared_ptr<RequestWatch::Connection> t_current;

} // namespace

// The socket the listening thread accepted last, until the worker pool takes it.
thread_local int t_accepted = -1;

} // namespace devserver

// The library accepts on its listening thread and hands the socket to the worker pool only
// inside a closure. This program's own accept, to which the library's call resolves, notes the
// socket for the pool's enqueue that follows on the same thread.
extern "C" int accept(int fd, sockaddr *__restrict address, socklen_t *__restrict length)
{
    using Accept = int (*)(int, sockaddr *, socklen_t *);
    static const Accept next = reinterpret_cast<Accept>(::dlsym(RTLD_NEXT, "accept"));
    const int accepted = next ? next(fd, address, length) : -1;
    devserver::t_accepted = accepted;
    return accepted;
}

namespace devserver {

class RequestWatch::Queue : public httplib::TaskQueue {
public:
    Queue(RequestWatch &watch, std::size_t threads) : m_watch(watch), m_pool(threads) { }

    void enqueue(std::function<void()> fn) override
    {
        std::shared_ptr<Connection> connection = m_watch.adoptAccepted();
        m_pool.enqueue([this, fn = std::move(fn), connection] {
            m_watch.begin(connection);
            fn();
            m_watch.end(connection);
        });
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    RequestWatch &m_watch;
    httplib::ThreadPool m_pool;
};

RequestWatch::RequestWatch(std::chrono::milliseconds readTime, std::chrono::milliseconds idleTime)
    : m_readTime(readTime), m_idleTime(idleTime), m_watcher([this] { watch(); })
{
}

RequestWatch::~RequestWatch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_watcher.join();
    for (const auto &connection : m_connections)
        ::close(connection->fd);
}

httplib::TaskQueue *RequestWatch::newTaskQueue(std::size_t threads)
{
    return new Queue(*this, threads);
}

std::shared_ptr<RequestWatch::Connection> RequestWatch::adoptAccepted()
{
    const int accepted = std::exchange(t_accepted, -1);
    if (accepted < 0)
        return nullptr;
    const int copy = ::fcntl(accepted, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    auto connection = std::make_shared<Connection>();
    connection->fd = copy;
    connection->owner = this;
    std::lock_guard lock(m_mutex);
    m_connections.push_back(connection);
    return connection;
}

void RequestWatch::begin(const std::shared_ptr<Connection> &connection)
{
    t_current = connection;
    if (!connection)
        return;
    std::lock_guard lock(m_mutex);
    connection->started = true;
    connection->deadline = Clock::now() + m_readTime;
}

void RequestWatch::end(const std::shared_ptr<Connection> &connection)
{
    t_current.reset();
    if (!connection)
        return;
    std::lock_guard lock(m_mutex);
    ::close(connection->fd);
    std::erase(m_connections, connection);
}

void RequestWatch::requestRead()
{
    if (!t_current)
        return;
    std::lock_guard lock(t_current->owner->m_mutex);
    t_current->deadline = Clock::time_point::max();
}

void RequestWatch::answered()
{
    if (!t_current)
        return;
    RequestWatch &watch = *t_current->owner;
    std::lock_guard lock(watch.m_mutex);
    t_current->deadline = Clock::now() + watch.m_idleTime + watch.m_readTime;
}

void RequestWatch::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, std::chrono::milliseconds(100));
        const auto now = Clock::now();
        for (const auto &connection : m_connections) {
            if (connection->started && connection->deadline <= now) {
                ::shutdown(connection->fd, SHUT_RDWR);
                connection->deadline = Clock::time_point::max();
            }
        }
    }
}

} // namespace devserver
