#include "startup/app_main.h"

#include "backend/backend_address.h"
#include "core/bench_marks.h"
#include "core/session_bus.h"
#include "media/media_player.h"
#include "startup/runtime_package.h"
#include "startup/scene_graphics.h"
#include "startup/theme.h"
#include "state/pc_state.h"
#include "state/player_launch.h"
#include "ui/ui_qml_types.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace yarlo {

namespace {

const QUrl kWindowUrl(QStringLiteral("qrc:/Yarlo/AppWindow.qml"));

void failWindow()
{
    std::fputs("Failed to create view controller.\n", stderr);
    std::fflush(stderr);
    // Queued, so it also ends a loop that has not started yet.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
}

} // namespace

namespace {

QQmlEngine *&engineSlot()
{
    static QQmlEngine *engine = nullptr;
    return engine;
}

} // namespace

QQmlEngine &qmlEngine()
{
    QQmlEngine *&engine = engineSlot();
    if (!engine) {
        registerQmlTypes();
        // Not a child of the application: an engine destroyed inside the application's own
        // destructor waits forever for its image loading thread (Qt 6.4), so it goes while the
        // event loop is ending instead.
        engine = new QQmlEngine();
        engine->addImportPath(QStringLiteral("qrc:/"));
        ui::prepareEngine(*engine);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, engine, [] { releaseQmlEngine(); });
    }
    return *engine;
}

void releaseQmlEngine()
{
    QQmlEngine *&engine = engineSlot();
    if (!engine)
        return;
    // The windows made from the engine's components go first.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window);
            quick && ::qmlEngine(quick) == engine)
            delete quick;
    }
    delete std::exchange(engine, nullptr);
}

QQuickWindow *openWindow(
    const WindowOptions &options, std::optional<RootScreen> root, QString *errors)
{
    QQmlComponent component(&qmlEngine(), kWindowUrl);
    QObject *object = component.create();
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        if (errors)
            *errors = component.errorString();
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window->setTitle(effectivePackagedAppName());
    applyWindowOptions(window, options);
    window->show();
    if (root)
        attachRoot(window, *root);
    return window;
}

void attachRoot(QQuickWindow *window, const RootScreen &root)
{
    QMetaObject::invokeMethod(window, "attach", Q_ARG(QVariant, QVariant(root.url)),
        Q_ARG(QVariant, QVariant(root.properties)));
}

void applyWindowOptions(QQuickWindow *window, const WindowOptions &options)
{
    window->setFlags(Qt::Window | Qt::FramelessWindowHint);
    window->setColor(Qt::transparent);
    window->setMinimumSize(QSize(options.minimumWidth, options.minimumHeight));
    window->resize(options.width, options.height);
    if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->setPosition(area.x() + (area.width() - options.width) / 2,
            area.y() + (area.height() - options.height) / 2);
    }
}

void prepareProcess()
{
    core::avoidSessionBusAutolaunch();
#if defined(__GLIBC__)
    // Decoded pictures, textures of the software renderer and the video's frames are large
    // blocks that come and go on several threads. glibc raises its mmap threshold after the
    // first such block is freed, and from then on serves them from the per-thread heaps, where
    // the holes they leave stay resident (some 40 MB once the home page is in). A fixed
    // threshold keeps every block from 128 KiB up in its own mapping, returned when freed.
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_"))
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    const bool software = chooseSceneGraphics(currentGraphicsFacts()) == SceneGraphics::Software;
    QQuickWindow::setGraphicsApi(
        software ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL);
}

void prepareApplication()
{
    // Fixed names: the per-user data directory must not move with the packaged name.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("yarlo"));
    QGuiApplication::setFont(PcTheme::instance().font());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

QCoro::Task<> main(QStringList arguments)
{
    // The toolkit is up (the host created the application object); both roles play video.
    core::benchMark("process-start");
    media::initEngine();
    co_await loadRuntimePackageConfig();
    co_await resolveBackendUrl();
    core::benchMark("address");
    const std::optional<PlayerArgs> playerArgs = PlayerArgs::tryParse(arguments);
    // The payload is read once; the file holds the viewer's context and goes now.
    if (playerArgs && !playerArgs->payload.empty())
        payload::remove(PlayerArgs::optionValue(arguments, QStringLiteral("--payload")).trimmed());
    // The player window plays at once: its engine loads while the window is being made.
    if (playerArgs)
        media::prepareEngine();

    // The main window's moving preview sits under a few large fills each frame; the player
    // window, which may fill a large screen with them, keeps the pool whole.
    if (!playerArgs && QQuickWindow::graphicsApi() == QSGRendererInterface::Software)
        limitPainterThreads();
    QQuickWindow *window = openWindow(playerArgs ? kPlayerWindowOptions : kMainWindowOptions);
    if (!window) {
        failWindow();
        co_return;
    }
    window->requestActivate();
    QPointer<QQuickWindow> guard(window);

    if (!playerArgs) {
        // The state lives as long as the process; the window shows nothing until the start-up
        // data is in it.
        auto *state = new PcState(qApp);
        // The screens compile on the engine's loader thread while the start-up requests run;
        // attaching then finds them ready.
        auto *warm
            = new QQmlComponent(&qmlEngine(), kPcAppUrl, QQmlComponent::Asynchronous, window);
        try {
            co_await state->restore();
        } catch (...) {
            // An unusable store leaves the defaults: the catalogue still works, nothing is kept.
        }
        co_await state->bootstrap();
        if (!guard)
            co_return;
        attachRoot(
            window, { kPcAppUrl, { { QStringLiteral("state"), QVariant::fromValue(state) } } });
        warm->deleteLater();
    } else {
        attachRoot(window,
            { kPlayerAppUrl, { { QStringLiteral("args"), QVariant::fromValue(*playerArgs) } } });
    }
}

void startApplication(const QStringList &arguments)
{
    [](QStringList args) -> QCoro::Task<> {
        try {
            co_await main(std::move(args));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        }
    }(arguments);
}

} // namespace yarlo
