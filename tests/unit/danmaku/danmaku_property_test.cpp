// Random feeds, clocks and settings, checked against what a viewer would notice: a comment placed
// into a lane never runs into the comments already there, every comment shown was due, and no
// comment shows twice between two seeks.

#include "danmaku_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

namespace {

struct Feed {
    std::mt19937_64 rng;

    double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng); }
    int integer(int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng); }
    bool chance(double p) { return uniform(0, 1) < p; }

    DanmakuItem comment(double time)
    {
        static const char *const modes[]
            = { "scroll", "scroll", "scroll", "Scroll", "top", "bottom", "FIXED", "right", "" };
        static const char *const pieces[] = { "a", "弹", "幕", "\U0001F600", " ", "\u3000" };
        std::string text;
        const int length = chance(0.05) ? 0 : integer(1, 45);
        for (int i = 0; i < length; ++i)
            text += pieces[integer(0, 5)];
        return DanmakuItem(time, modes[integer(0, 8)], 0xFFFFFFFF, text);
    }

    std::vector<DanmakuItem> rows(double length)
    {
        std::vector<DanmakuItem> out;
        const int count = integer(0, 600);
        for (int i = 0; i < count; ++i) {
            // Bunches of comments at the same instant are common in real feeds.
            const double time
                = chance(0.2) && !out.empty() ? out.back().time() : uniform(0, length);
            out.push_back(comment(time));
        }
        std::stable_sort(out.begin(), out.end(),
            [](const DanmakuItem &a, const DanmakuItem &b) { return a.time() < b.time(); });
        return out;
    }
};

struct Settings {
    int lanes = 4;
    double canvas = 1280;
    double scale = 1;
    double speed = 1;
};

} // namespace

TEST(DanmakuTimelineProperty, RandomFeedsKeepLanesClearAndShowEachCommentOnce)
{
    int placements = 0;
    int seeks = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Feed feed { std::mt19937_64(seed) };
        const double length = 90;
        std::vector<DanmakuItem> rows = feed.rows(length);
        DanmakuTimeline timeline;
        Settings settings;
        double now = feed.uniform(0, 10);
        double position = now;
        std::set<std::uint64_t> shownSinceSeek;
        // Rows are taken against the highest clock since the last seek: a comment taken just
        // before the clock stepped back may take its lane after the step.
        double highestClock = now;

        for (int step = 0; step < 3000; ++step) {
            bool seek = false;
            const double roll = feed.uniform(0, 1);
            if (roll < 0.90) {
                now += 1.0 / 60 * feed.uniform(0.5, 2);
                position = now + feed.uniform(-0.1, 0.1); // well inside both seek bounds
            } else if (roll < 0.93) {
                now -= feed.uniform(0, 0.2);
                position = now;
            } else if (roll < 0.95) {
                double target = feed.uniform(0, length);
                if (std::abs(target - position) < 4)
                    target = position > length / 2 ? position - 10 : position + 10;
                now = position = target;
                seek = true;
            } else if (roll < 0.97) {
                settings.lanes = feed.integer(-1, 8);
                settings.canvas = feed.uniform(100, 4000);
                settings.scale = feed.uniform(0.4, 2.4);
                settings.speed = feed.uniform(0.3, 9);
            } else if (roll < 0.98) {
                // The viewer sends a comment; the player keeps it in a new copy of its list.
                const DanmakuItem mine = feed.comment(now);
                timeline.insertNow(mine, now);
                shownSinceSeek.insert(mine.serial());
                std::vector<DanmakuItem> copy = rows;
                const auto at = std::upper_bound(copy.begin(), copy.end(), now,
                    [](double t, const DanmakuItem &row) { return t < row.time(); });
                copy.insert(at, mine);
                rows = std::move(copy);
            }

            std::set<std::uint64_t> before;
            for (const ActiveDanmaku &shown : timeline.active())
                before.insert(shown.item().serial());
            const auto &active = timeline.advance(rows, settings.lanes, settings.canvas,
                settings.scale, now, position, settings.speed);
            if (seek) {
                shownSinceSeek.clear();
                highestClock = now;
                ++seeks;
            }
            highestClock = std::max(highestClock, now);

            for (std::size_t i = 0; i < active.size(); ++i) {
                const ActiveDanmaku &placed = active[i];
                const DanmakuItem &comment = placed.item();
                if (before.count(comment.serial()))
                    continue;
                ++placements;
                ASSERT_TRUE(shownSinceSeek.insert(comment.serial()).second)
                    << "shown twice at " << now;
                ASSERT_FALSE(comment.isBlank());
                ASSERT_LE(comment.time(), highestClock + 0.08) << "not due yet at " << now;
                ASSERT_EQ(placed.startTime(), comment.time());
                ASSERT_GE(placed.lane(), 0);
                ASSERT_LT(placed.lane(), std::max(settings.lanes, 1));
                const double progress = (now - placed.startTime()) / placed.flightSeconds();
                if (seek)
                    ASSERT_LT(progress, 0.55);
                else if (!placed.isScroll())
                    ASSERT_LT(progress, 0.3);
                else
                    ASSERT_TRUE(progress <= 0 || placed.spanAt(now).left >= placed.canvasWidth())
                        << "entered " << placed.travelDistance(now) << " px late";

                // Everything before it in the list was there when it took its lane.
                for (std::size_t j = 0; j < i; ++j) {
                    const ActiveDanmaku &other = active[j];
                    if (other.lane() != placed.lane())
                        continue;
                    ASSERT_FALSE(other.blocksLane(now))
                        << "lane " << placed.lane() << " at " << now;
                    ASSERT_FALSE(placed.overlapsAt(other, now))
                        << "lane " << placed.lane() << " at " << now;
                }
            }
        }
    }
    // The random walk must actually exercise the scheduler.
    EXPECT_GT(placements, 5000);
    EXPECT_GT(seeks, 1000);
}
