/*
 * Answers catalogue requests from a seed JSON held in memory, with an SQL table beside it for
 * filtering, sorting and paging. Queries yield only title ids; summary() then builds each answer
 * from the seed entry, and details() adds the full episode lists. Episodes are known by title id,
 * source position and episode position: playList() writes that triple into addresses and
 * parseEpisodeAddress() reads it back, both relying on the order sourcesOf() produces. Methods
 * that touch the table after construction hold its mutex until their rows are read.
 */
#include "catalogue.h"

#include "api.h"
#include "media.h"

#include <QStringList>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace devserver {

namespace {

// Far above any title, actor or director name; keeps every pattern well within what SQLite
// takes.
constexpr size_t kMaxSearchBytes = 1000;

// Filter keys the client sends, and the title column each one narrows.
const std::map<std::string, std::string, std::less<>> &filterColumns()
{
    // Several request keys may lead to one column, as "actor" and "star" do. The column names are
    // pasted into the statement in library(), so they must stay fixed identifiers and never come
    // from a request.
    static const std::map<std::string, std::string, std::less<>> kColumns = {
        { "class", "vod_class" },
        { "vod_class", "vod_class" },
        { "area", "vod_area" },
        { "vod_area", "vod_area" },
        { "lang", "vod_lang" },
        { "vod_lang", "vod_lang" },
        { "year", "vod_year" },
        { "vod_year", "vod_year" },
        { "state", "vod_state" },
        { "vod_state", "vod_state" },
        { "version", "vod_version" },
        { "vod_version", "vod_version" },
        { "actor", "vod_actor" },
        { "star", "vod_actor" },
        { "vod_actor", "vod_actor" },
        { "director", "vod_director" },
        { "vod_director", "vod_director" },
        { "charge", "vod_remarks" },
        { "remarks", "vod_remarks" },
        { "vod_remarks", "vod_remarks" },
    };
    return kColumns;
}

const std::map<std::string, std::string, std::less<>> &sortOrders()
{
    // These fragments also go into the statement text unbound. The "latest" order compares
    // vod_time as text, so it is chronological only while the seed writes times in a form that
    // sorts that way, such as year, month, day with leading zeros.
    static const std::map<std::string, std::string, std::less<>> kOrders = {
        { "hot", "hits DESC" },
        { "latest", "vod_time DESC" },
        { "score", "score DESC" },
    };
    return kOrders;
}

std::string textOf(const Json &value)
{
    return json::trimmedText(value).toStdString();
}

// Fills an episode label: "{nn}" becomes the number padded to two digits and "{n}" the bare
// number, so "第{nn}集" with 3 gives "第03集" and with 120 gives "第120集". A label with neither mark is
// returned as it is, giving each episode the same title.
std::string numbered(std::string label, int n)
{
    const std::string two = (n < 10 ? "0" : "") + std::to_string(n);
    for (size_t pos; (pos = label.find("{nn}")) != std::string::npos;)
        label.replace(pos, 4, two);
    for (size_t pos; (pos = label.find("{n}")) != std::string::npos;)
        label.replace(pos, 3, std::to_string(n));
    return label;
}

// Chooses the resolvers offered for a source of this kind; playList() sends them as the group's
// "analysis". Kinds not named here, "hls" among them, get an empty list.
Json resolverList(const std::string &kind)
{
    if (kind == "resolve")
        return Json::array({ Json { { "name", "官方解析" }, { "key", "kvod" } } });
    if (kind == "offline")
        return Json::array(
            { Json { { "name", "备用解析" }, { "key", std::string(kOfflineResolver) } } });
    if (kind == "flaky")
        return Json::array(
            { Json { { "name", "试验解析" }, { "key", std::string(kFlakyResolver) } } });
    return Json::array();
}

std::int64_t clampLimit(std::int64_t limit)
{
    // A limit of 0 or below becomes 1 and one of 500 becomes 100, so the page size is positive
    // when it reaches pageOffset().
    return std::clamp<std::int64_t>(limit, 1, 100);
}

} // namespace

