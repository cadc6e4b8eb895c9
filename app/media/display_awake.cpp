/*
 * Turns a set of holders into one request to the platform to keep the display on. hold() edits the
 * set and calls engage() or release() only when it passes between empty and non-empty. Over D-Bus
 * the answer comes later, so m_cookie and m_inhibitPending carry the state of the request between
 * engage(), its reply handler and release().
 */
#include "media/display_awake.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(YARLO_HAVE_DBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace media {

#if defined(YARLO_HAVE_DBUS)
namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

void uninhibit(quint32 cookie)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().asyncCall(call);
}
} // namespace
#endif

DisplayAwake &DisplayAwake::instance()
{
    static DisplayAwake *awake = new DisplayAwake;
    return *awake;
}

void DisplayAwake::hold(const void *holder, bool on)
{
    // Read before the set changes, so that only a crossing is acted on: with two holders, removing
    // one leaves held() true on both sides and ends here.
    const bool before = held();
    if (on)
        m_holders.insert(holder);
    else
        m_holders.remove(holder);
    if (held() == before)
        return;
    if (held())
        engage();
    else
        release();
    emit heldChanged(held());
}

void DisplayAwake::engage()
{
#if defined(_WIN32)
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
#elif defined(YARLO_HAVE_DBUS)
    QDBusConnection bus = QDBusConnection::sessionBus();
    // m_cookie has room for one cookie, so a second Inhibit must not start. A hold taken again
    // while the answer travels is served by that answer.
    if (!bus.isConnected() || m_inhibitPending || m_cookie)
        return;
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("yarlo") << QStringLiteral("正在播放视频");
    m_inhibitPending = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_inhibitPending = false;
        QDBusPendingReply<quint32> reply = *w;
        if (reply.isError())
            return;
        // Released while the answer travelled: hand the cookie straight back.
        if (!held()) {
            uninhibit(reply.value());
            return;
        }
        m_cookie = reply.value();
    });
#endif
}

void DisplayAwake::release()
{
#if defined(_WIN32)
    SetThreadExecutionState(ES_CONTINUOUS);
#elif defined(YARLO_HAVE_DBUS)
    // Zero means no cookie is held. With an Inhibit still in flight there is nothing to return
    // yet, and its reply handler does it.
    if (m_cookie) {
        uninhibit(m_cookie);
        m_cookie = 0;
    }
#endif
}

} // namespace media
