/*
 * Wraps OpenSSL's AES and Base64 routines behind QByteArray. Each cipher call checks sizes first,
 * then runs init, update and final on a fresh context, adding up the lengths OpenSSL reports and
 * cutting the output to that total. Failures take two forms: the CBC functions, GCM encryption,
 * encoding and random bytes throw CryptoError, while GCM decryption and Base64 decoding return
 * nothing. No state is kept between calls.
 */
#include "backend/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>

namespace crypto {

namespace {

// Bytes of tag that GCM encryption appends and GCM decryption splits off again; both sides must
// agree on it.
constexpr int kGcmTagSize = 16;

// Frees the context on every way out, including the throws between init and final.
struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// Never returns null. aes256GcmDecrypt allocates its own context instead, because it reports
// failure by returning nothing rather than by throwing.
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

// The non-const data() detaches a shared array first, so OpenSSL writes into this array's own
// storage. The pointer goes stale once the array is reallocated.
unsigned char *bytes(QByteArray &b)
{
    return reinterpret_cast<unsigned char *>(b.data());
}

// `what` becomes the text of the exception, so callers pass display text.
void requireSize(const QByteArray &b, int size, const char *what)
{
    if (b.size() != size)
        throw CryptoError(what);
}

// OpenSSL counts in int; every length handed to it, with the room its output needs on top,
// has to fit, or the conversion wraps and a negative length reads as a huge one.
constexpr qsizetype kMaxCipherInput = std::numeric_limits<int>::max() - 64;

bool fitsCipher(qsizetype size)
{
    return size >= 0 && size <= kMaxCipherInput;
}

} // namespace

QByteArray aes128CbcEncrypt(QByteArrayView plain, const QByteArray &key, const QByteArray &iv)
{
    requireSize(key, 16, "AES-128 密钥长度必须为 16 字节");
    requireSize(iv, 16, "AES-128 初始向量长度必须为 16 字节");
    if (!fitsCipher(plain.size()))
        throw CryptoError("加密失败：数据过大");
    auto ctx = newContext();
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv)) != 1)
        throw CryptoError("加密失败");
    // PKCS#7 adds 1 to 16 bytes, so 16 bytes of room is enough: 20 plain bytes become 32, and 32
    // become 48.
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int len = 0;
    int total = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(plain.data());
    if (EVP_EncryptUpdate(ctx.get(), bytes(out), &len, in, int(plain.size())) != 1)
        throw CryptoError("加密失败");
    // Update emits whole blocks only. For 20 bytes it reports 16, and final then writes the padded
    // last block behind them, for a total of 32.
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1)
        throw CryptoError("加密失败");
    total += len;
    out.truncate(total);
    return out;
}

QByteArray aes128CbcDecrypt(QByteArray cipher, const QByteArray &key, const QByteArray &iv)
{
    requireSize(key, 16, "AES-128 密钥长度必须为 16 字节");
    requireSize(iv, 16, "AES-128 初始向量长度必须为 16 字节");
    // Padding makes even an empty plaintext one full block, so valid ciphertext is never empty and
    // always a multiple of 16.
    if (cipher.isEmpty() || cipher.size() % 16 != 0 || !fitsCipher(cipher.size()))
        throw CryptoError("解密失败：密文长度无效");
    auto ctx = newContext();
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv)) != 1)
        throw CryptoError("解密失败");
    // CBC decrypts in place; OpenSSL keeps the last block back until the padding is checked,
    // so the output never runs ahead of the input.
    unsigned char *buffer = bytes(cipher);
    int len = 0;
    if (EVP_DecryptUpdate(ctx.get(), buffer, &len, buffer, int(cipher.size())) != 1) {
        // The buffer may already hold decrypted blocks, so it is wiped before the exception
        // leaves.
        cleanse(cipher);
        throw CryptoError("解密失败");
    }
    int total = len;
    // Final checks the padding and releases what remains of the last block, 0 to 15 bytes. For the
    // 32-byte ciphertext of a 20-byte text, update gives 16 and final 4.
    if (EVP_DecryptFinal_ex(ctx.get(), buffer + total, &len) != 1) {
        cleanse(cipher);
        throw CryptoError("解密失败：填充无效");
    }
    total += len;
    cipher.truncate(total);
    return cipher;
}

QByteArray aes256GcmEncrypt(
    const QByteArray &plain, const QByteArray &key, const QByteArray &nonce, const QByteArray &aad)
{
    requireSize(key, 32, "AES-256 密钥长度必须为 32 字节");
    // CBC fixes its vector at 16 bytes, but here any length from one byte up is accepted, so only
    // emptiness is refused.
    if (nonce.isEmpty())
        throw CryptoError("GCM 随机数不能为空");
    if (!fitsCipher(plain.size()) || !fitsCipher(nonce.size()) || !fitsCipher(aad.size()))
        throw CryptoError("加密失败：数据过大");
    auto ctx = newContext();
    // The IV length has to be set before key and IV, or OpenSSL silently uses 12 bytes.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1)
        throw CryptoError("加密失败");
    int len = 0;
    // A null output pointer marks the bytes as additional data: covered by the tag but not written
    // out. They must go in before the plaintext, and the decrypting side must supply the same
    // bytes.
    if (!aad.isEmpty()
        && EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        throw CryptoError("加密失败");
    // GCM ciphertext is as long as its plaintext, so 20 bytes need 36 with the tag.
    QByteArray out(plain.size() + kGcmTagSize, Qt::Uninitialized);
    if (EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(plain), int(plain.size())) != 1)
        throw CryptoError("加密失败");
    int total = len;
    // Final completes the tag computation, so the tag can be fetched only after it; it is written
    // directly behind the ciphertext.
    if (EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1)
        throw CryptoError("加密失败");
    total += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize, bytes(out) + total) != 1)
        throw CryptoError("加密失败");
    out.truncate(total + kGcmTagSize);
    return out;
}

