#pragma once

// The danmaku layer over the video: a transparent item that takes no pointer input (clicks go
// to the picture below) and shows the frames the player publishes. Each visible comment is one
// textured node showing its cached text image, so a frame moves nodes and lays out no text;
// both the software renderer (machines without a graphics processor) and the OpenGL renderer
// draw such nodes.
//
// A new frame, a changed setting or a new size makes a new painter; when it would draw
// differently from the last one (DanmakuPainter::shouldRepaint), the item lays the comments out
// again in its polish step, on the UI thread, where it reads the frame's comment list; the render
// step only moves the prepared images into nodes. Textures are made and released per window on
// its render thread; a node keeps its image (and texture) alive however the shared text cache
// is emptied meanwhile.

#include "danmaku/danmaku_frame.h"
#include "danmaku/danmaku_painter.h"

#include <QPointer>
#include <QQuickItem>

#include <vector>

class DanmakuOverlay : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(DanmakuFrames *frames READ frames WRITE setFrames NOTIFY settingsChanged)
    // The danmaku opacity setting (folded into each comment's colour; the item's own `opacity`
    // is left alone).
    Q_PROPERTY(
        double danmakuOpacity READ danmakuOpacity WRITE setDanmakuOpacity NOTIFY settingsChanged)
    Q_PROPERTY(double fontScale READ fontScale WRITE setFontScale NOTIFY settingsChanged)
    Q_PROPERTY(double displayArea READ displayArea WRITE setDisplayArea NOTIFY settingsChanged)
    Q_PROPERTY(int laneCount READ laneCount WRITE setLaneCount NOTIFY settingsChanged)
    // Comments on screen after the last layout.
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)

public:
    explicit DanmakuOverlay(QQuickItem *parent = nullptr);
    ~DanmakuOverlay() override;

    DanmakuFrames *frames() const { return m_frames; }
    void setFrames(DanmakuFrames *frames);
    double danmakuOpacity() const { return m_opacity; }
    void setDanmakuOpacity(double value);
    double fontScale() const { return m_fontScale; }
    void setFontScale(double value);
    double displayArea() const { return m_displayArea; }
    void setDisplayArea(double value);
    int laneCount() const { return m_laneCount; }
    void setLaneCount(int value);

    int shownCount() const { return m_shownCount; }
    // Layouts carried out, and what the last one placed (for tests and measurements).
    quint64 layouts() const { return m_layouts; }
    const std::vector<DanmakuDrawn> &lastLayout() const { return m_drawn; }

signals:
    void settingsChanged();
    void shownChanged();
    // A layout reached the scene graph (emitted on the render thread).
    void nodesUpdated();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // A new painter from the current frame and settings; laid out again when it draws
    // differently (or `always`).
    void refresh(bool always = false);
    DanmakuFrame currentFrame() const;

    QPointer<DanmakuFrames> m_frames;
    QMetaObject::Connection m_framesConnection;
    double m_opacity = 1;
    double m_fontScale = 1;
    double m_displayArea = 0.5;
    int m_laneCount = 4;

    DanmakuPainter m_painter;
    // Prepared by the polish step, taken by the render step.
    std::vector<DanmakuDrawn> m_drawn;
    bool m_nodesStale = false;
    int m_shownCount = 0;
    quint64 m_layouts = 0;
};

namespace danmaku {

// Registers the danmaku types of the "Yarlo" QML module.
void registerQmlTypes();

} // namespace danmaku
