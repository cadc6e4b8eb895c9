#pragma once

// Small tools the engine tests share: a log of everything a player emits (with the thread it
// arrived on), and a task started now whose outcome is looked at later.

#include "core/errors.h"
#include "media/media_player.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace mediatest {

struct PositionEvent {
    qint64 wallMs;
    qint64 positionMs;
};

class SignalLog {
public:
    explicit SignalLog(MediaPlayer *player)
    {
        m_clock.start();
        auto note = [this](QString text) {
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                ++offThread;
            events << std::move(text);
        };
        QObject::connect(player, &MediaPlayer::positionChanged, &m_context,
            [this, note](std::chrono::milliseconds p) {
                note(QStringLiteral("position"));
                positions.push_back({ m_clock.elapsed(), p.count() });
            });
        QObject::connect(
            player, &MediaPlayer::durationChanged, &m_context, [note](std::chrono::milliseconds d) {
                note(QStringLiteral("duration %1").arg(d.count()));
            });
        QObject::connect(player, &MediaPlayer::playingChanged, &m_context,
            [note](bool on) { note(QStringLiteral("playing %1").arg(on)); });
        QObject::connect(player, &MediaPlayer::bufferingChanged, &m_context,
            [note](bool on) { note(QStringLiteral("buffering %1").arg(on)); });
        QObject::connect(player, &MediaPlayer::completedChanged, &m_context,
            [note](bool on) { note(QStringLiteral("completed %1").arg(on)); });
        QObject::connect(player, &MediaPlayer::volumeChanged, &m_context,
            [note](double v) { note(QStringLiteral("volume %1").arg(v)); });
        QObject::connect(player, &MediaPlayer::errorOccurred, &m_context,
            [note](const QString &text) { note(QStringLiteral("error ") + text); });
        QObject::connect(player, &MediaPlayer::bufferedPositionChanged, &m_context,
            [note](std::chrono::milliseconds) { note(QStringLiteral("buffered")); });
    }

    // Events other than positions and buffered positions, in order.
    QStringList states() const
    {
        QStringList out;
        for (const QString &e : events) {
            if (e != QLatin1String("position") && e != QLatin1String("buffered"))
                out << e;
        }
        return out;
    }
    int count(const QString &event) const { return static_cast<int>(events.count(event)); }

    QStringList events;
    std::vector<PositionEvent> positions;
    int offThread = 0;

private:
    QElapsedTimer m_clock;
    // Last, so it goes first: the connections end before the log does.
    QObject m_context;
};

struct Outcome {
    bool done = false;
    QString error;
};

inline QCoro::Task<> trackInto(QCoro::Task<> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await task;
    } catch (const std::exception &e) {
        outcome->error = cleanError(e);
    }
    outcome->done = true;
}

// Starts `task` and hands back where its outcome will be.
inline std::shared_ptr<Outcome> start(QCoro::Task<> task)
{
    auto outcome = std::make_shared<Outcome>();
    trackInto(std::move(task), outcome);
    return outcome;
}

} // namespace mediatest
