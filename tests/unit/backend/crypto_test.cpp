/*
 * Tests the AES-128-CBC body cipher and the Base64 coding around it. Fixed vectors are taken
 * through encryption, both Base64 spellings, decoding and decryption, so each direction is
 * compared with known bytes and not just with its own inverse. The other tests cover refusals: the
 * cipher reports bad input by throwing CryptoError, the Base64 decoder by returning no value.
 */
#include "backend/crypto.h"

#include <gmock/gmock.h>

#include <optional>

namespace {

// Sixteen bytes, the length AES-128 needs for the key and CBC for the IV, so one constant can
// serve as both.
const QByteArray kKey = "KESTROVAYARLOKEY";

struct Vector {
    const char *name;
    QByteArray plain;
    const char *cipherHex;
    const char *standard;
    // Differs from the standard form only in "-" for "+" and "_" for "/"; the "=" padding stays.
    const char *urlSafe;
};

// Written once by a separate implementation (Python's `cryptography`, AES-128-CBC with PKCS#7,
// key = IV = kKey), so a fault shared by our encoder and decoder still shows.
const Vector kVectors[] = {
    { "request with UTF-8", R"({"page":1,"kw":"测试","auth_token":"tok"})",
        "f06291452913b13a60caac6133d1e6aab9187b077bf320053fe4a70e8da8a397078d7544d1f2f0218bc8fffeda"
        "d6"
        "6cfc",
        "8GKRRSkTsTpgyqxhM9HmqrkYewd78yAFP+SnDo2oo5cHjXVE0fLwIYvI//7a1mz8",
        "8GKRRSkTsTpgyqxhM9HmqrkYewd78yAFP-SnDo2oo5cHjXVE0fLwIYvI__7a1mz8" },
    { "answer needing padding", R"({"code":0,"msg":"成功","data":{"vod_id":7,"vod_name":"山海"}})",
        "d98c7dc946a0a3df582ad36d54ec81b7ddc816369ba7bc57049d43f86303ea6af62ceb5437709a399042b1712c"
        "c6"
        "09803e18e13ab242cf9332d473b7392753fa4d1e2aca1ab3287406a9d8bf04080484",
        "2Yx9yUago99YKtNtVOyBt93IFjabp7xXBJ1D+GMD6mr2LOtUN3CaOZBCsXEsxgmAPhjhOrJCz5My1HO3OSdT+"
        "k0eKsoa"
        "syh0BqnYvwQIBIQ=",
        "2Yx9yUago99YKtNtVOyBt93IFjabp7xXBJ1D-GMD6mr2LOtUN3CaOZBCsXEsxgmAPhjhOrJCz5My1HO3OSdT-"
        "k0eKsoa"
        "syh0BqnYvwQIBIQ=" },
    // 32 bytes: the padding is a whole extra block.
    { "two whole blocks", R"({"code":0,"data":"abcdefghijkl"})",
        "d7b2478d8d2289554489ddb247322343b2df8aae89a5da3a6e4d3e723e920c7867e2fad1bdb5dcb0bdcd3b8414"
        "77"
        "3dff",
        "17JHjY0iiVVEid2yRzIjQ7Lfiq6Jpdo6bk0+cj6SDHhn4vrRvbXcsL3NO4QUdz3/",
        "17JHjY0iiVVEid2yRzIjQ7Lfiq6Jpdo6bk0-cj6SDHhn4vrRvbXcsL3NO4QUdz3_" },
};

} // namespace

