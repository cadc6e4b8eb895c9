#pragma once

// Keys and version fixed at build time (see cmake/BuildSettings.cmake).

#include <QByteArray>
#include <QString>

namespace build {

QByteArray requestKey(); // the "XRequestKey" header value
QByteArray bodyKey(); // 16 bytes: key and IV of the body cipher

// The package-file key, assembled at run time from its two tables; the caller should
// crypto::cleanse it after use.
QByteArray packageKey();

QString version();
qint64 buildNumber();

} // namespace build
