#include "shell/hero_stage_state.h"

#include "core/detach.h"
#include "shell/hero_texts.h"

#include <QQuickWindow>

using namespace std::chrono_literals;

namespace {

// How long an open waits for the page to make the preview's surface: a frame or two when the
// window is drawn, never longer than a moment when it is not.
constexpr auto kSurfaceWait = 500ms;

} // namespace

ImmHeroStageState::ImmHeroStageState(QObject *parent) : QObject(parent)
{
    m_posterTimer.setSingleShot(true);
    connect(&m_posterTimer, &QTimer::timeout, this, [this] { resumeAfterStill(m_posterKey); });
    m_qmlUpdate.setSingleShot(true);
    m_qmlUpdate.setInterval(0);
    connect(&m_qmlUpdate, &QTimer::timeout, this,
        [this] { setVod(m_qmlHasVod ? std::optional<Vod>(m_qmlVod) : std::nullopt); });
}

ImmHeroStageState::~ImmHeroStageState()
{
    m_posterTimer.stop();
    disconnect(m_completedSubscription);
    releasePlayer();
}

void ImmHeroStageState::setVod(std::optional<Vod> vod)
{
    const bool keyChanged = imm::heroMediaKey(vod) != imm::heroMediaKey(m_vod);
    m_vod = std::move(vod);
    notify();
    if (m_started && keyChanged)
        configureMedia();
}

void ImmHeroStageState::setQmlVod(const Vod &vod)
{
    m_qmlVod = vod;
    // Title and "has a title" arrive as two bindings; one update takes both.
    m_qmlUpdate.start();
}

void ImmHeroStageState::setHasVod(bool has)
{
    m_qmlHasVod = has;
    m_qmlUpdate.start();
}

void ImmHeroStageState::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        disconnect(m_window, &QWindow::visibilityChanged, this, nullptr);
    m_window = window;
    if (window) {
        connect(window, &QWindow::visibilityChanged, this, &ImmHeroStageState::onWindowVisibility);
    }
    if (auto *quick = qobject_cast<QQuickWindow *>(window)) {
        // The first frame after the stage exists; emitted on the render thread.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(
            quick, &QQuickWindow::frameSwapped, this,
            [this, connection] {
                disconnect(*connection);
                start();
            },
            Qt::QueuedConnection);
    }
    notify();
}

bool ImmHeroStageState::minimised() const
{
    return m_window && m_window->visibility() == QWindow::Minimized;
}

void ImmHeroStageState::onWindowVisibility()
{
    // An open in flight and the still pause look for themselves when they end.
    MediaPlayer *player = m_player.data();
    if (!player || !m_showMedia)
        return;
    core::detach(minimised() ? player->pause() : player->play());
}

void ImmHeroStageState::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_qmlUpdate.isActive()) {
        m_qmlUpdate.stop();
        m_vod = m_qmlHasVod ? std::optional<Vod>(m_qmlVod) : std::nullopt;
    }
    configureMedia();
}

QString ImmHeroStageState::gifIdentity() const
{
    return QStringLiteral("hero-gif-") + m_mediaKey + u'_' + QString::number(m_mediaCycle);
}

QString ImmHeroStageState::plainText(const QString &text)
{
    return imm::plainText(text);
}

void ImmHeroStageState::releasePlayer()
{
    if (MediaPlayer *player = m_player.data()) {
        m_player = nullptr;
        player->dispose();
        player->deleteLater();
    }
}

void ImmHeroStageState::configureMedia()
{
    const QString key = imm::heroMediaKey(m_vod);
    m_mediaKey = key;
    m_posterTimer.stop();
    disconnect(m_completedSubscription);
    releasePlayer();
    m_showMedia = false;
    notify();
    if (!m_vod || key.isEmpty())
        return;
    const QString video = m_vod->heroVideoUrl().trimmed();
    const QString gif = m_vod->heroGifUrl().trimmed();
    if (!video.isEmpty()) {
        openVideo(key, video);
    } else if (!gif.isEmpty()) {
        m_showMedia = true;
        notify();
    }
}

QCoro::Task<> ImmHeroStageState::openVideo(QString key, QString url)
{
    QPointer guard(this);
    // The first preview of the process waits here for the engine's library, off the UI thread.
    co_await media::prepareEngine();
    // Meanwhile another title may have taken over, or another open of this one started.
    if (!guard || m_mediaKey != key || m_player)
        co_return;
    QPointer<MediaPlayer> player = media::createPlayer(media::PlayerRole::Preview, this);
    m_player = player;
    m_completedSubscription
        = connect(player, &MediaPlayer::completedChanged, this, [this, key](bool completed) {
              if (completed && m_mediaKey == key)
                  showPosterBetweenMedia(key);
          });
    notify();
    try {
        // Muted before anything plays and again once open: the home page never makes sound.
        co_await player->setVolume(0);
        if (!guard || !player)
            co_return;
        // The page makes the player's surface with its next frame; the open waits for it, so
        // the engine decodes for the picture from the start instead of starting it over.
        co_await player->pictureOutput(kSurfaceWait);
        if (!guard || !player)
            co_return;
        co_await player->open(url, true);
        if (!guard || !player)
            co_return;
        co_await player->setVolume(0);
        if (!guard || !player)
            co_return;
        if (minimised() && m_mediaKey == key && m_player == player) {
            co_await player->pause();
            if (!guard || !player)
                co_return;
        }
        if (m_mediaKey != key || m_player != player) {
            // A newer title took over while this one opened.
            player->dispose();
            player->deleteLater();
            co_return;
        }
        m_showMedia = true;
        notify();
    } catch (...) {
        // The still picture stays; a preview that does not open is not worth a message, nor
        // an idle engine kept until the next title.
        if (guard && m_mediaKey == key) {
            if (m_player == player) {
                disconnect(m_completedSubscription);
                releasePlayer();
            }
            m_showMedia = false;
            notify();
        }
    }
}

void ImmHeroStageState::showPosterBetweenMedia(const QString &key)
{
    m_posterTimer.stop();
    if (m_mediaKey != key)
        return;
    m_showMedia = false;
    ++m_mediaCycle;
    notify();
    m_posterKey = key;
    m_posterTimer.start(m_stillPause);
}

QCoro::Task<> ImmHeroStageState::resumeAfterStill(QString key)
{
    if (m_mediaKey != key)
        co_return;
    QPointer guard(this);
    if (QPointer<MediaPlayer> player = m_player.data()) {
        try {
            co_await player->seek(std::chrono::milliseconds(0));
            if (guard && player && m_mediaKey == key && !minimised())
                co_await player->play();
        } catch (...) {
            // A player that fails here keeps the still picture up.
            co_return;
        }
    }
    if (!guard || m_mediaKey != key)
        co_return;
    m_showMedia = true;
    notify();
}
