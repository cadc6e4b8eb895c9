/*
 * Awaits the task inside a try block and drops whatever it throws.
 */
#include "core/detach.h"

namespace core {

QCoro::Task<> detach(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace core
