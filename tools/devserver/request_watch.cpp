#include "request_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace devserver {

using Clock = std::chrono::steady_clock;

struct RequestWatch::Connection {
    // A duplicate of the worker's descriptor: shutting it down ends the worker's read, and
    // holding it keeps the number from being reused by a later connection while watched.
    int fd = -1;
    ino_t inode = 0;
    bool started = false;
    Clock::time_point deadline = Clock::time_point::max();
    RequestWatch *owner = nullptr;
};

namespace {

thread_local std::shared_ptr<RequestWatch::Connection> t_current;

int localPort(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

} // namespace

// The library hands a worker pool each accepted socket only inside a closure, right after
// accepting it on the listening thread; the pool finds the socket that is new at that moment.
class RequestWatch::Queue : public httplib::TaskQueue {
public:
    Queue(RequestWatch &watch, std::size_t threads) : m_watch(watch), m_pool(threads) { }

    void enqueue(std::function<void()> fn) override
    {
        std::shared_ptr<Connection> connection = m_watch.adoptNewest();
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

void RequestWatch::setPort(int port)
{
    std::lock_guard lock(m_mutex);
    m_port = port;
}

httplib::TaskQueue *RequestWatch::newTaskQueue(std::size_t threads)
{
    return new Queue(*this, threads);
}

std::shared_ptr<RequestWatch::Connection> RequestWatch::adoptNewest()
{
    std::lock_guard lock(m_mutex);
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return nullptr;
    std::shared_ptr<Connection> found;
    while (dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir))
            continue;
        struct stat st { };
        if (::fstat(int(fd), &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage local {};
        socklen_t length = sizeof local;
        if (::getsockname(int(fd), reinterpret_cast<sockaddr *>(&local), &length) != 0
            || localPort(local) != m_port)
            continue;
        sockaddr_storage peer {};
        length = sizeof peer;
        // The listening socket has no peer.
        if (::getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue;
        const bool known = std::any_of(m_connections.begin(), m_connections.end(),
            [&](const auto &c) { return c->inode == st.st_ino; });
        if (known)
            continue;
        const int copy = ::fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            continue;
        found = std::make_shared<Connection>();
        found->fd = copy;
        found->inode = st.st_ino;
        found->owner = this;
        m_connections.push_back(found);
        break;
    }
    ::closedir(dir);
    return found;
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
