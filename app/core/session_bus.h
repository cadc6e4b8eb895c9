#pragma once

// Where no desktop session bus runs, the D-Bus libraries "autolaunch" one: they fork
// dbus-launch, and the toolkit's accessibility bridge asks for the bus as the event loop starts
// and waits for the answer, on the way to the first frame. No bus can be found then anyway (the
// keyring, the screen saver and the accessibility bus are all reached through it), so the
// process is given an address that fails at once instead.

#include <QByteArray>
#include <QString>

namespace core {

// The bus address to set for this process, or empty to leave the environment as it is: a given
// address stands, and so does a bus in the user's runtime directory (the libraries find it
// there without being told).
QByteArray sessionBusOverride(
    const QByteArray &busAddress, const QString &runtimeDir, bool runtimeDirHasBus);

// Applies the above to this process's environment (before any library asks for the bus).
void avoidSessionBusAutolaunch();

// Whether this process may find a session bus without starting one: an address is given (and
// is not the failing one set above) or the user's runtime directory holds a bus. Asking where
// there is none would cost a library's set-up and a failed connection at best, and GLib's
// fallback launches a bus for the X display that no keyring serves.
bool sessionBusReachable();

} // namespace core
