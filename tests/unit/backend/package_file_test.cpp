/*
 * Tests the encrypted package file from its bytes to the settings the program uses. Most tests
 * seal a plaintext with encryptFile and open it again: decryptFile tells refused from opened,
 * while readFile turns every failure tried here into default settings. Fixed bytes from another
 * writer check the format itself, and loadFile is tried on real paths of awkward kinds. The last
 * test installs settings through a scoped object and reads the effective values.
 */
#include "backend/crypto.h"
#include "backend/package_file.h"
#include "core/build_keys.h"
#include "yarlo_build_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Seals the text first, so each case passes through decryption as well as JSON parsing.
RuntimePackageConfig readSettings(const char *plaintext)
{
    return package::readFile(package::encryptFile(QByteArray(plaintext)));
}

TEST(RuntimePackage, SettingsFromThePlaintext)
{
    struct Case {
        const char *plaintext;
        // In order: app name, backend text address, version name, version code. The default is
        // three empty strings and 0.
        RuntimePackageConfig expected;
    };
    // Values are converted leniently. Strings are trimmed, numbers in text fields become text (12
    // gives "12"), and a version code may be a string, even hexadecimal: " 0x11 " is 16 + 1 = 17.
    // A null, an unreadable string or the fraction form 17.0 leaves the field at its default, and
    // so does a document that is not an object.
    const Case cases[] = {
        { R"({"app_name":"  星河影院  ","backend_txt_url":" https://a.example/x.txt ",)"
          R"("version_name":"2.0.1","version_code":17})",
            { "星河影院", "https://a.example/x.txt", "2.0.1", 17 } },
        { R"({"app_name":null,"version_code":"17"})", { "", "", "", 17 } },
        { R"({"version_code":" 0x11 "})", { "", "", "", 17 } },
        { R"({"version_code":"x"})", {} },
        { R"({"version_code":-3})", { "", "", "", -3 } },
        { R"({"version_code":17.0})", {} },
        { R"({"version_code":null,"app_name":12,"version_name":1.5})", { "12", "", "1.5", 0 } },
        { R"({})", {} },
        { R"([{"app_name":"x"}])", {} },
        { R"("app")", {} },
        { "", {} },
        { "{not json", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plaintext);
        EXPECT_EQ(readSettings(c.plaintext), c.expected);
    }
}

TEST(RuntimePackage, InvalidUtf8PlaintextGivesDefaults)
{
    // The byte 0xff never occurs in UTF-8, so the file decrypts but its text is refused as a
    // whole.
    EXPECT_EQ(package::readFile(package::encryptFile(QByteArray("{\"app_name\":\"\xff\"}"))),
        RuntimePackageConfig {});
}

TEST(RuntimePackage, SizesAndMagic)
{
    const QByteArray good = package::encryptFile(QByteArray(R"({"app_name":"A"})"));
    // Proves the unmodified file opens, so the refusals below come from the changed byte alone.
    ASSERT_EQ(package::readFile(good).appName, "A");

    // 36 bytes is the smallest file: an empty plaintext, which is not JSON.
    const QByteArray empty = package::encryptFile(QByteArray());
    // 4 bytes of magic, 16 of nonce, no ciphertext and 16 of tag.
    EXPECT_EQ(empty.size(), 36);
    // Opening to an empty plaintext is a success here, distinct from the missing value that means
    // refused.
    EXPECT_TRUE(package::decryptFile(empty).has_value());
    EXPECT_EQ(package::readFile(empty), RuntimePackageConfig {});
    EXPECT_FALSE(package::decryptFile(empty.left(35)).has_value());
    EXPECT_FALSE(package::decryptFile(QByteArray()).has_value());

    for (int i = 0; i < 4; ++i) {
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x20);
        EXPECT_FALSE(package::decryptFile(bad).has_value()) << "magic byte " << i;
    }
}

TEST(RuntimePackage, EveryByteAfterTheMagicIsAuthenticated)
{
    // The plaintext is 16 bytes, so the file has 4 + 16 + 16 + 16 = 52 and the loop tries offsets
    // 4 to 51.
    const QByteArray good = package::encryptFile(QByteArray(R"({"app_name":"A"})"));
    // Nonce (4..19), ciphertext and tag.
    for (int i = 4; i < good.size(); ++i) {
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x01);
        EXPECT_FALSE(package::decryptFile(bad).has_value()) << "offset " << i;
        EXPECT_EQ(package::readFile(bad), RuntimePackageConfig {});
    }
    // Cutting or adding a byte shifts which 16 bytes are taken as the tag, so both must fail.
    EXPECT_FALSE(package::decryptFile(good.left(good.size() - 1)).has_value()) << "short tag";
    EXPECT_FALSE(package::decryptFile(good + 'x').has_value()) << "trailing byte";
}

