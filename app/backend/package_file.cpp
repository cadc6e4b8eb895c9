/*
 * Seals and opens the package file, laid out as magic, nonce, then sealed data. On the reading
 * side a caller takes bytes from `loadFile` and gives them to `readFile`, which decrypts them,
 * checks the UTF-8, parses the JSON and yields a config, falling back to defaults when one of
 * these steps fails. `encryptFile` builds the same layout that `decryptFile` takes apart, so the
 * two must change together.
 */
#include "backend/package_file.h"

#include "backend/crypto.h"
#include "core/build_keys.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the input an error; otherwise it would be
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // `decode` works lazily: the conversion to QString above runs it, so the error flag means
    // something only from here on.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString boundedName(QString name)
{
    if (name.size() <= package::kMaxAppNameLength)
        return name;
    // Lengths count UTF-16 units. For a 300-unit name the cut is 256; if unit 255 is a high
    // surrogate, its partner would be lost, so the cut becomes 255.
    qsizetype cut = package::kMaxAppNameLength;
    // Never leave half of a surrogate pair at the end.
    if (name.at(cut - 1).isHighSurrogate())
        --cut;
    name.truncate(cut);
    return name;
}

} // namespace

namespace package {

std::optional<QByteArray> decryptFile(const QByteArray &file)
{
    // The minimum is 4 + 16 + 16 = 36 bytes, so the slices below stay in range: the nonce is bytes
    // 4 to 19 and the sealed data starts at 20.
    if (file.size() < kMinimumSize || !file.startsWith(kMagic))
        return std::nullopt;
    QByteArray key = build::packageKey();
    auto plain = crypto::aes256GcmDecrypt(
        file.mid(4 + kNonceSize), key, file.mid(4, kNonceSize), QByteArray(kAssociatedData));
    crypto::cleanse(key);
    return plain;
}

QByteArray encryptFile(const QByteArray &plaintext, QByteArray nonce)
{
    if (nonce.isEmpty())
        nonce = crypto::randomBytes(kNonceSize);
    // The length is not stored in the file and `decryptFile` cuts at fixed offsets, so another
    // nonce length would make the file unreadable.
    if (nonce.size() != kNonceSize)
        throw crypto::CryptoError("随机数长度必须为 16 字节");
    QByteArray key = build::packageKey();
    QByteArray sealed;
    // The key is wiped on the failure path too, before the exception goes on to the caller.
    try {
        sealed = crypto::aes256GcmEncrypt(plaintext, key, nonce, QByteArray(kAssociatedData));
    } catch (...) {
        crypto::cleanse(key);
        throw;
    }
    crypto::cleanse(key);
    return QByteArray(kMagic) + nonce + sealed;
}

FileBytes loadFile(const QString &path)
{
    const QFileInfo info(path);
    // A link whose target is gone also counts as missing, since `exists` follows links.
    if (!info.exists())
        return {};
    if (!info.isFile() || info.size() > kMaximumSize)
        return { FileStatus::Unusable, {} };
    QFile file;
#ifndef _WIN32
    // Checked again on the opened descriptor: the path may have become a pipe in between, and
    // opening a pipe without a writer would block start-up.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return { FileStatus::Unusable, {} };
    struct stat st { };
    // Once opened with AutoCloseHandle, `file` owns the descriptor and closes it on return; in
    // this branch it is closed by hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaximumSize
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return { FileStatus::Unusable, {} };
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return { FileStatus::Unusable, {} };
#endif
    // One byte more than allowed tells a file that grew since it was looked at.
    QByteArray bytes = file.read(kMaximumSize + 1);
    if (bytes.size() > kMaximumSize)
        return { FileStatus::Unusable, {} };
    return { FileStatus::Read, std::move(bytes) };
}

RuntimePackageConfig readFile(const QByteArray &file)
{
    if (file.size() > kMaximumSize)
        return {};
    const auto plain = decryptFile(file);
    if (!plain)
        return {};
    const auto text = strictUtf8(*plain);
    if (!text)
        return {};
    const Json value = json::parse(*text);
    if (value.is_discarded() || !value.is_object())
        return {};
    RuntimePackageConfig config = RuntimePackageConfig::fromJson(value);
    // Only the name is shortened, after `fromJson` has trimmed it, so outer spaces do not use up
    // the limit.
    config.appName = boundedName(std::move(config.appName));
    return config;
}

} // namespace package
