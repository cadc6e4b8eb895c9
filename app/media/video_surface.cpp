#include "media/video_surface.h"

#include "media/display_awake.h"
#include "media/mpv_core.h"
#include "media/mpv_library.h"
#include "media/mpv_player.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QQuickFramebufferObject>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>

#include <atomic>
#include <mutex>
#include <new>

namespace media {

// Carries the engine's calls (its own threads) and the render thread's news to the item on the
// UI thread. The item clears `surface` before it goes, under the lock, so nothing is posted to a
// destroyed item.
struct SurfaceRelay {
    std::mutex mutex;
    VideoSurface *surface = nullptr;
    // A new picture went into the frame being drawn; it counts once that frame is on screen.
    std::atomic<bool> pictureDrawn { false };

    void requestUpdate()
    {
        std::lock_guard lock(mutex);
        if (surface)
            QMetaObject::invokeMethod(surface, "requestFrame", Qt::QueuedConnection);
    }

    void frameDrawn() { pictureDrawn.store(true); }

    // The window's frameSwapped, on whichever thread shows the frames.
    void frameSwapped()
    {
        if (!pictureDrawn.exchange(false))
            return;
        std::lock_guard lock(mutex);
        if (surface)
            QMetaObject::invokeMethod(
                surface, &VideoSurface::onFrameRendered, Qt::QueuedConnection);
    }
};

} // namespace media

namespace {

constexpr int kRenderRetries = 3;

void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    return reinterpret_cast<void *>(context->getProcAddress(QByteArray(name)));
}

void onEngineUpdate(void *context)
{
    static_cast<media::SurfaceRelay *>(context)->requestUpdate();
}

} // namespace

namespace media {

// A view's render context over the bound player's engine instance, which it keeps alive for as
// long as the context lives.
struct RenderBinding {
    std::shared_ptr<MpvCore> core;
    std::shared_ptr<SurfaceRelay> relay;
    mpv_render_context *context = nullptr;

    // The instance the surface's player renders from now (null: none or not the engine's).
    static std::shared_ptr<MpvCore> coreOf(VideoSurface *surface)
    {
        auto *player = qobject_cast<MpvPlayer *>(surface->m_player.data());
        return player ? player->renderCore() : nullptr;
    }

    // Creates the context over `params` (after the previous one went). Another surface may
    // still hold the player's picture: a failure tries again in the next frames, a few times.
    void create(VideoSurface *surface, std::shared_ptr<MpvCore> from, mpv_render_param *params)
    {
        relay = surface->m_relay;
        if (!from)
            return;
        if (mpv().render_context_create(&context, from->handle(), params) < 0) {
            context = nullptr;
            if (surface->m_renderRetries > 0 && relay) {
                --surface->m_renderRetries;
                relay->requestUpdate();
            }
            return;
        }
        core = std::move(from);
        mpv().render_context_set_update_callback(context, onEngineUpdate, relay.get());
        qobject_cast<MpvPlayer *>(surface->m_player.data())->noteRenderContext(surface);
    }

    void free()
    {
        if (context) {
            mpv().render_context_set_update_callback(context, nullptr, nullptr);
            mpv().render_context_free(context);
            context = nullptr;
        }
        // Last reference gone: the engine instance is destroyed (off this thread).
        core.reset();
    }
};

} // namespace media

// The OpenGL view: the engine draws into the item's framebuffer on the render thread.
class GlVideoView : public QQuickFramebufferObject {
public:
    explicit GlVideoView(VideoSurface *surface)
        : QQuickFramebufferObject(surface), m_surface(surface)
    {
    }

    VideoSurface *surface() const { return m_surface; }
    Renderer *createRenderer() const override;

private:
    VideoSurface *m_surface;
};

class VideoSurfaceRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~VideoSurfaceRenderer() override { release(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        VideoSurface *surface = static_cast<GlVideoView *>(item)->surface();
        std::shared_ptr<media::MpvCore> core = media::RenderBinding::coreOf(surface);
        if (core == m_binding.core)
            return;
        release();
        mpv_opengl_init_params gl { glProcAddress, nullptr };
        // Neither advanced control nor anything else: the engine renders on its own schedule and
        // never waits for this thread.
        mpv_render_param params[] = {
            { MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL) },
            { MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl },
            { MPV_RENDER_PARAM_INVALID, nullptr },
        };
        m_binding.create(surface, std::move(core), params);
    }

    void render() override
    {
        QOpenGLContext *gl = QOpenGLContext::currentContext();
        if (!m_binding.context) {
            gl->functions()->glClearColor(0, 0, 0, 1);
            gl->functions()->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        const std::uint64_t flags = media::mpv().render_context_update(m_binding.context);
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
        media::mpv().render_context_render(m_binding.context, params);
        QQuickOpenGLUtils::resetOpenGLState();
        if ((flags & MPV_RENDER_UPDATE_FRAME) && m_binding.relay)
            m_binding.relay->frameDrawn();
    }

private:
    void release()
    {
        if (m_binding.context && !QOpenGLContext::currentContext()) {
            // Freeing without the context current would crash inside the driver, and the engine
            // must outlive a context that was not freed: keep both for the rest of the process
            // rather than risk either.
            new std::shared_ptr<media::MpvCore>(std::move(m_binding.core));
            m_binding.context = nullptr;
            return;
        }
        m_binding.free();
    }

    media::RenderBinding m_binding;
};

QQuickFramebufferObject::Renderer *GlVideoView::createRenderer() const
{
    return new VideoSurfaceRenderer;
}

// The picture of the software view: one frame buffer in memory, which the engine draws into
// while the scene is synchronised and the scene's painter shows from directly. The node owns
// the buffer, so it lives as long as the scene may paint it; drawing (sync) and painting
// (render) never overlap, so one buffer does.
class SoftwareVideoNode : public QSGRenderNode {
public:
    explicit SoftwareVideoNode(QQuickWindow *window) : m_window(window) { }

    QImage &frame() { return m_frame; }
    void setSize(const QSizeF &size) { m_size = size; }

    void render(const RenderState *state) override
    {
        QSGRendererInterface *rif = m_window->rendererInterface();
        auto *painter = static_cast<QPainter *>(
            rif->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!painter || m_frame.isNull())
            return;
        // The clip first: setting it after the transform would map it a second time.
        const QRegion *clip = state->clipRegion();
        if (clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        const QRectF target(QPointF(0, 0), m_size);
        // The frame is made at the size it is shown, so this is a plain copy; only a frame
        // made before a resize reached the engine is scaled.
        painter->setRenderHint(QPainter::SmoothPixmapTransform,
            QSizeF(m_frame.size()) != m_size * m_window->effectiveDevicePixelRatio());
        painter->drawImage(target, m_frame);
    }

    StateFlags changedStates() const override { return {}; }
    // Opaque: the scene need not paint what lies underneath.
    RenderingFlags flags() const override { return BoundedRectRendering | OpaqueRendering; }
    QRectF rect() const override { return QRectF(QPointF(0, 0), m_size); }

private:
    QQuickWindow *m_window;
    QImage m_frame;
    QSizeF m_size;
};

// The software view: the engine scales and converts the frame into the picture node's buffer
// while the scene is synchronised, only when it has a new picture, and the scene paints it over
// black.
class SoftwareVideoView : public QQuickItem {
public:
    explicit SoftwareVideoView(VideoSurface *surface) : QQuickItem(surface), m_surface(surface)
    {
        setFlag(ItemHasContents);
    }
    ~SoftwareVideoView() override { m_binding.free(); }

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override
    {
        const bool rebound = bind();
        auto *background = static_cast<QSGRectangleNode *>(old);
        if (!background) {
            background = window()->createRectangleNode();
            background->setColor(Qt::black);
        }
        const QSize pixels = (size() * window()->effectiveDevicePixelRatio()).toSize();
        if (!m_binding.context || pixels.isEmpty()) {
            removePicture(background);
            showBlack(background, true);
            return background;
        }
        const std::uint64_t flags = media::mpv().render_context_update(m_binding.context);
        auto *picture = static_cast<SoftwareVideoNode *>(background->firstChild());
        const bool fresh = !picture;
        if (fresh)
            picture = new SoftwareVideoNode(window());
        QImage &frame = picture->frame();
        const bool resized = frame.size() != pixels;
        // The engine asks for every frame it wants shown, redraws included; between those the
        // picture on screen is still right, and a scene without changes paints nothing.
        if (!fresh && !resized && !rebound && !(flags & MPV_RENDER_UPDATE_FRAME))
            return background;
        if (resized)
            frame = makeFrame(pixels);
        if (frame.isNull() || !renderInto(frame, pixels)) {
            if (fresh)
                delete picture;
            else
                removePicture(background);
            showBlack(background, true);
            return background;
        }
        picture->setSize(size());
        if (fresh)
            background->appendChildNode(picture);
        showBlack(background, false);
        picture->markDirty(QSGNode::DirtyMaterial);
        if ((flags & MPV_RENDER_UPDATE_FRAME) && m_binding.relay)
            m_binding.relay->frameDrawn();
        return background;
    }

private:
    // Bytes in increasing address order; the engine leaves the fourth undefined (often 0), where
    // the opaque 32-bit format promises 0xFF: see makeOpaque.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    static constexpr const char *kPixelFormat = "bgr0";
#else
    static constexpr const char *kPixelFormat = "0rgb";
#endif

