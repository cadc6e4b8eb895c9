#pragma once

// The encrypted settings file a distributor places beside the executable ("yarlo-repack.bin").

#include "backend/json.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct RuntimePackageConfig {
    QString appName;
    QString backendTxtUrl;
    QString versionName;
    qint64 versionCode = 0;

    static RuntimePackageConfig fromJson(const Json &map);
    Json toJson() const;

    bool operator==(const RuntimePackageConfig &) const = default;
};

namespace package {

inline constexpr char kFileName[] = "yarlo-repack.bin";
inline constexpr char kMagic[] = "YLR2";
inline constexpr char kAssociatedData[] = "yarlo-repack:v2";
inline constexpr int kNonceSize = 16;
inline constexpr int kTagSize = 16;
inline constexpr int kMinimumSize = 4 + kNonceSize + kTagSize;

// The decrypted, authenticated plaintext of a package file, or nothing when the file is too
// short, has another magic or fails authentication.
std::optional<QByteArray> decryptFile(const QByteArray &file);

// A complete package file around `plaintext`; a fresh random nonce unless one is given.
QByteArray encryptFile(const QByteArray &plaintext, QByteArray nonce = {});

// What the client makes of a file's bytes: the settings, or the defaults on any failure.
RuntimePackageConfig readFile(const QByteArray &file);

// Path of the package file beside the running executable.
QString filePath();

} // namespace package

// Process-wide settings, defaults until loadRuntimePackageConfig has run.
const RuntimePackageConfig &runtimePackageConfig();
void setRuntimePackageConfig(const RuntimePackageConfig &config);

// Reads the file beside the executable; never fails.
QCoro::Task<> loadRuntimePackageConfig();

// `appName` when set, else "Yarlo".
QString effectivePackagedAppName();
QString effectiveBackendTXTURL();
