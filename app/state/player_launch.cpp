/*
 * Hands a title, an address and a JSON payload to a player start through the command line and a
 * file. The sender stores the payload with payload::write and passes the returned path to
 * PlayerArgs::build; the receiver's tryParse decodes the arguments and loads the file with
 * payload::read. payload::remove deletes such a file afterwards and refuses paths that do not look
 * like one. Writing reports failure by throwing AppError, while reading answers an empty object,
 * which tryParse treats as no payload.
 */
#include "state/player_launch.h"

#include "backend/crypto.h"
#include "core/errors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <QStandardPaths>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Undoes the encoding of PlayerArgs::build. A value that is not Base64, or whose decoded bytes are
// not UTF-8, is taken literally, so a plainly typed argument can work too.
QString decodeArgument(const QString &raw)
{
    const auto bytes = crypto::base64Decode(raw.toUtf8());
    if (!bytes)
        return raw;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return raw;
    return text;
}

QString writeFailure(const QString &reason)
{
    return QStringLiteral("无法写入播放参数文件：") + reason;
}

// The canonical form of a directory, for comparing where a file lies.
QString canonicalDir(const QString &dir)
{
    // canonicalFilePath resolves links but is empty for a directory that does not exist; the
    // cleaned absolute path then stands in, so two missing directories do not compare equal as
    // empty texts.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(dir).absolutePath()) : canonical;
}

#if !defined(_WIN32)

QByteArray localPath(const QString &path)
{
    return QFile::encodeName(path);
}

