#pragma once

// A private installation per test: the product files of build/bin hard-linked into a fresh
// directory (libraries are found through the $ORIGIN run path), the test's own package file
// beside the executable and its own data directory. Tests that start processes use it, so that
// they run in parallel without touching one another or build/bin.

#include "core/json.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TestInstall {
public:
    TestInstall();

    QString root() const { return m_dir.path(); }
    QString binDir() const;
    QString dataDir() const;
    QString executable(const QString &name = QStringLiteral("yarlo")) const;

    // Writes "yarlo-repack.bin" beside the executable from settings or raw bytes.
    void writePackage(const Json &settings) const;
    void writePackageBytes(const QByteArray &bytes) const;
    void removePackage() const;

    // Environment for processes of this install: its own data directory.
    QProcessEnvironment environment() const;

    // Points this test process's own store at the install's data directory.
    void useDataDirInThisProcess() const;

private:
    QTemporaryDir m_dir;
};

// Directory for screenshots and other files people look at after a run.
QString artifactsDir();

// Where tests share generated media (one cache for the whole build tree).
QString sharedMediaDir();

} // namespace testsupport
