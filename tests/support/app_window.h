#pragma once

// A window of the product in this test process: its own window (AppWindow.qml) with a role's
// root screen, and what tests ask of it: items by name, and pictures for people to look at.

#include "startup/app_main.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <memory>

namespace testsupport {

class AppWindow {
public:
    AppWindow(const yarlo::WindowOptions &options, const yarlo::RootScreen &root,
        QString artifacts = QStringLiteral("shell"))
        : m_artifacts(std::move(artifacts))
    {
        m_window.reset(yarlo::openWindow(options, root, &m_errors));
    }

    QQuickWindow *window() const { return m_window.get(); }

    // What went wrong loading a screen, for the failure message.
    static QString loadErrors(const QString &url)
    {
        QQmlComponent component(&yarlo::qmlEngine(), QUrl(url));
        return component.isError() ? component.errorString() : QString();
    }
    QString errors() const { return m_errors; }

    // The first visible-or-not item or object named `name`, through items and their objects.
    template <typename T = QQuickItem> T *find(const QString &name) const
    {
        return m_window ? qobject_cast<T *>(search(m_window->contentItem(), name)) : nullptr;
    }
    // Every item named `name`.
    QList<QQuickItem *> findAll(const QString &name) const
    {
        QList<QQuickItem *> found;
        if (m_window)
            collect(m_window->contentItem(), name, found);
        return found;
    }

    // A picture of the whole window for people to look at after the run.
    void screenshot(const QString &name) const
    {
        if (!m_window)
            return;
        const QString dir = testsupport::artifactsDir() + u'/' + m_artifacts;
        QDir().mkpath(dir);
        m_window->grabWindow().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
    }
    // The same from the display: what the X server shows, video pictures included (a grab of
    // the scene draws the video surfaces' last frames, which the software renderer keeps off
    // the scene's own pictures).
    void screenCapture(const QString &name) const
    {
        if (!m_window || !m_window->screen())
            return;
        const QString dir = testsupport::artifactsDir() + u'/' + m_artifacts;
        QDir().mkpath(dir);
        m_window->screen()
            ->grabWindow(m_window->winId())
            .save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
    }

private:
    static QObject *search(QObject *object, const QString &name)
    {
        if (!object)
            return nullptr;
        if (object->objectName() == name)
            return object;
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems()) {
                if (QObject *hit = search(child, name))
                    return hit;
            }
        }
        for (QObject *child : object->children()) {
            if (qobject_cast<QQuickItem *>(child))
                continue;
            if (QObject *hit = search(child, name))
                return hit;
        }
        return nullptr;
    }
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
    {
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, name, found);
    }

    std::unique_ptr<QQuickWindow> m_window;
    QString m_errors;
    QString m_artifacts;
};

} // namespace testsupport
