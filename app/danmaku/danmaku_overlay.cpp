#include "danmaku/danmaku_overlay.h"

#include "danmaku/danmaku_panel_state.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGRectangleNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include <cmath>
#include <memory>
#include <unordered_map>

namespace {

// A texture no comment has shown for this many layouts is released; a window seldom shows
// more distinct texts than this at once, so past it the unused ones go at once.
constexpr quint64 kTextureIdleLayouts = 120;
constexpr std::size_t kTextureSoftLimit = 1024;

// The layer's scene graph: one image node per comment on screen, and the window's textures of
// the text images those nodes show. Lives and dies on the render thread. An identity transform
// rather than a plain node: the software renderer places a node added later by the state it
// recorded for its parent, and it records none for plain nodes (a comment would be drawn at the
// window's origin instead of the overlay's).
class DanmakuRootNode : public QSGTransformNode {
public:
    struct Texture {
        // Keeps the image (and so the texture's source) alive whatever the text cache does.
        DanmakuTextImagePtr image;
        std::unique_ptr<QSGTexture> texture;
        quint64 usedAt = 0;
    };

    QSGTexture *textureFor(QQuickWindow *window, const DanmakuTextImagePtr &image)
    {
        Texture &entry = m_textures[image.get()];
        if (!entry.texture) {
            entry.image = image;
            entry.texture.reset(window->createTextureFromImage(image->image,
                QQuickWindow::CreateTextureOptions(
                    QQuickWindow::TextureHasAlphaChannel | QQuickWindow::TextureCanUseAtlas)));
        }
        entry.usedAt = m_layout;
        return entry.texture.get();
    }

    void show(QQuickWindow *window, const std::vector<DanmakuDrawn> &drawn, QSizeF size)
    {
        ++m_layout;
        coverWhenCrowded(window, drawn, size);
        const double ratio = window->effectiveDevicePixelRatio();
        // Whole device pixels: the text stays as sharp as it was rendered.
        const auto snap = [ratio](double v) { return std::round(v * ratio) / ratio; };
        std::size_t used = 0;
        for (const DanmakuDrawn &comment : drawn) {
            QSGTexture *texture = textureFor(window, comment.image);
            if (!texture)
                continue;
            const QSizeF size = comment.image->logicalSize();
            const QRectF rect(snap(comment.x), snap(comment.y), size.width(), size.height());
            if (used < m_nodes.size()) {
                QSGImageNode *node = m_nodes[used];
                if (node->texture() != texture)
                    node->setTexture(texture);
                if (node->rect() != rect)
                    node->setRect(rect);
            } else {
                // The software renderer reads the texture as soon as the node joins the tree.
                QSGImageNode *node = window->createImageNode();
                node->setOwnsTexture(false);
                node->setFiltering(QSGTexture::Nearest);
                node->setTexture(texture);
                node->setRect(rect);
                appendChildNode(node);
                m_nodes.push_back(node);
            }
            ++used;
        }
        while (m_nodes.size() > used) {
            QSGImageNode *node = m_nodes.back();
            m_nodes.pop_back();
            removeChildNode(node);
            delete node;
        }
        // Only textures that no node shows now are released.
        const bool crowded = m_textures.size() > kTextureSoftLimit;
        if (crowded || m_layout % 30 == 0) {
            std::erase_if(m_textures, [this, crowded](const auto &entry) {
                const quint64 usedAt = entry.second.usedAt;
                return usedAt != m_layout && (crowded || usedAt + kTextureIdleLayouts < m_layout);
            });
        }
    }

private:
    // The software renderer repaints the union of every moved node's old and new place, kept as
    // a region of rectangles; with a screen full of moving comments that region has hundreds of
    // rectangles, and working it (and handing each piece to the display) costs far more than
    // repainting the overlay as one rectangle. So while the comments' pictures cover more than
    // a third of the overlay, an invisible rectangle over all of it is marked changed on each
    // frame, which makes the changed area that one rectangle. (Measured at 1920 x 1080: 500
    // comments cost about half as much; 50 comments cost more, so it is left off for few.)
    void coverWhenCrowded(QQuickWindow *window, const std::vector<DanmakuDrawn> &drawn, QSizeF size)
    {
        if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            return;
        double covered = 0;
        for (const DanmakuDrawn &comment : drawn) {
            const QSizeF picture = comment.image->logicalSize();
            covered += picture.width() * picture.height();
        }
        const bool crowded = covered * 3 > size.width() * size.height();
        if (!crowded) {
            if (m_cover) {
                removeChildNode(m_cover);
                delete m_cover;
                m_cover = nullptr;
            }
            return;
        }
        const QRectF whole(QPointF(0, 0), size);
        if (!m_cover) {
            m_cover = window->createRectangleNode();
            m_cover->setColor(Qt::transparent);
            m_cover->setRect(whole);
            prependChildNode(m_cover);
        } else if (m_cover->rect() != whole) {
            m_cover->setRect(whole);
        }
        m_cover->markDirty(QSGNode::DirtyMaterial);
    }