// A file written by an independent AES-GCM implementation (Python's `cryptography`) with a
// 16-byte nonce, under the default key tables. With 12-byte handling it would fail to open.
TEST(RuntimePackage, KnownAnswerFromAnotherWriter)
{
    // The bytes below were sealed under the default keys, so a build with other tables could not
    // open them.
    if (!YARLO_PACKAGE_KEYS_ARE_DEFAULT)
        GTEST_SKIP() << "package key tables differ from the defaults";

    const QByteArray file = QByteArray::fromHex(
        "594c5232a0a1a2a3a4a5a6a7a8a9aaabacadaeaf0c6f8e07c85392dc28ffbe7876bc3d110968fb511ddb544e02"
        "02358a7975456746b1a3a85ec7c0f5504a4c2fe9634d1cc4170f40c6e2919a42461dd62fc8d598bb8c83f8c6"
        "d0f50a4a206e31ab3e9a77a705665d1df67fb11321f540a19ecb6b307f059a92c84b89b7b5cf026d149aba46"
        "8d879fceed3041f5d2f8047aa015f892eaec8ae9ff1308374619a80b");
    const RuntimePackageConfig config = package::readFile(file);
    EXPECT_EQ(config.appName, "星河影院");
    EXPECT_EQ(config.backendTxtUrl, "https://cdn.example.com/addr.txt");
    EXPECT_EQ(config.versionName, "2.3.1");
    EXPECT_EQ(config.versionCode, 17);
}

TEST(RuntimePackage, GcmWithSixteenByteNonceMatchesAnotherImplementation)
{
    QByteArray key(32, 0);
    QByteArray nonce(16, 0);
    for (int i = 0; i < 32; ++i)
        key[i] = char(i);
    for (int i = 0; i < 16; ++i)
        nonce[i] = char(i);
    const QByteArray sealed = crypto::aes256GcmEncrypt("hello gcm", key, nonce, "aad");
    // Nine bytes of ciphertext, as long as the text, followed by the 16-byte tag: 50 hex digits.
    // The additional data is not part of the output.
    EXPECT_EQ(sealed.toHex(), "0f09cc1a56c42d4bf0a5ca0ac257043eda94b3865f7c6dfbb7");
    EXPECT_EQ(crypto::aes256GcmDecrypt(sealed, key, nonce, "aad"), QByteArray("hello gcm"));
    // The additional data is authenticated, so one differing letter must make the tag fail.
    EXPECT_FALSE(crypto::aes256GcmDecrypt(sealed, key, nonce, "aab").has_value());
}

// Each of these once crashed, exhausted the memory or hung the start before any window: a
// sparse file past 2 GiB (the GCM length wrapped negative), a link to an endless device, a pipe
// without a writer.
TEST(RuntimePackage, OnlyASmallRegularFileIsRead)
{
    QTemporaryDir dir;
    const QByteArray good = package::encryptFile(QByteArray(R"({"app_name":"A"})"));
    // The file is closed, and so flushed, when f goes out of scope; callers get the path of a
    // finished file.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString real = write("real.bin", good);
    const QString huge = write("huge.bin", good);
    // Extends a valid file with a hole, so it takes almost no disk space. Its length, 2^31 + 4096,
    // would be negative in a 32-bit int.
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), (qint64(1) << 31) + 4096), 0);
    // A valid file comes first and the spaces alone reach the limit, so the total is over it by
    // the length of the valid file.
    const QString justOver = write("over.bin", good + QByteArray(package::kMaximumSize, ' '));
    const QString fifo = dir.filePath("fifo.bin");
    // A plain open of a pipe for reading blocks until a writer appears, and none ever does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.bin");
    // The device yields bytes without end and has no useful size, so a check of the reported size
    // would not stop the read.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString linked = dir.filePath("linked.bin");
    ASSERT_TRUE(QFile::link(real, linked));

    struct Case {
        QString path;
        package::FileStatus status;
    };
    const Case cases[] = {
        { real, package::FileStatus::Read },
        { linked, package::FileStatus::Read }, // the installed layout links to /etc
        { dir.filePath("missing.bin"), package::FileStatus::Missing },
        { huge, package::FileStatus::Unusable },
        { justOver, package::FileStatus::Unusable },
        { fifo, package::FileStatus::Unusable },
        { zero, package::FileStatus::Unusable },
        { dir.path(), package::FileStatus::Unusable },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const package::FileBytes file = package::loadFile(c.path);
        EXPECT_EQ(file.status, c.status);
        // A refused or missing file must also hand back no bytes, so a caller cannot go on with
        // part of one.
        if (c.status == package::FileStatus::Read)
            EXPECT_EQ(package::readFile(file.bytes).appName, "A");
        else
            EXPECT_TRUE(file.bytes.isEmpty());
    }
    EXPECT_EQ(
        package::readFile(good + QByteArray(package::kMaximumSize, ' ')), RuntimePackageConfig {});
}

