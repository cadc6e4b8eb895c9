#pragma once

// Where the key that seals protected preference values lives: with the Secret Service of the
// desktop session when one answers, otherwise in a key file only this user can read.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace storekey {

inline constexpr int kKeySize = 32;

enum class SecretState {
    Found, // the service answered with our key
    Missing, // the service answered but holds no key for this store yet
    Unavailable, // no session bus, no service, a locked keyring we may not unlock, an error or
                 // no answer in time
};

struct SecretLookup {
    SecretState state = SecretState::Unavailable;
    QByteArray key;
};

// Both calls use the asynchronous API only: the UI thread keeps running while the service
// answers. `storeId` tells the keys of different stores (data directories) apart.
QCoro::Task<SecretLookup> lookupSecret(QString storeId, std::chrono::milliseconds timeout);
QCoro::Task<bool> storeSecret(QString storeId, QByteArray key, std::chrono::milliseconds timeout);
QCoro::Task<bool> clearSecret(QString storeId, std::chrono::milliseconds timeout);

// The key in `path`, or nothing when the file does not exist. Throws StoreError when the file
// exists but cannot serve as a key (not a regular file of this user, readable by others, wrong
// size).
std::optional<QByteArray> readKeyFile(const QString &path);

// The key in `path`, creating the file (and its 0700 directory) with a fresh random key when
// it does not exist. Creation is atomic: the file appears complete or not at all, and of two
// processes creating it at once the one that loses reads the winner's key. Throws StoreError.
QByteArray loadOrCreateKeyFile(const QString &path);

} // namespace storekey