// Builds a LIKE pattern that finds the text literally anywhere in a column: "50%" becomes
// "%50\%%". The backslash has a meaning only if the statement says ESCAPE '\', so each LIKE using
// this pattern needs that clause.
std::string likeContains(std::string_view text)
{
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '%';
    return out;
}

Catalogue::Catalogue(std::string_view seedText) : m_seed(json::parse(seedText))
{
    // Checked before anything is read, so the loops below and the later methods can take both
    // lists for arrays. The comments are optional and fall back to an empty list.
    if (!m_seed.is_object() || !json::at(m_seed, "vods").is_array()
        || !json::at(m_seed, "categories").is_array())
        throw std::runtime_error("the seed catalogue is not valid");
    m_categories = m_seed["categories"];
    m_comments = json::at(m_seed, "comments").is_array() ? m_seed["comments"] : Json::array();

    m_index.exec(R"sql(
        CREATE TABLE vods (
            vod_id INTEGER PRIMARY KEY, seq INTEGER, type_id INTEGER, vod_name TEXT,
            vod_actor TEXT, vod_director TEXT, vod_class TEXT, vod_area TEXT, vod_lang TEXT,
            vod_year TEXT, vod_state TEXT, vod_version TEXT, vod_remarks TEXT, hits INTEGER,
            score REAL, vod_time TEXT))sql");
    int seq = 0;
    for (const Json &vod : m_seed["vods"]) {
        // Ids must be positive and unique because they are the key of m_vods and the primary key
        // of the table, and also the first part of an episode address.
        const std::int64_t id = json::integer(json::at(vod, "vod_id"));
        if (id < 1 || m_vods.count(id))
            throw std::runtime_error("the seed catalogue has a bad or repeated vod_id");
        m_vods[id] = vod;
        Statement row = m_index.prepare(
            "INSERT INTO vods VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
            "?14, ?15, ?16)");
        row.bind(1, id).bind(2, seq++).bind(3, json::integer(json::at(vod, "type_id")));
        // The ten text columns take parameters 4 to 13, so this list must keep the order of the
        // columns in CREATE TABLE; hits, score and time follow as 14 to 16.
        int column = 4;
        for (const char *key : { "vod_name", "vod_actor", "vod_director", "vod_class", "vod_area",
                 "vod_lang", "vod_year", "vod_state", "vod_version", "vod_remarks" })
            row.bind(column++, textOf(json::at(vod, key)));
        row.bind(14, json::integer(json::at(vod, "vod_hits")));
        // Read as text and then converted, so the seed may hold the score as a number or a string.
        // Text that is not a number counts as 0.
        row.bind(15, json::text(json::at(vod, "vod_score")).toDouble());
        row.bind(16, textOf(json::at(vod, "vod_time")));
        row.run();
    }
}

Json Catalogue::section(std::string_view name) const
{
    const Json &value = json::at(m_seed, name);
    return value.is_object() ? value : Json::object();
}

Json Catalogue::categories() const
{
    Json out = Json::array();
    for (Json c : m_categories) {
        // The allowed sort orders are left out of the answer but stay in m_categories, where
        // library() looks them up.
        c.erase("sorts");
        out.push_back(std::move(c));
    }
    return out;
}

// The pointer leads into m_categories and is null for an unknown type, so callers must test it.
const Json *Catalogue::category(std::int64_t typeId) const
{
    for (const Json &c : m_categories) {
        if (json::integer(json::either(c, "type_id", "id")) == typeId)
            return &c;
    }
    return nullptr;
}

