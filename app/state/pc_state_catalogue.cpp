// Start-up data, home shelves and the catalogue queries of PcState.

#include "state/pc_state.h"

#include "backend/backend_address.h"
#include "core/app_settings.h"
#include "core/detach.h"

#include <QPointer>

namespace {

constexpr int kShelfCategoryCount = 6;
constexpr int kShelfTitleCount = 12;
constexpr int kHeroFallbackCount = 5;
// Also the mark of a full page: an answer with at least this many titles means another page may
// follow.
constexpr int kCategoryPageSize = 18;
constexpr int kSearchLimit = 30;

// The filter keys of the category browser and the title keys they compare against when the
// catalogue is filtered locally.
std::string mappedFilterKey(const std::string &key)
{
    static const std::pair<const char *, const char *> kMap[] = {
        { "class", "vod_class" },
        { "area", "vod_area" },
        { "lang", "vod_lang" },
        { "year", "vod_year" },
        { "state", "vod_state" },
        { "version", "vod_version" },
        { "actor", "vod_actor" },
        { "star", "vod_actor" },
        { "director", "vod_director" },
        { "charge", "vod_remarks" },
        { "remarks", "vod_remarks" },
    };
    for (const auto &[filter, title] : kMap) {
        if (key == filter)
            return title;
    }
    // A key outside the table is taken as the title's own field name, so "vod_area" passes through
    // unchanged.
    return key;
}

bool isRoomCode(const QString &query)
{
    if (query.size() != 8)
        return false;
    // Compares against ASCII digits, so digits of other scripts do not pass: "12345678" is a code,
    // "1234567" is not.
    for (const QChar c : query) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The filter map as the backend and the local filter want it: every value as text.
Json textFilters(const Json &filters)
{
    // Input of another type gives an empty object, so the "filter" sent with a library request
    // stays an object.
    Json out = Json::object();
    if (!filters.is_object())
        return out;
    for (auto it = filters.begin(); it != filters.end(); ++it)
        out[it.key()] = json::fromText(json::text(it.value()));
    return out;
}

// The process-wide backend address, when one is known.
std::optional<QString> knownBackendUrl()
{
    const std::optional<QString> &base = backendBaseUrl();
    if (!base || base->isEmpty())
        return std::nullopt;
    return base;
}

} // namespace

// --- start-up ---

void PcState::resetCatalogue()
{
    // Does not notify; bootstrap emits changed() after it has also set the message and the loading
    // flag.
    m_ready = false;
    m_heroVods.clear();
    m_recommendVods.clear();
    m_categories.clear();
    m_categoryVods->replace({});
    m_categoryPage = 0;
    m_categoryHasMore = false;
    m_categoryLoadingMore = false;
    m_selectedCategory = Json::object();
}

// Asks in order for the home data, the configuration, the user and the upgrade notice. Only the
// home data decides whether the state becomes ready; failures of the later requests are swallowed
// and the start goes on. Between the changed() at the start and the one near the end nothing is
// published, though the fields already change.
QCoro::Task<> PcState::bootstrap()
{
    QPointer<PcState> guard(this);
    m_loading = true;
    m_statusMessage.clear();
    notify();

    if (!m_api.isAvailable()) {
        // Without an address the start found nothing (the text was unreachable then), and
        // neither "重新连接" nor "刷新" could ever connect: ask the text again. An address once
        // found stays for the life of the process, so this asks only while none is known.
        if (!knownBackendUrl()) {
            co_await resolveBackendUrl();
            if (!guard)
                co_return;
        }
        // The transport took the address (or none) when it was made; it follows one found since.
        if (const std::optional<QString> found = knownBackendUrl())
            m_api = PcApi(found, m_api.timeouts());
    }
    if (!m_api.isAvailable()) {
        resetCatalogue();
        m_statusMessage = kNoBackendMessage;
        m_loading = false;
        notify();
        co_return;
    }

    bool homeArrived = false;
    try {
        const Json home = co_await m_api.post(QStringLiteral("/api/v1/pc/home"));
        if (!guard)
            co_return;
        if (home.is_object()) {
            applyHome(home);
            homeArrived = true;
        }
    } catch (...) {
        // The error itself is dropped: an exception and an answer that is not an object both leave
        // homeArrived false and lead to the reset below.
        if (!guard)
            co_return;
    }

    bool loggedIn = false;
    if (homeArrived) {
        try {
            const Json config = co_await m_api.post(QStringLiteral("/api/v1/load/config"));
            if (!guard)
                co_return;
            if (config.is_object()) {
                // Taken into memory before it is saved, so a failing store does not cost this
                // session the new configuration. When the request fails, the configuration held so
                // far stays.
                m_appConfig = config;
                // This name overrides the one from the home data, and no suffix is stripped here;
                // a blank name or the text "null" changes nothing.
                const QString name = json::trimmedText(json::either(config, "appName", "app_name"));
                if (!name.isEmpty() && name != QLatin1String("null"))
                    m_appName = name;
                co_await saveMap(QLatin1String(prefs::kAppConfig), m_appConfig);
                if (!guard)
                    co_return;
            }
        } catch (...) {
            if (!guard)
                co_return;
        }

        if (isLogin()) {
            loggedIn = true;
            // Kept before the wait because the answer may lack a token; unless it were copied
            // back, isLogin() would turn false after a refresh.
            const QString current = token();
            try {
                const Json user = co_await m_api.post(
                    QStringLiteral("/api/v1/user/user_info"), Json::object(), current);
                if (!guard)
                    co_return;
                if (user.is_object()) {
                    Json copy = user;
                    if (json::text(json::at(copy, "token")).isEmpty())
                        copy["token"] = current.toStdString();
                    // Saved before it is shown: when the store fails, the user held so far stays
                    // in memory.
                    co_await saveMap(QLatin1String(prefs::kUserInfo), copy);
                    if (!guard)
                        co_return;
                    m_userInfo = std::move(copy);
                }
            } catch (...) {
                if (!guard)
                    co_return;
            }
        }

        try {
            const Json body = { { "platform", "pc" },
                { "public",
                    { { "platform", "pc" }, { "pf", "windows" }, { "on", "windows" },
                        { "av", m_appVersion.toStdString() },
                        { "ac", std::to_string(m_appVersionCode) } } } };
            const Json upgrade = co_await m_api.post(QStringLiteral("/api/v1/app/upgrade"), body);
            if (!guard)
                co_return;
            // An answer that is not an object clears the notice, as a failed request does, so one
            // from an earlier run does not linger.
            m_upgradeInfo = upgrade.is_object() ? upgrade : Json::object();
        } catch (...) {
            if (!guard)
                co_return;
            m_upgradeInfo = Json::object();
        }
        // Must be set before loadHomeShelves() below, which returns early while it is false.
        m_ready = true;
    } else {
        resetCatalogue();
        m_statusMessage = kNoContentMessage;
    }

    if (m_ready) {
        // The history merge only runs once the catalogue is usable, so it starts here rather
        // than beside the user refresh, where `ready` is still false on the first start.
        if (loggedIn)
            core::detach(reloadHistory());
        core::detach(loadHomeShelves());
        // loadHomeShelves() starts at once and emits changed() before its first wait, so a
        // listener may already have destroyed the state. The shelves may still be filling after
        // m_loading turns false.
        if (!guard)
            co_return;
    }
    m_loading = false;
    notify();
}

void PcState::applyHome(const Json &map)
{
    const Json &name = json::at(map, "appName");
    m_appName = stripPcSuffix(name.is_null() ? m_appName : json::text(name));
    m_heroVods = vodList(json::at(map, "hero"));
    m_recommendVods = vodList(json::at(map, "recommend"));

    m_categories.clear();
    if (const Json &categories = json::at(map, "categories"); categories.is_array()) {
        for (const Json &category : categories) {
            if (category.is_object())
                m_categories.push_back(category);
        }
    }

    m_announcements.clear();
    // The notice needs a truthy "enabled" and a title or content left after trimming; the list
    // ends with one entry or none.
    if (const Json &announcement = json::at(map, "announcement");
        announcement.is_object() && json::advTruthy(json::at(announcement, "enabled"))) {
        PcAnnouncement notice = PcAnnouncement::fromJson(announcement);
        if (notice.isVisible())
            m_announcements.push_back(std::move(notice));
    }

    // Has to follow the filling of m_recommendVods, since it borrows the first 5 titles from it;
    // mid() gives fewer when there are fewer.
    if (m_heroVods.isEmpty())
        m_heroVods = m_recommendVods.mid(0, kHeroFallbackCount);
}

QList<Vod> PcState::vodList(const Json &value)
{
    QList<Vod> vods;
    if (!value.is_array())
        return vods;
    vods.reserve(qsizetype(value.size()));
    // Elements that are not objects are left out; ids are not checked here, so a title without a
    // usable one still gets in.
    for (const Json &element : value) {
        if (element.is_object())
            vods.push_back(Vod(element));
    }
    return vods;
}

// --- home shelves ---

QCoro::Task<> PcState::loadHomeShelves()
{
    QPointer<PcState> guard(this);
    m_shelfVods.clear();
    // Takes at most the first 6 categories. The changed() after it removes the old rows, and each
    // shelf that receives titles then emits its own.
    m_shelfCategories = m_categories.mid(0, kShelfCategoryCount);
    notify();
    if (!m_ready)
        co_return;

    // One request after another: the shelves fill in their order and the backend sees no burst.
    const QList<Json> categories = m_shelfCategories;
    // Walks a copy because m_shelfCategories can be reassigned by another call while a request is
    // awaited, which would break an iteration over the member itself.
    for (const Json &category : categories) {
        const qint64 id = categoryId(category);
        if (id < 1)
            continue;
        try {
            const Json body = { { "ptype", id }, { "page", 1 }, { "limit", kShelfTitleCount },
                { "filter", Json::object() }, { "sort", "hot" } };
            const Json answer = co_await m_api.post(QStringLiteral("/api/v1/vod/library"), body);
            if (!guard)
                co_return;
            const QList<Vod> vods = vodList(answer);
            if (!vods.isEmpty()) {
                m_shelfVods.insert(id, vods.mid(0, kShelfTitleCount));
                notify();
            }
        } catch (...) {
            // A failed shelf is passed over and the next category is still asked.
            if (!guard)
                co_return;
        }
    }
}

QList<std::pair<QString, QList<Vod>>> PcState::homeShelfRows() const
{
    QList<std::pair<QString, QList<Vod>>> rows;
    // The order comes from the category list, as QHash has none; a shelf that is still loading,
    // failed or came back empty has no entry and is left out.
    for (const Json &category : m_shelfCategories) {
        const auto it = m_shelfVods.constFind(categoryId(category));
        if (it != m_shelfVods.constEnd() && !it->isEmpty())
            rows.push_back({ shelfTitle(category), *it });
    }
    return rows;
}

QString PcState::shelfTitle(const Json &category)
{
    const QString name = json::trimmedText(json::either(category, "type_name", "name"));
    return name.isEmpty() ? QStringLiteral("热门推荐") : name + QStringLiteral(" · 热门");
}

// --- category browser ---

QCoro::Task<> PcState::loadCategory(Json category, Json filters, QString sort)
{
    QPointer<PcState> guard(this);
    // Raised even when the list is filled locally below, so that a request still running cannot
    // overwrite it later.
    const quint64 generation = ++m_categoryGeneration;
    const qint64 id = categoryId(category);
    m_selectedCategory = category.is_object() ? std::move(category) : Json::object();
    m_categoryFilters = textFilters(filters);
    m_categorySort = std::move(sort);

    if (id != 0 && m_ready) {
        m_categoryPage = 1;
        // While the first page is on its way, this keeps loadMoreCategory() from asking for
        // another. The loading flag is cleared as well because an overtaken further page returns
        // without touching it.
        m_categoryHasMore = false;
        m_categoryLoadingMore = false;
        const Json body = { { "ptype", id }, { "page", 1 }, { "limit", kCategoryPageSize },
            { "filter", m_categoryFilters }, { "sort", m_categorySort.toStdString() } };
        try {
            const Json answer = co_await m_api.post(QStringLiteral("/api/v1/vod/library"), body);
            // Another category or other choices were asked for meanwhile: theirs is the list.
            if (!guard || generation != m_categoryGeneration)
                co_return;
            QList<Vod> vods = vodList(answer);
            // Counted before the list is moved into the model: 18 titles promise another page, 17
            // end the list.
            m_categoryHasMore = vods.size() >= kCategoryPageSize;
            m_categoryVods->replace(std::move(vods));
        } catch (...) {
            if (!guard || generation != m_categoryGeneration)
                co_return;
            // Emptied rather than left alone, or the old category's titles would stand under the
            // new selection.
            m_categoryVods->replace({});
            m_categoryHasMore = false;
        }
    } else {
        // With id 0 or before the catalogue is ready, the recommended titles stand in, filtered
        // here and without further pages.
        m_categoryVods->replace(filterLocal(m_recommendVods, m_categoryFilters));
        m_categoryPage = 1;
        m_categoryHasMore = false;
    }
    notify();
}

QCoro::Task<> PcState::loadMoreCategory()
{
    if (m_categoryLoadingMore || !m_categoryHasMore || !m_ready)
        co_return;
    const qint64 id = categoryId(m_selectedCategory);
    if (id == 0)
        co_return;

    QPointer<PcState> guard(this);
    const quint64 generation = m_categoryGeneration;
    // Set before the wait, so that a second call during the request returns at the check on top.
    m_categoryLoadingMore = true;
    notify();
    const Json body
        = { { "ptype", id }, { "page", m_categoryPage + 1 }, { "limit", kCategoryPageSize },
              { "filter", m_categoryFilters }, { "sort", m_categorySort.toStdString() } };
    try {
        const Json answer = co_await m_api.post(QStringLiteral("/api/v1/vod/library"), body);
        // A page of a list that a new first page has replaced meanwhile belongs to nobody (and
        // the loading flag is the new list's now).
        if (!guard || generation != m_categoryGeneration)
            co_return;
        const QList<Vod> page = vodList(answer);
        m_categoryVods->append(newTitlesOfPage(m_categoryVods->vods(), page));
        // Advanced only on success: a failed request leaves the page number and m_categoryHasMore
        // alone, so the next call asks for the same page again.
        ++m_categoryPage;
        // A full page promises another even when all of it was already shown.
        m_categoryHasMore = page.size() >= kCategoryPageSize;
    } catch (...) {
        if (!guard || generation != m_categoryGeneration)
            co_return;
    }
    m_categoryLoadingMore = false;
    notify();
}

QList<Vod> PcState::newTitlesOfPage(const QList<Vod> &shown, const QList<Vod> &page)
{
    QSet<qint64> seen;
    for (const Vod &vod : shown)
        seen.insert(vod.id());
    QList<Vod> added;
    // With ids 1 and 2 shown, a page of 2, 3, 3, 0, 0 adds 3, 0, 0: the 2 is already shown, the
    // second 3 repeats within the page, and both zeros stay.
    for (const Vod &vod : page) {
        const qint64 id = vod.id();
        // Titles without a real id cannot be told apart, so they always stay.
        if (id < 1 || !seen.contains(id)) {
            seen.insert(id);
            added.push_back(vod);
        }
    }
    return added;
}

QList<Vod> PcState::filterLocal(const QList<Vod> &list, const Json &filters)
{
    if (!filters.is_object() || filters.empty())
        return list;
    QList<Vod> kept;
    for (const Vod &vod : list) {
        bool matches = true;
        // A title must match each filter that is not blank, by a substring test that ignores case:
        // "class" with "dra" keeps a title whose vod_class is "Drama". The loop stops at the first
        // mismatch.
        for (auto it = filters.begin(); it != filters.end() && matches; ++it) {
            const QString wanted = json::text(it.value()).trimmed().toLower();
            if (wanted.isEmpty())
                continue;
            const QString value = json::text(json::at(vod.map(), mappedFilterKey(it.key())));
            matches = value.toLower().contains(wanted);
        }
        if (matches)
            kept.push_back(vod);
    }
    return kept;
}

// --- search and details ---

QCoro::Task<> PcState::search(QString query)
{
    query = query.trimmed();
    // A blank query leaves the previous results in place and sends no notification.
    if (query.isEmpty())
        co_return;
    QPointer<PcState> guard(this);
    // Cleared for each new query, since the room request below sets it only on success and an
    // earlier room would otherwise remain.
    m_roomSearchResult = Json::object();

    // A query of 8 digits is tried as a room code and then still searched as a title; a failed
    // room request does not stop that.
    if (isRoomCode(query)) {
        try {
            const Json body = { { "room_code", query.toStdString() } };
            const Json room = co_await m_api.post(QStringLiteral("/api/v1/watch/search"), body);
            if (!guard)
                co_return;
            if (room.is_object())
                m_roomSearchResult = room;
        } catch (...) {
            if (!guard)
                co_return;
        }
    }

    try {
        const Json body
            = { { "keyword", query.toStdString() }, { "page", 1 }, { "limit", kSearchLimit } };
        const Json answer = co_await m_api.post(QStringLiteral("/api/v1/vod/search"), body);
        if (!guard)
            co_return;
        // An answer that is not a list counts as no results; only an exception leads to the local
        // search in the recommended titles.
        m_searchVods = vodList(answer);
    } catch (...) {
        if (!guard)
            co_return;
        m_searchVods.clear();
        for (const Vod &vod : m_recommendVods) {
            if (vod.name().contains(query, Qt::CaseSensitive))
                m_searchVods.push_back(vod);
        }
    }
    // Room and titles are published together, once both requests are over.
    notify();
}

QCoro::Task<Vod> PcState::details(Vod vod)
{
    // Titles without a usable id come back unchanged, with no request. After the await only this
    // coroutine's own copies are used, which is why there is no QPointer guard; add one before
    // using a member there.
    if (!m_ready || vod.id() < 1)
        co_return vod;
    try {
        const Json body = { { "vod", vod.id() } };
        const Json answer = co_await m_api.post(QStringLiteral("/api/v3/vod/vodinfo"), body);
        if (!answer.is_object())
            co_return vod;
        // The episode and position chosen before (from a history record, say) outlive the
        // refresh of the title.
        static const char *const kCarried[] = { "from_index", "url_index", "source_name",
            "source_key", "episode_name", "episode_key", "progress_seconds", "duration_seconds",
            "history_url", "history_source_url" };
        Json copy = answer;
        for (const char *key : kCarried) {
            // The earlier value wins over the answer's: a title passed in with progress_seconds
            // 120 keeps 120 whatever the backend sends. For a key the title lacks, the answer's
            // value stands.
            if (json::has(vod.map(), key))
                copy[key] = vod.map().at(key);
        }
        co_return Vod(std::move(copy));
    } catch (...) {
        co_return vod;
    }
}
