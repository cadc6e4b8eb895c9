#pragma once

// The main window's one state object: start-up data, catalogue lists, user, favorites, history
// and upgrade notice, the backend operations that fill them, and their persistence in the
// preferences store. Every field is a property with the one `changed()` notification, emitted
// where each operation says (some notify at their start and again at their end, some per
// result, `restore` never); the root screen rebuilds from it.
//
// The operations are coroutines for C++ callers (they start at once; a caller may drop the
// task). QML starts them through the `start…` invokables, which never throw and resolve to the
// operation's result.

#include "backend/pc_api.h"
#include "backend/vod.h"
#include "core/json.h"
#include "state/pc_announcement.h"
#include "state/pc_upgrade.h"
#include "state/preferences_store.h"
#include "state/vod_list_model.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PcState : public QObject {
    Q_OBJECT

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY changed)
    Q_PROPERTY(qint64 appVersionCode READ appVersionCode NOTIFY changed)
    Q_PROPERTY(QVariantMap appConfig READ qmlAppConfig NOTIFY changed)
    Q_PROPERTY(QVariantMap userInfo READ qmlUserInfo NOTIFY changed)
    Q_PROPERTY(QVariantMap upgradeInfo READ qmlUpgradeInfo NOTIFY changed)
    Q_PROPERTY(QVariantList heroVods READ qmlHeroVods NOTIFY changed)
    Q_PROPERTY(QVariantList recommendVods READ qmlRecommendVods NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ qmlCategories NOTIFY changed)
    Q_PROPERTY(VodListModel *categoryVods READ categoryVodsModel CONSTANT)
    Q_PROPERTY(int categoryPage READ categoryPage NOTIFY changed)
    Q_PROPERTY(bool categoryHasMore READ categoryHasMore NOTIFY changed)
    Q_PROPERTY(bool categoryLoadingMore READ categoryLoadingMore NOTIFY changed)
    Q_PROPERTY(QVariantList searchVods READ qmlSearchVods NOTIFY changed)
    Q_PROPERTY(QVariantMap roomSearchResult READ qmlRoomSearchResult NOTIFY changed)
    Q_PROPERTY(QVariantMap selectedCategory READ qmlSelectedCategory NOTIFY changed)
    Q_PROPERTY(QVariantMap categoryFilters READ qmlCategoryFilters NOTIFY changed)
    Q_PROPERTY(QString categorySort READ categorySort NOTIFY changed)
    Q_PROPERTY(QVariantList lovedIds READ qmlLovedIds NOTIFY changed)
    Q_PROPERTY(QVariantList lovedVods READ qmlLovedVods NOTIFY changed)
    Q_PROPERTY(QVariantList historyVods READ qmlHistoryVods NOTIFY changed)
    Q_PROPERTY(QVariantList announcements READ qmlAnnouncements NOTIFY changed)
    Q_PROPERTY(QVariantMap shelfVods READ qmlShelfVods NOTIFY changed)
    Q_PROPERTY(QVariantList shelfCategories READ qmlShelfCategories NOTIFY changed)
    Q_PROPERTY(QDateTime lastHistorySync READ lastHistorySync NOTIFY changed)
    // Why restore could not read the store ("" when it could): the window says so once it shows.
    Q_PROPERTY(QString restoreError READ restoreError NOTIFY changed)

    Q_PROPERTY(QString token READ token NOTIFY changed)
    Q_PROPERTY(bool isLogin READ isLogin NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString appSlogan READ appSlogan NOTIFY changed)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed)
    Q_PROPERTY(QString accessMode READ accessMode NOTIFY changed)
    Q_PROPERTY(PcUpgrade upgrade READ upgrade NOTIFY changed)
    Q_PROPERTY(bool hasAvailableUpgrade READ hasAvailableUpgrade NOTIFY changed)
    Q_PROPERTY(QVariantList homeShelfRows READ qmlHomeShelfRows NOTIFY changed)
    Q_PROPERTY(QVariantList favoriteVideos READ qmlFavoriteVideos NOTIFY changed)

