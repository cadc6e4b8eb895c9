/*
 * Each run starts a fresh private D-Bus session through dbus-run-session and feeds it one shell
 * command line: unlock the keyring daemon first, then the caller's script. The session's home,
 * data, config and runtime directories all lie under the object's temporary directory, so
 * successive runs of one object share what is stored there. A separate helper searches a directory
 * tree for raw bytes.
 */
#include "support/keyring_session.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace testsupport {

bool KeyringSession::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
}

KeyringSession::KeyringSession()
{
    const QString runtime = m_home.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    // The XDG rules ask for a runtime directory that only its owner can enter, hence mode 0700.
    QFile::setPermissions(
        runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

KeyringSession::Result KeyringSession::run(
    const QString &script, const QProcessEnvironment &environment, int timeoutMs) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path() + QStringLiteral("/run"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Inserted last, so a variable the caller passes wins over the ones set above, HOME included.
    env.insert(environment);

    // The pipeline's status is the daemon's, so a failed unlock ends the shell with 3 before the
    // script starts; a script that returns 3 itself looks the same.
    const QString wrapped = QStringLiteral("printf 'test-password' | gnome-keyring-daemon --unlock "
                                           "--components=secrets >/dev/null || exit 3\n")
        + script;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("dbus-run-session"),
        { QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), wrapped });
    Result result;
    // On this path exitCode keeps its default of -1 and the output gathered so far is dropped.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.errors = QStringLiteral("timed out");
        return result;
    }
    // A crash has no usable exit code and is reported as -1 too.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.lines
        = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QStringList filesContaining(const QString &dir, const QByteArray &needle)
{
    QStringList hits;
    // Without FollowSymlinks the iterator does not descend into linked directories.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is passed over and so is missing from the hits.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            hits << file.fileName();
    }
    return hits;
}

} // namespace testsupport
