// Cost of the danmaku scheduler: one advance per display frame (60 fps) over seeded comment
// feeds, and the frame that notices a seek. The same feeds are written out (--write-fixtures)
// for the peer driver, so both engines see identical comments, clocks and stage sizes.
//
// Per-frame cost is timed in runs of kBatch frames (one clock read per run, its own cost taken
// off), which gives a distribution of ns per advance without timing every call.

#include "danmaku/danmaku_timeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

// Every allocation of the process is counted, so the benchmark can show what a frame allocates
// once the timeline's lists have grown to their working size.
static std::size_t g_allocations = 0;

void *operator new(std::size_t size)
{
    ++g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBatch = 16;
constexpr double kFps = 60;
constexpr double kFontScale = 1;
constexpr double kSpeed = 1;

struct Fixture {
    std::string key;
    double seconds;
    std::vector<DanmakuItem> rows;
};

// Deterministic across standard libraries: the peer driver reads the written file, but a fixture
// should also mean the same thing from one build to the next.
struct Random {
    std::mt19937_64 engine;
    double uniform() { return double(engine() >> 11) * (1.0 / 9007199254740992.0); }
    int below(int n) { return int(uniform() * n); }
    double normal()
    {
        const double u = std::max(uniform(), 1e-300);
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * uniform());
    }
};

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Mostly short Chinese comments, some Latin ones, a few with an emoji; 85 % scrolling, 10 % top,
// 5 % bottom.
DanmakuItem makeComment(Random &random, double time)
{
    const int length = 2 + int(std::pow(random.uniform(), 2) * 28);
    const bool latin = random.uniform() < 0.1;
    std::string text;
    for (int i = 0; i < length; ++i) {
        appendUtf8(text,
            latin ? char32_t('a' + random.below(26)) : char32_t(0x4E00 + random.below(0x51A6)));
    }
    if (random.uniform() < 0.05)
        appendUtf8(text, 0x1F600 + random.below(0x40));
    const double m = random.uniform();
    const char *mode = m < 0.85 ? "scroll" : m < 0.95 ? "top" : "bottom";
    const DanmakuArgb color = 0xFF000000u | std::uint32_t(random.engine() & 0xFFFFFF);
    return DanmakuItem(time, mode, color, std::move(text));
}

// The player builds its items from rows it has already sorted by time, so the items are made in
// time order too.
std::vector<DanmakuItem> commentsAt(Random &random, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::vector<DanmakuItem> rows;
    rows.reserve(times.size());
    for (double time : times)
        rows.push_back(makeComment(random, time));
    return rows;
}

Fixture rateFixture(int perSecond, double seconds)
{
    Random random { std::mt19937_64(1000 + perSecond) };
    std::vector<double> times;
    const int count = int(perSecond * seconds);
    for (int i = 0; i < count; ++i)
        times.push_back(random.uniform() * seconds);
    return { "r" + std::to_string(perSecond), seconds, commentsAt(random, std::move(times)) };
}

// A 20-minute episode with 5,000 comments: a steady trickle plus bunches around a dozen scenes
// that viewers talk about.
Fixture episodeFixture()
{
    const double seconds = 1200;
    Random random { std::mt19937_64(42) };
    std::vector<double> scenes;
    for (int i = 0; i < 12; ++i)
        scenes.push_back(30 + random.uniform() * (seconds - 60));
    std::vector<double> times;
    for (int i = 0; i < 5000; ++i) {
        const double time = random.uniform() < 0.6 ? random.uniform() * seconds
                                                   : scenes[random.below(12)] + 8 * random.normal();
        times.push_back(std::clamp(time, 0.0, seconds - 0.001));
    }
    return { "episode", seconds, commentsAt(random, std::move(times)) };
}

const std::vector<Fixture> &fixtures()
{
    static const std::vector<Fixture> all = [] {
        std::vector<Fixture> out;
        for (int rate : { 1, 10, 100, 1000 })
            out.push_back(rateFixture(rate, 60));
        out.push_back(episodeFixture());
        return out;
    }();
    return all;
}

