/*
 * Opens the preferences store on first use, rebuilds the saved configuration, user, favorites and
 * history from its JSON texts, and converts the state for QML. restore() works through
 * restoreFromStore(), which gets its connection from store(); saveMap() writes over the same
 * connection. The accessors derive display values such as the logo address and the access mode
 * from the configuration and user objects, with a fallback for missing values. The start functions
 * at the end wrap the coroutines for QML. Since the state can be destroyed while a coroutine
 * waits, the member coroutines check a QPointer after an await before they use members.
 */
#include "state/pc_state.h"

#include "backend/json_variant.h"
#include "core/app_settings.h"
#include "core/detach.h"
#include "core/version_info.h"

#include <QPointer>

// Set by bootstrap when the transport still has no address after discovery had its chance.
const QString PcState::kNoBackendMessage
    = QStringLiteral("无法连接后端：打包时填写的 TXT 地址无法访问或内容无效。");
// Set by bootstrap when an address exists but the home request failed or its answer was not an
// object.
const QString PcState::kNoContentMessage
    = QStringLiteral("无法连接内容服务（CMS/Go 后端），请检查 TXT 中的后端地址是否可访问。");

PcState::PcState(QObject *parent) : PcState(PcApi(), parent) { }

PcState::PcState(PcApi api, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_categoryVods(new VodListModel(this))
{
    const QString packaged = runtimePackageConfig().appName;
    m_appName = packaged.isEmpty() ? QStringLiteral("Kestrova PC") : packaged;
}

PcState::~PcState() = default;

// Opens the store on the first call and returns the kept connection afterwards. The pointer is
// borrowed from m_store and is null when the state was destroyed during the opening, so callers
// check for both. A failed opening throws and keeps nothing, so a later call tries again.
QCoro::Task<PreferencesStore *> PcState::store()
{
    if (!m_store) {
        QPointer<PcState> guard(this);
        std::shared_ptr<PreferencesStore> opened = co_await PreferencesStore::open(m_storeOptions);
        if (!guard)
            co_return nullptr;
        // Another operation may have opened it meanwhile; either connection serves.
        if (!m_store)
            m_store = std::move(opened);
    }
    co_return m_store.get();
}

// --- persistence ---

QCoro::Task<> PcState::restore()
{
    QPointer<PcState> guard(this);
    try {
        co_await restoreFromStore();
        if (guard)
            m_restoreError.clear();
    } catch (...) {
        // Without the store the user reads as logged out and the lists as empty; the window
        // has to say why rather than look like a first start.
        if (guard)
            m_restoreError = cleanError(std::current_exception());
        throw;
    }
}

QCoro::Task<> PcState::restoreFromStore()
{
    QPointer<PcState> guard(this);
    PreferencesStore *prefs = co_await store();
    if (!guard || !prefs)
        co_return;

    // Each source overrides the one before: the defaults, the executable's version information,
    // then the package configuration below. Version and build number are set independently, so an
    // unreadable build number leaves the previous code in place.
    try {
        const ExecutableVersion own = readExecutableVersion();
        if (const QString version = own.version.trimmed(); !version.isEmpty())
            m_appVersion = version;
        if (const std::optional<qint64> code = json::tryParseInteger(own.buildNumber))
            m_appVersionCode = *code;
    } catch (...) {
        // No version information: the defaults stand.
    }
    const RuntimePackageConfig &package = runtimePackageConfig();
    // An empty name, or a code of 0 or less, means the package gives none, and the value found so
    // far stays.
    if (!package.versionName.isEmpty())
        m_appVersion = package.versionName;
    if (package.versionCode > 0)
        m_appVersionCode = package.versionCode;

    // A key without a stored value becomes an empty object, which reads as no configuration and as
    // logged out.
    m_appConfig = decodeMapUtf8(prefs->textUtf8(QLatin1String(prefs::kAppConfig)));
    m_userInfo = decodeMapUtf8(prefs->textUtf8(QLatin1String(prefs::kUserInfo)));

    // Cleared first so that a repeated restore does not add the records twice. The id set and the
    // list are filled together because isLoved() asks only the set; records with an id below 1
    // enter neither, while the history below keeps its records whatever their id.
    m_lovedIds.clear();
    m_lovedVods.clear();
    for (Json &map : decodeListUtf8(prefs->textUtf8(QLatin1String(prefs::kLovedVods)))) {
        Vod vod(std::move(map));
        if (vod.id() >= 1) {
            m_lovedIds.insert(vod.id());
            m_lovedVods.push_back(std::move(vod));
        }
    }

    m_historyVods.clear();
    for (Json &map : decodeListUtf8(prefs->textUtf8(QLatin1String(prefs::kHistoryVods))))
        m_historyVods.push_back(Vod(std::move(map)));
}

Json PcState::decodeMap(const std::optional<QString> &text)
{
    return decodeMapUtf8(text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt);
}

Json PcState::decodeMapUtf8(const std::optional<QByteArray> &utf8)
{
    // A missing text and JSON of another type, such as [], both give an empty object, so callers
    // can look up keys without checking the type.
    if (!utf8)
        return Json::object();
    Json parsed = json::parse(*utf8);
    return parsed.is_object() ? std::move(parsed) : Json::object();
}

QList<Json> PcState::decodeList(const std::optional<QString> &text)
{
    return decodeListUtf8(text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt);
}

QList<Json> PcState::decodeListUtf8(const std::optional<QByteArray> &utf8)
{
    QList<Json> maps;
    if (!utf8)
        return maps;
    Json parsed = json::parse(*utf8);
    if (!parsed.is_array())
        return maps;
    maps.reserve(qsizetype(parsed.size()));
    // Other elements are skipped one by one: [{"id":1}, 5, {"id":2}] yields the two objects in
    // their order.
    for (Json &element : parsed) {
        if (element.is_object())
            maps.push_back(std::move(element));
    }
    return maps;
}

// Key and value are taken by value because they must outlive the wait for the store, when the
// caller's variables may be gone. A failing open or write throws to the awaiting caller; a state
// destroyed meanwhile ends this quietly with nothing written.
QCoro::Task<> PcState::saveMap(QString key, Json value)
{
    QPointer<PcState> guard(this);
    PreferencesStore *prefs = co_await store();
    if (!guard || !prefs)
        co_return;
    prefs->setTextUtf8(key, json::dumpUtf8(value));
}

QString PcState::stripPcSuffix(const QString &text)
{
    // Trimming comes first so that trailing spaces do not hide the suffix. "Demo PC " becomes
    // "Demo PC" (7 characters) and then "Demo", while "PC" alone has no space before it and stays.
    // One suffix is removed, not several.
    const QString trimmed = text.trimmed();
    if (trimmed.toLower().endsWith(QLatin1String(" pc")))
        return trimmed.left(trimmed.size() - 3).trimmed();
    return trimmed;
}

qint64 PcState::categoryId(const Json &category)
{
    return json::integer(json::either(category, "type_id", "id"), 0);
}

// --- read-only accessors ---

QString PcState::token() const
{
    // isLogin() rests on this text alone: a user object without a token counts as logged out.
    return json::text(json::at(m_userInfo, "token"));
}

QString PcState::displayName() const
{
    return json::textForm(json::either(m_userInfo, "user_nick_name", "username"))
        .value_or(QStringLiteral("登录"));
}

QString PcState::appSlogan() const
{
    const QString slogan = json::trimmedText(json::either(m_appConfig, "appSlogan", "app_slogan"));
    return slogan.isEmpty() ? QStringLiteral("精彩影视，随心观看") : slogan;
}

QString PcState::logoUrl() const
{
    // Without a backend address there is no logo, not even when the configuration gives an
    // absolute address.
    const std::optional<QString> &base = backendBaseUrl();
    if (!base || base->isEmpty())
        return QString();
    const QString logo = json::trimmedText(json::either(m_appConfig, "logo", "homeTopNavLogo"));
    if (logo.isEmpty())
        return QString();
    if (logo.startsWith(QLatin1String("http://")) || logo.startsWith(QLatin1String("https://")))
        return logo;
    return backendUrlOf(logo).value_or(QString());
}

QString PcState::accessMode() const
{
    // Unknown values fall back to "free"; " Paid " is trimmed and lowered to "paid" and accepted.
    const Json &mode = json::at(m_appConfig, "appAccessMode");
    const QString text
        = mode.is_null() ? QStringLiteral("free") : json::trimmedText(mode).toLower();
    if (text == QLatin1String("paid") || text == QLatin1String("reward"))
        return text;
    return QStringLiteral("free");
}

bool PcState::hasAvailableUpgrade() const
{
    return upgrade().isAvailable(m_appVersion, m_appVersionCode);
}

// --- QML views ---

QVariantList vodVariants(const QList<Vod> &vods)
{
    QVariantList list;
    list.reserve(vods.size());
    for (const Vod &vod : vods)
        list.push_back(QVariant::fromValue(vod));
    return list;
}

namespace {

QVariantList mapVariants(const QList<Json> &maps)
{
    QVariantList list;
    list.reserve(maps.size());
    for (const Json &map : maps)
        list.push_back(json::toVariant(map));
    return list;
}

QVariantMap mapVariant(const Json &map)
{
    return json::toVariant(map).toMap();
}

} // namespace

QVariantMap PcState::qmlAppConfig() const
{
    return mapVariant(m_appConfig);
}
QVariantMap PcState::qmlUserInfo() const
{
    return mapVariant(m_userInfo);
}
QVariantMap PcState::qmlUpgradeInfo() const
{
    return mapVariant(m_upgradeInfo);
}
QVariantList PcState::qmlHeroVods() const
{
    return vodVariants(m_heroVods);
}
QVariantList PcState::qmlRecommendVods() const
{
    return vodVariants(m_recommendVods);
}
QVariantList PcState::qmlCategories() const
{
    return mapVariants(m_categories);
}
QVariantList PcState::qmlSearchVods() const
{
    return vodVariants(m_searchVods);
}
QVariantMap PcState::qmlRoomSearchResult() const
{
    return mapVariant(m_roomSearchResult);
}
QVariantMap PcState::qmlSelectedCategory() const
{
    return mapVariant(m_selectedCategory);
}
QVariantMap PcState::qmlCategoryFilters() const
{
    return mapVariant(m_categoryFilters);
}
QVariantList PcState::qmlLovedVods() const
{
    return vodVariants(m_lovedVods);
}
QVariantList PcState::qmlHistoryVods() const
{
    return vodVariants(m_historyVods);
}
QVariantList PcState::qmlShelfCategories() const
{
    return mapVariants(m_shelfCategories);
}
QVariantList PcState::qmlFavoriteVideos() const
{
    return vodVariants(favoriteVideos());
}

QVariantList PcState::qmlLovedIds() const
{
    QVariantList ids;
    ids.reserve(m_lovedIds.size());
    for (const qint64 id : m_lovedIds)
        ids.push_back(id);
    return ids;
}

QVariantList PcState::qmlAnnouncements() const
{
    QVariantList list;
    for (const PcAnnouncement &announcement : m_announcements)
        list.push_back(QVariant::fromValue(announcement));
    return list;
}

QVariantMap PcState::qmlShelfVods() const
{
    QVariantMap map;
    // QVariantMap keys are strings, so the category id becomes its decimal text: shelf 12 is found
    // under "12".
    for (auto it = m_shelfVods.begin(); it != m_shelfVods.end(); ++it)
        map.insert(QString::number(it.key()), vodVariants(it.value()));
    return map;
}

QVariantList PcState::qmlHomeShelfRows() const
{
    QVariantList rows;
    for (const auto &[title, vods] : homeShelfRows())
        rows.push_back(QVariantMap {
            { QStringLiteral("title"), title }, { QStringLiteral("vods"), vodVariants(vods) } });
    return rows;
}

QString PcState::shelfTitleOf(const QVariant &category) const
{
    return shelfTitle(json::fromVariant(category));
}

// --- QML entry points ---

namespace {

// The task is taken by value so that this coroutine's frame owns it until it finishes. The error
// becomes the result, and an exception that is not a std::exception still gets a general text, so
// an empty string is left to mean success.
QCoro::Task<QString> errorTextOf(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        co_return cleanError(e);
    } catch (...) {
        co_return QStringLiteral("请求失败");
    }
    co_return QString();
}

// The fallback title is a copy in this frame, so it is still valid after a failure even if the
// value passed to startDetails() is gone.
QCoro::Task<Vod> detailsOrSame(QCoro::Task<Vod> task, Vod vod)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return vod;
    }
}

} // namespace

