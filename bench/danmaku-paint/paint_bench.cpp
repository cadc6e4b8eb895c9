// Our side of bench/danmaku-paint: the danmaku overlay alone in a bare 1920 x 1080 window with
// Qt Quick's software renderer (a machine without a graphics processor), fed the comment lists
// directly (the timeline's lanes could not place 500 at once), the clock from the same per-frame
// ticker the player uses. Over the measured seconds it counts the displayed frames and the
// comments on screen in each, times each frame from the start of its synchronisation to the
// swap, and takes the CPU time of this whole process (every thread) and of the X server that
// receives the pictures. Prints one JSON object.
//
//   danmaku-paint-bench --write-fixture COUNT SECONDS FILE
//   danmaku-paint-bench --run FIXTURE --warmup S --seconds S [--xserver-pid PID]

#include "core/json.h"
#include "danmaku/danmaku_frame.h"
#include "danmaku/danmaku_overlay.h"
#include "danmaku/danmaku_text_cache.h"
#include "danmaku/danmaku_ticker.h"
#include "danmaku/danmaku_timeline.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// 32 px lanes from 12 px down: as many as fit the height.
constexpr int kLanes = 33;

// Comments as a busy episode has them: mostly short, some long.
const char *const kTexts[] = { "前方高能！", "这段配乐太好听了", "哈哈哈哈哈哈哈", "名场面来了",
    "打卡", "画面好美啊", "演技在线", "弹幕护体", "终于等到更新了！", "这个转折完全没想到",
    "二刷路过", "666666", "awsl", "泪目了", "这里是不是有伏笔", "全体起立", "好家伙", "妙啊",
    "前排", "这光影绝了", "我宣布这是今年最佳", "开头就这么燃", "233333",
    "有没有人和我一样反复看这一段", "截图当壁纸了", "BGM是什么，求歌名", "主角光环太强了",
    "hhhhhhhh", "笑死我了", "细节满满", "这个镜头好有电影感", "刚来，错过了什么", "太真实了",
    "下一集什么时候出", "这波操作可以", "高能预警" };
const char *const kColours[]
    = { "#fe0302", "#ffeb3b", "#00e5ff", "#89d5ff", "#ff7204", "#a0ee00", "#cc0273" };

// A fixed sequence, so both sides get the same feed.
struct Lcg {
    std::uint64_t state;
    std::uint32_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(state >> 33);
    }
};

