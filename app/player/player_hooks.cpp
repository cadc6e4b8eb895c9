// Seams of the player's later parts: the danmaku feed, its ticker, sending and its switch, and
// the watch-together room. Each keeps the signature its callers use; until its part is in, it
// does (almost) nothing.

#include "player/advanced_player_window_state.h"

#include "core/detach.h"

void AdvancedPlayerWindowState::resetDanmakuTimeline()
{
    m_danmakuTimeline.reset();
}

QCoro::Task<> AdvancedPlayerWindowState::loadDanmaku()
{
    co_return;
}

void AdvancedPlayerWindowState::updateDanmaku(Ms) { }

void AdvancedPlayerWindowState::stopDanmakuTicker() { }

QCoro::Task<> AdvancedPlayerWindowState::setDanmakuEnabled(bool enabled)
{
    m_danmakuEnabled = enabled;
    notify();
    co_return;
}

QCoro::Task<> AdvancedPlayerWindowState::sendDanmaku(QString)
{
    co_return;
}

void AdvancedPlayerWindowState::startSetDanmakuEnabled(bool enabled)
{
    core::detach(setDanmakuEnabled(enabled));
}

void AdvancedPlayerWindowState::startSendDanmaku(const QString &text)
{
    core::detach(sendDanmaku(text));
}