// Expands each source of a title into its full episode list. Explicit "labels" win over a numbered
// "label" pattern, and "extras" go last in either case. A pattern with a count of 3 and one extra
// gives four episodes, the extra at position 3. Changing this order changes which episode an
// address already handed out points to.
std::vector<Catalogue::Source> Catalogue::sourcesOf(const Json &vod) const
{
    std::vector<Source> out;
    const Json &sources = json::at(vod, "sources");
    if (!sources.is_array())
        return out;
    const std::int64_t total = json::integer(json::at(vod, "vod_total"), 1);
    for (const Json &s : sources) {
        Source source;
        source.name = textOf(json::at(s, "name"));
        source.kind = textOf(json::at(s, "kind"));
        if (json::at(s, "labels").is_array()) {
            for (const Json &label : s["labels"])
                source.episodes.push_back(Json { { "title", textOf(label) } });
        } else {
            const std::string label = json::text(json::at(s, "label")).toStdString();
            // Without its own count a source has as many episodes as the title's vod_total, or one
            // if that is absent too.
            const auto count = json::integer(json::at(s, "count"), total);
            for (int n = 1; n <= count; ++n)
                source.episodes.push_back(Json { { "title", numbered(label, n) } });
        }
        if (json::at(s, "extras").is_array()) {
            for (const Json &extra : s["extras"])
                source.episodes.push_back(extra);
        }
        out.push_back(std::move(source));
    }
    return out;
}

// Doubles as the check that an episode exists: an unknown title or a position outside the source
// or episode list gives nothing. The clip depends only on the title's type and the episode
// position, so the same episode number plays the same clip in each source.
std::optional<std::string> Catalogue::clipFor(const EpisodeRef &ref) const
{
    const auto it = m_vods.find(ref.vodId);
    if (it == m_vods.end())
        return std::nullopt;
    const auto sources = sourcesOf(it->second);
    if (ref.from < 0 || ref.from >= int(sources.size()) || ref.episode < 0
        || ref.episode >= int(sources[ref.from].episodes.size()))
        return std::nullopt;
    return episodeClip(json::integer(json::at(it->second, "type_id")), ref.episode);
}

// Accepts the two forms playList() writes, the source scheme and the play page under `base`, each
// followed by title id, source and episode. "12/0/3" means title 12, first source, fourth episode.
std::optional<EpisodeRef> Catalogue::parseEpisodeAddress(
    std::string_view address, const std::string &base) const
{
    std::string_view rest;
    const std::string page = base + "/play/";
    if (address.substr(0, kSourceScheme.size()) == kSourceScheme)
        rest = address.substr(kSourceScheme.size());
    else if (address.substr(0, page.size()) == page)
        rest = address.substr(page.size());
    else
        return std::nullopt;
    // Empty parts are kept by the split, so "12/0/3/" has four parts and is refused, and "12//3"
    // fails at the number conversion.
    const QStringList parts = QString::fromUtf8(rest.data(), qsizetype(rest.size())).split(u'/');
    if (parts.size() != 3)
        return std::nullopt;
    bool ok[3] = { false, false, false };
    EpisodeRef ref;
    ref.vodId = parts[0].toLongLong(&ok[0]);
    ref.from = parts[1].toInt(&ok[1]);
    ref.episode = parts[2].toInt(&ok[2]);
    // The clip lookup comes last, once all three numbers are valid, so a returned reference points
    // to an episode that exists.
    if (!ok[0] || !ok[1] || !ok[2] || !clipFor(ref))
        return std::nullopt;
    return ref;
}

