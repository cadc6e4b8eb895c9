#include "core/session_bus.h"

#include <QFileInfo>
#include <QtGlobal>

namespace core {

namespace {

const QByteArray kNoBusAddress = QByteArrayLiteral("unix:path=/nonexistent/yarlo-no-session-bus");

bool runtimeDirHasBus(const QString &runtimeDir)
{
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
}

} // namespace

QByteArray sessionBusOverride(
    const QByteArray &busAddress, const QString &runtimeDir, bool runtimeDirHasBus)
{
    if (!busAddress.trimmed().isEmpty() || (!runtimeDir.isEmpty() && runtimeDirHasBus))
        return {};
    return kNoBusAddress;
}

void avoidSessionBusAutolaunch()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QByteArray address = sessionBusOverride(
        qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtimeDir, runtimeDirHasBus(runtimeDir));
    if (!address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
#endif
}

bool sessionBusReachable()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS").trimmed();
    if (!address.isEmpty())
        return address != kNoBusAddress;
    return runtimeDirHasBus(qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

} // namespace core
