// The optimised scheduler against the plain one of danmaku_literal_timeline.h, frame by frame,
// over random feeds with bursts, seeks, clock steps and leaps, pauses, setting changes, the
// viewer's own comments, danmaku switched off and resets. After every frame both must show the
// same comments in the same order with the same lanes and geometry, and keep the same queue,
// cursor and clock.

#include "danmaku_literal_timeline.h"
#include "danmaku_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

namespace {

// Everything random in the test is drawn from this one engine, so a seed replays the same run.
// Adding, dropping or reordering a single draw changes all that follows it. The standard fixes the
// output of the engine but not of the distributions, so a seed can give another run under another
// standard library.
struct Random {
    std::mt19937_64 rng;

    double uniform(double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng); }
    // Both ends are included, unlike uniform(), which leaves out hi. Array indices therefore stop
    // at the size less one.
    int integer(int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng); }
    bool chance(double p) { return uniform(0, 1) < p; }

    DanmakuItem comment(double time)
    {
        // Six of the nine entries scroll, as "right" and the empty mode do too; "Top", "bottom"
        // and "fixed" stand still. The capital in "Top" exercises the matching without regard to
        // case.
        static const char *const modes[]
            = { "scroll", "scroll", "scroll", "scroll", "Top", "bottom", "fixed", "right", "" };
        // Each piece is one code point of one to four bytes, so the length below counts code
        // points. The order matters: indices 4 to 6 are the white space that blank texts are made
        // of.
        static const char *const pieces[] = { "a", "弹", "幕", "\U0001F600", " ", "\u3000", "\t" };
        std::string text;
        // Mostly short texts; some empty or white space only; a few long enough to reach the
        // longest flight.
        const int length = chance(0.05) ? integer(0, 3)
            : chance(0.1)               ? integer(30, 80)
                                        : integer(1, 12);
        const bool blank = chance(0.05);
        for (int i = 0; i < length; ++i)
            text += pieces[blank ? integer(4, 6) : integer(0, 6)];
        return DanmakuItem(time, modes[integer(0, 8)], 0xFFFFFFFF, text);
    }

    std::vector<DanmakuItem> rows(double length)
    {
        std::vector<DanmakuItem> out;
        // Background, bursts and dense stretch can each come out as zero, so an empty feed is
        // possible and callers must allow for it.
        const int background = integer(0, 500);
        for (int i = 0; i < background; ++i)
            out.push_back(comment(uniform(0, length)));
        // Bursts at one instant, and a dense stretch that fills every lane.
        for (int burst = integer(0, 6); burst > 0; --burst) {
            // One shared time for up to 90 comments, so that more of them fall due at once than
            // there are lanes.
            const double at = uniform(0, length);
            for (int i = integer(2, 90); i > 0; --i)
                out.push_back(comment(at));
        }
        const double dense = uniform(0, length);
        for (int i = integer(0, 200); i > 0; --i)
            out.push_back(comment(dense + uniform(0, 2)));
        // Stable, so that comments of one burst keep the order they were drawn in. The insertion
        // of the viewer's own comment relies on this sorting by time.
        std::stable_sort(out.begin(), out.end(),
            [](const DanmakuItem &a, const DanmakuItem &b) { return a.time() < b.time(); });
        return out;
    }
};

// The first difference between the two schedulers, or the empty text.
std::string difference(const DanmakuTimeline &engine, const literal::Timeline &plain)
{
    // Doubles are compared exactly throughout: the two schedulers must do the same arithmetic, not
    // merely come close.
    std::ostringstream out;
    const auto &shown = engine.active();
    // The sizes must agree before the loop indexes both lists with one counter.
    if (shown.size() != plain.active.size()) {
        out << "shown " << shown.size() << " vs " << plain.active.size();
        return out.str();
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ActiveDanmaku &a = shown[i];
        const literal::Active &b = plain.active[i];
        // Items are equal by identity. For a serial listed in ownCopies, equal time, mode, colour
        // and text are accepted instead.
        const bool sameComment = a.item() == b.item
            || (plain.ownCopies.count(b.item.serial()) && a.item().time() == b.item.time()
                && a.item().mode() == b.item.mode() && a.item().color() == b.item.color()
                && a.item().text() == b.item.text());
        if (!sameComment || a.lane() != b.lane || a.startTime() != b.startTime
            || a.flightSeconds() != b.flightSeconds || a.canvasWidth() != b.canvasWidth
            || a.fontScale() != b.fontScale || a.effectiveFontSize() != b.effectiveFontSize()
            || a.textWidth() != b.textWidth() || a.totalTravel() != b.totalTravel()
            || a.isScroll() != b.isScroll()) {
            // Only text, lane and start are printed. When both halves read the same, the
            // difference lies in identity, flight, canvas, font, width, travel or the scroll flag.
            out << "shown[" << i << "]: \"" << a.item().text() << "\" lane " << a.lane()
                << " start " << a.startTime() << " vs \"" << b.item.text() << "\" lane " << b.lane
                << " start " << b.startTime;
            return out.str();
        }
    }
    // Waiting comments are compared by identity and in order, without the leeway given to own
    // copies above. Testing the sizes first keeps std::equal from running past the end of the
    // plain queue.
    const std::vector<DanmakuItem> waiting = engine.pendingItems();
    if (waiting.size() != plain.pending.size()
        || !std::equal(waiting.begin(), waiting.end(), plain.pending.begin())) {
        out << "pending " << waiting.size() << " vs " << plain.pending.size();
        return out.str();
    }
    // Only the number of seen comments is compared here; the test itself asks about the single
    // rows every hundredth step.
    if (engine.seenCount() != plain.seen.size()) {
        out << "seen " << engine.seenCount() << " vs " << plain.seen.size();
        return out.str();
    }
    if (engine.nextIndex() != plain.nextIndex)
        out << "nextIndex " << engine.nextIndex() << " vs " << plain.nextIndex;
    else if (engine.lastTime() != plain.lastTime)
        out << "lastTime " << engine.lastTime() << " vs " << plain.lastTime;
    else if (engine.lastPosition() != plain.lastPosition)
        out << "lastPosition differs";
    return out.str();
}