TEST(BodyCipher, MatchesAnIndependentImplementation)
{
    for (const Vector &v : kVectors) {
        SCOPED_TRACE(v.name);
        const QByteArray cipher = crypto::aes128CbcEncrypt(v.plain, kKey, kKey);
        EXPECT_EQ(cipher.toHex(), QByteArray(v.cipherHex));
        EXPECT_EQ(crypto::base64Encode(cipher), QByteArray(v.standard));
        EXPECT_EQ(crypto::base64UrlEncode(cipher), QByteArray(v.urlSafe));

        // One decoder takes both spellings, and both must lead back to the same ciphertext.
        for (const char *text : { v.standard, v.urlSafe }) {
            const auto decoded = crypto::base64Decode(QByteArray(text));
            ASSERT_TRUE(decoded);
            EXPECT_EQ(*decoded, cipher);
            EXPECT_EQ(crypto::aes128CbcDecrypt(*decoded, kKey, kKey), v.plain);
        }
        // Decryption works in the buffer it is handed; the caller's copy stays ciphertext.
        QByteArray shared = cipher;
        EXPECT_EQ(crypto::aes128CbcDecrypt(shared, kKey, kKey), v.plain);
        EXPECT_EQ(shared, cipher);
    }
}

TEST(BodyCipher, RefusesDamagedCiphertext)
{
    const QByteArray cipher = QByteArray::fromHex(kVectors[0].cipherHex);
    QByteArray lastBlockDamaged = cipher;
    // Changing one byte of the last block garbles that whole block when decrypted, padding
    // included. Key and text are fixed, so the padding comes out invalid on every run.
    lastBlockDamaged[lastBlockDamaged.size() - 1] ^= 0x5a;

    struct Case {
        const char *name;
        QByteArray cipher;
        const char *error;
    };
    // The first ciphertext is 48 bytes, so cutting 3 leaves 45, not a multiple of 16. Empty input
    // is a multiple of 16 but is refused too, because PKCS#7 adds at least one byte and real
    // ciphertext is never empty.
    const Case cases[] = {
        { "bad padding", lastBlockDamaged, "解密失败：填充无效" },
        { "not whole blocks", cipher.left(cipher.size() - 3), "解密失败：密文长度无效" },
        { "empty", QByteArray(), "解密失败：密文长度无效" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            crypto::aes128CbcDecrypt(c.cipher, kKey, kKey);
            ADD_FAILURE() << "decrypted";
        } catch (const crypto::CryptoError &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // The ciphertext is intact here, so the five-byte key is the reason for the refusal.
    EXPECT_THROW(crypto::aes128CbcDecrypt(cipher, "short", kKey), crypto::CryptoError);
}

TEST(Base64, DecodingAcceptsBothAlphabetsAndNothingElse)
{
    struct Case {
        QByteArray text;
        std::optional<QByteArray> bytes;
    };
    // "+/+/" is the values 62, 63, 62, 63, whose 24 bits regroup as fb ff bf; the "-_" forms, even
    // mixed, must give the same. Whitespace is accepted around the text but not inside it. Padding
    // may be missing altogether but not in part, so "QQ" decodes and "QQ=" does not. Empty text is
    // valid and gives empty bytes. In ASCII "[" follows "Z" and "{" follows "z", which catches a
    // range check that is one too wide.
    const Case cases[] = {
        { "QUJD", QByteArray("ABC") },
        { "QQ==", QByteArray("A") },
        { "QUI=", QByteArray("AB") },
        { "QQ", QByteArray("A") }, // missing padding is tolerated
        { " \r\nQUJD\n\t", QByteArray("ABC") },
        { "+/+/", QByteArray::fromHex("fbffbf") },
        { "-_-_", QByteArray::fromHex("fbffbf") },
        { "+_-/", QByteArray::fromHex("fbffbf") },
        { "", QByteArray() },
        { "QU JD", std::nullopt },
        { "Q=Q=", std::nullopt }, // padding only at the end
        { "QQ==QQ==", std::nullopt },
        { "QQ=", std::nullopt },
        { "====", std::nullopt },
        { "QUJD\x01", std::nullopt },
        { "QUJ\xc3\xa9", std::nullopt },
        { "[{}]", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(crypto::base64Decode(c.text), c.bytes);
    }
}
