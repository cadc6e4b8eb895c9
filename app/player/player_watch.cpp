// Watch together: the room dialog, entering a room by creating or joining it, the 2-second poll
// through which the host reports its playback and members follow it, the chat, announcing
// newcomers and leaving. The room itself is the backend's; the player keeps the last map it
// answered with.

#include "player/advanced_player_window_state.h"

#include "backend/json_variant.h"
#include "core/bench_marks.h"
#include "core/detach.h"
#include "core/errors.h"
#include "player/player_sources.h"
#include "watch/watch_dialog_state.h"
#include "watch/watch_room.h"
#include "watch/watch_texts.h"

#include <exception>

namespace {

const QString kWatchPanel = QStringLiteral("watch");

const QString kCreatePath = QStringLiteral("/api/v1/watch/create");
const QString kJoinPath = QStringLiteral("/api/v1/watch/join");
const QString kSyncPath = QStringLiteral("/api/v1/watch/sync");
const QString kStatePath = QStringLiteral("/api/v1/watch/state");
const QString kMessagePath = QStringLiteral("/api/v1/watch/message");
const QString kLeavePath = QStringLiteral("/api/v1/watch/leave");

Json roomOf(Json answer)
{
    if (!answer.is_object())
        throw ResponseFormatError();
    return answer;
}

} // namespace

QCoro::Task<> AdvancedPlayerWindowState::openWatchTogether(QString suggestedCode)
{
    if (!json::advTruthy(json::at(m_appConfig, "watchTogetherEnabled"))) {
        showHint(watch::texts::kDisabled);
        co_return;
    }
    if (m_token.isEmpty()) {
        showHint(watch::texts::kLoginFirst);
        co_return;
    }
    if (!m_watchRoom.empty()) {
        showWatchPanel();
        co_return;
    }
    if (m_enteringWatchRoom || !m_shown)
        co_return;

    QPointer guard(this);
    m_enteringWatchRoom = true;
    m_watchDialog.emplace();
    m_watchDialogCode = suggestedCode;
    notify();
    core::benchMark("watch-dialog");
    const core::Completion<QVariant> dialog = *m_watchDialog;
    const QVariant answer = co_await dialog;
    if (!guard)
        co_return;
    m_enteringWatchRoom = false;
    if (!m_shown || !answer.canConvert<AdvWatchRequest>())
        co_return;
    const AdvWatchRequest request = answer.value<AdvWatchRequest>();
    if (request.leave) {
        co_await leaveWatchRoom();
        co_return;
    }

    m_enteringWatchRoom = true;
    try {
        Json room;
        if (request.create) {
            const Json body { { "vod_id", vodId() }, { "vod_name", m_args.title.toStdString() },
                { "episode_name", episodeName().toStdString() }, { "from_index", m_fromIndex },
                { "url_index", m_urlIndex }, { "play_url", m_currentUrl.toStdString() },
                { "progress_seconds", qint64(m_position.count() / 1000) },
                { "is_playing", m_player && m_player->playing() },
                { "password", request.password.toStdString() } };
            room = roomOf(co_await m_api.post(kCreatePath, body, m_token));
        } else {
            const Json body { { "room_code", request.roomCode.toStdString() },
                { "password", request.password.toStdString() } };
            room = roomOf(co_await m_api.post(kJoinPath, body, m_token));
            if (guard && json::integer(json::at(room, "vod_id")) != vodId()) {
                // The backend counts the viewer in the room already; it must not stay listed
                // in a room it never entered.
                const QString code = watch::watchRoomCode(room);
                core::detach(postWatchLeave(code.isEmpty() ? request.roomCode.trimmed() : code));
                throw AppError(watch::texts::kOtherTitle);
            }
        }
        if (!guard)
            co_return;
        if (!m_shown) {
            // The window went while the backend let it in: nobody is there to follow the room.
            core::detach(postWatchLeave(watch::watchRoomCode(room)));
            co_return;
        }
        m_watchRoom = room;
        m_announcedMembers = watch::watchMemberIds(room);
        m_enteringWatchRoom = false;
        core::benchMark("watch-entered", watch::watchRoomCode(room));
        startWatchPolling();
        if (m_shown)
            showWatchPanel();
        showHint(watch::texts::kEntered + json::text(json::at(room, "room_code")));
        if (!watch::watchIsOwner(room))
            co_await applyWatchRoomState(room);
    } catch (...) {
        if (!guard)
            co_return;
        m_enteringWatchRoom = false;
        showHint(cleanError(std::current_exception()));
    }
}

