/*
 * Holds the frame overlays draw and signals each change, until release ends publishing for good.
 */
#include "danmaku/danmaku_frame.h"

namespace {

const std::vector<ActiveDanmaku> &emptyList()
{
    // Static, so a default frame's pointer is never null and stays valid after any timeline is
    // gone.
    static const std::vector<ActiveDanmaku> none;
    return none;
}

} // namespace

DanmakuFrame::DanmakuFrame() : m_items(&emptyList()), m_position(0) { }

DanmakuFrame::DanmakuFrame(const std::vector<ActiveDanmaku> &items, double position)
    : m_items(&items), m_position(position)
{
}

const DanmakuFrame &DanmakuFrame::empty()
{
    static const DanmakuFrame frame;
    return frame;
}

void DanmakuFrames::publish(const DanmakuFrame &frame)
{
    if (m_released)
        return;
    m_frame = frame;
    ++m_publications;
    emit published();
}

void DanmakuFrames::release()
{
    if (m_released)
        return;
    m_frame = DanmakuFrame::empty();
    ++m_publications;
    // Set before the signal, so listeners already see released() as true.
    m_released = true;
    emit published();
}