// The player's clock: the danmaku clock every 1/60 s, the media position in 100 ms steps.
struct Frames {
    std::vector<double> now;
    std::vector<double> position;
};

Frames framesFor(double seconds)
{
    Frames frames;
    const auto count = std::size_t(seconds * kFps);
    for (std::size_t k = 0; k < count; ++k) {
        const double now = double(k) / kFps;
        frames.now.push_back(now);
        frames.position.push_back(std::floor(now * 10) / 10);
    }
    return frames;
}

double clockOverheadNs()
{
    std::vector<double> samples;
    for (int i = 0; i < 2001; ++i) {
        const auto a = Clock::now();
        const auto b = Clock::now();
        samples.push_back(std::chrono::duration<double, std::nano>(b - a).count());
    }
    std::nth_element(samples.begin(), samples.begin() + 1000, samples.end());
    return samples[1000];
}

double percentile(std::vector<double> &samples, double p)
{
    if (samples.empty())
        return 0;
    const auto index
        = std::size_t(std::min<double>(samples.size() - 1, p * (samples.size() - 1) + 0.5));
    std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(index), samples.end());
    return samples[index];
}

void advanceBenchmark(benchmark::State &state, const Fixture *fixture, int lanes, double canvas)
{
    static const double overhead = clockOverheadNs();
    const Frames frames = framesFor(fixture->seconds);
    const std::size_t count = frames.now.size();
    DanmakuTimeline timeline;
    std::vector<double> perFrame;
    perFrame.reserve(count / kBatch + 1);
    double shown = 0;
    std::size_t passes = 0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        timeline.reset();
        double passNs = 0;
        for (std::size_t start = 0; start < count; start += kBatch) {
            const std::size_t end = std::min(count, start + kBatch);
            const std::size_t allocationsBefore = g_allocations;
            const auto t0 = Clock::now();
            for (std::size_t k = start; k < end; ++k) {
                const auto &active = timeline.advance(fixture->rows, lanes, canvas, kFontScale,
                    frames.now[k], frames.position[k], kSpeed);
                benchmark::DoNotOptimize(active.data());
            }
            const auto t1 = Clock::now();
            // The first pass grows the lists; the later ones show the steady state.
            if (passes > 0)
                allocations += g_allocations - allocationsBefore;
            const double ns = std::max(
                0.0, std::chrono::duration<double, std::nano>(t1 - t0).count() - overhead);
            passNs += ns;
            perFrame.push_back(ns / double(end - start));
            shown += double(timeline.active().size()) * double(end - start);
        }
        state.SetIterationTime(passNs * 1e-9);
        ++passes;
    }
    state.counters["allocs_per_frame"]
        = passes > 1 ? double(allocations) / (double(passes - 1) * double(count)) : 0;
    const double frameCount = double(state.iterations()) * double(count);
    double total = 0;
    for (double ns : perFrame)
        total += ns;
    state.counters["mean_ns"] = total / double(perFrame.size());
    state.counters["median_ns"] = percentile(perFrame, 0.5);
    state.counters["p99_ns"] = percentile(perFrame, 0.99);
    state.counters["on_screen"] = shown / frameCount;
}

