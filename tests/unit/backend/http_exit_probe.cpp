// A program's life around a request still under way: the request goes to a loopback listener
// that never answers, the toolkit's network thread takes it, and the application object ends as
// a program's main ends it. Whatever network thread outlives the application object would run
// on while the libraries' exit handlers unload what it uses; the probe fails when one is left.

#include "backend/http.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Threads of this process whose name the toolkit gave its network manager's thread.
int networkThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccess"))
            ++count;
    }
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    int during = 0;
    {
        QCoreApplication app(argc, argv);
        QTcpServer silent;
        if (!silent.listen(QHostAddress::LocalHost)) {
            std::fprintf(stderr, "no loopback listener\n");
            return 2;
        }
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/leave").arg(silent.serverPort())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        http::networkManager().post(request, QByteArray("{}"));
        QTimer::singleShot(300, &app, [&] {
            during = networkThreads();
            app.quit();
        });
        app.exec();
    }
    // A stopped thread's last steps (its own clean-up, then the system's) take a moment after
    // the manager saw it finish; one that still runs its loop never goes.
    int after = networkThreads();
    for (int wait = 0; after > 0 && wait < 100; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        after = networkThreads();
    }
    std::printf(
        "network threads while the request ran: %d, after the application: %d\n", during, after);
    // A probe that never saw the thread proves nothing.
    return during > 0 && after == 0 ? 0 : 1;
}
