#include "media/media_address.h"

#include "core/errors.h"

#include <QFileInfo>
#include <QUrl>

namespace media {

namespace {

// A path of another machine (\\server\share, //server/share): on Windows even looking at it
// connects to that machine and signs in with the user's credentials.
bool namesAnotherMachine(const QString &path)
{
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))
        || path.startsWith(QLatin1String("\\/")) || path.startsWith(QLatin1String("/\\"));
}

QString localFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    return info.absoluteFilePath();
}

QString unsupported()
{
    return QStringLiteral("不支持的播放地址，只能播放 http、https 地址和本地文件。");
}

} // namespace

QString playableAddress(const QString &url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        throw AppError(QStringLiteral("播放地址为空。"));

    const QUrl parsed(text);
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!parsed.isValid() || parsed.host().isEmpty())
            throw AppError(QStringLiteral("播放地址无效。"));
        // The engine matches schemes in lower case only.
        return scheme + text.mid(scheme.size());
    }
    if (scheme == QLatin1String("file")) {
        const QString host = parsed.host();
        if ((!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            || namesAnotherMachine(parsed.path()))
            throw AppError(unsupported());
        QUrl local = parsed;
        local.setHost(QString());
        const QString path = localFile(local.toLocalFile());
        if (path.isEmpty())
            throw AppError(QStringLiteral("找不到要播放的本地文件。"));
        return path;
    }
    // Files of this machine only, and nothing of the network looked at to find out.
    if (namesAnotherMachine(text))
        throw AppError(unsupported());
    // A plain path; checked before the scheme so that an existing file whose name happens to
    // hold a colon still plays. Its absolute form never reads as a scheme to the engine.
    const QString path = localFile(text);
    if (!path.isEmpty())
        return path;
    // One letter before the colon is a Windows drive, not a scheme.
    if (scheme.size() > 1)
        throw AppError(unsupported());
    throw AppError(QStringLiteral("找不到要播放的本地文件。"));
}

} // namespace media