void AdvancedPlayerWindowState::finishWatchDialog(const QVariant &request)
{
    if (!m_watchDialog)
        return;
    core::Completion<QVariant> dialog = *m_watchDialog;
    m_watchDialog.reset();
    m_watchDialogCode.clear();
    if (m_shown)
        notify();
    // The waiting operation goes on from the event loop, after the dialog has gone.
    dialog.succeed(request);
}

void AdvancedPlayerWindowState::showWatchPanel()
{
    m_controlsTimer.stop();
    m_controlsVisible = true;
    m_panel = kWatchPanel;
    notify();
}

void AdvancedPlayerWindowState::startWatchPolling()
{
    m_watchPollTimer.stop();
    connect(&m_watchPollTimer, &QTimer::timeout, this, &AdvancedPlayerWindowState::onWatchPollTick,
        Qt::UniqueConnection);
    connect(this, &AdvancedPlayerWindowState::positionMsChanged, this,
        &AdvancedPlayerWindowState::markWatchPosition, Qt::UniqueConnection);
    m_watchPollTimer.start(m_timings.roomPoll);
    core::detach(pollWatchRoom());
}

void AdvancedPlayerWindowState::markWatchPosition()
{
    if (!m_watchRoom.empty()) {
        core::benchMark("watch-position",
            QStringLiteral("%1:%2 %3").arg(m_fromIndex).arg(m_urlIndex).arg(m_positionMs));
    }
}

void AdvancedPlayerWindowState::onWatchPollTick()
{
    core::detach(pollWatchRoom());
}

QCoro::Task<> AdvancedPlayerWindowState::pollWatchRoom()
{
    const QString code = watch::watchRoomCode(m_watchRoom);
    if (m_watchPolling || m_watchRoom.empty() || m_token.isEmpty() || code.isEmpty())
        co_return;
    QPointer guard(this);
    m_watchPolling = true;
    const bool host = watch::watchIsOwner(m_watchRoom);
    try {
        Json answer;
        if (host) {
            const Json body { { "room_code", code.toStdString() },
                { "episode_name", episodeName().toStdString() }, { "from_index", m_fromIndex },
                { "url_index", m_urlIndex }, { "play_url", m_currentUrl.toStdString() },
                { "progress_seconds", qint64(m_position.count() / 1000) },
                { "is_playing", m_player && m_player->playing() } };
            answer = roomOf(co_await m_api.post(kSyncPath, body, m_token));
        } else {
            const Json body { { "room_code", code.toStdString() } };
            answer = roomOf(co_await m_api.post(kStatePath, body, m_token));
        }
        if (!guard)
            co_return;
        // An answer for a room this window has left since (or left and swapped for another)
        // would put it back into that room, with no poll running.
        if (m_watchRoom.empty() || watch::watchRoomCode(m_watchRoom) != code) {
            m_watchPolling = false;
            co_return;
        }
        if (watch::watchRoomClosed(answer)) {
            co_await leaveWatchRoom(true);
            if (!guard)
                co_return;
            showHint(watch::texts::kDissolved);
            m_watchPolling = false;
            co_return;
        }
        announceWatchMembers(answer);
        m_watchRoom = answer;
        if (!host) {
            co_await applyWatchRoomState(answer);
            if (!guard)
                co_return;
        }
        if (m_shown)
            notify();
    } catch (...) {
        // The next tick asks again.
    }
    if (guard)
        m_watchPolling = false;
}

