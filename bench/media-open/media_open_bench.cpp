// media-open-bench URL [--preview] [--resume SECONDS] [--check-colour RRGGBB]
//
// Opens URL playing in a window with a video surface, the way the product's players do: the
// player window's engine (sound on), or with --preview the home page's muted preview engine.
// As in the product's windows, the engine's library loads on a thread of its own while the
// window is being made, the player comes once it is loaded, and the preview's open waits for
// the surface to have made its render context, as the home page's does.
// With --resume the media opens at SECONDS (the engine's start option, as the player's open
// sequence opens a resumed episode). Prints "first-frame" on stdout once the first picture is
// on screen, then exits; the bench script times the line and the exit. With --check-colour the
// picture's centre must have that colour and, with --resume, the engine must have landed within
// half a second of SECONDS (both checked after the line, to prove the frame is the one asked
// for). Exit codes: 0 done, 2 wrong position or colour, 3 the video failed, 4 time-out.

#include "media/media_player.h"
#include "media/mpv_library.h"
#include "media/mpv_player.h"
#include "media/video_surface.h"
#include "startup/app_main.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct Bench {
    QString url;
    bool preview = false;
    double resumeSeconds = -1;
    QString colour;
    VideoSurface *surface = nullptr;
    std::unique_ptr<MpvPlayer> player;
    bool said = false;
};

void finish(int code)
{
    QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

void checkColourAndFinish(Bench &bench)
{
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

QCoro::Task<> check(Bench *bench)
{
    QPointer<MpvPlayer> player(bench->player.get());
    if (bench->resumeSeconds >= 0) {
        // The position event may come a moment after the picture.
        for (int i = 0; i < 100 && player && player->positionMs() <= 0; ++i) {
            QTimer wait;
            wait.setSingleShot(true);
            wait.start(10);
            co_await qCoro(&wait, &QTimer::timeout);
        }
        if (!player)
            co_return;
        const double at = double(player->positionMs()) / 1000.0;
        if (std::abs(at - bench->resumeSeconds) > 0.5) {
            std::fprintf(stderr, "landed at %.3f s\n", at);
            finish(2);
            co_return;
        }
    }
    if (bench->colour.isEmpty())
        finish(0);
    else
        checkColourAndFinish(*bench);
}

void onFrame(Bench &bench)
{
    if (bench.said)
        return;
    bench.said = true;
    std::fputs("first-frame\n", stdout);
    std::fflush(stdout);
    if (bench.colour.isEmpty() && bench.resumeSeconds < 0)
        finish(0);
    else
        check(&bench);
}

QCoro::Task<> run(Bench *bench)
{
    co_await media::prepareEngine();
    bench->player = std::make_unique<MpvPlayer>(
        bench->preview ? media::PlayerRole::Preview : media::PlayerRole::Main);
    bench->surface->setPlayer(bench->player.get());
    QPointer<MpvPlayer> player(bench->player.get());
    try {
        // The home page's preview opens once its surface can take the picture (at most the
        // moment it waits there).
        if (bench->preview)
            co_await player->pictureOutput(std::chrono::milliseconds(500));
        const auto start
            = std::chrono::milliseconds(std::llround(std::max(bench->resumeSeconds, 0.0) * 1000));
        co_await player->open(bench->url, true, start);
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
        else if (args[i] == QLatin1String("--preview"))
            bench.preview = true;
        else
            bench.url = args[i];
    }
    if (bench.url.isEmpty()) {
        std::fputs("usage: media-open-bench URL [--preview] [--resume SECONDS] "
                   "[--check-colour RRGGBB]\n",
            stderr);
        return 1;
    }

    // The library loads while the window is made (the player window starts its load before its
    // window too); the player waits for it in run().
    media::loadEngineLibrary();
    QQuickWindow window;
    window.resize(640, 360);
    window.setColor(Qt::black);
    auto *surface = new VideoSurface(window.contentItem());
    surface->setSize(QSizeF(640, 360));
    bench.surface = surface;
    QObject::connect(surface, &VideoSurface::frameRendered, &app, [&bench] { onFrame(bench); });
    window.show();
    run(&bench);
    QTimer::singleShot(30000, &app, [] { finish(4); });
    return app.exec();
}
