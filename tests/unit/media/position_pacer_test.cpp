// The pace of position announcements, on a simulated clock: what the engine reports at each
// frame, what the owner's 20 ms tick adds, and what reaches the listeners.

#include "media/position_pacer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <vector>

using media::PositionPacer;
using Ms = std::chrono::milliseconds;
using namespace std::chrono_literals;

namespace {

struct Shown {
    Ms wall;
    Ms value;
};

struct Playback {
    // Media time between two reports of the engine (one per frame), and the speed.
    Ms frame;
    double rate;
    Ms length { 0 };
    // The engine reports nothing after this wall time (a stalled decoder).
    Ms stallAt { 1'000'000 };
};

// Plays for `wall` from position 0; reports arrive on time at every frame.
std::vector<Shown> play(const Playback &p, Ms wall, std::vector<Ms> *reports = nullptr)
{
    PositionPacer pacer;
    std::vector<Shown> shown;
    const double reportEvery = static_cast<double>(p.frame.count()) / p.rate;
    long long frame = 0;
    for (Ms t { 0 }; t <= wall; ++t) {
        const Ms next = p.frame * frame;
        const bool inMedia = p.length <= 0ms || next <= p.length;
        if (t < p.stallAt && inMedia && static_cast<double>(t.count()) >= frame * reportEvery) {
            const Ms value = next;
            if (reports)
                reports->push_back(value);
            if (auto v = pacer.engineValue(value, t, frame == 0))
                shown.push_back({ t, *v });
            ++frame;
        }
        if (t.count() % PositionPacer::kTick.count() == 0) {
            if (auto v = pacer.tick(t, true, p.rate, p.length))
                shown.push_back({ t, *v });
        }
    }
    return shown;
}

TEST(PositionPacer, AnnouncesOftenEnoughButNotTooOftenAtEverySpeed)
{
    struct Case {
        const char *name;
        Playback playback;
    };
    const Case cases[] = {
        { "25 frames, normal speed", { 40ms, 1.0 } },
        { "25 frames, five times", { 40ms, 5.0 } },
        { "30 frames, half speed", { 33ms, 0.5 } },
        { "2 frames, normal speed", { 500ms, 1.0 } },
        { "2 frames, half speed", { 500ms, 0.5 } },
        { "2 frames, five times", { 500ms, 5.0 } },
        { "sound only, a report per 100 ms", { 100ms, 1.0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Shown> shown = play(c.playback, 3000ms);
        ASSERT_GT(shown.size(), 20u);
        for (size_t i = 1; i < shown.size(); ++i) {
            const Ms gap = shown[i].wall - shown[i - 1].wall;
            EXPECT_LE(gap, 100ms) << "at " << shown[i].wall.count();
            EXPECT_GE(gap, PositionPacer::kMinSpacing) << "at " << shown[i].wall.count();
            EXPECT_GE(shown[i].value, shown[i - 1].value) << "steady playback never steps back";
            // Frames arrive on time here, so an estimate is the true position.
            const double truth = static_cast<double>(shown[i].wall.count()) * c.playback.rate;
            EXPECT_LE(static_cast<double>(shown[i].value.count()), truth + 1.0);
            EXPECT_GE(static_cast<double>(shown[i].value.count()),
                truth - static_cast<double>(c.playback.frame.count()) - 1.0);
        }
    }
}

TEST(PositionPacer, AStalledEngineIsNotOutrunByMoreThanTheLead)
{
    Playback stalled { 40ms, 1.0 };
    stalled.stallAt = 1000ms;
    std::vector<Ms> reports;
    const std::vector<Shown> shown = play(stalled, 2000ms, &reports);
    const Ms lastReport = reports.back();
    for (const Shown &s : shown)
        EXPECT_LE(s.value, lastReport + PositionPacer::kMaxLead);
    // Announcements go on while the clock is meant to run, held at the lead.
    EXPECT_EQ(shown.back().value, lastReport + PositionPacer::kMaxLead);
    EXPECT_GE(shown.back().wall, 1900ms);
}

TEST(PositionPacer, AnEngineCatchingUpAfterAStallNeverStepsTheClockBack)
{
    PositionPacer pacer;
    ASSERT_EQ(pacer.engineValue(1000ms, 0ms, true), 1000ms);
    std::optional<Ms> shown;
    for (Ms t = 20ms; t <= 600ms; t += 20ms) {
        if (const auto v = pacer.tick(t, true, 1.0, 0ms))
            shown = v;
    }
    ASSERT_EQ(shown, 1000ms + PositionPacer::kMaxLead);

    // The engine comes back behind the estimate: nothing is announced until it passes it.
    EXPECT_EQ(pacer.engineValue(1040ms, 620ms), std::nullopt);
    for (Ms t = 640ms; t <= 760ms; t += 20ms) {
        if (const auto v = pacer.tick(t, true, 1.0, 0ms)) {
            EXPECT_GE(*v, *shown);
        }
    }
    EXPECT_EQ(pacer.engineValue(1200ms, 780ms), std::nullopt);
    EXPECT_EQ(pacer.engineValue(1300ms, 880ms), 1300ms);
    // A seek backwards is still announced at once.
    EXPECT_EQ(pacer.engineValue(200ms, 900ms, true), 200ms);
}

TEST(PositionPacer, EstimatesStopAtTheEnd)
{
    Playback slow { 500ms, 1.0 };
    slow.length = 1100ms;
    for (const Shown &s : play(slow, 2000ms))
        EXPECT_LE(s.value, 1100ms);
}

TEST(PositionPacer, JumpsAndStopsAreAnnouncedAtOnce)
{
    PositionPacer pacer;
    ASSERT_EQ(pacer.engineValue(0ms, 0ms, true), 0ms);
    EXPECT_EQ(pacer.engineValue(40ms, 10ms), std::nullopt) << "too soon after the last";
    EXPECT_EQ(pacer.tick(20ms, true, 1.0, 0ms), std::nullopt);
    EXPECT_EQ(pacer.tick(40ms, true, 1.0, 0ms), 40ms) << "held back, then passed on";
    EXPECT_EQ(pacer.engineValue(8000ms, 45ms, true), 8000ms) << "a seek's landing";
    EXPECT_EQ(pacer.engineValue(20000ms, 50ms), 20000ms) << "a jump nobody announced";

    EXPECT_EQ(pacer.stopped(60ms), std::nullopt) << "nothing estimated, nothing to correct";
    EXPECT_EQ(pacer.tick(120ms, true, 1.0, 0ms), 20070ms) << "estimate after 70 ms of silence";
    EXPECT_EQ(pacer.stopped(130ms), 20000ms) << "paused: back to the engine's own position";
    EXPECT_EQ(pacer.tick(200ms, false, 1.0, 0ms), std::nullopt) << "no estimate while stopped";

    pacer.reset();
    EXPECT_EQ(pacer.tick(300ms, true, 1.0, 0ms), std::nullopt) << "new media: nothing yet";
    EXPECT_EQ(pacer.engineValue(0ms, 301ms), 0ms);
}

} // namespace
