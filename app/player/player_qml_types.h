#pragma once

// The player window's C++ types for QML.

namespace adv {

void registerQmlTypes();

} // namespace adv
