#include "backend/package_file.h"

#include "backend/crypto.h"
#include "core/build_keys.h"

#include <QStringDecoder>

namespace {

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

namespace package {

std::optional<QByteArray> decryptFile(const QByteArray &file)
{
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
    if (nonce.size() != kNonceSize)
        throw crypto::CryptoError("随机数长度必须为 16 字节");
    QByteArray key = build::packageKey();
    QByteArray sealed;
    try {
        sealed = crypto::aes256GcmEncrypt(plaintext, key, nonce, QByteArray(kAssociatedData));
    } catch (...) {
        crypto::cleanse(key);
        throw;
    }
    crypto::cleanse(key);
    return QByteArray(kMagic) + nonce + sealed;
}

RuntimePackageConfig readFile(const QByteArray &file)
{
    const auto plain = decryptFile(file);
    if (!plain)
        return {};
    const auto text = strictUtf8(*plain);
    if (!text)
        return {};
    const Json value = json::parse(*text);
    if (value.is_discarded() || !value.is_object())
        return {};
    return RuntimePackageConfig::fromJson(value);
}

} // namespace package
