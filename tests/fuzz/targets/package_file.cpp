// The runtime package file as the client reads it beside the executable. The first byte picks
// the layer: the file's bytes as they are (magic, nonce, tag), or a plaintext that is sealed
// first, so that the settings reader behind the authentication is reached too.
#include "fuzz_target.h"

#include "backend/package_file.h"

#include <QByteArray>

YARLO_FUZZ_TARGET(package_file)
{
    if (size == 0)
        return;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QByteArray file = data[0] % 2 == 0
        ? rest
        : package::encryptFile(rest, QByteArray(package::kNonceSize, 'n'));
    const RuntimePackageConfig config = package::readFile(file);
    YARLO_FUZZ_CHECK(config.appName.size() <= package::kMaxAppNameLength);
    YARLO_FUZZ_CHECK(config.appName == config.appName.trimmed());
}
