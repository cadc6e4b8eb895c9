#pragma once

// The main window's C++ types for QML.

namespace imm {

void registerShellQmlTypes();

} // namespace imm
