// The costs of the main window's state that a user could feel: the history merge that runs on
// every focus, and the restore that precedes the first screen.

#include "state/history_sync.h"
#include "state/pc_state.h"
#include "state/preferences_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

// Times the history merge on two generated lists, and the state restore beside a bare SQLite
// reader. Restore and reader work on the same temporary store, which is filled once on first use
// and kept for the whole run, so their times can be divided. Collector keeps the median of each
// benchmark's repetitions; main prints them, then the ratio of restore to reader, and returns 1 if
// either median is missing.
Json title(int id, int updatetime)
{
    return Json { { "vod_id", id }, { "vod_name", "银河剧场 第" + std::to_string(id) + "部" },
        { "type_id", 2 }, { "type_name", "剧集" },
        { "vod_pic", "/upload/vod/2024/" + std::to_string(id) + ".jpg" },
        { "vod_pic_thumb", "/upload/vod/2024/" + std::to_string(id) + "_t.jpg" },
        { "vod_remarks", "更新至第12集" }, { "vod_score", "8.6" }, { "vod_year", "2024" },
        { "vod_area", "大陆" }, { "vod_lang", "国语" }, { "vod_class", "剧情,悬疑" },
        { "vod_actor", "林一,周二,吴三" }, { "vod_director", "郑四" },
        { "vod_blurb", "一座海边小城里，几个人的命运在一个夏天交汇。" }, { "action", "update" },
        { "from_index", 0 }, { "url_index", id % 12 }, { "source_name", "线路 1" },
        { "source_key", "source:0" }, { "episode_name", "第" + std::to_string(id % 12 + 1) + "集" },
        { "episode_key", "ep-" + std::to_string(id % 12) },
        { "history_url", "https://media.example/hls/" + std::to_string(id) + "/index.m3u8" },
        { "progress_seconds", 600 + id }, { "duration_seconds", 2700 },
        { "updatetime", updatetime } };
}

// Ids rise while times fall by 7 a record, so the newest comes first: historyList(1, 200,
// 1'700'000'000) ends with id 200 at 1'699'998'607.
Json historyList(int first, int count, int timeBase)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(title(first + i, timeBase - i * 7));
    return list;
}

