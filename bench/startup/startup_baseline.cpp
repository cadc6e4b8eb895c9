// The baseline of bench/startup/run: the least a Qt Quick program does to draw one frame. Same
// toolkit set-up as the product (the scene renderer the product would pick on this machine, by
// the product's own rule; Basic style; a frameless window of the main window's size), one
// rectangle with a line of text, and out right after the first frame is drawn, the way
// YARLO_EXIT_AFTER_FIRST_FRAME ends the product.

#include "startup/scene_graphics.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    const bool software = yarlo::chooseSceneGraphics(yarlo::currentGraphicsFacts())
        == yarlo::SceneGraphics::Software;
    QQuickWindow::setGraphicsApi(
        software ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL);
    // The script reads which renderer was compared.
    if (qEnvironmentVariableIsSet("STARTUP_BASELINE_SAY_RENDERER"))
        std::printf("%s\n", software ? "software" : "opengl");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Window {\n"
                      "    width: 1440; height: 900; visible: true; color: '#070708'\n"
                      "    flags: Qt.Window | Qt.FramelessWindowHint\n"
                      "    Text { anchors.centerIn: parent; text: '首页'; color: 'white' }\n"
                      "}\n",
        QUrl());
    QObject *object = component.create();
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [] {
            std::fflush(nullptr);
            _exit(0);
        },
        Qt::QueuedConnection);
    return app.exec();
}