// Creating a file in a directory needs both write and search permission, and the directory must
// belong to the current user.
bool usableRuntimeDir(const QByteArray &dir)
{
    struct stat info { };
    return ::stat(dir.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && ::access(dir.constData(), W_OK | X_OK) == 0;
}

// Creates `path` for writing only when nothing (not even a dangling link) has that name.
int createExclusive(const QString &path)
{
    // The mode leaves the file readable and writable by its owner only, and O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    return ::open(localPath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        S_IRUSR | S_IWUSR);
}

bool writeWhole(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from `done`; an interrupted
        // call is repeated.
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

std::optional<QByteArray> readRegular(const QString &path)
{
    // Not blocking: a FIFO under the name must not hold the start-up.
    const int fd = ::open(localPath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info { };
    // Type and size are asked of the open descriptor, not of the path, so they describe the very
    // file read below even if the name is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > payload::kMaxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
        // A file that grows while it is read is not a payload either.
        if (bytes.size() > payload::kMaxBytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

bool isOwnRegularFile(const QString &path)
{
    struct stat info { };
    // lstat does not follow links, so a link is refused even when it points to a regular file of
    // this user.
    return ::lstat(localPath(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && info.st_uid == ::getuid();
}

#else

std::optional<QByteArray> readRegular(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() > payload::kMaxBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte beyond the limit is requested to tell a file of exactly kMaxBytes, which is
    // accepted, from a longer one.
    QByteArray bytes = file.read(payload::kMaxBytes + 1);
    if (bytes.size() > payload::kMaxBytes)
        return std::nullopt;
    return bytes;
}

bool isOwnRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

#endif

} // namespace

// The value is the argument after the first occurrence of the option; a missing option, or one
// standing last, gives an empty text.
QString PlayerArgs::optionValue(const QStringList &arguments, const QString &option)
{
    const qsizetype index = arguments.indexOf(option);
    if (index < 0 || index + 1 >= arguments.size())
        return QString();
    return decodeArgument(arguments.at(index + 1));
}

std::optional<PlayerArgs> PlayerArgs::tryParse(const QStringList &arguments)
{
    if (!arguments.contains(QStringLiteral("--player")))
        return std::nullopt;

    PlayerArgs args;
    const QString payloadPath = optionValue(arguments, QStringLiteral("--payload")).trimmed();
    if (!payloadPath.isEmpty())
        args.payload = payload::read(payloadPath);
    args.url = optionValue(arguments, QStringLiteral("--url")).trimmed();
    // Either source is enough to start. An unreadable payload arrives here as an empty object, so
    // without an address it means no player start.
    if (args.url.isEmpty() && args.payload.empty())
        return std::nullopt;

    args.title = optionValue(arguments, QStringLiteral("--title")).trimmed();
    // The title option wins, then the payload's "vod_name", then the default.
    if (args.title.isEmpty()) {
        const Json &name = json::at(args.payload, "vod_name");
        args.title = name.is_null() ? kDefaultPlayerTitle : json::text(name);
    }
    return args;
}

QStringList PlayerArgs::build(const QString &title, const QString &url, const QString &payloadPath)
{
    auto encode
        = [](const QString &s) { return QString::fromLatin1(crypto::base64UrlEncode(s.toUtf8())); };
    return { QStringLiteral("--player"), QStringLiteral("--title"), encode(title),
        QStringLiteral("--url"), encode(url), QStringLiteral("--payload"), encode(payloadPath) };
}

namespace payload {

QString directory()
{
#if !defined(_WIN32)
    // The runtime directory is used only when it is an absolute path and passes usableRuntimeDir;
    // otherwise files go to the temporary directory.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && usableRuntimeDir(runtime))
        return QFile::decodeName(runtime);
#endif
    return QDir::tempPath();
}

QString fileName(qint64 micros)
{
    return QStringLiteral("orvane_player_%1.json").arg(micros);
}

QString write(const Json &payload)
{
    // The clock gives milliseconds, so the last three digits start as 000. The 1000 attempts of
    // the other overload then run through 000 to 999, just up to the next millisecond's first
    // name.
    const qint64 micros = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
    return write(payload, directory(), micros);
}

QString write(const Json &payload, const QString &dir, qint64 micros)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        throw AppError(writeFailure(QStringLiteral("临时目录不可用")));
    const QByteArray bytes = json::dumpUtf8(payload);
    // A name taken by another start in the same microsecond (or anything else) moves to the next.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString path = QDir(dir).filePath(fileName(micros + attempt));
#if !defined(_WIN32)
        const int fd = createExclusive(path);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw AppError(writeFailure(QString::fromLocal8Bit(std::strerror(errno))));
        }
        const bool written = writeWhole(fd, bytes);
        const int writeError = errno;
        // A failed close counts as a failed write, since an error may surface only there. The
        // incomplete file is deleted before the throw, so no reader finds half a payload.
        if (::close(fd) != 0 || !written) {
            ::unlink(localPath(path).constData());
            throw AppError(writeFailure(QString::fromLocal8Bit(std::strerror(writeError))));
        }
        return path;
#else
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // NewOnly refuses an existing file; only then is the next name tried, and any other
            // failure to open ends the call.
            if (QFileInfo::exists(path))
                continue;
            throw AppError(writeFailure(file.errorString()));
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            file.remove();
            throw AppError(writeFailure(reason));
        }
        file.close();
        return path;
#endif
    }
    throw AppError(writeFailure(QStringLiteral("文件名已被占用")));
}

// Callers get an object in every case: a missing or oversized file, invalid UTF-8, broken JSON and
// a top level that is not an object all give an empty one.
Json read(const QString &path)
{
    const std::optional<QByteArray> bytes = readRegular(path);
    if (!bytes)
        return Json::object();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return Json::object();
    Json value = json::parse(text);
    if (value.is_discarded() || !value.is_object())
        return Json::object();
    return value;
}

// Deletes only a file that has the name pattern of fileName, lies directly in one of the payload
// directories and passes isOwnRegularFile. False means that a check refused the path or the
// deletion failed.
bool remove(const QString &path)
{
    static const QRegularExpression kName(QStringLiteral("^orvane_player_[0-9]+\\.json$"));
    const QFileInfo info(path);
    if (!info.isAbsolute() || !kName.match(info.fileName()).hasMatch())
        return false;
    // Both sides are made canonical because a temporary directory may be reached through a link.
    // Only the parent is resolved, so a link under the file name itself is still seen by
    // isOwnRegularFile. The temporary directory is accepted besides directory(), whose answer can
    // differ from the one at the time of writing.
    const QString parent = canonicalDir(info.absolutePath());
    if (parent != canonicalDir(directory()) && parent != canonicalDir(QDir::tempPath()))
        return false;
    if (!isOwnRegularFile(path))
        return false;
    return QFile::remove(path);
}

} // namespace payload