Json Catalogue::playList(std::int64_t vodId, const std::string &base) const
{
    // Throws for an unknown id, so callers must pass ids taken from the catalogue or check them
    // first, as details() does.
    const Json &vod = m_vods.at(vodId);
    const auto typeId = json::integer(json::at(vod, "type_id"));
    Json groups = Json::array();
    const auto sources = sourcesOf(vod);
    for (size_t f = 0; f < sources.size(); ++f) {
        const Source &source = sources[f];
        Json episodes = Json::array();
        for (size_t e = 0; e < source.episodes.size(); ++e) {
            const std::string clip = episodeClip(typeId, int(e));
            const std::string ref
                = std::to_string(vodId) + "/" + std::to_string(f) + "/" + std::to_string(e);
            // Starts from the seed's episode so that further fields of an extra are kept; title,
            // name and url are then overwritten.
            Json episode = source.episodes[e];
            const std::string title = textOf(json::at(episode, "title"));
            episode["title"] = title;
            episode["name"] = title;
            // These two kinds give a play page instead of a media file, with the scheme address
            // beside it for a resolver. "offline" also carries the scheme address, but its url is
            // already a playable file.
            if (source.kind == "resolve" || source.kind == "flaky") {
                episode["url"] = base + "/play/" + ref;
                episode["sourceUrl"] = std::string(kSourceScheme) + ref;
            } else if (source.kind == "hls") {
                episode["url"] = base + "/media/clips/" + clip + "/index.m3u8";
            } else if (source.kind == "offline") {
                episode["url"] = base + "/media/clips/" + clip + ".mp4";
                episode["sourceUrl"] = std::string(kSourceScheme) + ref;
            } else {
                episode["url"] = base + "/media/clips/" + clip + ".mp4";
            }
            episodes.push_back(std::move(episode));
        }
        Json group;
        group["name"] = source.name;
        group["analysis"] = resolverList(source.kind);
        group["play_list"] = std::move(episodes);
        groups.push_back(std::move(group));
    }
    return groups;
}

// Builds the short form of a title from its seed entry, without the "sources" and "hero" fields
// that only steer this class. It reads no table, so it can run while a query holds the index
// mutex.
Json Catalogue::summary(std::int64_t vodId, const std::string &base) const
{
    Json vod = m_vods.at(vodId);
    vod.erase("sources");
    vod.erase("hero");
    const Json groups = playList(vodId, base);
    std::string from;
    // Source names are joined in group order, for example "A$$$B"; details() joins the episode
    // lists in that order too.
    for (const Json &g : groups)
        from += (from.empty() ? "" : "$$$") + g["name"].get<std::string>();
    vod["vod_play_from"] = from;
    // The first episode of the first source is the default address. If that source has no
    // episodes, play_url is left as the seed has it.
    if (!groups.empty() && !groups[0]["play_list"].empty())
        vod["play_url"] = groups[0]["play_list"][0]["url"];
    // Done last so that the placeholder is replaced in each text of the finished entry, however
    // deeply nested.
    return replaceInTexts(std::move(vod), kBasePlaceholder, base);
}

Json Catalogue::details(std::int64_t vodId, const std::string &base) const
{
    // Must come before summary(), whose lookup would throw an exception other than ApiFailure for
    // an unknown id.
    if (!hasTitle(vodId))
        fail(404, "影片不存在或已下架");
    Json vod = summary(vodId, base);
    Json groups = playList(vodId, base);
    std::string playText;
    for (const Json &g : groups) {
        std::string line;
        // Each episode is written as title$url, with "#" between episodes and "$$$" between
        // sources.
        for (const Json &e : g["play_list"])
            line += (line.empty() ? "" : "#") + e["title"].get<std::string>() + "$"
                + e["url"].get<std::string>();
        playText += (playText.empty() ? "" : "$$$") + line;
    }
    vod["vod_play_url"] = playText;
    vod["vod_all_play_list"] = std::move(groups);
    return vod;
}

// Expects the title id in column 0 and keeps the row order. The caller holds the index mutex,
// since the statement is still being stepped here.
std::vector<Json> Catalogue::summaries(Statement &query, const std::string &base) const
{
    std::vector<Json> out;
    while (query.step())
        out.push_back(summary(query.integer(0), base));
    return out;
}

Json Catalogue::heroes(const std::string &base) const
{
    Json out = Json::array();
    for (const Json &vod : m_seed["vods"]) {
        // The flag is read from the seed entry because summary() removes it. Heroes keep the order
        // of the seed.
        if (json::advTruthy(json::at(vod, "hero")))
            out.push_back(summary(json::integer(vod["vod_id"]), base));
    }
    return out;
}

