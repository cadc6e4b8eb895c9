#pragma once

// The distributor's settings file beside the executable, read once at start-up.

#include "backend/package_file.h"
#include "core/app_settings.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace package {

// Path of the package file beside the running executable.
QString filePath();

} // namespace package

// Reads the file beside the executable into the process-wide settings; never fails.
QCoro::Task<> loadRuntimePackageConfig();
