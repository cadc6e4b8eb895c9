/*
 * Shows a player's video inside a Qt Quick scene by having libmpv draw into the item's
 * framebuffer. The item works on the UI thread and its renderer on the render thread, where
 * synchronize() fetches the player's engine and builds or drops the render context, and render()
 * draws with it. An engine update travels through the shared relay to a queued update() of the
 * item, which leads to the next draw; a newly drawn frame travels back the same way to
 * onFrameRendered(). The item also holds the display awake while its player is playing in view.
 */
#include "player/video_surface.h"

#include "player/display_awake.h"
#include "player/mpv_core.h"
#include "player/mpv_library.h"
#include "player/mpv_player.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include <mutex>

namespace media {

// Carries the engine's calls (its own threads) and the render thread's news to the item on the
// UI thread. The item clears `surface` before it goes, under the lock, so nothing is posted to a
// destroyed item.
struct SurfaceRelay {
    std::mutex mutex;
    VideoSurface *surface = nullptr;

    void requestUpdate()
    {
        // The lock covers the post as well as the check, so the item's destructor cannot clear the
        // pointer between the two. The call is queued because the caller is on a foreign thread,
        // and it keeps item code from running under the mutex.
        std::lock_guard lock(mutex);
        if (surface)
            QMetaObject::invokeMethod(surface, "update", Qt::QueuedConnection);
    }

    void frameDrawn()
    {
        std::lock_guard lock(mutex);
        if (surface)
            QMetaObject::invokeMethod(
                surface, &VideoSurface::onFrameRendered, Qt::QueuedConnection);
    }
};

} // namespace media

namespace {

// Bounds the repaints requested after failed context creations. From 3, failures leave 2, 1 and 0,
// each asking for another frame; a fourth failure asks for none, so a lasting error cannot repaint
// forever.
constexpr int kRenderRetries = 3;

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    return reinterpret_cast<void *>(context->getProcAddress(QByteArray(name)));
}

// Runs on an engine thread, where libmpv forbids calls back into its API, so it does no more than
// post a repaint.
void onEngineUpdate(void *context)
{
    static_cast<media::SurfaceRelay *>(context)->requestUpdate();
}

} // namespace

// Lives on the render thread. The context and the engine reference are set together after a
// successful creation and cleared together by release(), so a null `m_core` also means there is
// nothing to draw with.
class VideoSurfaceRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~VideoSurfaceRenderer() override { release(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    // Qt blocks the UI thread during this call, which is why the item's fields can be read and
    // changed here without a lock.
    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *surface = static_cast<VideoSurface *>(item);
        auto *player = qobject_cast<MpvPlayer *>(surface->m_player.data());
        std::shared_ptr<media::MpvCore> core = player ? player->renderCore() : nullptr;
        // A failed creation leaves `m_core` null, so the next pass with the same engine does not
        // stop here and tries again.
        if (core == m_core)
            return;
        // The old context goes first: its callback holds a raw pointer to the relay that the next
        // line may replace.
        release();
        m_relay = surface->m_relay;
        if (!core)
            return;
        mpv_opengl_init_params gl { glProcAddress, nullptr };
        // Neither advanced control nor anything else: the engine renders on its own schedule and
        // never waits for this thread.
        mpv_render_param params[] = {
            { MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL) },
            { MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl },
            { MPV_RENDER_PARAM_INVALID, nullptr },
        };
        if (media::mpv().render_context_create(&m_context, core->handle(), params) < 0) {
            m_context = nullptr;
            if (surface->m_renderRetries > 0 && m_relay) {
                --surface->m_renderRetries;
                m_relay->requestUpdate();
            }
            return;
        }
        m_core = std::move(core);
        media::mpv().render_context_set_update_callback(m_context, onEngineUpdate, m_relay.get());
        player->noteRenderContext(surface);
    }

    void render() override
    {
        QOpenGLContext *gl = QOpenGLContext::currentContext();
        if (!m_context) {
            gl->functions()->glClearColor(0, 0, 0, 1);
            gl->functions()->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        // Asked before drawing, as the flags tell a new video frame from a mere redraw, for
        // example after a resize.
        const std::uint64_t flags = media::mpv().render_context_update(m_context);
        QOpenGLFramebufferObject *fbo = framebufferObject();
        mpv_opengl_fbo target { static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0 };
        int flipY = 0;
        // Never hold the scene graph back to wait for a frame's display time.
        int blockForTargetTime = 0;
        mpv_render_param params[] = {
            { MPV_RENDER_PARAM_OPENGL_FBO, &target },
            { MPV_RENDER_PARAM_FLIP_Y, &flipY },
            { MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime },
            { MPV_RENDER_PARAM_INVALID, nullptr },
        };
        media::mpv().render_context_render(m_context, params);
        // The engine leaves its own OpenGL state behind, while the scene graph expects Qt's
        // defaults for what it draws next.
        QQuickOpenGLUtils::resetOpenGLState();
        if ((flags & MPV_RENDER_UPDATE_FRAME) && m_relay)
            m_relay->frameDrawn();
    }

private:
    void release()
    {
        if (m_context) {
            if (!QOpenGLContext::currentContext()) {
                // Freeing without the context current would crash inside the driver, and the
                // engine must outlive a context that was not freed: keep both for the rest of the
                // process rather than risk either.
                new std::shared_ptr<media::MpvCore>(std::move(m_core));
                m_context = nullptr;
                return;
            }
            // The callback is removed before the context is freed, and the engine reference is
            // dropped last, because a render context must not outlive the engine it was created
            // on.
            media::mpv().render_context_set_update_callback(m_context, nullptr, nullptr);
            media::mpv().render_context_free(m_context);
            m_context = nullptr;
        }
        // Last reference gone: the engine instance is destroyed (off this thread).
        m_core.reset();
    }

    std::shared_ptr<media::MpvCore> m_core;
    std::shared_ptr<media::SurfaceRelay> m_relay;
    mpv_render_context *m_context = nullptr;
};