Json Catalogue::recommend(const std::string &base, int limit) const
{
    std::lock_guard lock(m_index.mutex());
    // The id breaks ties between equal hits, which keeps the order the same from call to call.
    // SQLite takes a negative limit as no limit.
    auto query = m_index.prepare("SELECT vod_id FROM vods ORDER BY hits DESC, vod_id LIMIT ?1");
    query.bind(1, limit);
    return Json(summaries(query, base));
}

// Changes only the index, so the title moves in lists ordered by hits while the vod_hits value in
// answers stays that of the seed. An unknown id changes nothing and returns false.
bool Catalogue::setHits(std::int64_t vodId, std::int64_t hits) const
{
    if (!hasTitle(vodId))
        return false;
    std::lock_guard lock(m_index.mutex());
    auto update = m_index.prepare("UPDATE vods SET hits = ?1 WHERE vod_id = ?2");
    update.bind(1, hits);
    update.bind(2, vodId);
    update.step();
    return true;
}

// Checks the filter and sort against what the category offers, then builds one statement in which
// each filter that applies adds a condition. All checks come before the mutex is taken.
Json Catalogue::library(std::int64_t typeId, const Json &filter, const std::string &sort,
    std::int64_t page, std::int64_t limit, const std::string &base) const
{
    const Json *cat = category(typeId);
    if (!cat)
        fail(404, "分类不存在");

    std::set<std::string, std::less<>> keys;
    if (json::at(*cat, "filterItems").is_array()) {
        for (const Json &item : (*cat)["filterItems"]) {
            const std::string key = textOf(json::either(item, "name", "code"));
            if (!key.empty())
                keys.insert(key);
        }
    }
    // A category that lists its own sorts replaces these defaults instead of adding to them.
    std::set<std::string, std::less<>> sorts = { "hot", "latest", "score" };
    if (json::at(*cat, "sorts").is_array()) {
        sorts.clear();
        for (const Json &s : (*cat)["sorts"])
            sorts.insert(textOf(s));
    }
    const std::string sortKey = sort.empty() ? "hot" : sort;
    // The order must be allowed by the category and also known to sortOrders(); the second test is
    // what lets the lookup below be dereferenced.
    if (!sorts.count(sortKey) || !sortOrders().count(sortKey))
        fail(400, "不支持的排序方式：" + sortKey);

    // Only fixed column names enter the statement text; every value is bound.
    std::string sql = "SELECT vod_id FROM vods WHERE type_id = ?1";
    std::vector<std::string> values;
    for (auto it = filter.begin(); it != filter.end(); ++it) {
        const std::string &key = it.key();
        if (!keys.count(key))
            fail(400, "不支持的筛选条件：" + key);
        if (!it.value().is_null() && !it.value().is_string() && !it.value().is_number())
            fail(400, "筛选值格式错误：" + key);
        const std::string value = textOf(it.value());
        if (value.find('\0') != std::string::npos)
            fail(400, "筛选值不能包含空字符：" + key);
        if (value.size() > kMaxSearchBytes)
            fail(400, "筛选值过长：" + key);
        const auto column = filterColumns().find(key);
        // An empty value means no narrowing. A key the category offers but filterColumns() does
        // not know is accepted and ignored.
        if (value.empty() || column == filterColumns().end())
            continue;
        // Pushed before the number is formed: ?1 is the type, so the first filter becomes ?2. With
        // two filters the limit is ?4 and the offset ?5.
        values.push_back(likeContains(value));
        sql += " AND " + column->second + " LIKE ?" + std::to_string(values.size() + 1)
            + " ESCAPE '\\'";
    }
    const int limitIndex = int(values.size()) + 2;
    sql += " ORDER BY " + sortOrders().find(sortKey)->second + ", vod_id LIMIT ?"
        + std::to_string(limitIndex) + " OFFSET ?" + std::to_string(limitIndex + 1);

    const std::int64_t pageSize = clampLimit(limit);
    std::lock_guard lock(m_index.mutex());
    auto query = m_index.prepare(sql);
    query.bind(1, typeId);
    for (size_t i = 0; i < values.size(); ++i)
        query.bind(int(i) + 2, values[i]);
    query.bind(limitIndex, pageSize);
    // Uses the clamped size, so page 2 with a limit of 1000 starts at row 100.
    query.bind(limitIndex + 1, pageOffset(page, pageSize));
    return Json(summaries(query, base));
}

