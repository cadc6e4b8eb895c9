#include "backend/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace crypto {

namespace {

constexpr int kGcmTagSize = 16;

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

CipherCtx newContext()
{
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        throw CryptoError("加密组件初始化失败");
    return ctx;
}

const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

unsigned char *bytes(QByteArray &b)
{
    return reinterpret_cast<unsigned char *>(b.data());
}

void requireSize(const QByteArray &b, int size, const char *what)
{
    if (b.size() != size)
        throw CryptoError(what);
}

} // namespace

QByteArray aes128CbcEncrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &iv)
{
    requireSize(key, 16, "AES-128 密钥长度必须为 16 字节");
    requireSize(iv, 16, "AES-128 初始向量长度必须为 16 字节");
    auto ctx = newContext();
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv)) != 1)
        throw CryptoError("加密失败");
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int len = 0;
    int total = 0;
    if (EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(plain), int(plain.size())) != 1)
        throw CryptoError("加密失败");
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1)
        throw CryptoError("加密失败");
    total += len;
    out.truncate(total);
    return out;
}

QByteArray aes128CbcDecrypt(const QByteArray &cipher, const QByteArray &key, const QByteArray &iv)
{
    requireSize(key, 16, "AES-128 密钥长度必须为 16 字节");
    requireSize(iv, 16, "AES-128 初始向量长度必须为 16 字节");
    if (cipher.isEmpty() || cipher.size() % 16 != 0)
        throw CryptoError("解密失败：密文长度无效");
    auto ctx = newContext();
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv)) != 1)
        throw CryptoError("解密失败");
    QByteArray out(cipher.size() + 16, Qt::Uninitialized);
    int len = 0;
    if (EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(cipher), int(cipher.size())) != 1) {
        cleanse(out);
        throw CryptoError("解密失败");
    }
    int total = len;
    if (EVP_DecryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1) {
        cleanse(out);
        throw CryptoError("解密失败：填充无效");
    }
    total += len;
    out.truncate(total);
    return out;
}

QByteArray aes256GcmEncrypt(const QByteArray &plain, const QByteArray &key, const QByteArray &nonce,
                            const QByteArray &aad)
{
    requireSize(key, 32, "AES-256 密钥长度必须为 32 字节");
    if (nonce.isEmpty())
        throw CryptoError("GCM 随机数不能为空");
    auto ctx = newContext();
    // The IV length has to be set before key and IV, or OpenSSL silently uses 12 bytes.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        throw CryptoError("加密失败");
    int len = 0;
    if (!aad.isEmpty()
        && EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        throw CryptoError("加密失败");
    QByteArray out(plain.size() + kGcmTagSize, Qt::Uninitialized);
    if (EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(plain), int(plain.size())) != 1)
        throw CryptoError("加密失败");
    int total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1)
        throw CryptoError("加密失败");
    total += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize, bytes(out) + total) != 1)
        throw CryptoError("加密失败");
    out.truncate(total + kGcmTagSize);
    return out;
}

std::optional<QByteArray> aes256GcmDecrypt(const QByteArray &cipherAndTag, const QByteArray &key,
                                           const QByteArray &nonce, const QByteArray &aad)
{
    if (key.size() != 32 || nonce.isEmpty() || cipherAndTag.size() < kGcmTagSize)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    const int cipherLen = int(cipherAndTag.size()) - kGcmTagSize;
    QByteArray tag = cipherAndTag.right(kGcmTagSize);
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        return std::nullopt;
    int len = 0;
    if (!aad.isEmpty()
        && EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    QByteArray out(cipherLen + kGcmTagSize, Qt::Uninitialized);
    if (EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(cipherAndTag), cipherLen) != 1) {
        cleanse(out);
        return std::nullopt;
    }
    int total = len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, bytes(tag)) != 1
        || EVP_DecryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1) {
        // Unauthenticated plaintext must not leave this function.
        cleanse(out);
        return std::nullopt;
    }
    total += len;
    out.truncate(total);
    return out;
}

QByteArray base64Encode(const QByteArray &bytes)
{
    return bytes.toBase64();
}

QByteArray base64UrlEncode(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding);
}

std::optional<QByteArray> base64Decode(QByteArray text)
{
    text = text.trimmed();
    for (char &c : text) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return std::move(result.decoded);
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(bytes(out), count) != 1)
        throw CryptoError("随机数生成失败");
    return out;
}

void cleanse(QByteArray &b)
{
    if (!b.isEmpty())
        OPENSSL_cleanse(b.data(), size_t(b.size()));
}

} // namespace crypto
