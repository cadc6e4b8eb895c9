// yarlo: creates the application object, hands the command line to the application module and
// runs the event loop. No application logic lives here.

#include "startup/app_main.h"

#include <QGuiApplication>
#include <QIcon>

#include <string>

#if defined(_WIN32)
#include "win/com_apartment.h"
#include "win/command_line.h"
#include "win/console.h"
#include "win/window_icon.h"
#include "win/windows_integration.h"

#include <windows.h>
#else
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#endif

namespace {

#if !defined(_WIN32)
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
    // Read as the PNG it is: a reader left to find the format itself first asks every image
    // format plugin installed whether it reads the file, and loading them all cost some 3 ms
    // of the start.
    QImageReader reader(QStringLiteral(":/host/yarlo.png"), QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}
#endif

// The command line is the application's alone: the toolkit sees only the program name, since
// it would take options of its own out of it ("--title" reads to it as "-title", the first
// window's title, on X11).
int run(std::string program, const QStringList &arguments)
{
    yarlo::prepareProcess();
    int argc = 1;
    char *argv[] = { program.data(), nullptr };
    QGuiApplication application(argc, argv);
    yarlo::prepareApplication();
#if defined(_WIN32)
    QGuiApplication::setWindowIcon(yarlo::win::windowIcon());
    yarlo::win::followTitleBarTheme(application);
#else
    QGuiApplication::setWindowIcon(windowIcon());
    // Wayland compositors find the menu entry (and its icon) for our windows by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("yarlo"));
#endif
    yarlo::startApplication(arguments);
    return application.exec();
}

} // namespace

#if defined(_WIN32)

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    yarlo::win::attachConsole();
    const yarlo::win::ComApartment apartment;
    QStringList arguments;
    for (const std::string &argument : yarlo::win::entryArguments(GetCommandLineW()))
        arguments.append(QString::fromUtf8(argument.data(), qsizetype(argument.size())));
    return run(yarlo::win::toUtf8(yarlo::win::executablePath()), arguments);
}

#else

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return run(argc > 0 && argv[0] ? argv[0] : "yarlo", arguments);
}

#endif