// Mirrors aes256GcmEncrypt step by step. A wrong key size, a short input, an OpenSSL error and a
// failed tag all give the same empty result, so the caller cannot tell them apart.
std::optional<QByteArray> aes256GcmDecrypt(const QByteArray &cipherAndTag, const QByteArray &key,
    const QByteArray &nonce, const QByteArray &aad)
{
    // The minimum size also keeps cipherLen below from going negative. An input of exactly 16
    // bytes is a tag over an empty plaintext and is allowed.
    if (key.size() != 32 || nonce.isEmpty() || cipherAndTag.size() < kGcmTagSize
        || !fitsCipher(cipherAndTag.size()) || !fitsCipher(nonce.size()) || !fitsCipher(aad.size()))
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    const int cipherLen = int(cipherAndTag.size()) - kGcmTagSize;
    // A separate copy, because the control call that sets the tag takes a non-const pointer.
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
    // At this point `out` holds plaintext whose tag has not been checked yet. The expected tag has
    // to be set before final, which does the comparison.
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

QByteArray base64Encode(QByteArrayView input)
{
    // OpenSSL's block encoder writes exactly standard, padded Base64 without line breaks, and
    // several times faster than the toolkit's: answers of a few hundred kilobytes go through it.
    if (input.size() > (std::numeric_limits<int>::max() / 4) * 3 - 3)
        throw CryptoError("编码失败：数据过大");
    // Four characters for every started group of three bytes, plus one for the terminating NUL the
    // encoder writes. Five bytes need 8 + 1.
    QByteArray out((input.size() + 2) / 3 * 4 + 1, Qt::Uninitialized);
    const int written = EVP_EncodeBlock(
        bytes(out), reinterpret_cast<const unsigned char *>(input.data()), int(input.size()));
    // The returned count leaves out the NUL, so this drops it.
    out.truncate(written);
    return out;
}

QByteArray base64UrlEncode(QByteArrayView input)
{
    QByteArray out = base64Encode(input);
    for (char &c : out) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return out;
}

std::optional<QByteArray> base64Decode(QByteArrayView input)
{
    const QByteArrayView text = input.trimmed();
    QByteArray standard;
    QByteArrayView source = text;
    // The text is copied only when it uses the URL-safe alphabet; both decoders below then see the
    // standard one.
    if (text.contains('-') || text.contains('_')) {
        standard = text.toByteArray();
        for (char &c : standard) {
            if (c == '-')
                c = '+';
            else if (c == '_')
                c = '/';
        }
        source = standard;
    }

    // Fast path for well-formed, padded text, which is what peers send. OpenSSL's block decoder
    // reads "=" as a zero digit anywhere, so it is only trusted with "=" confined to the end;
    // whatever it refuses goes to the toolkit's strict decoder, which has the final word.
    const qsizetype size = source.size();
    // For "QUI=" firstPad is 3 and padding is 1. For "QU=I" the tail from the first "=" has two
    // characters but only one "=", so the fast path is refused.
    const qsizetype firstPad = source.indexOf('=');
    const qsizetype padding = firstPad < 0 ? 0 : size - firstPad;
    const bool padOnlyAtEnd
        = padding <= 2 && (padding == 0 || source.sliced(firstPad).count('=') == padding);
    if (size > 0 && size % 4 == 0 && padOnlyAtEnd && size < std::numeric_limits<int>::max()) {
        QByteArray out(size / 4 * 3 + 1, Qt::Uninitialized);
        const int written = EVP_DecodeBlock(
            bytes(out), reinterpret_cast<const unsigned char *>(source.data()), int(size));
        // The block decoder returns -1 on bad input and otherwise counts padding as decoded zero
        // bytes. "QUI=" reports 3, and taking off the padding leaves the 2 real bytes.
        if (written >= 0 && written >= padding) {
            out.truncate(written - padding);
            return out;
        }
    }

    // Text without padding, such as "QUI", also arrives here, since its length is not a multiple
    // of 4.
    auto result = QByteArray::fromBase64Encoding(
        source.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    // The explicit move is needed because a member of a local is not moved on return by itself.
    return std::move(result.decoded);
}

QByteArray randomBytes(int count)
{
    // A count of zero gives an empty array without asking the generator.
    QByteArray out(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(bytes(out), count) != 1)
        throw CryptoError("随机数生成失败");
    return out;
}

void cleanse(QByteArray &b)
{
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on a buffer about to die.
    // The array keeps its size.
    if (!b.isEmpty())
        OPENSSL_cleanse(b.data(), size_t(b.size()));
}

} // namespace crypto
