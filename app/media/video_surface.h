#pragma once

// The picture of a player: a scene item that renders the bound player's video through the
// engine's render API, scaled by `fit`, black wherever the picture does not reach and before the
// first frame. Under OpenGL the engine draws into a framebuffer of the item; under the software
// scene renderer into a picture in memory that the scene paints. It has no controls of its own and
// takes no input. While its player plays and the item is shown, it keeps the display awake.
//
// A player shows on one surface at a time. Replacing a surface (a layout that rebuilds its
// items) is fine: the picture moves to the next surface that binds the player, or to one that
// bound it meanwhile, once the surface that shows it goes or lets go of the player. A player
// that is not the engine's own (the test fake) shows black.

#include "media/media_player.h"

#include <QPointer>
#include <QQuickItem>

#include <memory>

namespace media {
struct RenderBinding;
struct SurfaceRelay;
} // namespace media

class VideoSurface : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(MediaPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(PictureFit::Value fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY frameRendered)
    Q_PROPERTY(bool keepsDisplayAwake READ keepsDisplayAwake NOTIFY keepsDisplayAwakeChanged)

public:
    explicit VideoSurface(QQuickItem *parent = nullptr);
    ~VideoSurface() override;

    MediaPlayer *player() const { return m_player.data(); }
    void setPlayer(MediaPlayer *player);
    PictureFit::Value fit() const { return m_fit; }
    void setFit(PictureFit::Value fit);
    // Frames of the player's video drawn so far.
    int framesRendered() const { return m_frames; }
    bool keepsDisplayAwake() const { return m_awake; }

signals:
    void playerChanged();
    void fitChanged();
    // A new frame of the video is on screen (UI thread, once the window showed the frame that
    // holds it).
    void frameRendered();
    void keepsDisplayAwakeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    friend struct media::RenderBinding;
    friend struct media::SurfaceRelay;

    // The view that draws (a child filling the item) is asked for a new frame.
    Q_INVOKABLE void requestFrame();
    void onFrameRendered();
    void updateAwake();
    void releasePlayer();
    void watchWindow(QQuickWindow *window);

    QPointer<MediaPlayer> m_player;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_swapConnection;
    PictureFit::Value m_fit = PictureFit::Contain;
    std::shared_ptr<media::SurfaceRelay> m_relay;
    QQuickItem *m_view = nullptr;
    int m_frames = 0;
    // No picture of the bound player has been on screen yet.
    bool m_awaitingPicture = false;
    // A draw of the window at once is on its way (see requestFrame).
    bool m_drawQueued = false;
    bool m_awake = false;
    // Frames in which the renderer tries again to get the picture, held by another surface a
    // moment ago (its renderer may let go only in the same frame as this one tries).
    int m_renderRetries = 0;
};
