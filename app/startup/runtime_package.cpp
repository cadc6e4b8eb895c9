#include "startup/runtime_package.h"

#include "backend/crypto.h"
#include "startup/build_keys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

RuntimePackageConfig &processConfig()
{
    static RuntimePackageConfig config;
    return config;
}

QString settingText(const Json &map, std::string_view key)
{
    return json::trimmedText(json::at(map, key));
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

RuntimePackageConfig RuntimePackageConfig::fromJson(const Json &map)
{
    RuntimePackageConfig config;
    config.appName = settingText(map, "app_name");
    config.backendTxtUrl = settingText(map, "backend_txt_url");
    config.versionName = settingText(map, "version_name");
    config.versionCode = json::integer(json::at(map, "version_code"), 0);
    return config;
}

Json RuntimePackageConfig::toJson() const
{
    return Json { { "app_name", appName.toStdString() },
        { "backend_txt_url", backendTxtUrl.toStdString() },
        { "version_name", versionName.toStdString() }, { "version_code", versionCode } };
}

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

QString filePath()
{
    return QCoreApplication::applicationDirPath() + QDir::separator() + QLatin1String(kFileName);
}

} // namespace package

const RuntimePackageConfig &runtimePackageConfig()
{
    return processConfig();
}

void setRuntimePackageConfig(const RuntimePackageConfig &config)
{
    processConfig() = config;
}

QCoro::Task<> loadRuntimePackageConfig()
{
    QFile file(package::filePath());
    if (!file.exists())
        co_return;
    if (!file.open(QIODevice::ReadOnly)) {
        setRuntimePackageConfig({});
        co_return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < package::kMinimumSize || !bytes.startsWith(package::kMagic))
        co_return;
    setRuntimePackageConfig(package::readFile(bytes));
}

QString effectivePackagedAppName()
{
    const QString name = runtimePackageConfig().appName;
    return name.isEmpty() ? QStringLiteral("Yarlo") : name;
}

QString effectiveBackendTXTURL()
{
    return runtimePackageConfig().backendTxtUrl;
}
