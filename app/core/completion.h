#pragma once

// A one-shot result that coroutines await and that some later event supplies: an engine's
// reply, a dialog's answer, a shared download. Any number of coroutines may wait; each gets the
// value (a copy) or the failure. By default the waiters resume from the event loop, never inside
// the call that completes, so a continuation that deletes the completing object cannot pull its
// state out from under a running handler.

#include "core/errors.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace core {

enum class Resume {
    Queued, // from the event loop (the default)
    Now, // inside the completing call; for completers that are themselves continuations
};

template <typename T = void> class Completion {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    bool done() const { return m_state->done; }

    // Later completions of a completed one are ignored.
    void succeed(Resume how = Resume::Queued) requires std::is_void_v<T>
    {
        finish(Value {}, nullptr, how);
    }
    template <typename U = T>
    requires(!std::is_void_v<U>) void succeed(U value, Resume how = Resume::Queued)
    {
        finish(Value(std::move(value)), nullptr, how);
    }
    void fail(std::exception_ptr error, Resume how = Resume::Queued)
    {
        finish(std::nullopt, std::move(error), how);
    }
    void fail(const QString &text, Resume how = Resume::Queued)
    {
        fail(std::make_exception_ptr(AppError(text)), how);
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            T await_resume() const
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>)
                    return *state->value;
            }
        };
        return Awaiter { m_state };
    }

private:
    void finish(std::optional<Value> value, std::exception_ptr error, Resume how)
    {
        if (m_state->done)
            return;
        m_state->done = true;
        m_state->value = std::move(value);
        m_state->error = std::move(error);
        std::vector<std::coroutine_handle<>> waiters = std::exchange(m_state->waiters, {});
        if (waiters.empty())
            return;
        QCoreApplication *app = QCoreApplication::instance();
        if (how == Resume::Now || !app) {
            for (std::coroutine_handle<> waiter : waiters)
                waiter.resume();
            return;
        }
        QMetaObject::invokeMethod(
            app,
            [waiters = std::move(waiters)] {
                for (std::coroutine_handle<> waiter : waiters)
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace core

namespace core {

namespace detail {

inline QCoro::Task<> relay(QCoro::Task<> task, Completion<bool> outcome)
{
    try {
        co_await std::move(task);
        outcome.succeed(true);
    } catch (...) {
        outcome.fail(std::current_exception());
    }
}

} // namespace detail

// Waits for `task` at most `timeout`: true when it ended in time (its failure is passed on),
// false when the time ran out first. The task itself goes on to its end either way.
inline QCoro::Task<bool> within(QCoro::Task<> task, std::chrono::milliseconds timeout)
{
    Completion<bool> outcome;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [outcome]() mutable { outcome.succeed(false); });
    timer.start(timeout);
    detail::relay(std::move(task), outcome);
    const bool inTime = co_await outcome;
    co_return inTime;
}

} // namespace core