VideoSurface::VideoSurface(QQuickItem *parent)
    : QQuickFramebufferObject(parent), m_relay(std::make_shared<media::SurfaceRelay>())
{
    m_relay->surface = this;
}

VideoSurface::~VideoSurface()
{
    {
        // The inner scope ends the lock before the player is released. From here on, late engine
        // updates find a null pointer and post nothing.
        std::lock_guard lock(m_relay->mutex);
        m_relay->surface = nullptr;
    }
    releasePlayer();
    media::DisplayAwake::instance().hold(this, false);
}

QQuickFramebufferObject::Renderer *VideoSurface::createRenderer() const
{
    return new VideoSurfaceRenderer;
}

void VideoSurface::setPlayer(MediaPlayer *player)
{
    if (m_player == player)
        return;
    // Must run before `m_player` changes, since it gives back the render context of the player
    // still stored there.
    releasePlayer();
    m_player = player;
    if (player) {
        m_connections << connect(
            player, &MediaPlayer::playingChanged, this, &VideoSurface::updateAwake);
        m_connections << connect(player, &MediaPlayer::disposedChanged, this, [this] {
            update();
            updateAwake();
        });
        // The repaint brings synchronize() back, which looks up the engine again.
        m_connections << connect(player, &QObject::destroyed, this, [this] {
            update();
            updateAwake();
        });
        if (auto *mpv = qobject_cast<MpvPlayer *>(player)) {
            // setFit() reaches just the player bound at that moment, so a new one is given the
            // current fit here.
            mpv->applyFit(m_fit);
            // Another surface held the picture when this one bound the player: try again once
            // it has let go.
            m_connections << connect(mpv, &MpvPlayer::renderContextReleased, this, [this] {
                m_renderRetries = kRenderRetries;
                update();
            });
        }
    }
    update();
    updateAwake();
    emit playerChanged();
}

void VideoSurface::releasePlayer()
{
    // Disconnecting first keeps this surface from reacting to signals the player sends while it
    // gives up the context.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (auto *mpv = qobject_cast<MpvPlayer *>(m_player.data()))
        mpv->releaseRenderContext(this);
}

void VideoSurface::setFit(PictureFit::Value fit)
{
    if (m_fit == fit)
        return;
    m_fit = fit;
    if (auto *mpv = qobject_cast<MpvPlayer *>(m_player.data()))
        mpv->applyFit(fit);
    update();
    emit fitChanged();
}

void VideoSurface::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickFramebufferObject::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateAwake();
}

void VideoSurface::onFrameRendered()
{
    ++m_frames;
    emit frameRendered();
}

void VideoSurface::updateAwake()
{
    const bool awake
        = m_player && !m_player->disposed() && m_player->playing() && isVisible() && window();
    // The hold is renewed on every call, while the signal below is sent only on a change. A paused
    // player, a hidden item or one without a window yields false.
    media::DisplayAwake::instance().hold(this, awake);
    if (awake == m_awake)
        return;
    m_awake = awake;
    emit keepsDisplayAwakeChanged();
}
