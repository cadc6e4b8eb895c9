#include "startup/runtime_package.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace package {

QString filePath()
{
    return QCoreApplication::applicationDirPath() + QDir::separator() + QLatin1String(kFileName);
}

} // namespace package

QCoro::Task<> loadRuntimePackageConfig()
{
    QFile file(package::filePath());
    if (!file.exists())
        co_return;
    if (!file.open(QIODevice::ReadOnly)) {
        setRuntimePackageConfig({});
        co_return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < package::kMinimumSize || !bytes.startsWith(package::kMagic))
        co_return;
    setRuntimePackageConfig(package::readFile(bytes));
}
