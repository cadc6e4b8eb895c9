// The pure rules of PcState: accessors over restored values, the home data, version checks,
// local filtering and the favorites view. The store is a real file in a temporary directory.

#include "backend/backend_address.h"
#include "core/app_settings.h"
#include "core/version_info.h"
#include "state/pc_state.h"
#include "support/task_runner.h"

#include <gmock/gmock.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using testsupport::runTask;

// The extra fields are merged after the two basic ones, so an extra may also replace vod_id or
// vod_name.
Json vodJson(qint64 id, const char *name, Json extra = Json::object())
{
    Json map = { { "vod_id", id }, { "vod_name", name } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        map[it.key()] = it.value();
    return map;
}

// Order and duplicates are kept, so a comparison with the result checks both. A title without a
// usable id shows up as 0.
QList<qint64> idsOf(const QList<Vod> &vods)
{
    QList<qint64> ids;
    for (const Vod &vod : vods)
        ids.push_back(vod.id());
    return ids;
}

// Values reach PcState the way they do in use: they are written to a store on disk and read back
// by restore(). GoogleTest builds a new fixture for each test, so no test sees the directory of
// another.
class PcStateRules : public testing::Test {
protected:
    // The store that seeds the values and the state under test both use these options, so they
    // open the same directory. The Secret Service is off so that a test needs no desktop keyring
    // and leaves nothing in one.
    PreferencesStore::Options storeOptions() const
    {
        PreferencesStore::Options options;
        options.dataDir = m_dir.path();
        options.useSecretService = false;
        return options;
    }

    // A state restored from a store holding `values` (texts by key).
    std::unique_ptr<PcState> restored(const std::map<QString, QString> &values = {})
    {
        // Calls within one test share the directory. The loops below can call this repeatedly
        // because each case writes the same key again and so replaces the value of the case
        // before.
        auto store = runTask(PreferencesStore::open(storeOptions()));
        for (const auto &[key, value] : values)
            store->setText(key, value);
        auto state = std::make_unique<PcState>(PcApi(std::nullopt));
        // This has to come before restore(), which opens the store; otherwise the state would not
        // look in the temporary directory.
        state->setStoreOptions(storeOptions());
        runTask(state->restore());
        return state;
    }

    // Takes raw text instead of Json, so that a case can also store a record that does not parse.
    std::unique_ptr<PcState> withUser(const char *userJson)
    {
        return restored({ { QLatin1String(prefs::kUserInfo), QString::fromUtf8(userJson) } });
    }

    // The config is stored as the JSON text of the given value, so these cases are well formed and
    // vary just in their fields.
    std::unique_ptr<PcState> withConfig(const Json &config)
    {
        return restored({ { QLatin1String(prefs::kAppConfig), json::dumpText(config) } });
    }

    // Removed with its contents when the fixture is destroyed at the end of the test.
    QTemporaryDir m_dir;
};

TEST(PcStateText, StripPcSuffix)
{
    // The suffix goes when white space separates it from a name, in either letter case, and one
    // time per call: "Kestrova PC PC" keeps its first PC. " PC" is trimmed to "PC", which leaves
    // no name in front, so it stays whole.
    const std::pair<const char *, const char *> cases[] = {
        { "Kestrova PC", "Kestrova" },
        { "  Kestrova pc  ", "Kestrova" },
        { "Kestrova  Pc", "Kestrova" },
        { "PC", "PC" },
        { " PC", "PC" },
        { "KestrovaPC", "KestrovaPC" },
        { "Kestrova PC PC", "Kestrova PC" },
        { "", "" },
        { "影视 PC", "影视" },
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(PcState::stripPcSuffix(QString::fromUtf8(input)), QString::fromUtf8(expected))
            << input;
}

TEST(PcStateText, ShelfTitle)
{
    EXPECT_EQ(
        PcState::shelfTitle(Json { { "type_name", " 电影 " } }), QStringLiteral("电影 · 热门"));
    // A null type_name counts as missing and lets name take its place.
    EXPECT_EQ(PcState::shelfTitle(Json { { "type_name", nullptr }, { "name", "剧集" } }),
        QStringLiteral("剧集 · 热门"));
    // A blank type_name is different from null: it is taken as given, trims to nothing and leads
    // to the general title, although name holds a usable text.
    EXPECT_EQ(PcState::shelfTitle(Json { { "type_name", " " }, { "name", "剧集" } }),
        QStringLiteral("热门推荐"));
    EXPECT_EQ(PcState::shelfTitle(Json::object()), QStringLiteral("热门推荐"));
}

TEST_F(PcStateRules, DisplayNameAndLogin)
{
    // A null nick name falls through to username, while an empty one is used as it is and shows an
    // empty name. Numbers are read as text, so 42 becomes "42" and the token 7 counts as a login;
    // a null, empty or missing token does not. Text that is no JSON object acts like no user at
    // all.
    const struct {
        const char *user;
        const char *name;
        bool login;
    } cases[] = {
        { R"({"user_nick_name":"小明","username":"xm","token":"t1"})", "小明", true },
        { R"({"user_nick_name":"","username":"xm"})", "", false },
        { R"({"user_nick_name":null,"username":"xm","token":""})", "xm", false },
        { R"({"username":42,"token":7})", "42", true },
        { R"({"token":null})", "登录", false },
        { R"(not json)", "登录", false },
        { R"(["token"])", "登录", false },
    };
    for (const auto &c : cases) {
        auto state = withUser(c.user);
        EXPECT_EQ(state->displayName(), QString::fromUtf8(c.name)) << c.user;
        EXPECT_EQ(state->isLogin(), c.login) << c.user;
    }
}

TEST_F(PcStateRules, AccessModeAndSlogan)
{
    // The mode is trimmed and lowercased before it is compared, and a text or number outside the
    // known modes becomes "free". For the slogan, null passes on to app_slogan, but a blank
    // appSlogan goes straight to the default sentence.
    const struct {
        Json config;
        const char *mode;
        const char *slogan;
    } cases[] = {
        { Json { { "appAccessMode", "  PAID " }, { "appSlogan", " 看好剧 " } }, "paid", "看好剧" },
        { Json {
              { "appAccessMode", "reward" }, { "appSlogan", nullptr }, { "app_slogan", "备用" } },
            "reward", "备用" },
        { Json { { "appAccessMode", "vip" }, { "appSlogan", "  " } }, "free",
            "精彩影视，随心观看" },
        { Json { { "appAccessMode", nullptr } }, "free", "精彩影视，随心观看" },
        { Json { { "appAccessMode", 1 } }, "free", "精彩影视，随心观看" },
        { Json::object(), "free", "精彩影视，随心观看" },
    };
    for (const auto &c : cases) {
        auto state = withConfig(c.config);
        EXPECT_EQ(state->accessMode(), QString::fromUtf8(c.mode)) << c.config.dump();
        EXPECT_EQ(state->appSlogan(), QString::fromUtf8(c.slogan)) << c.config.dump();
    }
}

TEST_F(PcStateRules, LogoUrl)
{
    const QString base = QStringLiteral("http://127.0.0.1:8123");
    // Without a backend address, whether unset or empty, there is no logo, even when the config
    // holds a complete URL. With one, a complete URL is trimmed and used as it is, and a path is
    // joined with exactly one slash whether or not it starts with one. Null passes on to
    // homeTopNavLogo; a blank logo does not.
    const struct {
        std::optional<QString> base;
        Json config;
        QString expected;
    } cases[] = {
        { std::nullopt, Json { { "logo", "https://cdn.example/logo.png" } }, QString() },
        { QString(), Json { { "logo", "https://cdn.example/logo.png" } }, QString() },
        { base, Json { { "logo", " https://cdn.example/logo.png " } },
            QStringLiteral("https://cdn.example/logo.png") },
        { base, Json { { "logo", "/upload/logo.png" } },
            base + QStringLiteral("/upload/logo.png") },
        { base, Json { { "logo", "upload/logo.png" } }, base + QStringLiteral("/upload/logo.png") },
        { base, Json { { "logo", nullptr }, { "homeTopNavLogo", "nav.png" } },
            base + QStringLiteral("/nav.png") },
        { base, Json { { "logo", " " }, { "homeTopNavLogo", "nav.png" } }, QString() },
        { base, Json::object(), QString() },
    };
    for (const auto &c : cases) {
        // The address holds for one round of the loop. It is declared before the state, so it is
        // still in force when logoUrl() is called and until the state is gone.
        const ScopedBackendBaseUrl backend(c.base);
        auto state = withConfig(c.config);
        EXPECT_EQ(state->logoUrl(), c.expected) << c.config.dump();
    }
}

TEST_F(PcStateRules, RestoreReadsVersionsAndStoredListsWithoutNotifying)
{
    // The two sources are mixed on purpose: the package names a version but its code 0 counts as
    // unset. So the name 2.3.4 wins over the executable's 1.9.0, while the code 5 comes from the
    // executable, where it is text.
    RuntimePackageConfig package;
    package.versionName = QStringLiteral("2.3.4");
    package.versionCode = 0;
    const ScopedRuntimePackageConfig packaged(package);
    const ScopedExecutableVersionReader own([] {
        return ExecutableVersion { QStringLiteral(" 1.9.0 "), QStringLiteral("5") };
    });

    auto store = runTask(PreferencesStore::open(storeOptions()));
    // Of the five entries two remain: the id "5" is accepted as text and 9 as a number. The id 0,
    // the bare 7 and the id "x" give no usable id and are dropped.
    store->setText(QLatin1String(prefs::kLovedVods),
        QStringLiteral(R"([{"vod_id":"5"},{"id":0},7,{"id":"x"},{"id":9}])"));
    store->setText(QLatin1String(prefs::kHistoryVods),
        QStringLiteral(R"([{"vod_id":3},{"name":"no id"},"junk",{"vod_id":3}])"));
    // Valid JSON of the wrong kind: a list where an object is expected has to end as an empty
    // config.
    store->setText(QLatin1String(prefs::kAppConfig), QStringLiteral("[1,2]"));

    // Built by hand and not through restored(), because the spy must be connected before restore()
    // runs to notice a signal sent during it.
    PcState state(PcApi(std::nullopt));
    state.setStoreOptions(storeOptions());
    QSignalSpy spy(&state, &PcState::changed);
    runTask(state.restore());
    EXPECT_EQ(spy.count(), 0);

    EXPECT_EQ(state.appVersion(), QStringLiteral("2.3.4"));
    EXPECT_EQ(state.appVersionCode(), 5);
    EXPECT_EQ(state.lovedIds(), (QSet<qint64> { 5, 9 }));
    EXPECT_EQ(idsOf(state.lovedVods()), (QList<qint64> { 5, 9 }));
    // History is taken as stored, only non-objects are dropped.
    EXPECT_EQ(idsOf(state.historyVods()), (QList<qint64> { 3, 0, 3 }));
    EXPECT_EQ(state.appConfig(), Json::object());
}

TEST_F(PcStateRules, RestoreVersionFallbacks)
{
    // The order is package, then executable, then the fixed 1.0.0 with code 1. A blank version or
    // a code that is no number counts as unset, just like a reader that throws; the exception must
    // not leave restore().
    const struct {
        ExecutableVersion own;
        bool ownFails;
        QString packageName;
        qint64 packageCode;
        QString version;
        qint64 code;
    } cases[] = {
        { {}, true, QString(), 0, QStringLiteral("1.0.0"), 1 },
        { { QStringLiteral("  "), QStringLiteral("x") }, false, QString(), 0,
            QStringLiteral("1.0.0"), 1 },
        { { QStringLiteral("1.4.0"), QStringLiteral("12") }, false, QString(), 0,
            QStringLiteral("1.4.0"), 12 },
        { { QStringLiteral("1.4.0"), QStringLiteral("12") }, false, QStringLiteral("3.0"), 30,
            QStringLiteral("3.0"), 30 },
    };
    for (const auto &c : cases) {
        RuntimePackageConfig package;
        package.versionName = c.packageName;
        package.versionCode = c.packageCode;
        // Both overrides must be in place before restored() is called, since the versions are read
        // while the state is restored.
        const ScopedRuntimePackageConfig packaged(package);
        // A copy for the lambda to capture by value, so the reader holds no reference into the
        // table of cases.
        const ExecutableVersion own = c.own;
        const ScopedExecutableVersionReader reader(c.ownFails
                ? ExecutableVersionReader(
                    []() -> ExecutableVersion { throw std::runtime_error("x"); })
                : ExecutableVersionReader([own] { return own; }));
        auto state = restored();
        EXPECT_EQ(state->appVersion(), c.version);
        EXPECT_EQ(state->appVersionCode(), c.code);
    }
}

TEST(PcStateDecode, MapsAndLists)
{
    // Missing text, broken text and JSON of the wrong kind all give an empty value and no
    // exception, so a damaged store entry cannot stop a restore.
    EXPECT_EQ(PcState::decodeMap(std::nullopt), Json::object());
    EXPECT_EQ(PcState::decodeMap(QStringLiteral("{\"a\":1}")), (Json { { "a", 1 } }));
    EXPECT_EQ(PcState::decodeMap(QStringLiteral("[]")), Json::object());
    EXPECT_EQ(PcState::decodeMap(QStringLiteral("{broken")), Json::object());
    EXPECT_TRUE(PcState::decodeList(std::nullopt).isEmpty());
    EXPECT_TRUE(PcState::decodeList(QStringLiteral("{\"a\":1}")).isEmpty());
    EXPECT_TRUE(PcState::decodeList(QStringLiteral("[{")).isEmpty());
    // Entries that are not objects are left out one by one, the nested list included, and the rest
    // keep their order.
    EXPECT_EQ(PcState::decodeList(QStringLiteral(R"([1,{"a":1},null,{"b":2},[3]])")),
        (QList<Json> { Json { { "a", 1 } }, Json { { "b", 2 } } }));
}

TEST(PcStateHome, ApplyHome)
{
    // Seven titles, two more than the hero row takes, so that the cut to five is visible while the
    // recommended list keeps all seven.
    Json recommend = Json::array();
    for (int i = 1; i <= 7; ++i)
        recommend.push_back(vodJson(i, "T"));

    PcState state(PcApi(std::nullopt));
    const QString startName = state.appName();
    // No hero list is given here, so the hero titles come from the first five recommended ones.
    // The name goes through the same trimming and suffix removal as above, the two categories that
    // are not objects are dropped, and "1" as text switches the announcement on. Its blank title
    // becomes empty, but the content is enough to show it.
    state.applyHome(Json { { "appName", "  星河影院 PC " }, { "recommend", recommend },
        { "categories",
            Json::array({ Json { { "type_id", 1 } }, 5, "x", Json { { "type_id", 2 } } }) },
        { "announcement",
            Json { { "enabled", "1" }, { "title", " " }, { "content", " 维护通知 " } } } });
    EXPECT_EQ(state.appName(), QStringLiteral("星河影院"));
    EXPECT_EQ(idsOf(state.heroVods()), (QList<qint64> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(state.recommendVods().size(), 7);
    EXPECT_EQ(state.categories().size(), 2);
    ASSERT_EQ(state.announcements().size(), 1);
    EXPECT_EQ(state.announcements()[0].title(), QString());
    EXPECT_EQ(state.announcements()[0].content(), QStringLiteral("维护通知"));

    // A missing name keeps the current one; hero titles given are used as they are; fewer
    // than five recommended titles all become hero titles.
    state.applyHome(Json { { "hero", Json::array({ vodJson(9, "H") }) },
        { "announcement", Json { { "enabled", false }, { "title", "x" } } } });
    EXPECT_EQ(state.appName(), QStringLiteral("星河影院"));
    EXPECT_EQ(idsOf(state.heroVods()), (QList<qint64> { 9 }));
    // The switch decides first: a title alone does not show an announcement that is turned off.
    EXPECT_TRUE(state.announcements().isEmpty());
    // Categories are replaced by each call. Data without them clears the two set before, unlike
    // the name, which is kept.
    EXPECT_TRUE(state.categories().isEmpty());

    // A null name is treated like a missing one. The announcement is on this time but has neither
    // title nor content, so there is nothing to show.
    state.applyHome(Json { { "appName", nullptr },
        { "recommend", Json::array({ vodJson(1, "A"), vodJson(2, "B") }) },
        { "announcement", Json { { "enabled", "yes" }, { "title", "" } } } });
    EXPECT_EQ(idsOf(state.heroVods()), (QList<qint64> { 1, 2 }));
    EXPECT_TRUE(state.announcements().isEmpty());
    // The state has a name of its own before any home data arrives.
    EXPECT_NE(startName, QString());
}

TEST(PcStateUpgrade, CompareVersions)
{
    // Versions are compared part by part as numbers, so 10 is above 9, and missing parts count as
    // 0, which makes "v2" equal to 2.0.0. Letters do not count, but the digit in "beta2" does. A
    // part too long for an integer counts as 0: the last case compares 0.1 with 0.2 and gives -1.
    const struct {
        const char *a;
        const char *b;
        int expected;
    } cases[] = {
        { "1.10", "1.9", 1 },
        { "1.9", "1.10", -1 },
        { "v2", "2.0.0", 0 },
        { "1.0.0-beta2", "1.0.0", 1 },
        { "", "", 0 },
        { "abc", "0.0", 0 },
        { "2.0.1", "2.0.0.9", 1 },
        { "99999999999999999999.1", "0.2", -1 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            compareUpgradeVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.a << " vs " << c.b;
}

TEST(PcStateUpgrade, IsAvailable)
{
    // An upgrade needs the switch, an address that is not blank, and either a higher code or a
    // higher version text. The switch may be a boolean, a number or a text such as "on" or "TRUE".
    // A code like "abc" cannot be higher, so that case rests on the equal versions and fails. With
    // an empty own version the text 2.0 has nothing to be compared with and offers nothing.
    const struct {
        Json info;
        const char *version;
        qint64 code;
        bool expected;
    } cases[] = {
        // A higher code offers the upgrade even with a lower version text.
        { Json { { "is_upgrade", "yes" }, { "url", "https://d/x.exe" }, { "version_code", "3" },
              { "version", "0.9" } },
            "1.0.0", 1, true },
        { Json { { "url", "https://d/x.exe" }, { "version_code", "3" } }, "1.0.0", 1, false },
        { Json { { "is_upgrade", true }, { "url", " " }, { "version_code", "3" } }, "1.0.0", 1,
            false },
        // A higher version text offers it even when the code is not higher.
        { Json { { "is_upgrade", 1 }, { "url", "u" }, { "version_code", "1" },
              { "version", "1.0.1" } },
            "1.0.0", 5, true },
        { Json { { "is_upgrade", "on" }, { "url", "u" }, { "version_code", "abc" },
              { "version", "1.0.0" } },
            "1.0.0", 1, false },
        { Json { { "is_upgrade", "1" }, { "url", "u" }, { "version", "2.0" } }, "", 1, false },
        { Json { { "is_upgrade", "TRUE" }, { "url", "u" }, { "version_code", 2 } }, "1.0.0", 1,
            true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PcUpgrade(c.info).isAvailable(QString::fromUtf8(c.version), c.code), c.expected)
            << c.info.dump();

    // The accessors give text even where the backend sent numbers, and they trim the address and
    // the content.
    const PcUpgrade notice(Json { { "is_upgrade", "yes" }, { "url", " u " }, { "version", 2 },
        { "version_code", 7 }, { "content", " 新版 " }, { "force", "on" } });
    EXPECT_TRUE(notice.enabled());
    EXPECT_EQ(notice.url(), QStringLiteral("u"));
    EXPECT_EQ(notice.version(), QStringLiteral("2"));
    EXPECT_EQ(notice.versionCode(), QStringLiteral("7"));
    EXPECT_EQ(notice.content(), QStringLiteral("新版"));
    EXPECT_TRUE(notice.force());
}

TEST(PcStateCatalogue, FilterLocal)
{
    // The year is a number in one record and text in the other, and one actor is null, because a
    // filter has to cope with each form.
    const QList<Vod> list = {
        Vod(vodJson(1, "A",
            { { "vod_actor", "Zhang San, Li Si" }, { "vod_year", 2024 }, { "vod_area", "大陆" } })),
        Vod(vodJson(2, "B",
            { { "vod_actor", "ZHANG wei" }, { "vod_year", "2023" }, { "vod_remarks", "VIP" } })),
        Vod(vodJson(3, "C", { { "vod_actor", nullptr }, { "custom", "Blue" } })),
    };
    // Every filter that is not blank must match; blank ones are ignored. A match is a part of the
    // field's text, trimmed and regardless of letter case, so " Zhang " finds both "Zhang San" and
    // "ZHANG wei". "star" searches the actors, "charge" the remarks, and another key such as
    // "custom" the field of that name. A field no title has leaves an empty list.
    const struct {
        Json filters;
        QList<qint64> ids;
    } cases[] = {
        { Json::object(), { 1, 2, 3 } },
        { Json { { "actor", " Zhang " } }, { 1, 2 } },
        { Json { { "star", "li si" } }, { 1 } },
        { Json { { "year", "2024" } }, { 1 } },
        { Json { { "actor", "zhang" }, { "year", "2023" } }, { 2 } },
        { Json { { "actor", "" }, { "area", "  " } }, { 1, 2, 3 } },
        { Json { { "charge", "vip" } }, { 2 } },
        { Json { { "remarks", "vip" } }, { 2 } },
        { Json { { "custom", "BLUE" } }, { 3 } },
        { Json { { "area", "大陆" } }, { 1 } },
        { Json { { "director", "x" } }, {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsOf(PcState::filterLocal(list, c.filters)), c.ids) << c.filters.dump();
}

TEST(PcStateCatalogue, NewTitlesOfPage)
{
    // The id 0 stands for a record without any vod_id, not for one holding a zero.
    const auto vods = [](std::initializer_list<qint64> ids) {
        QList<Vod> list;
        for (const qint64 id : ids)
            list.push_back(Vod(id ? vodJson(id, "T") : Json { { "vod_name", "no id" } }));
        return list;
    };
    // A title is new when its id is neither shown already nor met earlier on the same page: 2, 2,
    // 3, 2 after 1 adds 2 and 3. Titles without an id cannot be told apart, so all of them are
    // kept, even next to one that is already shown.
    const struct {
        QList<Vod> shown;
        QList<Vod> page;
        QList<qint64> added;
    } cases[] = {
        { vods({ 1, 2, 3 }), vods({ 4, 5 }), { 4, 5 } },
        { vods({ 1, 2, 3 }), vods({ 3, 4, 1 }), { 4 } },
        { vods({ 1 }), vods({ 2, 2, 3, 2 }), { 2, 3 } },
        { vods({ 0 }), vods({ 0, 0, 5 }), { 0, 0, 5 } },
        { vods({}), vods({}), {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsOf(PcState::newTitlesOfPage(c.shown, c.page)), c.added);
}

TEST_F(PcStateRules, FavoriteVideos)
{
    // The loved ids alone decide which titles appear; the other two lists just supply fresher
    // records. Title 4 is in neither of them, so its loved record has to serve.
    const Json loved = Json::array({ vodJson(1, "A"), vodJson(2, "B"), vodJson(4, "gone") });
    const Json history = Json::array(
        { vodJson(1, "A", { { "progress_seconds", 300 } }), vodJson(3, "C"), vodJson(0, "no id") });
    auto state = restored({ { QLatin1String(prefs::kLovedVods), json::dumpText(loved) },
        { QLatin1String(prefs::kHistoryVods), json::dumpText(history) } });
    // Home data is not part of the store, so the recommended titles are added after the restore.
    state->applyHome(Json { { "recommend",
        Json::array({ vodJson(2, "B-recommended"), vodJson(3, "C"), vodJson(1, "A-rec") }) } });

    const QList<Vod> favorites = state->favoriteVideos();
    // Loved order first; the last record met per title (history, then recommended) wins.
    EXPECT_EQ(idsOf(favorites), (QList<qint64> { 1, 2, 4 }));
    // Title 1 is in all three lists, but the position of 300 seconds is in the history record
    // alone and must survive although "A-rec" is recommended too. Title 2 has no history and takes
    // the recommended name.
    EXPECT_EQ(favorites[0].map().value("progress_seconds", 0), 300);
    EXPECT_EQ(favorites[1].name(), QStringLiteral("B-recommended"));
    EXPECT_EQ(favorites[2].name(), QStringLiteral("gone"));
}

} // namespace