public:
    using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

    // The transport captures backendBaseUrl() now; while it has no address, bootstrap runs the
    // address discovery again and the transport takes the address it finds.
    explicit PcState(QObject *parent = nullptr);
    explicit PcState(PcApi api, QObject *parent = nullptr);
    ~PcState() override;

    const PcApi &api() const { return m_api; }

    // Where restore() and later writes find the store (the user's data directory unless set).
    void setStoreOptions(PreferencesStore::Options options) { m_storeOptions = std::move(options); }
    // The clock of the history sync gate; tests move it on.
    void setMonotonicClock(MonotonicClock clock) { m_clock = std::move(clock); }

    // --- fields ---
    bool loading() const { return m_loading; }
    bool ready() const { return m_ready; }
    QString statusMessage() const { return m_statusMessage; }
    QString appName() const { return m_appName; }
    QString appVersion() const { return m_appVersion; }
    qint64 appVersionCode() const { return m_appVersionCode; }
    const Json &appConfig() const { return m_appConfig; }
    const Json &userInfo() const { return m_userInfo; }
    const Json &upgradeInfo() const { return m_upgradeInfo; }
    const QList<Vod> &heroVods() const { return m_heroVods; }
    const QList<Vod> &recommendVods() const { return m_recommendVods; }
    const QList<Json> &categories() const { return m_categories; }
    const QList<Vod> &categoryVods() const { return m_categoryVods->vods(); }
    VodListModel *categoryVodsModel() const { return m_categoryVods; }
    int categoryPage() const { return m_categoryPage; }
    bool categoryHasMore() const { return m_categoryHasMore; }
    bool categoryLoadingMore() const { return m_categoryLoadingMore; }
    const QList<Vod> &searchVods() const { return m_searchVods; }
    const Json &roomSearchResult() const { return m_roomSearchResult; }
    const Json &selectedCategory() const { return m_selectedCategory; }
    const Json &categoryFilters() const { return m_categoryFilters; }
    QString categorySort() const { return m_categorySort; }
    const QSet<qint64> &lovedIds() const { return m_lovedIds; }
    const QList<Vod> &lovedVods() const { return m_lovedVods; }
    const QList<Vod> &historyVods() const { return m_historyVods; }
    const QList<PcAnnouncement> &announcements() const { return m_announcements; }
    const QHash<qint64, QList<Vod>> &shelfVods() const { return m_shelfVods; }
    const QList<Json> &shelfCategories() const { return m_shelfCategories; }
    // Invalid while no history merge was attempted (or since the last login).
    QDateTime lastHistorySync() const { return m_lastHistorySyncAt; }
    QString restoreError() const { return m_restoreError; }

    // --- read-only accessors ---
    QString token() const;
    bool isLogin() const { return !token().isEmpty(); }
    QString displayName() const;
    QString appSlogan() const;
    QString logoUrl() const;
    QString accessMode() const;
    PcUpgrade upgrade() const { return PcUpgrade(m_upgradeInfo); }
    bool hasAvailableUpgrade() const;
    // Rows of {"title": text, "vods": list of Vod}, one per shelf category with titles.
    QList<std::pair<QString, QList<Vod>>> homeShelfRows() const;
    QList<Vod> favoriteVideos() const;

    // --- persistence (pure helpers are static) ---
    // A store that cannot be read fails it (and is remembered in restoreError).
    QCoro::Task<> restore();
    static Json decodeMap(const std::optional<QString> &text);
    static Json decodeMapUtf8(const std::optional<QByteArray> &utf8);
    // The elements that are objects.
    static QList<Json> decodeList(const std::optional<QString> &text);
    static QList<Json> decodeListUtf8(const std::optional<QByteArray> &utf8);
    QCoro::Task<> saveMap(QString key, Json value);
    static QString stripPcSuffix(const QString &text);
    static QString shelfTitle(const Json &category);
    static QList<Vod> vodList(const Json &value);
    static QList<Vod> filterLocal(const QList<Vod> &list, const Json &filters);
    // The titles of a further page that are not shown yet (nor repeated within the page).
    static QList<Vod> newTitlesOfPage(const QList<Vod> &shown, const QList<Vod> &page);
    // A category's id: "type_id", then "id", by integer reading (0 when neither reads).
    static qint64 categoryId(const Json &category);

    // --- start-up data and home shelves ---
    QCoro::Task<> bootstrap();
    QCoro::Task<> refresh() { return bootstrap(); }
    void applyHome(const Json &map);
    QCoro::Task<> loadHomeShelves();

    // --- catalogue queries ---
    QCoro::Task<> loadCategory(
        Json category, Json filters = Json::object(), QString sort = QStringLiteral("hot"));
    QCoro::Task<> loadMoreCategory();
    QCoro::Task<> search(QString query);
    QCoro::Task<Vod> details(Vod vod);

    // --- favorites and history ---
    QCoro::Task<> toggleLove(Vod vod);
    QCoro::Task<> reloadLoved();
    QCoro::Task<> remember(Vod vod);
    QCoro::Task<> reloadHistory();

    // --- account; login and register fail with the transport's error or ResponseFormatError ---
    QCoro::Task<> login(QString account, QString password);
    // `register` is a reserved word in C++.
    QCoro::Task<> registerAccount(QString account, QString password);
    QCoro::Task<> logout();

    // --- QML entry points: start the operation, never throw ---
    Q_INVOKABLE QCoro::QmlTask startRefresh();
    Q_INVOKABLE QCoro::QmlTask startLoadHomeShelves();
    Q_INVOKABLE QCoro::QmlTask startLoadCategory(const QVariant &category,
        const QVariant &filters = QVariant(), const QString &sort = QStringLiteral("hot"));
    Q_INVOKABLE QCoro::QmlTask startLoadMoreCategory();
    Q_INVOKABLE QCoro::QmlTask startSearch(const QString &query);
    // Resolves to the detailed Vod.
    Q_INVOKABLE QCoro::QmlTask startDetails(const Vod &vod);
    Q_INVOKABLE QCoro::QmlTask startToggleLove(const Vod &vod);
    Q_INVOKABLE QCoro::QmlTask startReloadLoved();
    Q_INVOKABLE QCoro::QmlTask startRemember(const Vod &vod);
    Q_INVOKABLE QCoro::QmlTask startReloadHistory();
    // Resolve to "" on success, else the error's display text.
    Q_INVOKABLE QCoro::QmlTask startLogin(const QString &account, const QString &password);
    Q_INVOKABLE QCoro::QmlTask startRegister(const QString &account, const QString &password);
    Q_INVOKABLE QCoro::QmlTask startLogout();

    Q_INVOKABLE bool isLoved(qint64 id) const { return m_lovedIds.contains(id); }
    Q_INVOKABLE QString shelfTitleOf(const QVariant &category) const;

    // Start-up messages of bootstrap.
    static const QString kNoBackendMessage;
    static const QString kNoContentMessage;

