/*
 * Loads the package file into the process-wide settings, or leaves or resets them when the file
 * gives nothing to read.
 */
#include "startup/runtime_package.h"

#include <QCoreApplication>
#include <QDir>

namespace package {

QString filePath()
{
    return QCoreApplication::applicationDirPath() + QDir::separator() + QLatin1String(kFileName);
}

} // namespace package

QCoro::Task<> loadRuntimePackageConfig()
{
    const package::FileBytes file = package::loadFile(package::filePath());
    if (file.status == package::FileStatus::Missing)
        co_return;
    if (file.status == package::FileStatus::Unusable) {
        // An unusable file replaces the settings with empty ones, whereas a missing, too short or
        // unmarked file leaves them untouched.
        setRuntimePackageConfig({});
        co_return;
    }
    const QByteArray &bytes = file.bytes;
    if (bytes.size() < package::kMinimumSize || !bytes.startsWith(package::kMagic))
        co_return;
    setRuntimePackageConfig(package::readFile(bytes));
}
