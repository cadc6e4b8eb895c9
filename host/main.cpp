// yarlo: creates the application object, hands the command line to the application module and
// runs the event loop. No application logic lives here.

#include "startup/app_main.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>

#if defined(_WIN32)
#define YARLO_EXPORTED_DATA __declspec(dllexport)
#else
#define YARLO_EXPORTED_DATA __attribute__((visibility("default"), used))
#endif

// The executable's version information ("1.0.0+1"), which the application reads as its own.
extern "C" YARLO_EXPORTED_DATA const char yarlo_file_version[] = YARLO_FILE_VERSION;

namespace {

QIcon windowIcon()
{
    // An "app_icon.ico" beside the executable wins over the built-in icon, so a distributor can
    // rebrand without rebuilding.
    const QString path = QCoreApplication::applicationDirPath() + QDir::separator()
        + QStringLiteral("app_icon.ico");
    if (QFile::exists(path)) {
        QIcon icon(path);
        if (!icon.isNull() && !icon.availableSizes().isEmpty())
            return icon;
    }
    return QIcon(QStringLiteral(":/host/yarlo.png"));
}

} // namespace

int main(int argc, char **argv)
{
    yarlo::prepareProcess();
    QGuiApplication application(argc, argv);
    yarlo::prepareApplication();
    QGuiApplication::setWindowIcon(windowIcon());

    // Qt decodes the platform's argument vector (UTF-8 here, UTF-16 on Windows) into text.
    yarlo::startApplication(QCoreApplication::arguments().mid(1));
    return application.exec();
}
