// click-to-frame-bench --backend URL --player EXECUTABLE --vod ID [--episode N] [--resume S]
//
// The main window's play action as a click runs it: a PcState restored and bootstrapped against
// the backend, the shell's `play` of title ID (episode N of its first source, from S seconds
// when given), which fetches the details, records the title and starts EXECUTABLE as a player
// process. Returns once the player reported its first frame in the marks file that
// YARLO_BENCH_MARKS names (the player inherits it, and YARLO_EXIT_AFTER_FIRST_FRAME ends it
// there). Exit codes: 0 done, 3 the main window could not start, 4 no frame in time.

#include "core/app_settings.h"
#include "shell/immersive_pc_shell_state.h"
#include "state/pc_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

QString option(const QStringList &args, const QString &name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

void run(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    [](QCoro::Task<> t, bool *d, QEventLoop *l) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
        *d = true;
        l->quit();
    }(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

bool marked(const QString &path, const char *name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(QByteArray(name) + ' '))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString backend = option(args, QStringLiteral("--backend"));
    const QString marks = qEnvironmentVariable("YARLO_BENCH_MARKS");
    setBackendBaseUrl(backend);

    PcState pc { PcApi(backend) };
    try {
        run(pc.restore());
    } catch (...) {
    }
    run(pc.bootstrap());
    if (!pc.ready()) {
        std::fprintf(
            stderr, "the main window's state did not start: %s\n", qPrintable(pc.statusMessage()));
        return 3;
    }

    ImmersivePcShellState shell;
    shell.setPcState(&pc);
    shell.setPlayerExecutable(option(args, QStringLiteral("--player")));
    Json clicked { { "vod_id", option(args, QStringLiteral("--vod")).toLongLong() },
        { "from_index", 0 }, { "url_index", option(args, QStringLiteral("--episode")).toInt() } };
    if (const QString resume = option(args, QStringLiteral("--resume")); !resume.isEmpty())
        clicked["progress_seconds"] = resume.toLongLong();
    run(shell.play(Vod(clicked)));

    QElapsedTimer waited;
    waited.start();
    while (!marked(marks, "first-frame")) {
        if (waited.elapsed() > 30000)
            return 4;
        QEventLoop pause;
        QTimer::singleShot(5, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return 0;
}
