#pragma once

// The watch-together room's C++ types for QML.

namespace watch {

void registerQmlTypes();

} // namespace watch