// The defaults hold from the start of each seed until its first settings event.
struct Settings {
    int lanes = 4;
    double canvas = 1280;
    double scale = 1;
    double speed = 1;
};

Settings randomSettings(Random &random)
{
    Settings s;
    const double roll = random.uniform(0, 1);
    // Mostly what the player passes; sometimes nonsense lane counts and more lanes than one
    // 64-lane block holds.
    s.lanes = roll < 0.8 ? random.integer(2, 8)
        : roll < 0.9     ? random.integer(-2, 1)
                         : random.integer(60, 70);
    // The range runs past both bounds that a placed comment's canvas is held to, 240 and 3840, so
    // clamping is exercised at either end. Scale and speed below likewise reach beyond 0.6 to 2
    // and 0.5 to 8.
    s.canvas = random.chance(0.3) ? 1280 : random.uniform(100, 4000);
    s.scale = random.chance(0.3) ? 1 : random.uniform(0.4, 2.4);
    s.speed = random.chance(0.3) ? 1 : random.uniform(0.3, 9);
    return s;
}

} // namespace

TEST(DanmakuTimelineDifferential, MatchesThePlainSchedulerFrameByFrame)
{
    // Sums over all seeds; the plain scheduler is made anew for each seed and starts its own
    // counts again.
    literal::Timeline::Counts counts;
    int seeks = 0;
    int highLanes = 0;
    int crossChecks = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random { std::mt19937_64(seed) };
        const double length = 120;
        std::vector<DanmakuItem> rows = random.rows(length);
        DanmakuTimeline engine;
        literal::Timeline plain;
        Settings settings;
        // Two times run side by side: now is the smooth clock that comments fly by, position is
        // what playback reports. The events below move them together or apart.
        double now = random.uniform(0, 10);
        double position = now;

        for (int step = 0; step < 4000; ++step) {
            // One draw picks the event: 80% ticks, 3% each of pauses, steps back, seeks and
            // setting changes, 2% leaps, 1% own comments, 0.5% switching off, 0.2% resets. The
            // remaining 4.3% advance the clock by one frame while the position stays.
            const double roll = random.uniform(0, 1);
            std::string event = "tick";
            if (roll < 0.80) {
                // A frame lasts from 8.3 ms (half of 1/60 s) to 66.7 ms (twice 1/60 s, doubled
                // again).
                now += 1.0 / 60 * random.uniform(0.5, 2) * (random.chance(0.1) ? 2 : 1);
                // Whole milliseconds with up to 0.1 s of noise. Between two ticks the position can
                // thus fall back by nearly 0.2 s, which stays below the 0.35 s that counts as a
                // seek.
                position = std::round(now * 1000) / 1000 + random.uniform(-0.1, 0.1);
            } else if (roll < 0.83) {
                event = "pause";
            } else if (roll < 0.86) {
                event = "step back";
                // After a tick the old position may be 0.1 s ahead of the clock, so the fall can
                // reach 0.4 s. Steps back therefore land on both sides of the 0.35 s bound.
                now -= random.uniform(0, 0.3);
                position = now;
            } else if (roll < 0.88) {
                // The clock leaps while the reported position moves within the seek bounds.
                event = "leap";
                // With the clock 15 s on and the position 1 s on, this frame is no seek. The next
                // tick takes the position from the clock again, jumps by about 14 s and is one.
                now += random.uniform(0.5, 20);
                position += random.uniform(0, 3);
            } else if (roll < 0.91) {
                event = "seek";
                // Targets reach from before the start to well beyond the last row, so the cursor
                // meets both ends of the feed.
                position = random.uniform(-1, length + 15);
                now = position + random.uniform(-0.2, 0.2);
            } else if (roll < 0.94) {
                event = "settings";
                settings = randomSettings(random);
            } else if (roll < 0.95) {
                // The viewer's own comment, kept by the player in a new copy of its list.
                event = "own comment";
                // Both schedulers are given the same item, hence the same serial.
                const DanmakuItem mine = random.comment(now);
                engine.insertNow(mine, now);
                plain.insertNow(mine, now);
                std::vector<DanmakuItem> copy = rows;
                // The upper bound puts the comment behind rows of exactly the same time and keeps
                // the list sorted.
                const auto at = std::upper_bound(copy.begin(), copy.end(), now,
                    [](double t, const DanmakuItem &row) { return t < row.time(); });
                copy.insert(at, mine);
                // The move hands over the copy's storage, so the next advance() reads its rows
                // from another address although the old items keep their identity.
                rows = std::move(copy);
            } else if (roll < 0.955) {
                event = "switched off";
                engine.clearShown();
                plain.clearShown();
            } else if (roll < 0.957) {
                event = "reset";
                // A different feed is swapped in only together with a reset; the other half of the
                // resets go on with the same rows.
                if (random.chance(0.5))
                    rows = random.rows(length);
                engine.reset();
                plain.reset();
            } else {
                now += 1.0 / 60;
            }

            // Worked out before advance(), against the position of the frame before. From 10 s,
            // 9.6 s and 13.1 s are seeks, while 9.7 s and 13 s are not. The result is only counted
            // and never handed to the schedulers.
            const bool seek = plain.lastPosition
                && (*plain.lastPosition > position + 0.35 || position - *plain.lastPosition > 3);

            engine.advance(rows, settings.lanes, settings.canvas, settings.scale, now, position,
                settings.speed);
            plain.advance(rows, settings.lanes, settings.canvas, settings.scale, now, position,
                settings.speed);
            // The first mismatch ends the whole test, later seeds included, since two schedulers
            // that have parted would go on differing.
            ASSERT_EQ(difference(engine, plain), "")
                << "step " << step << " (" << event << ") now " << now << " position " << position
                << " lanes " << settings.lanes << " canvas " << settings.canvas << " scale "
                << settings.scale << " speed " << settings.speed;

            // Asking about every row is too slow for each frame, so it is done 40 times per seed,
            // first at step 0.
            if (step % 100 == 0) {
                for (const DanmakuItem &row : rows) {
                    ASSERT_EQ(engine.hasSeen(row), plain.seen.count(row.serial()) == 1)
                        << "step " << step << " row at " << row.time();
                }
            }
            seeks += seek;
            for (const literal::Active &shown : plain.active) {
                // Counts frames, not comments: one that stays in a high lane for 100 frames adds
                // 100.
                if (shown.lane >= 64)
                    ++highLanes;
            }

            // The public admission and lane tests on their own, for a row at random and
            // settings at random, against the shown comments both agree on.
            if (!rows.empty()) {
                const DanmakuItem &row = rows[random.integer(0, int(rows.size()) - 1)];
                // Rows with nothing but white space are left out of the direct checks.
                if (!literal::trimmedIsEmpty(row.text())) {
                    // These settings serve the two calls below only and leave the walk untouched.
                    // The shown comments were mostly placed under other ones, so the lane test
                    // also meets mixed canvases, scales and speeds.
                    const Settings other = randomSettings(random);
                    const double at = now + random.uniform(-1, 1);
                    const bool afterSeek = random.chance(0.3);
                    ASSERT_EQ(DanmakuTimeline::canEnter(
                                  row, afterSeek, at, other.canvas, other.scale, other.speed),
                        literal::canEnter(
                            row, afterSeek, at, other.canvas, other.scale, other.speed))
                        << "step " << step << " row at " << row.time() << " clock " << at;
                    ASSERT_EQ(DanmakuTimeline::findOpenLane(engine.active(), other.lanes, row, at,
                                  other.canvas, other.scale, other.speed),
                        literal::findOpenLane(plain.active, other.lanes, row, at, other.canvas,
                            other.scale, other.speed))
                        << "step " << step << " row at " << row.time() << " clock " << at;
                    ++crossChecks;
                }
            }
        }
        counts.placed += plain.counts.placed;
        counts.dropped += plain.counts.dropped;
    }
    // The walk must reach the interesting paths.
    EXPECT_GT(counts.placed, 20000);
    // These lower bounds keep the comparison from passing on a walk that does little. The cross
    // checks can number at most 160000 (40 seeds of 4000 steps), so most steps must make one. A
    // change to the draws above can push a count below its bound without either scheduler being
    // wrong.
    EXPECT_GT(counts.dropped, 2000);
    EXPECT_GT(seeks, 2000);
    EXPECT_GT(highLanes, 0);
    EXPECT_GT(crossChecks, 100000);
}
