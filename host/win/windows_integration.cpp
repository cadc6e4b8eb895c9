/*
 * Builds the application's icon from native ones and keeps window frames in the user's colour
 * scheme. One follower object is installed twice on the application: as an event filter it colours
 * a window when its native surface appears, and as a native filter it recolours on system
 * messages. Both filters only observe and return false, so the toolkit still handles everything.
 */
#include "win/windows_integration.h"

#include "win/title_bar_theme.h"
#include "win/window_icon.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPlatformSurfaceEvent>
#include <QWindow>

namespace yarlo::win {

namespace {

class TitleBarThemeFollower final : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        // Broadcast to every top-level window, so each one recolours its own frame.
        if (isColourSchemeChange(msg->message, msg->lParam))
            applyTitleBarTheme(msg->hwnd);
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Before the window is first shown, so its frame never flashes in the other colour.
        if (event->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceCreated) {
            // An application-wide filter sees events for other objects too, hence the cast; the
            // native handle exists by now.
            if (auto *window = qobject_cast<QWindow *>(watched); window && window->isTopLevel())
                applyTitleBarTheme(reinterpret_cast<HWND>(window->winId()));
        }
        return false;
    }
};

} // namespace

QIcon windowIcon()
{
    const std::wstring directory = executableDirectory();
    QIcon icon;
    for (const int size : { 16, 20, 24, 32, 40, 48, 64, 96, 128, 256 }) {
        const HICON handle = loadWindowIcon(directory, size);
        // A size that fails is skipped; the icon is null only if none loads.
        if (!handle)
            continue;
        const QImage image = QImage::fromHICON(handle);
        // The image holds its own copy of the pixels, so the handle can go.
        DestroyIcon(handle);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void followTitleBarTheme(QGuiApplication &application)
{
    // Owned by the application as its parent, so it outlives the event loop.
    auto *follower = new TitleBarThemeFollower(&application);
    application.installNativeEventFilter(follower);
    application.installEventFilter(follower);
}

} // namespace yarlo::win
