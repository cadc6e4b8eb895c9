/*
 * Decides from two environment variables and a file check whether a session bus can be found, and
 * plants a dead address when none can; the reachability check later recognises that same constant.
 */
#include "core/session_bus.h"

#include <QFileInfo>
#include <QtGlobal>

namespace core {

namespace {

const QByteArray kNoBusAddress = QByteArrayLiteral("unix:path=/nonexistent/yarlo-no-session-bus");

bool busInRuntimeDir(const QString &runtimeDir)
{
    // Only existence is tested, with no connection made, so a stale socket still counts as a bus.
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
        qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtimeDir, busInRuntimeDir(runtimeDir));
    if (!address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
#endif
}

bool sessionBusReachable()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS").trimmed();
    // A set address decides alone: once the failing one is planted, a bus appearing later in the
    // runtime directory goes unnoticed.
    if (!address.isEmpty())
        return address != kNoBusAddress;
    return busInRuntimeDir(qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

} // namespace core
