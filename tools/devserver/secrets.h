#pragma once

// Password hashing and session tokens of the reference backend. Passwords are kept only as
// salted PBKDF2-HMAC-SHA256 digests; tokens only as SHA-256 digests, so the database file holds
// nothing a reader could log in with.

#include <QByteArray>

namespace devserver::secrets {

inline constexpr int kPasswordIterations = 120000;

struct PasswordHash {
    QByteArray salt;
    QByteArray digest;
    int iterations = kPasswordIterations;
};

PasswordHash hashPassword(const QByteArray &password, int iterations = kPasswordIterations);
// Constant-time comparison of the digests.
bool verifyPassword(const QByteArray &password, const PasswordHash &stored);

// A fresh random session token (64 hexadecimal digits).
QByteArray newToken();
// What the database keeps of a token.
QByteArray tokenDigest(const QByteArray &token);

} // namespace devserver::secrets