    bool renderInto(QImage &frame, const QSize &pixels)
    {
        int sizeParam[2] = { pixels.width(), pixels.height() };
        std::size_t stride = static_cast<std::size_t>(frame.bytesPerLine());
        // Never hold the scene back to wait for a frame's display time.
        int blockForTargetTime = 0;
        mpv_render_param params[] = {
            { MPV_RENDER_PARAM_SW_SIZE, sizeParam },
            { MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(kPixelFormat) },
            { MPV_RENDER_PARAM_SW_STRIDE, &stride },
            { MPV_RENDER_PARAM_SW_POINTER, frame.bits() },
            { MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime },
            { MPV_RENDER_PARAM_INVALID, nullptr },
        };
        if (media::mpv().render_context_render(m_binding.context, params) < 0)
            return false;
        makeOpaque(frame);
        return true;
    }

    // The painter copies an opaque picture's words as they are, so a pad byte of 0 would become
    // the window's alpha: whatever is drawn over the video with some transparency (a dimmed
    // surround, the comments) then leaves the window see-through there, and a display that
    // honours alpha shows the picture paler. One pass per new frame sets it; the lines are whole
    // 64-byte blocks (see makeFrame), so it walks the buffer as one run, two pixels a word.
    static void makeOpaque(QImage &frame)
    {
        auto *words = reinterpret_cast<quint64 *>(frame.bits());
        const qsizetype count = frame.sizeInBytes() / qsizetype(sizeof(quint64));
        for (qsizetype i = 0; i < count; ++i)
            words[i] |= 0xFF000000FF000000ull;
    }

    // Lines and start aligned to 64 bytes, the engine's fast path. Null when out of memory.
    static QImage makeFrame(const QSize &size)
    {
        constexpr std::align_val_t kAlignment { 64 };
        const qsizetype stride = (qsizetype(size.width()) * 4 + 63) / 64 * 64;
        void *bits = ::operator new(
            static_cast<std::size_t>(stride * size.height()), kAlignment, std::nothrow);
        if (!bits)
            return QImage();
        QImage frame(
            static_cast<uchar *>(bits), size.width(), size.height(), stride, QImage::Format_RGB32,
            [](void *data) { ::operator delete(data, kAlignment); }, bits);
        frame.fill(Qt::black);
        return frame;
    }

    // The black under the picture, only while there is none: the engine draws the picture's
    // bars itself, so a picture covers the whole item. Beneath an opaque picture the black is not
    // painted anyway, but through a fade (the item less than opaque) it would be, every frame.
    void showBlack(QSGRectangleNode *background, bool shown)
    {
        const QRectF rect = shown ? boundingRect() : QRectF();
        if (background->rect() != rect)
            background->setRect(rect);
    }

    static void removePicture(QSGNode *background)
    {
        if (QSGNode *picture = background->firstChild()) {
            background->removeChildNode(picture);
            delete picture;
        }
    }

    // The player's engine instance changed (bound, replaced, disposed): a new render context.
    // True when it did.
    bool bind()
    {
        std::shared_ptr<media::MpvCore> core = media::RenderBinding::coreOf(m_surface);
        if (core == m_binding.core)
            return false;
        m_binding.free();
        mpv_render_param params[] = {
            { MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW) },
            { MPV_RENDER_PARAM_INVALID, nullptr },
        };
        m_binding.create(m_surface, std::move(core), params);
        return true;
    }

