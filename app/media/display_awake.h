#pragma once

// Keeps the display from dimming, locking or sleeping while some video plays on screen. Video
// surfaces hold it while their player plays; the platform's inhibition is taken with the first
// holder and returned with the last. On Windows through the thread execution state, on desktops
// with a freedesktop screen saver service through its Inhibit call; elsewhere holding changes
// nothing but the count.

#include <QObject>
#include <QSet>

namespace media {

class DisplayAwake : public QObject {
    Q_OBJECT
public:
    static DisplayAwake &instance();

    void hold(const void *holder, bool on);
    bool held() const { return !m_holders.isEmpty(); }

signals:
    void heldChanged(bool held);

private:
    DisplayAwake() = default;
    void engage();
    void release();

    QSet<const void *> m_holders;
    quint32 m_cookie = 0;
    bool m_inhibitPending = false;
};

} // namespace media
