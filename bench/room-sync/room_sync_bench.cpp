// room-sync-bench viewer --backend URL --data DIR --name NAME
//     registers NAME at the backend and signs it in in the preferences store of DIR, with the
//     backend's configuration, as the main window leaves them for its players.
// room-sync-bench player --vod ID --media FILE[,FILE...] [--room CODE]
//     writes a player payload for title ID whose one source plays the local FILEs as its
//     episodes (and, with CODE, the room to join) and prints the player's arguments, one a line.
// Exit codes: 0 done, 2 bad arguments, 3 the backend refused.

#include "backend/pc_api.h"
#include "core/app_settings.h"
#include "core/errors.h"
#include "state/player_launch.h"
#include "state/preferences_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

#include <cstdio>

namespace {

QString option(const QStringList &args, const QString &name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

template <typename T> T run(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    QEventLoop loop;
    [](QCoro::Task<T> t, std::optional<T> *v, std::exception_ptr *e,
        QEventLoop *l) -> QCoro::Task<> {
        try {
            *v = co_await std::move(t);
        } catch (...) {
            *e = std::current_exception();
        }
        l->quit();
    }(std::move(task), &value, &error, &loop);
    if (!value && !error)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

int viewer(const QStringList &args)
{
    const QString backend = option(args, QStringLiteral("--backend"));
    const QString name = option(args, QStringLiteral("--name"));
    PreferencesStore::Options options;
    options.dataDir = option(args, QStringLiteral("--data"));
    if (backend.isEmpty() || name.isEmpty() || options.dataDir.isEmpty())
        return 2;
    PcApi api(backend);
    try {
        const Json body { { "username", name.toStdString() },
            { "password", ("pw-" + name).toStdString() }, { "group", 2 } };
        const Json user = run(api.post(QStringLiteral("/api/v1/user/registe"), body));
        const Json config = run(api.post(QStringLiteral("/api/v1/load/config")));
        auto store = run(PreferencesStore::open(options));
        store->setText(QLatin1String(prefs::kUserInfo), json::dumpText(user));
        store->setText(QLatin1String(prefs::kAppConfig), json::dumpText(config));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", qPrintable(cleanError(error)));
        return 3;
    }
    return 0;
}

int player(const QStringList &args)
{
    const QStringList files = option(args, QStringLiteral("--media")).split(u',');
    const qint64 vod = option(args, QStringLiteral("--vod")).toLongLong();
    if (vod <= 0 || files.isEmpty())
        return 2;
    Json episodes = Json::array();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const std::string path = QFileInfo(files[i]).absoluteFilePath().toStdString();
        episodes.push_back(Json { { "title", "第" + std::to_string(i + 1) + "集" }, { "url", path },
            { "local_path", path } });
    }
    const QString title = QStringLiteral("同步测试");
    Json payload { { "vod_id", vod }, { "vod_name", title.toStdString() },
        { "vod_all_play_list",
            Json::array({ Json { { "name", "本地线路" }, { "play_list", episodes } } }) },
        { "from_index", 0 }, { "url_index", 0 } };
    if (const QString room = option(args, QStringLiteral("--room")); !room.isEmpty())
        payload["watch_room_code"] = room.toStdString();
    const QString path = payload::write(payload);
    for (const QString &argument :
        PlayerArgs::build(title, QString::fromStdString(episodes[0]["url"]), path))
        std::printf("%s\n", qPrintable(argument));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == u"viewer")
        return viewer(args);
    if (args.size() > 1 && args[1] == u"player")
        return player(args);
    return 2;
}
