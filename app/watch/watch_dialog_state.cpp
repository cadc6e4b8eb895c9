/*
 * Keeps the room code and password being typed, emitting changed only on a real difference, and
 * packs them into create, join or leave requests.
 */
#include "watch/watch_dialog_state.h"

void AdvWatchDialogState::setRoomCode(const QString &code)
{
    // Cut before the comparison, so extra characters typed after a full code change nothing and
    // emit nothing.
    const QString kept = code.left(kCodeLength);
    if (kept == m_roomCode)
        return;
    m_roomCode = kept;
    emit changed();
}

void AdvWatchDialogState::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit changed();
}

void AdvWatchDialogState::open(const QString &suggestedCode)
{
    setRoomCode(suggestedCode);
    setPassword(QString());
}

AdvWatchRequest AdvWatchDialogState::createRequest() const
{
    return AdvWatchRequest { true, false, QString(), m_password };
}

AdvWatchRequest AdvWatchDialogState::joinRequest() const
{
    return AdvWatchRequest { false, false, m_roomCode, m_password };
}

AdvWatchRequest AdvWatchDialogState::leaveRequest() const
{
    return AdvWatchRequest { false, true, QString(), QString() };
}