QCoro::Task<> AdvancedPlayerWindowState::applyWatchRoomState(Json room)
{
    if (m_applyingWatchState || m_switching)
        co_return;
    QPointer guard(this);
    m_applyingWatchState = true;
    std::exception_ptr failure;
    try {
        const qsizetype sources = qsizetype(m_groups.size());
        const int from = sources > 0
            ? adv::clampIndex(json::integer(json::at(room, "from_index")), sources)
            : 0;
        const qsizetype episodes = qsizetype(adv::advEpisodes(m_groups, from).size());
        const int url = adv::clampIndex(json::integer(json::at(room, "url_index")), episodes);
        if (episodes > 0 && (from != m_fromIndex || url != m_urlIndex)) {
            co_await switchEpisode(from, url);
            if (!guard)
                co_return;
        }
        const qint64 target = json::integer(json::at(room, "progress_seconds"));
        if (m_player && watch::watchNeedsSeek(m_position.count() / 1000, target)) {
            co_await m_player->seek(std::chrono::seconds(target));
            if (!guard)
                co_return;
        }
        const bool hostPlays = watch::watchIsPlaying(room);
        if (m_player && hostPlays && !m_player->playing())
            co_await m_player->play();
        else if (m_player && !hostPlays && m_player->playing())
            co_await m_player->pause();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    m_applyingWatchState = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AdvancedPlayerWindowState::sendWatchMessage()
{
    const QString text = m_watchMessageInput.trimmed();
    const QString code = watch::watchRoomCode(m_watchRoom);
    if (text.isEmpty() || code.isEmpty() || m_sendingWatchMessage)
        co_return;
    QPointer guard(this);
    m_sendingWatchMessage = true;
    notify();
    try {
        const Json body { { "room_code", code.toStdString() }, { "content", text.toStdString() } };
        co_await m_api.post(kMessagePath, body, m_token);
        if (!guard)
            co_return;
        m_watchMessageInput.clear();
        co_await pollWatchRoom();
    } catch (...) {
        if (guard)
            showHint(cleanError(std::current_exception()));
    }
    if (!guard)
        co_return;
    m_sendingWatchMessage = false;
    if (m_shown)
        notify();
}

QCoro::Task<> AdvancedPlayerWindowState::leaveWatchRoom(bool silent)
{
    const QString code = watch::watchRoomCode(m_watchRoom);
    m_watchPollTimer.stop();
    m_watchRoom = Json::object();
    m_announcedMembers.clear();
    m_watchMessageInput.clear();
    if (m_shown) {
        if (m_panel == kWatchPanel)
            closePanel();
        else
            notify();
    }
    QPointer guard(this);
    if (!code.isEmpty() && !m_token.isEmpty()) {
        co_await postWatchLeave(code);
        if (!guard)
            co_return;
    }
    if (!silent)
        showHint(watch::texts::kLeft);
}

QCoro::Task<> AdvancedPlayerWindowState::postWatchLeave(QString code)
{
    try {
        const Json body { { "room_code", code.toStdString() } };
        co_await m_api.post(kLeavePath, body, m_token);
    } catch (...) {
        // Not retried: the window has left the room whatever the backend says.
    }
}

void AdvancedPlayerWindowState::announceWatchMembers(const Json &room)
{
    if (!m_announcedMembers.isEmpty()) {
        for (const Json &member : watch::watchMembers(room)) {
            const qint64 id = watch::watchMemberId(member);
            if (id >= 1 && !m_announcedMembers.contains(id)) {
                showHint(watch::watchMemberName(member) + watch::texts::kJoinedSuffix);
                break;
            }
        }
    }
    m_announcedMembers = watch::watchMemberIds(room);
}

QVariantMap AdvancedPlayerWindowState::qmlWatchRoom() const
{
    return json::toVariant(m_watchRoom).toMap();
}

void AdvancedPlayerWindowState::startOpenWatchTogether()
{
    core::detach(openWatchTogether());
}

void AdvancedPlayerWindowState::startSendWatchMessage()
{
    core::detach(sendWatchMessage());
}

void AdvancedPlayerWindowState::startLeaveWatchRoom()
{
    core::detach(leaveWatchRoom());
}
