// The details column: the title's facts, the discussion and related titles from the backend,
// sending a comment, and the player's favorite button.

#include "player/advanced_player_window_state.h"

#include "core/detach.h"
#include "core/errors.h"
#include "player/player_details_rules.h"
#include "player/player_helpers.h"
#include "player/player_sources.h"
#include "player/player_texts.h"

namespace {

// Both limits count entries: at most twelve related titles are kept, and at most eight of the up
// to fifty comments asked for are shown.
constexpr int kRelatedLimit = 12;
constexpr int kShownComments = 8;

} // namespace

// Runs two requests one after the other, each with its own catch, so a failed comment request
// leaves an empty list and the related titles are still fetched. The object may be destroyed
// during either wait, so members are touched again only after the guard has been checked.
QCoro::Task<> AdvancedPlayerWindowState::loadCommentsAndRelated()
{
    const qint64 id = vodId();
    if (id <= 0 || !m_api.isAvailable())
        co_return;
    QPointer guard(this);
    m_loadingComments = true;
    if (m_shown)
        notify();

    Json comments = Json::array();
    try {
        // The body is made before the wait: GCC 12 cannot take a braced list into the awaited
        // call.
        const Json body { { "vod_id", id }, { "page", 1 }, { "limit", 50 } };
        const Json answer = co_await m_api.post(QStringLiteral("/api/v1/vod/comments"), body);
        const Json &list = json::at(answer, "list");
        if (list.is_array()) {
            for (const Json &comment : list) {
                if (comment.is_object())
                    comments.push_back(comment);
            }
        }
    } catch (...) {
    }
    // Placed behind the catch so that it covers the answered and the failed request alike.
    if (!guard)
        co_return;
    // The new list is stored here, but this method tells the screen only at its end, together with
    // the related titles.
    m_comments = std::move(comments);

    QList<Vod> related;
    try {
        const Json body { { "vod_id", id } };
        const Json answer = co_await m_api.post(QStringLiteral("/api/v1/vod/periphery"), body);
        if (answer.is_array()) {
            for (const Json &entry : answer) {
                if (!entry.is_object())
                    continue;
                Vod vod(entry);
                if (vod.id() > 0)
                    related.append(std::move(vod));
                // Counted after the append, so entries that are no objects or have no positive id
                // do not use up the limit.
                if (related.size() == kRelatedLimit)
                    break;
            }
        }
    } catch (...) {
    }
    if (!guard)
        co_return;
    m_related = std::move(related);
    m_loadingComments = false;
    if (m_shown)
        notify();
}

// Posts the trimmed text, then reloads the discussion so that the new comment can appear. The text
// is taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<> AdvancedPlayerWindowState::sendComment(QString text)
{
    const QString content = text.trimmed();
    const qint64 id = vodId();
    // The sending flag stays set through the post and the reload, so a second press in that time
    // does nothing.
    if (content.isEmpty() || id <= 0 || m_sendingComment)
        co_return;
    if (m_token.isEmpty()) {
        showHint(adv::texts::kCommentLoginFirst);
        co_return;
    }
    QPointer guard(this);
    m_sendingComment = true;
    notify();
    try {
        const Json body { { "vod_id", id }, { "content", content.toStdString() } };
        co_await m_api.post(QStringLiteral("/api/v1/vod/comment_add"), body, m_token);
        if (!guard)
            co_return;
        // The input is emptied only once the post has succeeded; a failed post keeps what the
        // viewer typed.
        m_commentInput.clear();
        // Request errors are swallowed inside the reload, so they cannot turn a posted comment
        // into an error hint.
        co_await loadCommentsAndRelated();
        if (!guard)
            co_return;
        showHint(adv::texts::kCommentPosted);
    } catch (...) {
        if (!guard)
            co_return;
        showHint(cleanError(std::current_exception()));
    }
    m_sendingComment = false;
    if (m_shown)
        notify();
}

