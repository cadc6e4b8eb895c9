// Seams of the player's later parts: the controls' auto-hide, the danmaku feed and its ticker,
// the details column's comments and related titles, and the watch-together room. Each keeps the
// signature its callers use; until its part is in, it does nothing.

#include "player/advanced_player_window_state.h"

void AdvancedPlayerWindowState::armControls() { }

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

QCoro::Task<> AdvancedPlayerWindowState::loadCommentsAndRelated()
{
    co_return;
}

QCoro::Task<> AdvancedPlayerWindowState::openWatchTogether(QString)
{
    co_return;
}

QCoro::Task<> AdvancedPlayerWindowState::leaveWatchRoom(bool)
{
    co_return;
}
