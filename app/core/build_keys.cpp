#include "core/build_keys.h"

#include "yarlo_build_settings.h"

namespace build {

namespace {

const unsigned char kPackageTableA[32] = YARLO_PACKAGE_KEY_A_BYTES;
const unsigned char kPackageTableB[32] = YARLO_PACKAGE_KEY_B_BYTES;

} // namespace

QByteArray requestKey()
{
    return QByteArrayLiteral(YARLO_REQUEST_KEY);
}

QByteArray bodyKey()
{
    return QByteArrayLiteral(YARLO_BODY_KEY);
}

QByteArray packageKey()
{
    // Reading the tables through volatile pointers keeps the compiler from folding A XOR B into
    // a constant, so the assembled key never appears in the binary.
    const volatile unsigned char *a = kPackageTableA;
    const volatile unsigned char *b = kPackageTableB;
    QByteArray key(32, Qt::Uninitialized);
    for (int i = 0; i < 32; ++i)
        key[i] = char(a[i] ^ b[i]);
    return key;
}

QString version()
{
    return QStringLiteral(YARLO_VERSION);
}

qint64 buildNumber()
{
    return YARLO_BUILD_NUMBER;
}

} // namespace build
