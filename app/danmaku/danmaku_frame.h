#pragma once

// What the danmaku overlay draws: the comments the timeline has placed and the clock value to
// draw them at. A frame refers to the timeline's own `active` list (no copy is made each display
// frame), so it is only valid while that timeline lives; the next advance changes the list in
// place. The overlay reads it only while it lays out its nodes, on the UI thread.

#include "danmaku/danmaku_timeline.h"

#include <QObject>

#include <vector>

class DanmakuFrame {
public:
    // The empty frame: no comments, position 0.
    DanmakuFrame();
    DanmakuFrame(const std::vector<ActiveDanmaku> &items, double position);

    // The one shared empty frame the player starts with and returns to.
    static const DanmakuFrame &empty();

    const std::vector<ActiveDanmaku> &items() const { return *m_items; }
    double position() const { return m_position; }
    // The same list object (not equal contents) and the same clock value.
    bool sameAs(const std::vector<ActiveDanmaku> &items, double position) const
    {
        return m_items == &items && m_position == position;
    }
    bool refersTo(const std::vector<ActiveDanmaku> &items) const { return m_items == &items; }

private:
    const std::vector<ActiveDanmaku> *m_items;
    double m_position;
};

// The observable frame: the player state owns one and publishes into it; overlays listen.
class DanmakuFrames : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const DanmakuFrame &frame() const { return m_frame; }
    // Replaces the frame and tells the listeners.
    void publish(const DanmakuFrame &frame);
    // The timeline behind the frames is going away: back to the empty frame for good.
    void release();
    bool released() const { return m_released; }
    // How many frames were published, for tests and measurements.
    quint64 publications() const { return m_publications; }

signals:
    void published();

private:
    DanmakuFrame m_frame;
    bool m_released = false;
    quint64 m_publications = 0;
};
