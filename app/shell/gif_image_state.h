#pragma once

// The animated picture behind a hero title: how long one run of the GIF lasts, measured from
// the file itself, and the one-shot timer that reports the end of that run.

#include <QByteArray>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace imm {

// A run of a GIF whose length cannot be read, or whose frames carry no display times.
inline constexpr std::chrono::milliseconds kGifFallbackCycle { 6000 };

// The sum of the frames' display times as the file states them (a frame without a graphic
// control block counts 0); nothing when the bytes are not a whole GIF with at least one frame.
std::optional<std::chrono::milliseconds> gifFrameTimeSum(const QByteArray &bytes);

} // namespace imm

class ImmGifImageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(bool completed READ completed NOTIFY changed)
    // The length of the run being timed, in milliseconds; 0 while it is being measured.
    Q_PROPERTY(int cycleMs READ cycleMs NOTIFY changed)

public:
    explicit ImmGifImageState(QObject *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool completed() const { return m_completed; }
    int cycleMs() const { return m_cycleMs; }
    bool timing() const { return m_cycleTimer.isActive(); }

    // Created from C++ (tests): the element's start, which QML does on completion.
    void start();

    Q_INVOKABLE void measureCycle();
    Q_INVOKABLE void complete();

    void classBegin() override { }
    void componentComplete() override { start(); }

signals:
    void changed();
    // The completion action: one run of the GIF is over.
    void cycleCompleted();

private:
    QCoro::Task<> measure(QString source, int generation);

    QString m_source;
    QTimer m_cycleTimer;
    bool m_completed = false;
    bool m_started = false;
    int m_cycleMs = 0;
    int m_generation = 0;
};