signals:
    void changed();

private:
    void notify() { emit changed(); }
    QCoro::Task<PreferencesStore *> store();
    QCoro::Task<> restoreFromStore();
    void resetCatalogue();
    // Log-in and registration: the user record of the answer becomes the user. False when the
    // state went away meanwhile.
    QCoro::Task<bool> signIn(QString path, QString account, QString password, bool registering);

    // QML views of the fields.
    QVariantMap qmlAppConfig() const;
    QVariantMap qmlUserInfo() const;
    QVariantMap qmlUpgradeInfo() const;
    QVariantList qmlHeroVods() const;
    QVariantList qmlRecommendVods() const;
    QVariantList qmlCategories() const;
    QVariantList qmlSearchVods() const;
    QVariantMap qmlRoomSearchResult() const;
    QVariantMap qmlSelectedCategory() const;
    QVariantMap qmlCategoryFilters() const;
    QVariantList qmlLovedIds() const;
    QVariantList qmlLovedVods() const;
    QVariantList qmlHistoryVods() const;
    QVariantList qmlAnnouncements() const;
    QVariantMap qmlShelfVods() const;
    QVariantList qmlShelfCategories() const;
    QVariantList qmlHomeShelfRows() const;
    QVariantList qmlFavoriteVideos() const;

    PcApi m_api;
    PreferencesStore::Options m_storeOptions;
    std::shared_ptr<PreferencesStore> m_store;
    MonotonicClock m_clock;

    bool m_loading = true;
    bool m_ready = false;
    QString m_statusMessage;
    QString m_appName;
    QString m_appVersion = QStringLiteral("1.0.0");
    qint64 m_appVersionCode = 1;
    Json m_appConfig = Json::object();
    Json m_userInfo = Json::object();
    Json m_upgradeInfo = Json::object();
    QList<Vod> m_heroVods;
    QList<Vod> m_recommendVods;
    QList<Json> m_categories;
    VodListModel *m_categoryVods;
    int m_categoryPage = 0;
    bool m_categoryHasMore = false;
    bool m_categoryLoadingMore = false;
    // Counts the first-page loads; a page whose load was overtaken by a newer one is dropped.
    quint64 m_categoryGeneration = 0;
    QList<Vod> m_searchVods;
    Json m_roomSearchResult = Json::object();
    Json m_selectedCategory = Json::object();
    Json m_categoryFilters = Json::object();
    QString m_categorySort = QStringLiteral("hot");
    QSet<qint64> m_lovedIds;
    QList<Vod> m_lovedVods;
    QList<Vod> m_historyVods;
    QList<PcAnnouncement> m_announcements;
    QHash<qint64, QList<Vod>> m_shelfVods;
    QList<Json> m_shelfCategories;
    std::optional<std::chrono::steady_clock::time_point> m_lastHistorySync;
    QDateTime m_lastHistorySyncAt;
    QString m_restoreError;
};

// QML lists of records.
QVariantList vodVariants(const QList<Vod> &vods);