// The two lists overlap by half, with newer records on either side.
const Json &mergeLocal()
{
    static const Json list = historyList(1, 200, 1'700'000'000);
    return list;
}

const Json &mergeRemote()
{
    // Holds ids 101 to 300, so 101 to 200 are in both lists. For a shared id the time here is
    // higher by 1100: id 101 has 1'700'000'400 here and 1'699'999'300 in the local list.
    static const Json list = historyList(101, 200, 1'700'000'400);
    return list;
}

void mergeHistory(benchmark::State &state)
{
    for (auto _ : state) {
        HistoryMergeResult result = mergeHistoryLists(mergeLocal(), mergeRemote());
        benchmark::DoNotOptimize(result);
    }
}

template <typename T> T finished(QCoro::Task<T> task)
{
    // Without the Secret Service nothing here waits; the task is done when it returns.
    return QCoro::waitFor(std::move(task));
}

// Filling and restoring both take their options from here, so the store is read under the same
// settings it was written with.
PreferencesStore::Options storeOptions(const QString &dir)
{
    PreferencesStore::Options options;
    options.dataDir = dir;
    options.useSecretService = false;
    return options;
}

QTemporaryDir &filledStore()
{
    // Being static, the directory outlasts all benchmarks and is removed at normal exit. It must
    // be declared before the flag, whose initialiser writes into it.
    static QTemporaryDir dir;
    static bool filled = [] {
        auto store = finished(PreferencesStore::open(storeOptions(dir.path())));
        store->setText(
            QLatin1String(prefs::kHistoryVods), json::dumpText(historyList(1, 50, 1'700'000'000)));
        // Favourites take ids 1000 to 1199, clear of the history's 1 to 50.
        store->setText(QLatin1String(prefs::kLovedVods),
            json::dumpText(historyList(1000, 200, 1'600'000'000)));
        store->setText(QLatin1String(prefs::kAppConfig),
            json::dumpText(Json { { "appName", "星河影院" }, { "appSlogan", "精彩影视，随心观看" },
                { "appAccessMode", "free" }, { "logo", "/upload/logo.png" } }));
        store->setText(QLatin1String(prefs::kUserInfo),
            json::dumpText(Json { { "username", "viewer" }, { "user_nick_name", "观众" },
                { "token", "tok-0123456789abcdef" } }));
        return true;
    }();
    (void)filled;
    return dir;
}

void restoreState(benchmark::State &state)
{
    // Asking for the store here keeps the filling out of the timed loop.
    const QString dir = filledStore().path();
    for (auto _ : state) {
        // A new state each pass makes every restore start from nothing. The options have to be set
        // before restore, which opens the store they name.
        PcState pc(PcApi(std::nullopt));
        pc.setStoreOptions(storeOptions(dir));
        finished(pc.restore());
        benchmark::DoNotOptimize(pc.lovedVods().size());
    }
}

// Gives nullopt when the key has no row, but an empty string when the row's value is NULL. The
// statement stays the caller's and comes back reset, ready for the next key.
std::optional<std::string> selectText(sqlite3 *db, sqlite3_stmt *select, const char *key)
{
    // SQLITE_STATIC means SQLite keeps the pointer without copying, so the key must stay valid
    // while the statement steps.
    sqlite3_bind_text(select, 1, key, -1, SQLITE_STATIC);
    std::optional<std::string> value;
    if (sqlite3_step(select) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(select, 0));
        // The bytes are copied before the reset below, which ends the life of SQLite's own buffer.
        value.emplace(text ? text : "", size_t(sqlite3_column_bytes(select, 0)));
    }
    sqlite3_reset(select);
    (void)db;
    return value;
}

// What restore cannot avoid: opening the file, one query per key, parsing the JSON texts.
void plainSqliteAndParse(benchmark::State &state)
{
    const std::string path = (filledStore().path() + "/preferences.sqlite3").toStdString();
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        // Without the create flag a missing file is an error, not a new empty database.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(
            db, "SELECT value FROM preferences WHERE key = ?1", -1, &select, nullptr);
        size_t entries = 0;
        for (const char *key : { prefs::kAppConfig, prefs::kLovedVods, prefs::kHistoryVods }) {
            if (std::optional<std::string> text = selectText(db, select, key)) {
                // With exceptions off, a text that does not parse gives a discarded value instead
                // of ending the benchmark.
                const Json value = Json::parse(*text, nullptr, false);
                // Counts members of an object and elements of an array: 4 settings, 200 favourites
                // and 50 history records make 254.
                entries += value.size();
            }
        }
        // The user record is sealed; the plain reader gets its bytes only.
        benchmark::DoNotOptimize(selectText(db, select, prefs::kUserInfo));
        // The order matters: sqlite3_close refuses a connection that still has an unfinalized
        // statement and leaves it open.
        sqlite3_finalize(select);
        sqlite3_close(db);
        benchmark::DoNotOptimize(entries);
    }
}

BENCHMARK(mergeHistory)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(restoreState)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(9);
BENCHMARK(plainSqliteAndParse)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(9);

// Keeps the median of the repeated runs (machines here are noisy).
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Single runs are ignored, so a benchmark registered without repetitions would leave
            // no entry here.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The machines here are shared: interleaving the repetitions of restore and its baseline
    // keeps a change of load from landing on one side of the ratio only.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Goes right after the program name and ahead of the user's own flags, so the same flag given
    // on the command line is parsed later and wins.
    args.insert(args.begin() + 1, interleave);
    // Initialize takes out the flags it recognises and lowers this count, so it works on the
    // copied list and leaves argc as it was.
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const auto &m = collector.medians;
    for (const auto &[name, us] : m)
        std::printf("%-22s %10.1f µs per call\n", name.c_str(), us);
    // The merge has no baseline and stays out of the ratio. A filter can drop either side, hence
    // the check before at().
    if (m.count("restoreState") && m.count("plainSqliteAndParse")) {
        std::printf("ratio %.2f\n", m.at("restoreState") / m.at("plainSqliteAndParse"));
        return 0;
    }
    std::printf("ratio n/a\n");
    return 1;
}
