// Seams of the player's later parts: the watch-together room. Each keeps the signature its
// callers use; until its part is in, it does (almost) nothing.

#include "player/advanced_player_window_state.h"

#include "core/detach.h"

QCoro::Task<> AdvancedPlayerWindowState::openWatchTogether(QString)
{
    co_return;
}

QCoro::Task<> AdvancedPlayerWindowState::leaveWatchRoom(bool)
{
    co_return;
}

void AdvancedPlayerWindowState::startOpenWatchTogether()
{
    core::detach(openWatchTogether());
}
