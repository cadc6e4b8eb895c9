// media-open-bench URL [--resume SECONDS] [--check-colour RRGGBB]
//
// Opens URL in a window with a video surface and exits right after the first frame of the video
// was drawn: playing from the start, or, with --resume, opened paused, moved to SECONDS and
// exiting after the first frame drawn there, once the engine confirmed the position. With
// --check-colour the drawn picture's centre must have that colour (checked after the timing
// matters, to prove the frame really is the one asked for). Exit codes: 0 done, 2 wrong
// position or colour, 3 the video failed, 4 time-out.

#include "media/mpv_player.h"
#include "media/video_surface.h"
#include "startup/app_main.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Bench {
    QString url;
    double resumeSeconds = -1;
    QString colour;
    QQuickWindow *window = nullptr;
    VideoSurface *surface = nullptr;
    MpvPlayer *player = nullptr;
    // Frames drawn before the resume position was asked for do not count.
    int framesBeforeSeek = -1;
    bool seekDone = false;
};

void finish(int code)
{
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

void checkColourAndFinish(Bench &bench)
{
    if (bench.colour.isEmpty()) {
        finish(0);
        return;
    }
    QSharedPointer<QQuickItemGrabResult> grab = bench.surface->grabToImage();
    if (!grab) {
        finish(2);
        return;
    }
    const QColor want(QStringLiteral("#") + bench.colour);
    QObject::connect(grab.data(), &QQuickItemGrabResult::ready, qApp, [grab, want] {
        const QImage image = grab->image();
        const QColor got = image.pixelColor(image.width() / 2, image.height() / 2);
        const bool same = std::abs(got.red() - want.red()) < 60
            && std::abs(got.green() - want.green()) < 60 && std::abs(got.blue() - want.blue()) < 60;
        if (!same)
            std::fprintf(
                stderr, "centre is %s, not %s\n", qPrintable(got.name()), qPrintable(want.name()));
        finish(same ? 0 : 2);
    });
}

void onFrame(Bench &bench)
{
    if (bench.resumeSeconds < 0) {
        checkColourAndFinish(bench);
        return;
    }
    if (!bench.seekDone || bench.surface->framesRendered() <= bench.framesBeforeSeek)
        return;
    const double at = static_cast<double>(bench.player->positionMs()) / 1000.0;
    if (std::abs(at - bench.resumeSeconds) > 0.5) {
        std::fprintf(stderr, "landed at %.3f s\n", at);
        finish(2);
        return;
    }
    checkColourAndFinish(bench);
}

QCoro::Task<> run(Bench *bench)
{
    QPointer<MpvPlayer> player(bench->player);
    try {
        const bool resume = bench->resumeSeconds >= 0;
        co_await player->open(bench->url, !resume);
        if (!player || !resume)
            co_return;
        while (player && player->duration().count() <= 0)
            co_await qCoro(player.data(), &MediaPlayer::durationChanged);
        if (!player)
            co_return;
        bench->framesBeforeSeek = bench->surface->framesRendered();
        co_await player->seek(
            std::chrono::milliseconds(static_cast<long long>(bench->resumeSeconds * 1000)));
        if (!player)
            co_return;
        bench->seekDone = true;
        if (bench->surface->framesRendered() > bench->framesBeforeSeek)
            onFrame(*bench);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        finish(3);
    }
}

} // namespace

int main(int argc, char **argv)
{
    yarlo::prepareProcess();
    QGuiApplication app(argc, argv);
    media::initEngine();
    Bench bench;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--resume") && i + 1 < args.size())
            bench.resumeSeconds = args[++i].toDouble();
        else if (args[i] == QLatin1String("--check-colour") && i + 1 < args.size())
            bench.colour = args[++i];
        else
            bench.url = args[i];
    }
    if (bench.url.isEmpty()) {
        std::fputs(
            "usage: media-open-bench URL [--resume SECONDS] [--check-colour RRGGBB]\n", stderr);
        return 1;
    }

    MpvPlayer player;
    bench.player = &player;
    QQuickWindow window;
    window.resize(640, 360);
    window.setColor(Qt::black);
    auto *surface = new VideoSurface(window.contentItem());
    surface->setSize(QSizeF(640, 360));
    surface->setPlayer(&player);
    bench.window = &window;
    bench.surface = surface;
    QObject::connect(surface, &VideoSurface::frameRendered, &app, [&bench] { onFrame(bench); });
    window.show();
    run(&bench);
    QTimer::singleShot(30000, &app, [] { finish(4); });
    return app.exec();
}
