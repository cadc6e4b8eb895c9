#pragma once

// The ciphers shared by the client, the packaging tool and the reference backend. Every OpenSSL
// result is checked; a failed decryption never hands out plaintext.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <stdexcept>

namespace crypto {

class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// AES-128-CBC with PKCS#7 padding; `key` and `iv` are 16 bytes each.
QByteArray aes128CbcEncrypt(QByteArrayView plain, const QByteArray &key, const QByteArray &iv);
// Throws CryptoError ("解密失败：…") on a wrong length or bad padding.
// Decrypts in the buffer it is given, so a moved-in ciphertext costs no copy.
QByteArray aes128CbcDecrypt(QByteArray cipher, const QByteArray &key, const QByteArray &iv);

// AES-256-GCM with a 128-bit tag appended to the ciphertext. The nonce may be any length of at
// least one byte; 12 bytes is the usual choice, the package file uses 16.
QByteArray aes256GcmEncrypt(
    const QByteArray &plain, const QByteArray &key, const QByteArray &nonce, const QByteArray &aad);
// Nothing when authentication fails or the input is shorter than the tag.
std::optional<QByteArray> aes256GcmDecrypt(const QByteArray &cipherAndTag, const QByteArray &key,
    const QByteArray &nonce, const QByteArray &aad);

// Standard Base64 with "=" padding.
QByteArray base64Encode(QByteArrayView bytes);
// URL-safe alphabet ("-", "_") with "=" padding.
QByteArray base64UrlEncode(QByteArrayView bytes);
// Accepts both alphabets; white space around the text is ignored; anything else that is not
// Base64 gives nothing.
std::optional<QByteArray> base64Decode(QByteArrayView text);

QByteArray randomBytes(int count);

// Overwrites a buffer that held key material.
void cleanse(QByteArray &bytes);

} // namespace crypto
