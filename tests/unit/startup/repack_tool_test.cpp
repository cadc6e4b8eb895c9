/*
 * Runs the yarlo-repack program as a child process and judges it by exit code and output. Files
 * are written with its write command and read back with read, and one is also parsed by the
 * client's own package reader, so both sides must agree on the format. The remaining tests hand it
 * damaged files, wrong arguments and paths that are not small regular files.
 */
#include "backend/package_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int code;
    QString out;
    QString err;
};

// Arguments are passed as a list and not through a shell, so a value with a space such as the app
// name needs no quoting.
ToolRun repack(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(YARLO_BIN_DIR "/yarlo-repack"), args);
    p.waitForFinished(10000);
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

TEST(RepackTool, WriteThenReadRoundTrips)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("yarlo-repack.bin");
    const ToolRun w = repack({ "write", "--out", file, "--app-name", "星河 PC", "--backend-txt-url",
        "https://cdn.example/b.txt", "--version-name", "2.0", "--version-code", "42" });
    ASSERT_EQ(w.code, 0) << w.err.toStdString();

    const ToolRun r = repack({ "read", file });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const Json shown = json::parse(r.out);
    EXPECT_EQ(shown.at("app_name"), "星河 PC");
    EXPECT_EQ(shown.at("backend_txt_url"), "https://cdn.example/b.txt");
    EXPECT_EQ(shown.at("version_name"), "2.0");
    // Given as text on the command line, stored as a number.
    EXPECT_EQ(shown.at("version_code"), 42);

    // The client reads the same file.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(package::readFile(f.readAll()).versionCode, 42);
}

TEST(RepackTool, RejectsDamagedFilesWithAClearError)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("p.bin");
    ASSERT_EQ(repack({ "write", "--out", file, "--app-name", "A" }).code, 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Flipping one bit is certain to change the byte and keeps the length, so the read has to fail
    // on authentication and not on size.
    bytes[25] = char(bytes[25] ^ 0x40);
    // readAll left the position at the end; without the seek the bytes would be appended.
    f.seek(0);
    f.write(bytes);
    f.close();

    const ToolRun tampered = repack({ "read", file });
    EXPECT_NE(tampered.code, 0);
    EXPECT_TRUE(tampered.err.contains("authentication failed")) << tampered.err.toStdString();

    const QString arrayPlain = dir.filePath("array.json");
    QFile a(arrayPlain);
    a.open(QIODevice::WriteOnly);
    a.write("[1]");
    a.close();
    // The write command takes any plaintext. The array is refused on reading, once the contents
    // are known.
    ASSERT_EQ(repack({ "write", "--out", file, "--plaintext", arrayPlain }).code, 0);
    const ToolRun array = repack({ "read", file });
    EXPECT_NE(array.code, 0);
    EXPECT_TRUE(array.err.contains("not a JSON object"));

    EXPECT_NE(repack({ "read", dir.filePath("missing.bin") }).code, 0);
    EXPECT_NE(repack({ "write", "--out", file, "--version-code", "1.5" }).code, 0);
    EXPECT_NE(repack({ "write" }).code, 0);
    EXPECT_EQ(repack({ "--help" }).code, 0);
}

// The tool crashed on a sparse file past 2 GiB and hung on a pipe; now each is refused at once.
TEST(RepackTool, RefusesWhatIsNotASmallRegularFile)
{
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.bin");
    ASSERT_EQ(repack({ "write", "--out", huge, "--app-name", "A" }).code, 0);
    // Growing a file with truncate writes no data, so the size of 2147487744 bytes, beyond a
    // signed 32-bit integer, takes almost no disk space.
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), (qint64(1) << 31) + 4096), 0);
    const QString fifo = dir.filePath("fifo.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.bin");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    // The pipe would block a reader and the link leads to a device without an end, so a prompt
    // refusal shows that neither was read.
    for (const QString &path : { huge, fifo, zero }) {
        SCOPED_TRACE(path.toStdString());
        const ToolRun r = repack({ "read", path });
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains("not a regular file")) << r.err.toStdString();
    }
}

} // namespace
