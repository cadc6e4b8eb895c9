#pragma once

// The main window's C++ types for QML, and what its engine needs besides (the image provider of
// the one image cache, the icon font).

class QQmlEngine;

namespace imm {

void registerShellQmlTypes();
void prepareShellEngine(QQmlEngine &engine);

} // namespace imm