// Past 2 GiB the cipher length handed to OpenSSL wrapped negative. The bytes come from a
// mapping that is never touched, so the test costs no memory.
TEST(RuntimePackage, CipherInputsPastIntRangeAreRefused)
{
    // Still a multiple of 16, so the CBC call below cannot be refused merely for a broken block.
    // As a 32-bit int it would be -2147483584.
    const qsizetype size = (qsizetype(1) << 31) + 64;
    void *mapped = ::mmap(
        nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    // Wraps the mapping without copying it, so the mapping must stay in place until the last call
    // that uses these bytes.
    const QByteArray huge = QByteArray::fromRawData(static_cast<const char *>(mapped), size);
    const QByteArray key(32, 'k');
    EXPECT_FALSE(crypto::aes256GcmDecrypt(huge, key, QByteArray(16, 'n'), "aad").has_value());
    EXPECT_FALSE(
        package::decryptFile(QByteArray(package::kMagic) + QByteArray(40, 'x')).has_value());
    // The two CBC and GCM calls that follow report the size by throwing, whereas GCM decryption
    // returns no value.
    EXPECT_THROW(crypto::aes128CbcDecrypt(huge, QByteArray(16, 'k'), QByteArray(16, 'i')),
        crypto::CryptoError);
    EXPECT_THROW(
        crypto::aes256GcmEncrypt(huge, key, QByteArray(16, 'n'), "aad"), crypto::CryptoError);
    ::munmap(mapped, size_t(size));
}

// A 16 MB name ended the process: the window system refused it as the title.
TEST(RuntimePackage, TheNameIsBounded)
{
    // QString counts UTF-16 units and the emoji takes two, so its first half is the last unit
    // within the limit and its second half the first one beyond it.
    const QString longName = QString(package::kMaxAppNameLength - 1, QChar(u'名'))
        + QString::fromUtf8("😀") + QString(30000, QChar(u'x'));
    const Json plain = { { "app_name", longName.toStdString() } };
    const RuntimePackageConfig config
        = package::readFile(package::encryptFile(json::dumpUtf8(plain)));
    // The emoji's two halves straddle the limit: neither stays.
    EXPECT_EQ(config.appName, QString(package::kMaxAppNameLength - 1, QChar(u'名')));
    // A name of exactly the greatest length is kept whole.
    const QString exact(package::kMaxAppNameLength, QChar(u'名'));
    EXPECT_EQ(package::readFile(package::encryptFile(
                                    json::dumpUtf8(Json { { "app_name", exact.toStdString() } })))
                  .appName,
        exact);
}

TEST(RuntimePackage, EffectiveNames)
{
    {
        // The inner block ends these empty settings before the named ones are installed. With
        // nothing packaged the app name falls back to a built-in one, while the address stays
        // empty.
        const ScopedRuntimePackageConfig none({});
        EXPECT_EQ(effectivePackagedAppName(), "Yarlo");
        EXPECT_EQ(effectiveBackendTXTURL(), "");
    }
    const ScopedRuntimePackageConfig named({ "星河", "http://x/a.txt", "", 0 });
    EXPECT_EQ(effectivePackagedAppName(), "星河");
    EXPECT_EQ(effectiveBackendTXTURL(), "http://x/a.txt");
}

} // namespace
