// Which addresses reach the engine, and in which form.

#include "core/errors.h"
#include "media/media_address.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Gives the text of the AppError, or a null QString if the address was accepted. An address let
// through by mistake thus fails the comparison with its expected error.
QString refusal(const QString &url)
{
    try {
        media::playableAddress(url);
    } catch (const AppError &e) {
        return e.text();
    }
    return QString();
}

TEST(PlayableAddress, PassesWebAddressesAndFilesOnly)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("clip.mp4"));
    // A file whose name reads like a scheme is still a file.
    const QString colon = dir.filePath(QStringLiteral("edl:clip.mp4"));
    // Opening for writing creates the files. They stay empty: they have to exist, because a
    // missing file is refused, but their content does not matter here.
    for (const QString &path : { plain, colon }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString url;
        QString address;
    };
    // Surrounding blanks are dropped and the scheme is put in lower case, while host and path keep
    // their capitals. A file address becomes a plain path, with an empty host or localhost.
    const Case cases[] = {
        { QStringLiteral("https://cdn.example.com/a/b.m3u8?t=1"),
            QStringLiteral("https://cdn.example.com/a/b.m3u8?t=1") },
        { QStringLiteral("  http://127.0.0.1:8080/v.mp4 "),
            QStringLiteral("http://127.0.0.1:8080/v.mp4") },
        { QStringLiteral("HTTPS://Example.com/V.MP4"),
            QStringLiteral("https://Example.com/V.MP4") },
        { plain, plain },
        { QStringLiteral("file://") + plain, plain },
        { QStringLiteral("file://localhost") + plain, plain },
        { colon, colon },
    };
    for (const Case &c : cases)
        EXPECT_EQ(media::playableAddress(c.url), c.address) << c.url.toStdString();

    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // EXPECT and not ASSERT, so that a mismatch still reaches the line that restores the
    // directory.
    EXPECT_EQ(media::playableAddress(QStringLiteral("clip.mp4")), plain)
        << "a relative path becomes absolute, so the engine never reads it as anything else";
    // The working directory belongs to the whole process, and dir is deleted when this test ends;
    // later tests must not be left inside it.
    QDir::setCurrent(previous);
}

TEST(PlayableAddress, RefusesEverythingElseWithAReadableText)
{
    const QString unsupported
        = QStringLiteral("不支持的播放地址，只能播放 http、https 地址和本地文件。");
    const QString missing = QStringLiteral("找不到要播放的本地文件。");
    struct Case {
        QString url;
        QString error;
    };
    // The error tells which check refused the address. Network shares give the unsupported text,
    // not the missing file one. "http:/relative" has an accepted scheme but no host, so it is
    // invalid. The drive letter in "C:\" is not taken for a scheme, and a lone tab counts as
    // empty.
    const Case cases[] = {
        { QStringLiteral("lavfi://testsrc"), unsupported },
        { QStringLiteral("av://v4l2:/dev/video0"), unsupported },
        { QStringLiteral("edl://a.mp4,0,10;b.mp4"), unsupported },
        { QStringLiteral("memory://abc"), unsupported },
        { QStringLiteral("rtmp://live.example.com/app"), unsupported },
        { QStringLiteral("smb://server/share/v.mp4"), unsupported },
        // Another machine's files: on Windows, looking at them signs in to that machine.
        { QStringLiteral("file://server/share/v.mp4"), unsupported },
        { QStringLiteral("file:////server/share/v.mp4"), unsupported },
        { QStringLiteral("\\\\server\\share\\v.mp4"), unsupported },
        { QStringLiteral("//server/share/v.mp4"), unsupported },
        { QStringLiteral("http:/relative"), QStringLiteral("播放地址无效。") },
        { QStringLiteral("C:\\Videos\\missing.mp4"), missing },
        { QStringLiteral("relative/missing.mp4"), missing },
        { QStringLiteral("\t"), QStringLiteral("播放地址为空。") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusal(c.url), c.error) << c.url.toStdString();
}

} // namespace
