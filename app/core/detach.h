#pragma once

// Starting an operation without waiting for it. QCoro tasks start at once and run to their end
// by themselves; what a dropped task throws would be lost, so the fire-and-forget entry points
// hand their task to `detach`, which swallows it: background work keeps or empties its data on
// failure, and user-started work has shown its failure before it ends.

#include <qcoro/qcorotask.h>

namespace core {

QCoro::Task<> detach(QCoro::Task<> task);

} // namespace core