int writeFixture(int count, double seconds, const char *file)
{
    // At speed 1 a scrolling comment of these texts is on screen about 7 s: comments come at
    // count / 7 a second from one flight before the start, so `count` are on screen throughout.
    const double flight = 7.0;
    const double rate = count / flight;
    Lcg lcg { std::uint64_t(count) * 7919 + 1 };
    Json comments = Json::array();
    const int total = int((seconds + flight) * rate);
    for (int i = 0; i < total; ++i) {
        const double time = -flight + i / rate;
        const char *text = kTexts[lcg.next() % std::size(kTexts)];
        const bool coloured = lcg.next() % 5 == 0;
        const char *colour = coloured ? kColours[lcg.next() % std::size(kColours)] : "#ffffff";
        comments.push_back(Json { { "time", std::round(time * 1000) / 1000 }, { "text", text },
            { "color", colour }, { "lane", int(lcg.next() % kLanes) } });
    }
    const Json fixture { { "count", count }, { "seconds", seconds }, { "flight", flight },
        { "width", kWidth }, { "height", kHeight }, { "lanes", kLanes }, { "comments", comments } };
    std::ofstream(file) << fixture.dump();
    return 0;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// utime + stime of another process, from /proc.
double otherCpuSeconds(long pid)
{
    if (pid <= 0)
        return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields 3..13 come before utime (14) and stime (15).
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Options {
    QString fixture;
    double warmup = 2;
    double seconds = 8;
    long xserver = 0;
};

int run(const Options &options)
{
    QFile file(options.fixture);
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "danmaku-paint-bench: cannot read " << options.fixture.toStdString() << "\n";
        return 1;
    }
    const Json fixture = json::parse(file.readAll());
    std::vector<ActiveDanmaku> all;
    for (const Json &c : fixture["comments"]) {
        const QRgb rgb
            = 0xFF000000u | QRgb(std::stoul(c["color"].get<std::string>().substr(1), nullptr, 16));
        const double time = c["time"].get<double>();
        all.push_back(ActiveDanmaku::create(
            DanmakuItem(time, "scroll", rgb, c["text"]), c["lane"].get<int>(), kWidth, 1, 1, time));
    }

    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(kWidth, kHeight);
    DanmakuFrames frames;
    auto *overlay = new DanmakuOverlay(window.contentItem());
    overlay->setSize(QSizeF(kWidth, kHeight));
    overlay->setLaneCount(kLanes);
    overlay->setFrames(&frames);

    // What the timeline would hold: the comments whose flight has begun and not ended.
    std::vector<ActiveDanmaku> active;
    std::size_t next = 0;
    const auto advance = [&](double now) {
        std::erase_if(active, [now](const ActiveDanmaku &c) { return c.isOffScreen(now); });
        while (next < all.size() && all[next].startTime() <= now) {
            if (!all[next].isOffScreen(now))
                active.push_back(all[next]);
            ++next;
        }
        frames.publish(DanmakuFrame(active, now));
    };

    bool measuring = false;
    quint64 frameCount = 0;
    quint64 shownSum = 0;
    qint64 renderNs = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 syncStart = 0;
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [&] { syncStart = clock.nsecsElapsed(); }, Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            if (!measuring)
                return;
            ++frameCount;
            renderNs += clock.nsecsElapsed() - syncStart;
            shownSum += quint64(overlay->shownCount());
        },
        Qt::DirectConnection);

    window.show();
    std::unique_ptr<DanmakuTicker> ticker = startFrameTicker(
        [&](std::chrono::milliseconds elapsed) { advance(elapsed.count() / 1000.0); });

    double cpuStart = 0;
    double xStart = 0;
    qint64 wallStart = 0;
    std::uint64_t hitsStart = 0;
    std::uint64_t missesStart = 0;
    DanmakuTextCache &cache = DanmakuTextCache::shared();
    QTimer::singleShot(int(options.warmup * 1000), [&] {
        measuring = true;
        cpuStart = processCpuSeconds();
        xStart = otherCpuSeconds(options.xserver);
        wallStart = clock.nsecsElapsed();
        hitsStart = cache.hits();
        missesStart = cache.misses();
    });
    QTimer::singleShot(int((options.warmup + options.seconds) * 1000), [&] {
        measuring = false;
        const double cpu = processCpuSeconds() - cpuStart;
        const double x = otherCpuSeconds(options.xserver) - xStart;
        const double wall = double(clock.nsecsElapsed() - wallStart) / 1e9;
        const double hits = double(cache.hits() - hitsStart);
        const double misses = double(cache.misses() - missesStart);
        const double frames = double(std::max<quint64>(frameCount, 1));
        const Json result { { "side", "ours" }, { "count", fixture["count"] },
            { "frames", frameCount }, { "fps", double(frameCount) / wall },
            { "shown_mean", double(shownSum) / frames },
            { "cpu_ms_per_frame", (cpu + x) * 1000 / frames },
            { "process_cpu_ms_per_frame", cpu * 1000 / frames },
            { "xserver_cpu_ms_per_frame", x * 1000 / frames },
            { "render_ms_per_frame", double(renderNs) / 1e6 / frames },
            { "cache_hit_rate", hits + misses > 0 ? hits / (hits + misses) : 1.0 } };
        std::cout << result.dump() << std::endl;
        ticker.reset();
        QCoreApplication::quit();
    });
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--write-fixture") == 0)
        return writeFixture(std::atoi(argv[2]), std::atof(argv[3]), argv[4]);

    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--run")
            options.fixture = QString::fromLocal8Bit(argv[i + 1]);
        else if (flag == "--warmup")
            options.warmup = std::atof(argv[i + 1]);
        else if (flag == "--seconds")
            options.seconds = std::atof(argv[i + 1]);
        else if (flag == "--xserver-pid")
            options.xserver = std::atol(argv[i + 1]);
    }
    if (options.fixture.isEmpty()) {
        std::cerr << "usage: danmaku-paint-bench --write-fixture COUNT SECONDS FILE\n"
                     "       danmaku-paint-bench --run FIXTURE --warmup S --seconds S "
                     "[--xserver-pid PID]\n";
        return 2;
    }
    // The renderer of a machine without a graphics processor, as the product chooses there.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // The same face as the peer's page.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    QGuiApplication::setFont(font);
    return run(options);
}