// A jump from two seconds of play at one point to another point of the feed, at least 5 s away,
// in either direction. `viaReset`: the player's way (it resets the timeline on every jump it
// sees, then advances); otherwise the frame in which the timeline notices the jump itself and
// takes the last seconds again with the wider admission.
void jumpBenchmark(
    benchmark::State &state, const Fixture *fixture, int lanes, double canvas, bool viaReset)
{
    Random random { std::mt19937_64(7) };
    DanmakuTimeline timeline;
    std::vector<double> samples;
    for (auto _ : state) {
        const double from = 14 + random.uniform() * (fixture->seconds - 15);
        double to = 12 + random.uniform() * (fixture->seconds - 13);
        if (std::abs(to - from) < 5)
            to = from > fixture->seconds / 2 ? from - 5 : from + 5;
        timeline.reset();
        for (double now = from - 2; now < from; now += 1 / kFps) {
            timeline.advance(
                fixture->rows, lanes, canvas, kFontScale, now, std::floor(now * 10) / 10, kSpeed);
        }
        const auto t0 = Clock::now();
        if (viaReset)
            timeline.reset();
        const auto &active
            = timeline.advance(fixture->rows, lanes, canvas, kFontScale, to, to, kSpeed);
        benchmark::DoNotOptimize(active.data());
        const auto t1 = Clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        samples.push_back(seconds * 1e9);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ns"] = percentile(samples, 0.5);
    state.counters["p99_ns"] = percentile(samples, 0.99);
}

void writeRows(const std::filesystem::path &file, const std::string &key, double seconds,
    const std::vector<const DanmakuItem *> &rows)
{
    std::ofstream out(file);
    char line[96];
    std::snprintf(line, sizeof line, "# %s %.17g\n", key.c_str(), seconds);
    out << line;
    for (const DanmakuItem *row : rows) {
        std::snprintf(line, sizeof line, "%.17g %s %.17g\n", row->time(), row->mode().c_str(),
            danmakuTextWidthForCodePoints(row->codePoints(), 20 * kFontScale));
        out << line;
    }
}

// The comments our scheduler puts on screen when it plays the feed through at 60 fps: the
// peer never drops a comment, so fed the whole feed it carries many times our load. Fed these,
// both draw the same comments.
std::vector<const DanmakuItem *> admitted(const Fixture &fixture, int lanes, double canvas)
{
    const Frames frames = framesFor(fixture.seconds);
    DanmakuTimeline timeline;
    std::unordered_set<std::uint64_t> shown;
    for (std::size_t k = 0; k < frames.now.size(); ++k) {
        for (const ActiveDanmaku &active : timeline.advance(fixture.rows, lanes, canvas, kFontScale,
                 frames.now[k], frames.position[k], kSpeed))
            shown.insert(active.item().serial());
    }
    std::vector<const DanmakuItem *> rows;
    for (const DanmakuItem &row : fixture.rows) {
        if (shown.count(row.serial()))
            rows.push_back(&row);
    }
    return rows;
}

// Fixture files for the peer driver: one comment a line, "time mode width", the width being the
// same estimate the scheduler uses at the 20 px font. KEY.txt is the whole feed;
// KEY-LANES-CANVAS.txt what our scheduler shows of it with that many lanes on that width.
void writeFixtures(const std::filesystem::path &dir)
{
    std::filesystem::create_directories(dir);
    for (const Fixture &fixture : fixtures()) {
        std::vector<const DanmakuItem *> all;
        for (const DanmakuItem &row : fixture.rows)
            all.push_back(&row);
        writeRows(dir / (fixture.key + ".txt"), fixture.key, fixture.seconds, all);
        for (int lanes : { 2, 4, 8 }) {
            for (int canvas : { 1280, 1920 }) {
                writeRows(dir
                        / (fixture.key + "-" + std::to_string(lanes) + "-" + std::to_string(canvas)
                            + ".txt"),
                    fixture.key, fixture.seconds, admitted(fixture, lanes, canvas));
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--write-fixtures") == 0) {
            writeFixtures(argv[i + 1]);
            return 0;
        }
    }

    for (const Fixture &fixture : fixtures()) {
        for (int lanes : { 2, 4, 8 }) {
            for (double canvas : { 1280.0, 1920.0 }) {
                const std::string name = "advance/" + fixture.key
                    + "/lanes:" + std::to_string(lanes) + "/canvas:" + std::to_string(int(canvas));
                benchmark::RegisterBenchmark(
                    name.c_str(), advanceBenchmark, &fixture, lanes, canvas)
                    ->UseManualTime()
                    ->MinTime(0.2)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    for (const Fixture &fixture : fixtures()) {
        for (const bool viaReset : { false, true }) {
            const std::string name = std::string(viaReset ? "jump" : "seek") + "/" + fixture.key
                + "/lanes:4/canvas:1920";
            benchmark::RegisterBenchmark(name.c_str(), jumpBenchmark, &fixture, 4, 1920.0, viaReset)
                ->UseManualTime()
                ->Iterations(300)
                ->Unit(benchmark::kMicrosecond);
        }
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
