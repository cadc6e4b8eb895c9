/*
 * Gives the process a bus address that fails when neither the environment nor the runtime
 * directory offers a bus; the decision takes plain values, and the caller reads and sets the
 * environment.
 */
#include "startup/session_bus.h"

#include <QFileInfo>
#include <QtGlobal>

namespace yarlo {

QByteArray sessionBusOverride(
    const QByteArray &busAddress, const QString &runtimeDir, bool runtimeDirHasBus)
{
    // An address made only of spaces counts as not given.
    if (!busAddress.trimmed().isEmpty() || (!runtimeDir.isEmpty() && runtimeDirHasBus))
        return {};
    return QByteArrayLiteral("unix:path=/nonexistent/yarlo-no-session-bus");
}

void avoidSessionBusAutolaunch()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without the emptiness check, an unset directory would test "/bus" at the file system root.
    const QByteArray address = sessionBusOverride(qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtimeDir,
        !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus")));
    if (!address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
#endif
}

} // namespace yarlo
