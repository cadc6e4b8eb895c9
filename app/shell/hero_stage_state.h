#pragma once

// What moves behind the hero title: a muted looping preview video when the title has one, else
// its GIF, else the still picture, with a three-second still between two runs. The stage keeps
// the media running while the title's media key stays the same and reconfigures on any change.

#include "backend/vod.h"
#include "media/media_player.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class ImmHeroStageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Vod vod READ qmlVod WRITE setQmlVod NOTIFY changed)
    Q_PROPERTY(bool hasVod READ hasVod WRITE setHasVod NOTIFY changed)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY changed)
    Q_PROPERTY(MediaPlayer *player READ player NOTIFY changed)
    Q_PROPERTY(QString mediaKey READ mediaKey NOTIFY changed)
    Q_PROPERTY(int mediaCycle READ mediaCycle NOTIFY changed)
    Q_PROPERTY(bool showMedia READ showMedia NOTIFY changed)
    // "hero-gif-" + mediaKey + "_" + mediaCycle: a new value is a new GIF element.
    Q_PROPERTY(QString gifIdentity READ gifIdentity NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kStillBetweenRuns { 3000 };

    explicit ImmHeroStageState(QObject *parent = nullptr);
    ~ImmHeroStageState() override;

    const std::optional<Vod> &vod() const { return m_vod; }
    // The shell's update: a title (or none). A changed media key reconfigures once started.
    void setVod(std::optional<Vod> vod);
    QWindow *window() const { return m_window; }
    // The stage starts after the first frame of this window. While the window is minimised its
    // preview stays paused: nothing of it would be seen.
    void setWindow(QWindow *window);
    // Tests shorten the still between runs.
    void setStillBetweenRuns(std::chrono::milliseconds pause) { m_stillPause = pause; }

    // After the first frame: configureMedia(). Tests call it directly.
    void start();

    MediaPlayer *player() const { return m_player; }
    QString mediaKey() const { return m_mediaKey; }
    int mediaCycle() const { return m_mediaCycle; }
    bool showMedia() const { return m_showMedia; }
    QString gifIdentity() const;
    bool stillTimerActive() const { return m_posterTimer.isActive(); }

    Q_INVOKABLE void configureMedia();
    Q_INVOKABLE void showPosterBetweenMedia(const QString &key);
    Q_INVOKABLE static QString plainText(const QString &text);

    void classBegin() override { }
    void componentComplete() override { }

signals:
    void changed();

private:
    QCoro::Task<> openVideo(QString key, QString url);
    QCoro::Task<> resumeAfterStill(QString key);
    void releasePlayer();
    bool minimised() const;
    void onWindowVisibility();
    Vod qmlVod() const { return m_vod.value_or(Vod()); }
    void setQmlVod(const Vod &vod);
    bool hasVod() const { return m_vod.has_value(); }
    void setHasVod(bool has);
    void notify() { emit changed(); }

    std::optional<Vod> m_vod;
    // QML sets the title and whether there is one separately.
    Vod m_qmlVod;
    bool m_qmlHasVod = false;
    QPointer<QWindow> m_window;
    QPointer<MediaPlayer> m_player;
    QMetaObject::Connection m_completedSubscription;
    QTimer m_posterTimer;
    QTimer m_qmlUpdate;
    QString m_posterKey;
    std::chrono::milliseconds m_stillPause = kStillBetweenRuns;
    QString m_mediaKey;
    int m_mediaCycle = 0;
    bool m_showMedia = false;
    bool m_started = false;
};
