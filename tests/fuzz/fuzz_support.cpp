#include "fuzz_target.h"

#include "core/app_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace fuzz {

std::vector<Target> &targets()
{
    static std::vector<Target> all;
    return all;
}

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/yarlo-fuzz-XXXXXX"));
    return dir;
}

} // namespace

const std::string &scratchDirectory()
{
    static const std::string path = scratch().path().toStdString();
    return path;
}

void initialise()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "yarlo-fuzz";
        static char *argv[] = { name, nullptr };
        // Never destroyed: inputs run until the process ends.
        new QCoreApplication(argc, argv);
    }
    // Relative media paths become absolute against this, as they do in a running client.
    setBackendBaseUrl(QStringLiteral("http://backend.example:8080/base"));
    scratchDirectory();
}

} // namespace fuzz
