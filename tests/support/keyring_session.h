#pragma once

// A desktop secret store of the test's own: a private D-Bus session with an unlocked
// gnome-keyring daemon whose keyrings live in a temporary home. Commands run inside it by
// shell script; nothing reaches the user's real keyring.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class KeyringSession {
public:
    // dbus-run-session and gnome-keyring-daemon are installed.
    static bool available();

    KeyringSession();

    struct Result {
        int exitCode = -1;
        QStringList lines; // standard output, one entry per non-empty line
        QString errors; // standard error
    };

    // Runs `script` with sh in a fresh session whose keyring is unlocked first. `environment`
    // is added to this process's own (the session bus address removed).
    Result run(const QString &script, const QProcessEnvironment &environment = {},
        int timeoutMs = 60000) const;

private:
    QTemporaryDir m_home;
};

// Files under `dir` (recursively, hidden ones too) whose bytes contain `needle`.
QStringList filesContaining(const QString &dir, const QByteArray &needle);

} // namespace testsupport