// Flips the favorite state: checks the id, rewrites the stored list, and only then changes the
// flag and the screen. An id of "0" counts as no id.
QCoro::Task<> AdvancedPlayerWindowState::toggleLoved()
{
    const QString own = json::trimmedText(json::either(m_args.payload, "vod_id", "id"));
    if (own.isEmpty() || own == u"0") {
        showHint(adv::texts::kNoIdToLove);
        co_return;
    }
    QPointer guard(this);
    const std::shared_ptr<PreferencesStore> store = co_await openStore();
    if (!guard)
        co_return;
    // Read after the store is open, so the flip starts from the state as it is then, not as it was
    // before the wait.
    const bool loved = !m_loved;
    if (store) {
        const Json record = m_args.payload;
        try {
            // On the list as stored, in one transaction: the main window or another player may
            // have changed it since this window started.
            store->updateTextUtf8(QLatin1String(prefs::kLovedVods),
                [&](const std::optional<QByteArray> &stored) -> std::optional<QByteArray> {
                    Json list = Json::array();
                    // Each entry with this id is dropped before one is added, so the list never
                    // ends up with duplicates of it. With ids 5, 7, 9 stored, loving 7 gives 5, 9,
                    // 7 and unloving it gives 5, 9.
                    for (const Json &entry : adv::decodePlayerList(stored)) {
                        if (json::trimmedText(json::either(entry, "vod_id", "id")) != own)
                            list.push_back(entry);
                    }
                    if (loved)
                        list.push_back(record);
                    return json::dumpUtf8(list);
                });
        } catch (...) {
            // Leaving here keeps the flag unchanged, so the button does not claim a state that was
            // not stored.
            showHint(cleanError(std::current_exception()));
            co_return;
        }
    }
    if (!m_shown)
        co_return;
    m_loved = loved;
    notify();
    showHint(loved ? adv::texts::kLoved : adv::texts::kUnloved);
}

QStringList AdvancedPlayerWindowState::detailTags() const
{
    return adv::detailTags(m_args.payload);
}

QString AdvancedPlayerWindowState::scoreText() const
{
    return adv::detailText(m_args.payload, "vod_score", adv::texts::kScoreFallback);
}

QString AdvancedPlayerWindowState::hitsText() const
{
    return adv::detailText(m_args.payload, "vod_hits", adv::texts::kHitsFallback);
}

QString AdvancedPlayerWindowState::introduction() const
{
    return adv::detailIntroduction(m_args.payload);
}

// The name goes into the badge rule as well, because a badge can be derived from the words in the
// label.
QVariantList AdvancedPlayerWindowState::episodeTiles() const
{
    QVariantList tiles;
    const Json all = episodes();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const QString name = adv::advEpisodeName(all[i], qint64(i));
        tiles.append(QVariantMap { { QStringLiteral("name"), name },
            { QStringLiteral("badge"), adv::episodeBadge(all[i], name) } });
    }
    return tiles;
}

QVariantList AdvancedPlayerWindowState::shownComments() const
{
    QVariantList shown;
    for (std::size_t i = 0; i < m_comments.size() && i < std::size_t(kShownComments); ++i) {
        const Json &comment = m_comments[i];
        shown.append(QVariantMap { { QStringLiteral("initial"), adv::commentInitial(comment) },
            { QStringLiteral("author"), adv::commentAuthor(comment) },
            { QStringLiteral("content"), json::text(json::at(comment, "content")) } });
    }
    return shown;
}

// Built from the titles the backend returned, whereas relatedNames reads the names that came with
// the payload and needs no request.
QVariantList AdvancedPlayerWindowState::relatedTiles() const
{
    QVariantList tiles;
    for (const Vod &vod : m_related) {
        tiles.append(QVariantMap { { QStringLiteral("name"), adv::relatedName(vod.map()) },
            { QStringLiteral("picture"), adv::relatedPicture(vod.map()) } });
    }
    return tiles;
}

QStringList AdvancedPlayerWindowState::relatedNames() const
{
    return adv::relatedNames(m_args.payload);
}

// Plain entry point for callers that cannot await: the task is detached, and its failures reach
// the viewer as hints.
void AdvancedPlayerWindowState::startSendComment(const QString &text)
{
    core::detach(sendComment(text));
}

void AdvancedPlayerWindowState::startToggleLoved()
{
    core::detach(toggleLoved());
}
