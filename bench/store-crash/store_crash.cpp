// Crash safety of the preferences store (see run). One executable, three roles:
//
//   driver DIR ROUNDS SEED   starts two writers on DIR, kills one with SIGKILL at a random
//                            moment each round, checks the store, starts the writer again
//   writer DIR ID            writes until killed, appending "KIND SEQ" to DIR/acks-ID.log after
//                            each commit returned
//
// A writer's changes: its own record at the head of the shared history (progress = SEQ), a new
// favourite of its own appended to the shared favourites (its older ones beyond ten dropped),
// and its own setting (= SEQ); list changes go through updateTextUtf8, one transaction from read
// to write. A write is lost when a later read finds neither it nor a later write of the same
// key: a history record of the writer with an older progress, no favourite of the writer at or
// past the acknowledged one, a setting below it.

#include "core/json.h"
#include "state/preferences_store.h"
#include "support/task_runner.h"

#include <QCoreApplication>
#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

extern char **environ;

namespace {

constexpr qint64 kFavouriteBase = 10'000'000;
constexpr int kFavouritesKept = 10;
constexpr int kHistoryKept = 50;

QString settingKey(int id)
{
    return QStringLiteral("pc_bench_setting_%1").arg(id);
}

QString ackPath(const QString &dir, int id)
{
    return dir + QStringLiteral("/acks-%1.log").arg(id);
}

std::shared_ptr<PreferencesStore> openStore(const QString &dir)
{
    PreferencesStore::Options options;
    options.dataDir = dir;
    options.useSecretService = false;
    return testsupport::runTask(PreferencesStore::open(options), std::chrono::seconds(30));
}

Json listOf(const std::optional<QByteArray> &text)
{
    if (!text)
        return Json::array();
    Json value = json::parse(*text);
    return value.is_array() ? value : Json::array();
}

// The last acknowledged sequence number of each kind, read on from where the last look ended.
struct Acks {
    qint64 history = 0;
    qint64 favourite = 0;
    qint64 setting = 0;
    qint64 total = 0;
    qint64 offset = 0;
    qint64 highest() const { return std::max({ history, favourite, setting }); }

    void readFrom(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        file.seek(offset);
        while (!file.atEnd()) {
            const qint64 start = file.pos();
            const QByteArray line = file.readLine();
            if (!line.endsWith('\n')) {
                // Half a line: its writer is still writing it; read it whole next time.
                offset = start;
                return;
            }
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() != 2)
                continue;
            const qint64 seq = parts[1].toLongLong();
            ++total;
            if (parts[0] == "h")
                history = std::max(history, seq);
            else if (parts[0] == "f")
                favourite = std::max(favourite, seq);
            else if (parts[0] == "s")
                setting = std::max(setting, seq);
        }
        offset = file.pos();
    }
};

