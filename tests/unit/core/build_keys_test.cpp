#include "backend/crypto.h"
#include "core/build_keys.h"
#include "core/version_info.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

TEST(BuildKeys, ShapesOfTheSettings)
{
    EXPECT_EQ(build::requestKey().size(), 10);
    EXPECT_EQ(build::bodyKey().size(), 16);
    QByteArray key = build::packageKey();
    EXPECT_EQ(key.size(), 32);
    crypto::cleanse(key);
}

// The package key exists only at run time: neither the module nor the executable holds it.
TEST(BuildKeys, AssembledPackageKeyIsNotInTheBinaries)
{
    QByteArray key = build::packageKey();
    for (const char *name : { "/libapp.so", "/yarlo", "/yarlo-repack" }) {
        QFile file(QStringLiteral(YARLO_BIN_DIR) + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        EXPECT_GT(bytes.size(), 1000);
        EXPECT_EQ(bytes.indexOf(key), -1) << name;
    }
    crypto::cleanse(key);
}

TEST(VersionInfo, NotationAndReplaceableReader)
{
    EXPECT_EQ(parseVersionNotation("1.0.0+1").version, "1.0.0");
    EXPECT_EQ(parseVersionNotation("1.0.0+1").buildNumber, "1");
    EXPECT_EQ(parseVersionNotation(" 2.1 ").buildNumber, "");
    // A test binary is not the host executable and has no version information of its own.
    EXPECT_ANY_THROW(readExecutableVersion());
    {
        const ScopedExecutableVersionReader reader([] { return ExecutableVersion { "9.9", "5" }; });
        EXPECT_EQ(readExecutableVersion().buildNumber, "5");
    }
    EXPECT_ANY_THROW(readExecutableVersion());
}

} // namespace