    std::vector<QSGImageNode *> m_nodes;
    QSGRectangleNode *m_cover = nullptr;
    std::unordered_map<const DanmakuTextImage *, Texture> m_textures;
    quint64 m_layout = 0;
};

} // namespace

DanmakuOverlay::DanmakuOverlay(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setClip(true);
    // Clicks, taps and the wheel go to what lies below.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAcceptTouchEvents(false);
}

DanmakuOverlay::~DanmakuOverlay() = default;

void DanmakuOverlay::setFrames(DanmakuFrames *frames)
{
    if (m_frames == frames)
        return;
    disconnect(m_framesConnection);
    if (m_frames)
        disconnect(m_frames, &QObject::destroyed, this, nullptr);
    m_frames = frames;
    if (frames) {
        m_framesConnection
            = connect(frames, &DanmakuFrames::published, this, [this] { refresh(); });
        // The state goes, and its timeline with it: nothing of it may be read after.
        connect(frames, &QObject::destroyed, this, [this] { refresh(true); });
    }
    refresh(true);
    emit settingsChanged();
}

void DanmakuOverlay::setDanmakuOpacity(double value)
{
    if (m_opacity == value)
        return;
    m_opacity = value;
    refresh();
    emit settingsChanged();
}

void DanmakuOverlay::setFontScale(double value)
{
    if (m_fontScale == value)
        return;
    m_fontScale = value;
    refresh();
    emit settingsChanged();
}

void DanmakuOverlay::setDisplayArea(double value)
{
    if (m_displayArea == value)
        return;
    m_displayArea = value;
    refresh();
    emit settingsChanged();
}

void DanmakuOverlay::setLaneCount(int value)
{
    if (m_laneCount == value)
        return;
    m_laneCount = value;
    refresh();
    emit settingsChanged();
}

DanmakuFrame DanmakuOverlay::currentFrame() const
{
    if (!m_frames || m_frames->released())
        return DanmakuFrame::empty();
    return m_frames->frame();
}

void DanmakuOverlay::refresh(bool always)
{
    DanmakuPainter next(currentFrame(), m_opacity, m_fontScale, m_displayArea, m_laneCount);
    if (!always && !next.shouldRepaint(m_painter))
        return;
    m_painter = next;
    polish();
}

void DanmakuOverlay::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        refresh(true);
}

void DanmakuOverlay::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window)
        refresh(true);
}

void DanmakuOverlay::updatePolish()
{
    // The frame's list belongs to a timeline that lives only as long as its frame source.
    if (!m_frames || m_frames->released())
        m_painter = DanmakuPainter();
    m_painter.paint(width(), height(), m_drawn);
    m_nodesStale = true;
    ++m_layouts;
    const int shown = int(m_drawn.size());
    if (shown != m_shownCount) {
        m_shownCount = shown;
        emit shownChanged();
    }
    update();
}

QSGNode *DanmakuOverlay::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *root = static_cast<DanmakuRootNode *>(old);
    if (!root)
        root = new DanmakuRootNode();
    if (m_nodesStale && window()) {
        m_nodesStale = false;
        root->show(window(), m_drawn, size());
        emit nodesUpdated();
    }
    return root;
}

namespace danmaku {

void registerQmlTypes()
{
    qmlRegisterType<DanmakuOverlay>("Yarlo", 1, 0, "DanmakuOverlay");
    qmlRegisterUncreatableType<DanmakuFrames>(
        "Yarlo", 1, 0, "DanmakuFrames", QStringLiteral("frames are published by the player"));
    qmlRegisterType<AdvDanmakuPanelState>("Yarlo", 1, 0, "AdvDanmakuPanelState");
}

} // namespace danmaku
