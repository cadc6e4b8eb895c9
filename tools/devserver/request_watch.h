#pragma once

// Bounds the time a client may take to send a request's head and body. The library's read
// time-out only measures silence between reads, so a client that trickles a header line every
// few seconds holds a worker thread for as long as it likes, and a few dozen of them starve every
// other request. Each connection is watched from the moment a worker takes it up until its
// request has been read whole; the watch starts again after each answer, for the next request on
// the same connection. A connection past its time is shut down, which ends the worker's read.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace devserver {

class RequestWatch {
public:
    // `readTime` for each request's head and body; `idleTime` on top of it between two requests
    // of one connection (the library's keep-alive wait).
    RequestWatch(std::chrono::milliseconds readTime, std::chrono::milliseconds idleTime);
    ~RequestWatch();

    RequestWatch(const RequestWatch &) = delete;
    RequestWatch &operator=(const RequestWatch &) = delete;

    // The worker pool for the server, with `threads` threads, that puts every connection under
    // watch.
    httplib::TaskQueue *newTaskQueue(std::size_t threads);

    // On a worker thread, inside a handler: the current request has been read whole.
    static void requestRead();
    // On a worker thread, after an answer went out: the next request's time starts.
    static void answered();

    struct Connection;

private:
    class Queue;

    std::shared_ptr<Connection> adoptAccepted();
    void begin(const std::shared_ptr<Connection> &connection);
    void end(const std::shared_ptr<Connection> &connection);
    void watch();

    const std::chrono::milliseconds m_readTime;
    const std::chrono::milliseconds m_idleTime;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::thread m_watcher;
};

} // namespace devserver
