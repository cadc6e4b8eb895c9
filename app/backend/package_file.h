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
// The real file holds four short settings, well under a kilobyte; anything near this size is
// not a package file, and reading it whole would only cost memory and time.
inline constexpr qint64 kMaximumSize = 64 * 1024;
// The name becomes the window title, which the window system refuses past some length.
inline constexpr qsizetype kMaxAppNameLength = 256;

enum class FileStatus {
    Missing, // nothing at that path
    Unusable, // not a regular file, larger than kMaximumSize, or unreadable
    Read,
};

struct FileBytes {
    FileStatus status = FileStatus::Missing;
    QByteArray bytes;
};

// The bytes of the package file at `path`: only a regular file (a link to one counts) of at
// most kMaximumSize bytes is read, so a device, a pipe or a huge file never blocks or fills
// the process.
FileBytes loadFile(const QString &path);

// The decrypted, authenticated plaintext of a package file, or nothing when the file is too
// short, has another magic or fails authentication.
std::optional<QByteArray> decryptFile(const QByteArray &file);

// A complete package file around `plaintext`; a fresh random nonce unless one is given.
QByteArray encryptFile(const QByteArray &plaintext, QByteArray nonce = {});

// What the client makes of a file's bytes: the settings, or the defaults on any failure.
RuntimePackageConfig readFile(const QByteArray &file);

} // namespace package
