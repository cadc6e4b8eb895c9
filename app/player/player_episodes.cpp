// The player's sources and episodes: which episode is current, its names and keys, and moving
// to another source while keeping the episode and the position.

#include "player/advanced_player_window_state.h"

#include "player/player_sources.h"

Json AdvancedPlayerWindowState::episodes() const
{
    return adv::advEpisodes(m_groups, m_fromIndex);
}

QString AdvancedPlayerWindowState::episodeName() const
{
    const Json all = episodes();
    if (all.empty())
        return QString();
    // The stored index may lie beyond a shorter list, so it is clamped before it is used.
    const int index = adv::clampIndex(m_urlIndex, all.size());
    return adv::advEpisodeName(all[std::size_t(index)], index);
}

// Joins both indexes, unclamped, with the name: source 1, episode 4 named "E5" gives
// "from:1;url:4;E5". The same episode therefore has a different key in each source.
QString AdvancedPlayerWindowState::episodeKey() const
{
    return QStringLiteral("from:%1;url:%2;").arg(m_fromIndex).arg(m_urlIndex) + episodeName();
}

QString AdvancedPlayerWindowState::currentEpisodeSourceUrl() const
{
    const Json all = episodes();
    if (all.empty())
        return m_currentUrl;
    const Json &episode = all[std::size_t(adv::clampIndex(m_urlIndex, all.size()))];
    const Json &address = json::either(episode, "sourceUrl", "url");
    if (address.is_null())
        return m_currentUrl.trimmed();
    return json::text(address).trimmed();
}

bool AdvancedPlayerWindowState::hasNext() const
{
    // With 12 episodes, index 10 has a next one (11 < 12) and index 11 has none (12 < 12 fails).
    // An empty list has none either.
    return qsizetype(m_urlIndex) + 1 < qsizetype(episodes().size());
}

int AdvancedPlayerWindowState::matchEpisodeIndex(int sourceIndex) const
{
    return adv::matchEpisodeIndexForSource(
        adv::advEpisodes(m_groups, sourceIndex), episodeName(), m_urlIndex);
}

QCoro::Task<> AdvancedPlayerWindowState::switchSource(int sourceIndex)
{
    if (sourceIndex != m_fromIndex && !m_switching) {
        const int episode = matchEpisodeIndex(sourceIndex);
        // Whole seconds, cut: 61,900 ms gives 61. Position and matching episode are both read
        // before the switch, which replaces the indexes and resets the progress.
        const qint64 seconds = m_position.count() / 1000;
        co_await switchEpisode(sourceIndex, episode, false, seconds);
        co_return;
    }
    // Choosing the current source, or choosing one during a switch, only closes the panel.
    if (m_shown) {
        m_panel.clear();
        notify();
    }
}