int runWriter(const QString &dir, int id)
{
    Acks previous;
    previous.readFrom(ackPath(dir, id));
    qint64 seq = previous.highest();
    const int acks = ::open(QFile::encodeName(ackPath(dir, id)).constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (acks < 0)
        return 1;
    const auto acknowledge = [&](char kind) {
        // One write of a whole line: the kernel has it once write returns, SIGKILL or not.
        const std::string line = std::string(1, kind) + ' ' + std::to_string(seq) + '\n';
        if (::write(acks, line.data(), line.size()) != ssize_t(line.size()))
            std::_Exit(1);
    };
    const std::shared_ptr<PreferencesStore> store = openStore(dir);
    const std::string padding(200, 'x');
    for (;;) {
        ++seq;
        switch (seq % 3) {
        case 0:
            store->updateTextUtf8(QString::fromLatin1(prefs::kHistoryVods),
                [&](const std::optional<QByteArray> &text) -> std::optional<QByteArray> {
                    Json list = listOf(text);
                    Json kept = Json::array();
                    kept.push_back(
                        { { "vod_id", id }, { "vod_name", "writer" }, { "progress_seconds", seq },
                            { "updatetime", seq }, { "history_url", padding } });
                    for (const Json &record : list) {
                        if (json::integer(json::at(record, "vod_id")) != id
                            && kept.size() < std::size_t(kHistoryKept))
                            kept.push_back(record);
                    }
                    return json::dumpUtf8(kept);
                });
            acknowledge('h');
            break;
        case 1:
            store->updateTextUtf8(QString::fromLatin1(prefs::kLovedVods),
                [&](const std::optional<QByteArray> &text) -> std::optional<QByteArray> {
                    Json list = listOf(text);
                    list.push_back({ { "vod_id", id * kFavouriteBase + seq },
                        { "vod_name", "writer" }, { "vod_pic", padding } });
                    // Only this writer's ten newest stay; the other writer's are left alone.
                    int mine = 0;
                    Json kept = Json::array();
                    for (auto it = list.rbegin(); it != list.rend(); ++it) {
                        const bool own
                            = json::integer(json::at(*it, "vod_id")) / kFavouriteBase == id;
                        if (!own || ++mine <= kFavouritesKept)
                            kept.insert(kept.begin(), *it);
                    }
                    return json::dumpUtf8(kept);
                });
            acknowledge('f');
            break;
        default:
            store->setInteger(settingKey(id), seq);
            acknowledge('s');
            break;
        }
    }
}

pid_t startWriter(const char *self, const QString &dir, int id)
{
    const QByteArray dirBytes = QFile::encodeName(dir);
    const std::string idText = std::to_string(id);
    std::array<char *, 5> argv = { const_cast<char *>(self), const_cast<char *>("writer"),
        const_cast<char *>(dirBytes.constData()), const_cast<char *>(idText.c_str()), nullptr };
    pid_t pid = -1;
    if (::posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

struct Check {
    int lost = 0;
    bool intact = true;
};

// Reads the acknowledgements first and the store after them: every write acknowledged by then
// has committed before the store is read.
Check check(const QString &dir, PreferencesStore &store, std::array<Acks, 3> &acks)
{
    for (int id = 1; id <= 2; ++id)
        acks[id].readFrom(ackPath(dir, id));
    Check result;
    const Json history = listOf(store.textUtf8(QString::fromLatin1(prefs::kHistoryVods)));
    const Json loved = listOf(store.textUtf8(QString::fromLatin1(prefs::kLovedVods)));
    for (int id = 1; id <= 2; ++id) {
        const Acks &a = acks[id];
        qint64 progress = 0;
        for (const Json &record : history) {
            if (json::integer(json::at(record, "vod_id")) == id)
                progress = std::max(progress, json::integer(json::at(record, "progress_seconds")));
        }
        qint64 newestFavourite = 0;
        for (const Json &record : loved) {
            const qint64 vod = json::integer(json::at(record, "vod_id"));
            if (vod / kFavouriteBase == id)
                newestFavourite = std::max(newestFavourite, vod % kFavouriteBase);
        }
        const qint64 setting = store.integer(settingKey(id)).value_or(0);
        const auto lose = [&](const char *what, qint64 acked, qint64 found) {
            ++result.lost;
            std::fprintf(stderr, "lost: writer %d %s %lld acknowledged, %lld found\n", id, what,
                (long long)acked, (long long)found);
        };
        if (progress < a.history)
            lose("history", a.history, progress);
        if (newestFavourite < a.favourite)
            lose("favourite", a.favourite, newestFavourite);
        if (setting < a.setting)
            lose("setting", a.setting, setting);
    }

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(
            QFile::encodeName(store.filePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        result.intact = false;
    } else {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *statement = nullptr;
        std::string answer;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            answer = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        result.intact = answer == "ok";
        if (!result.intact)
            std::fprintf(stderr, "integrity_check: %s\n", answer.c_str());
    }
    sqlite3_close(db);
    return result;
}

int runDriver(const char *self, const QString &dir, int rounds, unsigned seed)
{
    // The store exists before either writer opens it.
    const std::shared_ptr<PreferencesStore> store = openStore(dir);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(2, 40);
    std::uniform_int_distribution<int> pick(1, 2);
    std::array<pid_t, 3> writers = { -1, startWriter(self, dir, 1), startWriter(self, dir, 2) };
    std::array<Acks, 3> acks;
    int lost = 0;
    int broken = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int round = 1; round <= rounds; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        const int victim = pick(random);
        ::kill(writers[victim], SIGKILL);
        ::waitpid(writers[victim], nullptr, 0);
        const Check result = check(dir, *store, acks);
        lost += result.lost;
        broken += result.intact ? 0 : 1;
        writers[victim] = startWriter(self, dir, victim);
    }
    for (int id = 1; id <= 2; ++id) {
        ::kill(writers[id], SIGKILL);
        ::waitpid(writers[id], nullptr, 0);
    }
    const Check last = check(dir, *store, acks);
    lost += last.lost;
    broken += last.intact ? 0 : 1;
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("seed %u, %.1f s\n", seed, seconds);
    std::printf("acknowledged writes: %lld (writer 1: %lld, writer 2: %lld)\n",
        (long long)(acks[1].total + acks[2].total), (long long)acks[1].total,
        (long long)acks[2].total);
    std::printf("integrity_check failed in %d of %d rounds\n", broken, rounds);
    std::printf("%d rounds, %d lost\n", rounds, lost + broken);
    return lost + broken == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 3 && args[0] == QLatin1String("writer"))
            return runWriter(args[1], args[2].toInt());
        if (args.size() == 4 && args[0] == QLatin1String("driver"))
            return runDriver(argv[0], args[1], args[2].toInt(), args[3].toUInt());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "store-crash: %s\n", e.what());
        return 1;
    }
    std::fputs("usage: bench_store_crash driver DIR ROUNDS SEED | writer DIR ID\n", stderr);
    return 2;
}
