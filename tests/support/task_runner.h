/*
 * runTask hands the task to the drive coroutine, which leaves a value or an exception in a shared
 * TaskState, and spins an event loop only if the task is still pending. spinUntil instead polls a
 * condition from a timer, and spinFor is spinUntil with a condition that never holds.
 */
#pragma once

// Runs a coroutine to completion inside the test by spinning an event loop, with a time-out,
// rethrowing what the task threw.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace testsupport {

class TaskTimeout : public std::runtime_error {
public:
    TaskTimeout() : std::runtime_error("task did not finish in time") { }
};

namespace detail {

template <typename T> struct TaskState {
    // An optional cannot hold void, so a void task stores a bool instead.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

// The state is shared because the coroutine may outlive a runTask that timed out; it then still
// writes to live memory.
template <typename T> QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<TaskState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state->value = true;
        } else {
            state->value = co_await task;
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    // Null when the task finished before runTask created its loop, or after runTask gave up
    // waiting.
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    auto state = std::make_shared<detail::TaskState<T>>();
    auto driver = detail::drive<T>(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        // The loop is the timer's context, so an early finish destroys the loop and the pending
        // quit with it.
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    // Both the time-out and the finished task end the loop; only `done` tells them apart.
    if (!state->done)
        throw TaskTimeout();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Processes events until `condition` holds or the time is up; returns the condition.
inline bool spinUntil(const std::function<bool()> &condition,
    std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    if (condition())
        return true;
    QDeadlineTimer deadline(timeout);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The deadline is looked at only on a tick, so a wait can overrun by about 5 ms.
        if (condition() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    // Asked once more, so the condition is called repeatedly and should have no side effects.
    return condition();
}

// Processes events for a while.
inline void spinFor(std::chrono::milliseconds duration)
{
    spinUntil([] { return false; }, duration);
}

} // namespace testsupport
