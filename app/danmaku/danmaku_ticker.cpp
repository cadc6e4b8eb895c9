#include "danmaku/danmaku_ticker.h"

#include <QAbstractAnimation>
#include <QPointer>

namespace {

// An animation without end: its current time is the time since it started, and the animation
// driver updates it once per frame.
class FrameAnimation : public QAbstractAnimation {
public:
    explicit FrameAnimation(DanmakuTicker::Callback callback) : m_callback(std::move(callback)) { }

    int duration() const override { return -1; }

    void drop() { m_callback = nullptr; }
    void arm() { m_armed = true; }

protected:
    void updateCurrentTime(int currentTime) override
    {
        // Starting updates the time to 0 at once, before the owner holds the ticker; the owner
        // hears from the first frame on. The callback may end the ticker, and with it this
        // animation: that is deleted later.
        if (!m_armed)
            return;
        if (DanmakuTicker::Callback callback = m_callback)
            callback(std::chrono::milliseconds(currentTime));
    }

private:
    DanmakuTicker::Callback m_callback;
    bool m_armed = false;
};

class FrameTicker : public DanmakuTicker {
public:
    explicit FrameTicker(Callback callback) : m_animation(new FrameAnimation(std::move(callback)))
    {
        m_animation->start();
        m_animation->arm();
    }
    ~FrameTicker() override
    {
        if (FrameAnimation *animation = m_animation.data()) {
            animation->drop();
            animation->stop();
            animation->deleteLater();
        }
    }

private:
    QPointer<FrameAnimation> m_animation;
};

} // namespace

std::unique_ptr<DanmakuTicker> startFrameTicker(DanmakuTicker::Callback callback)
{
    return std::make_unique<FrameTicker>(std::move(callback));
}
