#pragma once

// Entry of the application module: the host creates the application object and calls
// startApplication with the arguments after the program name, then runs the event loop.

#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

#include <qcoro/qcorotask.h>

#if defined(_WIN32)
#define YARLO_APP_EXPORT __declspec(dllexport)
#else
#define YARLO_APP_EXPORT __attribute__((visibility("default")))
#endif

class QQmlEngine;
class QQuickWindow;

namespace yarlo {

// `main` of the application: runs the start-up sequence to the point where the role's root
// screen is attached. Window failure prints "Failed to create view controller." and ends the
// event loop with exit code 1.
QCoro::Task<> main(QStringList arguments);

// Fire-and-forget form for the host.
YARLO_APP_EXPORT void startApplication(const QStringList &arguments);

// Process set-up that must precede the application object (graphics API).
YARLO_APP_EXPORT void prepareProcess();

// Application-wide set-up after the application object exists: names, font, style.
YARLO_APP_EXPORT void prepareApplication();

// Registers the C++ types of the "Yarlo" QML module (idempotent).
void registerQmlTypes();

// Window options of the two roles.
struct WindowOptions {
    int width;
    int height;
    int minimumWidth;
    int minimumHeight;
};
inline constexpr WindowOptions kMainWindowOptions { 1440, 900, 1080, 680 };
inline constexpr WindowOptions kPlayerWindowOptions { 1280, 760, 900, 560 };

void applyWindowOptions(QQuickWindow *window, const WindowOptions &options);

// A role's root screen and the properties it starts with.
struct RootScreen {
    QUrl url;
    QVariantMap properties;
};
inline const QUrl kPcAppUrl { QStringLiteral("qrc:/Yarlo/PcApp.qml") };
inline const QUrl kPlayerAppUrl { QStringLiteral("qrc:/Yarlo/PlayerApp.qml") };

// The one way a top-level window comes to be, for the program and the tests alike: the window
// of AppWindow.qml with `options`, titled with the packaged name and shown, with `root`
// attached at once when given. Asking for the keyboard focus is the caller's: windows of tests
// that run side by side on one display would take it from each other. The caller owns it. Null when
// it cannot be made; `errors` then says why.
QQuickWindow *openWindow(const WindowOptions &options,
    std::optional<RootScreen> root = std::nullopt, QString *errors = nullptr);

// Replaces the window's root screen.
void attachRoot(QQuickWindow *window, const RootScreen &root);

// The process's QML engine (created on first use).
QQmlEngine &qmlEngine();
// Deletes the engine and the windows made from it (idempotent). Runs by itself when the event
// loop ends; a process without a running loop (tests) calls it before the application goes.
YARLO_APP_EXPORT void releaseQmlEngine();

} // namespace yarlo
