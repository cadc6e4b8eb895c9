/*
 * Derives password digests and checks them, and makes session tokens, with OpenSSL doing the
 * hashing. hashPassword and verifyPassword share one derivation, so a check repeats it with the
 * salt and iteration count stored beside the digest. A token is hashed without a salt, so the same
 * token gives the same digest and can be looked up by it.
 */
#include "secrets.h"

#include "backend/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace devserver::secrets {

namespace {

constexpr int kSaltSize = 16;
constexpr int kDigestSize = 32;

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray out(kDigestSize, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
            reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
            EVP_sha256(), kDigestSize, reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

} // namespace

PasswordHash hashPassword(const QByteArray &password, int iterations)
{
    PasswordHash hash;
    hash.salt = crypto::randomBytes(kSaltSize);
    hash.iterations = iterations;
    hash.digest = pbkdf2(password, hash.salt, iterations);
    return hash;
}

bool verifyPassword(const QByteArray &password, const PasswordHash &stored)
{
    // Checked first because CRYPTO_memcmp reads 32 bytes from both sides and would run past the
    // end of a shorter stored digest. An iteration count below 1 is refused before it reaches
    // OpenSSL.
    if (stored.digest.size() != kDigestSize || stored.iterations < 1)
        return false;
    const QByteArray digest = pbkdf2(password, stored.salt, stored.iterations);
    return CRYPTO_memcmp(digest.constData(), stored.digest.constData(), kDigestSize) == 0;
}

QByteArray newToken()
{
    return crypto::randomBytes(32).toHex();
}

QByteArray tokenDigest(const QByteArray &token)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(token.constData(), size_t(token.size()), md, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return QByteArray(reinterpret_cast<const char *>(md), int(size)).toHex();
}

} // namespace devserver::secrets