QCoro::QmlTask PcState::startRefresh()
{
    return core::detach(bootstrap());
}
QCoro::QmlTask PcState::startLoadHomeShelves()
{
    return core::detach(loadHomeShelves());
}
QCoro::QmlTask PcState::startLoadMoreCategory()
{
    return core::detach(loadMoreCategory());
}
QCoro::QmlTask PcState::startSearch(const QString &query)
{
    return core::detach(search(query));
}
QCoro::QmlTask PcState::startToggleLove(const Vod &vod)
{
    return core::detach(toggleLove(vod));
}
QCoro::QmlTask PcState::startReloadLoved()
{
    return core::detach(reloadLoved());
}
QCoro::QmlTask PcState::startRemember(const Vod &vod)
{
    return core::detach(remember(vod));
}
QCoro::QmlTask PcState::startReloadHistory()
{
    return core::detach(reloadHistory());
}
QCoro::QmlTask PcState::startLogout()
{
    return errorTextOf(logout());
}

QCoro::QmlTask PcState::startLoadCategory(
    const QVariant &category, const QVariant &filters, const QString &sort)
{
    // An omitted filter argument arrives as an invalid QVariant; whatever does not convert to an
    // object becomes an empty filter set.
    Json filterMap = json::fromVariant(filters);
    if (!filterMap.is_object())
        filterMap = Json::object();
    return core::detach(loadCategory(json::fromVariant(category), std::move(filterMap), sort));
}

QCoro::QmlTask PcState::startDetails(const Vod &vod)
{
    return detailsOrSame(details(vod), vod);
}

QCoro::QmlTask PcState::startLogin(const QString &account, const QString &password)
{
    return errorTextOf(login(account, password));
}

QCoro::QmlTask PcState::startRegister(const QString &account, const QString &password)
{
    return errorTextOf(registerAccount(account, password));
}