    VideoSurface *m_surface;
    media::RenderBinding m_binding;
};

VideoSurface::VideoSurface(QQuickItem *parent)
    : QQuickItem(parent), m_relay(std::make_shared<media::SurfaceRelay>())
{
    m_relay->surface = this;
    // The scene renderer is chosen for the whole process before the first window.
    if (QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
        m_view = new SoftwareVideoView(this);
    else
        m_view = new GlVideoView(this);
    watchWindow(window());
}

void VideoSurface::watchWindow(QQuickWindow *window)
{
    disconnect(m_swapConnection);
    m_swapConnection = {};
    if (!window)
        return;
    m_swapConnection = connect(
        window, &QQuickWindow::frameSwapped, this, [relay = m_relay] { relay->frameSwapped(); },
        Qt::DirectConnection);
}

void VideoSurface::requestFrame()
{
    m_view->update();
    // The window draws an update some milliseconds after it is asked for one, so that changes
    // made meanwhile go into the same frame. Until the player's first picture is on screen (the
    // render context made, the first frame drawn) the surface asks only a few times, and each
    // step is what the viewer waits for: the window draws at once then (once for the requests
    // of one pass of the event loop). The delayed draw still comes (the software renderer and
    // the threaded loop then find nothing changed; the basic OpenGL loop renders the scene once
    // more), and until it has, a window's later requests wait for it.
    if (!m_awaitingPicture || m_drawQueued || !window())
        return;
    m_drawQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_drawQueued = false;
            if (QQuickWindow *shown = window(); shown && m_awaitingPicture) {
                QEvent draw(QEvent::UpdateRequest);
                QCoreApplication::sendEvent(shown, &draw);
            }
        },
        Qt::QueuedConnection);
}

void VideoSurface::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    m_view->setSize(newGeometry.size());
}

VideoSurface::~VideoSurface()
{
    {
        std::lock_guard lock(m_relay->mutex);
        m_relay->surface = nullptr;
    }
    releasePlayer();
    // The view's render context goes before the player's engine reference does.
    delete std::exchange(m_view, nullptr);
    media::DisplayAwake::instance().hold(this, false);
}

void VideoSurface::setPlayer(MediaPlayer *player)
{
    if (m_player == player)
        return;
    releasePlayer();
    m_player = player;
    m_awaitingPicture = player != nullptr;
    if (player) {
        m_connections << connect(
            player, &MediaPlayer::playingChanged, this, &VideoSurface::updateAwake);
        m_connections << connect(player, &MediaPlayer::disposedChanged, this, [this] {
            requestFrame();
            updateAwake();
        });
        m_connections << connect(player, &QObject::destroyed, this, [this] {
            requestFrame();
            updateAwake();
        });
        if (auto *mpv = qobject_cast<MpvPlayer *>(player)) {
            mpv->applyFit(m_fit);
            // Another surface held the picture when this one bound the player: try again once
            // it has let go.
            m_connections << connect(mpv, &MpvPlayer::renderContextReleased, this, [this] {
                m_renderRetries = kRenderRetries;
                m_awaitingPicture = true;
                requestFrame();
            });
        }
    }
    requestFrame();
    updateAwake();
    emit playerChanged();
}

void VideoSurface::releasePlayer()
{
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
    requestFrame();
    emit fitChanged();
}

void VideoSurface::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        watchWindow(value.window);
        // A surface bound before it was in a window asks again, so its first steps are drawn at
        // once there too.
        if (value.window && m_awaitingPicture)
            requestFrame();
    }
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateAwake();
}

void VideoSurface::onFrameRendered()
{
    m_awaitingPicture = false;
    ++m_frames;
    emit frameRendered();
}

void VideoSurface::updateAwake()
{
    const bool awake
        = m_player && !m_player->disposed() && m_player->playing() && isVisible() && window();
    media::DisplayAwake::instance().hold(this, awake);
    if (awake == m_awake)
        return;
    m_awake = awake;
    emit keepsDisplayAwakeChanged();
}
