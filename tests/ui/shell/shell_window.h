#pragma once

// The main window's shell in a real window of this test process: the product's own window and
// root screen (AppWindow.qml, PcApp.qml) over a PcState the test made.

#include "startup/app_main.h"
#include "state/pc_state.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace shelltest {

class ShellWindow {
public:
    ShellWindow(PcState *state, QSize size = QSize(1440, 900))
    {
        m_window.reset(yarlo::openWindow({ size.width(), size.height(), 1080, 680 },
            yarlo::RootScreen {
                yarlo::kPcAppUrl, { { QStringLiteral("state"), QVariant::fromValue(state) } } },
            &m_errors));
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
        const QString dir = testsupport::artifactsDir() + QStringLiteral("/shell");
        QDir().mkpath(dir);
        m_window->grabWindow().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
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
};

} // namespace shelltest
