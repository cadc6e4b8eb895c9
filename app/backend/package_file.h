#pragma once

// The format of the encrypted settings file a distributor places beside the executable
// ("yarlo-repack.bin"): written by the repack tool, read at start-up.

#include "core/app_settings.h"
#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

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

} // namespace package
