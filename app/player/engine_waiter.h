#pragma once

// A one-shot completion that a coroutine awaits and the engine completes later, from its event
// handling. The waiting coroutine is resumed from the event loop, never from inside the call
// that completes it, so a continuation that opens, disposes or deletes the player cannot pull
// the engine's own state out from under a running event handler.

#include "backend/errors.h"

#include <QCoreApplication>
#include <QString>

#include <coroutine>
#include <exception>
#include <memory>

namespace media {

class EngineWaiter {
public:
    bool done() const { return m_state->done; }

    void succeed() { finish(nullptr); }
    void fail(const QString &text) { finish(std::make_exception_ptr(AppError(text))); }

    auto operator co_await() const noexcept
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { state->handle = handle; }
            void await_resume() const
            {
                if (state->error)
                    std::rethrow_exception(state->error);
            }
        };
        return Awaiter { m_state };
    }

private:
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::coroutine_handle<> handle;
    };

    void finish(std::exception_ptr error)
    {
        if (m_state->done)
            return;
        m_state->done = true;
        m_state->error = std::move(error);
        if (std::coroutine_handle<> handle = std::exchange(m_state->handle, {})) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace media