Json Catalogue::search(const std::string &keyword, std::int64_t page, std::int64_t limit,
    const std::string &base) const
{
    const std::string text = trimmed(keyword);
    if (text.empty())
        fail(400, "请输入搜索关键词");
    if (text.find('\0') != std::string::npos)
        fail(400, "搜索关键词不能包含空字符");
    // SQLite refuses LIKE patterns past 50,000 bytes with an error that reads as a fault of
    // the server; a keyword that long is the client's.
    if (text.size() > kMaxSearchBytes)
        fail(400, "搜索关键词过长");
    const std::int64_t pageSize = clampLimit(limit);
    std::lock_guard lock(m_index.mutex());
    // A title whose name holds the query is what the viewer looked for; titles found through
    // an actor or a director of that name follow it.
    auto query = m_index.prepare(
        "SELECT vod_id FROM vods WHERE vod_name LIKE ?1 ESCAPE '\\' OR vod_actor LIKE ?1 "
        "ESCAPE '\\' OR vod_director LIKE ?1 ESCAPE '\\' "
        "ORDER BY (vod_name LIKE ?1 ESCAPE '\\') DESC, hits DESC, vod_id LIMIT ?2 OFFSET ?3");
    // The pattern is bound once and used four times. The name match in ORDER BY yields 1 or 0, so
    // descending order puts name matches first, then sorts by hits.
    query.bind(1, likeContains(text)).bind(2, pageSize).bind(3, pageOffset(page, pageSize));
    return Json(summaries(query, base));
}

// Collects up to twelve neighbours of a title: the related titles named in its seed entry first,
// then the most watched of the same type.
Json Catalogue::periphery(std::int64_t vodId, const std::string &base) const
{
    const auto it = m_vods.find(vodId);
    if (it == m_vods.end())
        fail(404, "影片不存在或已下架");
    constexpr size_t kMax = 12;
    std::vector<std::int64_t> ids;
    // Both passes add through this filter, which drops the title itself, unknown ids, repeats and
    // anything past the limit. A related title is therefore not listed again by the type query.
    const auto add = [&](std::int64_t id) {
        if (id != vodId && hasTitle(id) && std::find(ids.begin(), ids.end(), id) == ids.end()
            && ids.size() < kMax)
            ids.push_back(id);
    };
    if (json::at(it->second, "vod_rel_vod").is_array()) {
        for (const Json &rel : it->second["vod_rel_vod"])
            add(json::integer(json::at(rel, "vod_id")));
    }
    {
        // The block ends the lock once the ids are collected; building the summaries does not need
        // the table.
        std::lock_guard lock(m_index.mutex());
        auto query = m_index.prepare(
            "SELECT vod_id FROM vods WHERE type_id = ?1 ORDER BY hits DESC, vod_id");
        query.bind(1, json::integer(json::at(it->second, "type_id")));
        while (query.step())
            add(query.integer(0));
    }
    Json out = Json::array();
    for (auto id : ids)
        out.push_back(summary(id, base));
    return out;
}

// Lists each title with its name and whether the seed gives it a hero video or GIF. Only the
// presence of those addresses is passed on, and a blank one counts as absent.
std::vector<TitleArt> Catalogue::titles() const
{
    std::vector<TitleArt> out;
    for (const Json &vod : m_seed["vods"]) {
        TitleArt art;
        art.vodId = json::integer(vod["vod_id"]);
        art.name = textOf(json::at(vod, "vod_name"));
        art.heroVideo = !textOf(json::at(vod, "pc_hero_video")).empty();
        art.heroGif = !textOf(json::at(vod, "pc_hero_gif")).empty();
        out.push_back(std::move(art));
    }
    return out;
}

} // namespace devserver
