/*
 * Builds a throwaway installation: the constructor creates bin, data and runtime directories in a
 * temporary directory and fills bin from the build's output, leaving out the package file. A test
 * then writes or removes its own package there and starts processes with environment(), or points
 * its own process at the data directory. Two free functions return directories that outlast a
 * test, for artifacts and for shared media.
 */
#include "support/test_install.h"

#include "backend/package_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <unistd.h>

namespace testsupport {

namespace {

// Tries the cheapest way first. A symbolic link is recreated with the same target, other files get
// a hard link, and a copy is made where linking fails, for instance when the temporary directory
// is on another file system. A hard link shares its content with the original, so writing into it
// in place would change the build's file too.
void linkOrCopy(const QString &from, const QString &to)
{
    const QFileInfo info(from);
    if (info.isSymLink()) {
        if (!QFile::link(info.symLinkTarget(), to))
            throw std::runtime_error("cannot link " + to.toStdString());
        return;
    }
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString());
}

} // namespace

TestInstall::TestInstall() : m_dir(QDir::tempPath() + QStringLiteral("/yarlo-test-XXXXXX"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary directory");
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("data"));
    root.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir source(QStringLiteral(YARLO_BIN_DIR));
    // QDir::System also lists symbolic links whose target is missing.
    const auto entries = source.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == QLatin1String(package::kFileName))
            continue; // build/bin's own package file belongs to ./scripts/run
        linkOrCopy(entry.absoluteFilePath(), binDir() + u'/' + entry.fileName());
    }
}

QString TestInstall::binDir() const
{
    return m_dir.path() + QStringLiteral("/bin");
}

QString TestInstall::dataDir() const
{
    return m_dir.path() + QStringLiteral("/data");
}

QString TestInstall::executable(const QString &name) const
{
    return binDir() + u'/' + name;
}

void TestInstall::writePackage(const Json &settings) const
{
    writePackageBytes(package::encryptFile(json::dumpUtf8(settings)));
}

void TestInstall::writePackageBytes(const QByteArray &bytes) const
{
    QFile file(binDir() + u'/' + QLatin1String(package::kFileName));
    // A short write counts as a failure too, so a test does not go on with a truncated package.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the package file");
}

void TestInstall::removePackage() const
{
    QFile::remove(binDir() + u'/' + QLatin1String(package::kFileName));
}

QProcessEnvironment TestInstall::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("YARLO_DATA_DIR"), dataDir());
    // A runtime directory the caller already has is kept; the private one only fills the gap.
    if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/runtime"));
    return env;
}

void TestInstall::useDataDirInThisProcess() const
{
    // Changes the environment of the whole process, and the value stays set after this object is
    // gone.
    qputenv("YARLO_DATA_DIR", QFile::encodeName(dataDir()));
}

QString artifactsDir()
{
    // The runs that draw with OpenGL keep their pictures apart from the software renderer's.
    QString dir = QStringLiteral(YARLO_TEST_ARTIFACTS_DIR);
    // With opengl the path gains a subdirectory; any other value, or none, uses the base
    // directory.
    if (qEnvironmentVariable("YARLO_GRAPHICS") == QLatin1String("opengl"))
        dir += QStringLiteral("/opengl");
    QDir().mkpath(dir);
    return dir;
}

QString sharedMediaDir()
{
    const QString dir = QStringLiteral(YARLO_BUILD_DIR "/test-media");
    QDir().mkpath(dir);
    return dir;
}

} // namespace testsupport
