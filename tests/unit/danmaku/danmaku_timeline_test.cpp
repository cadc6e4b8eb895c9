// The scheduler frame by frame. Unless a case says otherwise comments are "abc" at the default
// geometry: 120 px wide, 6.935 s on screen, 1440 px to travel (207.6 px/s), so a scrolling comment
// has travelled the 40 px entry margin after 0.193 s and has its tail in after 0.578 s.

#include "danmaku_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace dmtest;

TEST(DanmakuTimelineRows, EmptyRowsShowNothing)
{
    DanmakuTimeline timeline;
    const std::vector<DanmakuItem> rows;
    for (double now : { 0.0, 1.0, 30.0, 2.0 })
        EXPECT_TRUE(frame(timeline, rows, now).empty());
    EXPECT_EQ(timeline.pendingCount(), 0u);
    EXPECT_EQ(&frame(timeline, rows, 3.0), &timeline.active());
}

TEST(DanmakuTimelineRows, BlankTextsAreNeverQueuedOrShown)
{
    const char *blanks[] = { "", " ", "\t\r\n", "\u3000\u3000", "\u00a0", "\ufeff", " \u2003 " };
    for (const char *text : blanks) {
        SCOPED_TRACE(text);
        const std::vector<DanmakuItem> rows { scroll(1, text), top(1, text), scroll(1.5, "ok") };
        DanmakuTimeline timeline;
        for (double now = 0.9; now < 2; now += 1.0 / 60)
            frame(timeline, rows, now);
        EXPECT_FALSE(timeline.hasSeen(rows[0]));
        EXPECT_FALSE(timeline.hasSeen(rows[1]));
        EXPECT_TRUE(isShown(timeline, rows[2]));
        EXPECT_EQ(timeline.active().size(), 1u);
        EXPECT_FALSE(DanmakuTimeline::schedule(rows[0]).has_value());
        timeline.insertNow(rows[1], 2);
        EXPECT_EQ(timeline.active().size(), 1u);
    }
}

TEST(DanmakuTimelineRows, RowsAreTakenUpToTheLookAhead)
{
    const struct {
        double time;
        bool taken;
    } cases[] = { { 5.08, true }, { 5.0801, false }, { 5.0, true }, { 4.99, true } };
    for (const auto &c : cases) {
        const std::vector<DanmakuItem> rows { scroll(c.time) };
        DanmakuTimeline timeline;
        frame(timeline, rows, 5.0);
        EXPECT_EQ(timeline.hasSeen(rows[0]), c.taken) << c.time;
        EXPECT_EQ(isShown(timeline, rows[0]), c.taken) << c.time;
    }
}

TEST(DanmakuTimelineRows, RowsBeyondTheLookBackAreNeverShown)
{
    // The cursor jumps over rows more than 12 s old without looking at them.
    {
        const std::vector<DanmakuItem> rows { scroll(80), scroll(87.9), scroll(100.5) };
        DanmakuTimeline timeline;
        frame(timeline, rows, 100);
        EXPECT_EQ(timeline.nextIndex(), 2u);
    }
    // Not even the generous admission after a seek brings a 12 s old row back, at the slowest
    // speed where a long comment flies the full 12 s.
    const std::string longText(60, 'a');
    const std::vector<DanmakuItem> rows { scroll(88, longText), scroll(88.5, longText),
        scroll(94, longText) };
    DanmakuTimeline timeline;
    timeline.advance(rows, 4, 1280, 1, 100, 100, 0.5);
    EXPECT_TRUE(timeline.active().empty());
    timeline.advance(rows, 4, 1280, 1, 100, 50, 0.5);
    EXPECT_FALSE(isShown(timeline, rows[0]));
    EXPECT_FALSE(isShown(timeline, rows[1]));
    EXPECT_TRUE(isShown(timeline, rows[2]));
}

TEST(DanmakuTimelineRows, StepBackTakesNoRows)
{
    const DanmakuItem first = scroll(3.0);
    DanmakuTimeline timeline;
    frame(timeline, { first }, 3.0);
    ASSERT_TRUE(isShown(timeline, first));

    // A copy of the list with one more row, due within the look-ahead of the stepped-back clock.
    const DanmakuItem late = scroll(3.02, "late");
    const std::vector<DanmakuItem> rows { first, late };
    timeline.advance(rows, 4, 1280, 1, 2.95, 2.95, 1);
    EXPECT_FALSE(timeline.hasSeen(late));
    EXPECT_EQ(timeline.lastTime(), 3.0);
    EXPECT_TRUE(isShown(timeline, first));

    frame(timeline, rows, 3.0);
    const ActiveDanmaku *shown = find(timeline.active(), late);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->lane(), 1);
}

TEST(DanmakuTimelineRows, PassedTheLastRowRecentRowsAreLookedOverAgain)
{
    // Once the cursor is past the last row the rows of the last 12 s are looked at again each
    // frame; a top comment too far along at normal speed (35 % of 3.4 s) enters once the speed
    // setting is halved (29.9 % of 5 s).
    const std::vector<DanmakuItem> rows { top(10) };
    DanmakuTimeline timeline;
    timeline.advance(rows, 4, 1280, 1, 11.2, 11.2, 1);
    ASSERT_FALSE(timeline.hasSeen(rows[0]));
    timeline.advance(rows, 4, 1280, 1, 11.495, 11.495, 0.5);
    EXPECT_TRUE(isShown(timeline, rows[0]));
}

TEST(DanmakuTimelineQueue, FiveDueAtOnceOnTwoLanes)
{
    const struct {
        const char *mode;
        double stillWaiting;
        double dropped;
    } cases[] = {
        { "scroll", 0.19, 0.2 }, // 39.5 px travelled, then 41.5 px
        { "top", 1.0, 1.03 }, // 29 % of 3.4 s, then 30.3 %
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<DanmakuItem> rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back(item(10, c.mode, "c" + std::to_string(i)));
        DanmakuTimeline timeline;

        const auto &active = frame(timeline, rows, 10, 2);
        ASSERT_EQ(active.size(), 2u);
        EXPECT_TRUE(active[0].item() == rows[0]);
        EXPECT_EQ(active[0].lane(), 0);
        EXPECT_TRUE(active[1].item() == rows[1]);
        EXPECT_EQ(active[1].lane(), 1);
        EXPECT_EQ(timeline.pendingCount(), 3u);
        EXPECT_TRUE(timeline.pendingItems()[0] == rows[2]);

        frame(timeline, rows, 10 + c.stillWaiting, 2);
        EXPECT_EQ(timeline.pendingCount(), 3u);
        frame(timeline, rows, 10 + c.dropped, 2);
        EXPECT_EQ(timeline.pendingCount(), 0u);

        // Dropped for good: free lanes later do not bring them back.
        for (double now = 10 + c.dropped; now < 16; now += 1.0 / 60) {
            frame(timeline, rows, now, 2);
            for (int i = 2; i < 5; ++i)
                ASSERT_FALSE(isShown(timeline, rows[i])) << now;
        }
        EXPECT_TRUE(timeline.hasSeen(rows[4]));
    }
}

TEST(DanmakuTimelineQueue, CommentsBehindAWaitingOneWaitToo)
{
    // The scrolling comment at the head of the queue cannot use the lane (it would run into the
    // first one); the top comment behind it could, but waits until the head is dropped.
    const DanmakuItem first = scroll(0);
    const DanmakuItem head = scroll(0.5, "xyz");
    const DanmakuItem behind = top(0.55);
    const std::vector<DanmakuItem> rows { first, head, behind };
    DanmakuTimeline timeline;
    for (double now : { 0.0, 0.3, 0.5, 0.55, 0.6, 0.65, 0.69 }) {
        frame(timeline, rows, now, 1);
        EXPECT_FALSE(isShown(timeline, behind)) << now;
    }
    EXPECT_EQ(timeline.pendingCount(), 2u);
    frame(timeline, rows, 0.7, 1); // the head has travelled 41.5 px and is dropped
    EXPECT_FALSE(isShown(timeline, head));
    ASSERT_TRUE(isShown(timeline, behind));
    EXPECT_EQ(find(timeline.active(), behind)->lane(), 0);
}

TEST(DanmakuTimelineQueue, LaneCountBelowOneCountsAsOne)
{
    for (int lanes : { 0, -1, -100, 1 }) {
        const std::vector<DanmakuItem> rows { scroll(10), scroll(10), scroll(10) };
        DanmakuTimeline timeline;
        const auto &active = frame(timeline, rows, 10, lanes);
        ASSERT_EQ(active.size(), 1u) << lanes;
        EXPECT_EQ(active[0].lane(), 0);
        EXPECT_EQ(timeline.pendingCount(), 2u);
    }
    EXPECT_EQ(DanmakuTimeline::findOpenLane({}, 0, scroll(0), 0, 1280, 1, 1), -1);
}

TEST(DanmakuTimelineSeek, JumpsBeyondTheBoundsAreSeeks)
{
    // A row 1 s old has travelled too far to enter on an ordinary frame, but is well inside the
    // 55 % admitted right after a seek: it shows exactly when the position change is a seek.
    const struct {
        double from;
        double to;
        bool seek;
    } cases[] = {
        { 10.0, 9.65, false }, // back by 0.35 s exactly
        { 10.0, 9.64, true },
        { 10.0, 13.0, false }, // forward by 3 s exactly
        { 10.0, 13.01, true },
        { 10.0, 10.0, false },
        { 10.0, 9.9, false },
    };
    for (const auto &c : cases) {
        const std::vector<DanmakuItem> rows { scroll(5.0) };
        DanmakuTimeline timeline;
        timeline.advance(rows, 4, 1280, 1, 6.0, c.from, 1);
        ASSERT_TRUE(timeline.active().empty());
        timeline.advance(rows, 4, 1280, 1, 6.02, c.to, 1);
        EXPECT_EQ(isShown(timeline, rows[0]), c.seek) << c.from << " -> " << c.to;
        EXPECT_EQ(timeline.lastPosition(), c.to);
    }
}

TEST(DanmakuTimelineSeek, SeekingBackShowsCommentsAgain)
{
    const std::vector<DanmakuItem> rows { scroll(5) };
    DanmakuTimeline timeline;
    for (double now = 4.9; now < 6; now += 1.0 / 60)
        frame(timeline, rows, now);
    ASSERT_TRUE(isShown(timeline, rows[0]));
    for (double now = 6; now < 13; now += 1.0 / 60)
        frame(timeline, rows, now);
    ASSERT_TRUE(timeline.active().empty());

    frame(timeline, rows, 4.9);
    EXPECT_EQ(timeline.seenCount(), 0u);
    for (double now = 4.9; now < 5.1; now += 1.0 / 60)
        frame(timeline, rows, now);
    EXPECT_TRUE(isShown(timeline, rows[0]));
}

TEST(DanmakuTimelineSeek, AfterASeekCommentsUpTo55PercentEnterMidway)
{
    const std::string longest(60, 'a'); // flies the longest, 9 s
    const struct {
        const char *mode;
        std::string text;
        double progress;
        bool shown;
    } cases[] = {
        { "scroll", "abc", 0.54, true },
        { "scroll", "abc", 0.56, false },
        { "scroll", longest, 0.549, true },
        { "top", "abc", 0.4, true },
        { "top", "abc", 0.549, true },
        { "bottom", "abc", 0.56, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.text.size()) + " "
            + std::to_string(c.progress));
        const DanmakuItem comment = item(20, c.mode, c.text);
        const double flight = danmakuFlightSeconds(comment, 1);
        const double now = 20 + c.progress * flight;
        const std::vector<DanmakuItem> rows { comment };
        DanmakuTimeline timeline;
        frame(timeline, rows, now);
        ASSERT_TRUE(timeline.active().empty());
        timeline.advance(rows, 4, 1280, 1, now, 5, 1);

        const ActiveDanmaku *shown = find(timeline.active(), comment);
        ASSERT_EQ(shown != nullptr, c.shown);
        if (!shown)
            continue;
        EXPECT_EQ(shown->startTime(), 20); // not shifted to the time it entered
        if (shown->isScroll()) {
            EXPECT_NEAR(shown->spanAt(now).left, 1320 - c.progress * shown->totalTravel(), 1e-6);
        }
        timeline.advance(rows, 4, 1280, 1, now + 1.0 / 60, 5 + 1.0 / 60, 1);
        EXPECT_TRUE(isShown(timeline, comment));
    }
}

TEST(DanmakuTimelineLanes, FixedCommentHoldsItsLaneUntilItExpires)
{
    for (const char *mode : { "scroll", "top", "bottom" }) {
        SCOPED_TRACE(mode);
        const DanmakuItem holder = top(0);
        const DanmakuItem newcomer = item(3.3, mode, "new");
        const std::vector<DanmakuItem> rows { holder, newcomer };

        DanmakuTimeline oneLane;
        for (double now : { 0.0, 1.0, 2.0, 3.0, 3.3, 3.35 }) {
            frame(oneLane, rows, now, 1);
            EXPECT_TRUE(isShown(oneLane, holder)) << now;
        }
        EXPECT_TRUE(isPending(oneLane, newcomer));
        frame(oneLane, rows, 3.41, 1); // the holder's 3.4 s are over
        ASSERT_TRUE(isShown(oneLane, newcomer));
        EXPECT_EQ(find(oneLane.active(), newcomer)->lane(), 0);
        EXPECT_FALSE(isShown(oneLane, holder));

        DanmakuTimeline twoLanes;
        for (double now : { 0.0, 1.0, 2.0, 3.0, 3.3 })
            frame(twoLanes, rows, now, 2);
        ASSERT_TRUE(isShown(twoLanes, newcomer));
        EXPECT_EQ(find(twoLanes.active(), newcomer)->lane(), 1);
    }
}

TEST(DanmakuTimelineLanes, ScrollingCommentFreesItsLaneOnceItsTailIsIn)
{
    for (const char *mode : { "top", "bottom", "scroll" }) {
        SCOPED_TRACE(mode);
        const DanmakuItem runner = scroll(0);
        const DanmakuItem newcomer = item(mode == std::string("scroll") ? 0.6 : 0.3, mode, "x");
        const std::vector<DanmakuItem> rows { runner, newcomer };
        DanmakuTimeline timeline;
        for (double now : { 0.0, 0.3, 0.5 }) {
            frame(timeline, rows, now, 1);
            EXPECT_FALSE(isShown(timeline, newcomer)) << now;
        }
        frame(timeline, rows, 0.6, 1); // runner has travelled 124.6 px of its 120
        ASSERT_TRUE(isShown(timeline, runner));
        ASSERT_TRUE(isShown(timeline, newcomer));
        EXPECT_EQ(find(timeline.active(), newcomer)->lane(), 0);
    }
}

TEST(DanmakuTimelineLanes, SecondScrollingCommentWaitsUntilTheSpansSeparate)
{
    // Due 0.5 s behind the first, the second has travelled 16 px more than the gap the first
    // leaves behind its tail, for as long as both move at the same speed: it never gets the lane
    // and is dropped at 40 px.
    {
        const DanmakuItem first = scroll(0);
        const DanmakuItem second = scroll(0.5, "xyz");
        const std::vector<DanmakuItem> rows { first, second };
        DanmakuTimeline timeline;
        bool checkedTailIn = false;
        for (double now = 0; now < 1.5; now += 1.0 / 60) {
            frame(timeline, rows, now, 1);
            ASSERT_FALSE(isShown(timeline, second)) << now;
            const ActiveDanmaku *lead = find(timeline.active(), first);
            if (lead && !lead->blocksLane(now) && isPending(timeline, second))
                checkedTailIn = true;
        }
        EXPECT_TRUE(checkedTailIn);
        EXPECT_TRUE(timeline.hasSeen(second));
        EXPECT_EQ(timeline.pendingCount(), 0u);
    }
    // Due 0.7 s behind, it finds the lane clear.
    {
        const DanmakuItem first = scroll(0);
        const DanmakuItem second = scroll(0.7, "xyz");
        const std::vector<DanmakuItem> rows { first, second };
        DanmakuTimeline timeline;
        for (double now = 0; now <= 0.7; now += 1.0 / 60)
            frame(timeline, rows, now, 1);
        ASSERT_TRUE(isShown(timeline, second));
        EXPECT_EQ(find(timeline.active(), second)->lane(), 0);
    }
    // A long comment moves faster than a short one and will catch up with it; that does not keep
    // it out of the lane.
    {
        const DanmakuItem slow = scroll(0, "a");
        const DanmakuItem fast = scroll(0.6, std::string(40, 'a'));
        const std::vector<DanmakuItem> rows { slow, fast };
        DanmakuTimeline timeline;
        for (double now = 0; now <= 0.6; now += 1.0 / 60)
            frame(timeline, rows, now, 1);
        ASSERT_TRUE(isShown(timeline, fast));
        EXPECT_EQ(find(timeline.active(), fast)->lane(), 0);
        frame(timeline, rows, 2, 1);
        frame(timeline, rows, 4, 1);
        const ActiveDanmaku *a = find(timeline.active(), slow);
        const ActiveDanmaku *b = find(timeline.active(), fast);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(b->overlapsAt(*a, 4));
    }
}

TEST(DanmakuTimelineLanes, LowerLanesWin)
{
    // Three lanes taken at 0, 0.1 and 0.2 s; when all three tails are in, the next comment takes
    // lane 0 although lane 2 freed last and lane 1 in between.
    const std::vector<DanmakuItem> rows { scroll(0), scroll(0.1), scroll(0.2), scroll(1.5),
        scroll(1.5) };
    DanmakuTimeline timeline;
    for (double now = 0; now <= 1.5; now += 0.05)
        frame(timeline, rows, now, 3);
    EXPECT_EQ(find(timeline.active(), rows[3])->lane(), 0);
    EXPECT_EQ(find(timeline.active(), rows[4])->lane(), 1);
    EXPECT_EQ(find(timeline.active(), rows[2])->lane(), 2);
}

TEST(DanmakuTimelineShown, CommentsLeaveExactlyWhenTheyAreOffScreen)
{
    const DanmakuItem shortOne = scroll(0, "abcdefghij");
    const DanmakuItem longOne = scroll(0, std::string(60, 'a'));
    const DanmakuItem fixedOne = top(0);
    const std::vector<DanmakuItem> rows { shortOne, longOne, fixedOne };
    DanmakuTimeline timeline;
    frame(timeline, rows, 0);
    ASSERT_EQ(timeline.active().size(), 3u);
    const std::vector<ActiveDanmaku> placed = timeline.active();

    std::vector<double> probes;
    for (const ActiveDanmaku &shown : placed) {
        const double exit = shown.startTime() + shown.flightSeconds();
        for (double delta : { -0.5, -1e-4, -1e-9, 0.0 })
            probes.push_back(exit + delta);
    }
    std::sort(probes.begin(), probes.end());
    for (double now : probes) {
        // The position stays put: only the clock moves, so the long strides are not seeks.
        timeline.advance(rows, 4, 1280, 1, now, 0, 1);
        for (const ActiveDanmaku &shown : placed)
            EXPECT_EQ(isShown(timeline, shown.item()), !shown.isOffScreen(now)) << now;
    }
    EXPECT_TRUE(timeline.active().empty());
}

TEST(DanmakuTimelineShown, PlacedCommentsKeepTheirCanvasWidth)
{
    const std::vector<DanmakuItem> rows { scroll(1), scroll(2) };
    DanmakuTimeline timeline;
    timeline.advance(rows, 4, 1280, 1, 1, 1, 1);
    timeline.advance(rows, 4, 1920, 1.5, 2, 2, 1);
    EXPECT_EQ(find(timeline.active(), rows[0])->canvasWidth(), 1280);
    EXPECT_EQ(find(timeline.active(), rows[0])->fontScale(), 1);
    EXPECT_EQ(find(timeline.active(), rows[1])->canvasWidth(), 1920);
    EXPECT_EQ(find(timeline.active(), rows[1])->fontScale(), 1.5);

    // A comment that waited for its lane takes the geometry of the frame that places it.
    const std::vector<DanmakuItem> fixedRows { top(0), top(3.3) };
    DanmakuTimeline waiting;
    for (double now : { 0.0, 1.0, 2.0, 3.0, 3.3 })
        waiting.advance(fixedRows, 1, 1280, 1, now, now, 1);
    ASSERT_TRUE(isPending(waiting, fixedRows[1]));
    waiting.advance(fixedRows, 1, 1920, 1.5, 3.41, 3.41, 2);
    const ActiveDanmaku *late = find(waiting.active(), fixedRows[1]);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->canvasWidth(), 1920);
    EXPECT_EQ(late->fontScale(), 1.5);
    EXPECT_EQ(late->flightSeconds(), 1.7);
}

TEST(DanmakuTimelineInsert, OwnCommentGoesStraightToLaneZero)
{
    // The feed runs at its own geometry (canvas 1300, font scale 1.2, double speed); the own
    // comment uses the defaults.
    const std::vector<DanmakuItem> rows { scroll(10), scroll(10, "xyz") };
    DanmakuTimeline timeline;
    timeline.advance(rows, 1, 1300, 1.2, 10, 10, 2);
    ASSERT_TRUE(isShown(timeline, rows[0]));

    const DanmakuItem mine = scroll(10, "我的弹幕");
    timeline.insertNow(mine, 10.05);
    const ActiveDanmaku &own = timeline.active().back();
    EXPECT_EQ(own.item().text(), "我的弹幕");
    EXPECT_FALSE(own.item() == mine);
    EXPECT_EQ(own.lane(), 0);
    EXPECT_EQ(own.startTime(), 10.05);
    EXPECT_EQ(own.canvasWidth(), 1280);
    EXPECT_EQ(own.fontScale(), 1);
    EXPECT_EQ(own.flightSeconds(), danmakuFlightSeconds(mine, 1));
    EXPECT_TRUE(own.overlapsAt(*find(timeline.active(), rows[0]), 10.05));

    // The player keeps the comment in a new copy of its list; neither the sent comment nor the
    // ones already shown come up again from it.
    std::vector<DanmakuItem> withMine = rows;
    withMine.insert(withMine.begin() + 1, mine);
    int firstShownFrames = 0;
    bool firstLeft = false;
    for (double now = 10.05; now < 30; now += 1.0 / 60) {
        timeline.advance(withMine, 1, 1300, 1.2, now, now, 2);
        ASSERT_FALSE(isShown(timeline, mine)) << now;
        const bool firstShown = isShown(timeline, rows[0]);
        ASSERT_FALSE(firstLeft && firstShown) << now;
        firstLeft = firstLeft || (firstShownFrames > 0 && !firstShown);
        firstShownFrames += firstShown;
    }
    EXPECT_TRUE(firstLeft);
    EXPECT_TRUE(timeline.active().empty());
}

TEST(DanmakuTimelineLifecycle, ResetStartsOverAndClearShownKeepsTheCursor)
{
    const std::vector<DanmakuItem> rows { scroll(1), top(5) };
    DanmakuTimeline timeline;
    for (double now = 0.5; now < 1.5; now += 1.0 / 60)
        frame(timeline, rows, now);
    ASSERT_TRUE(isShown(timeline, rows[0]));

    // Danmaku switched off and on again: what was shown stays gone, later rows still come.
    timeline.clearShown();
    EXPECT_TRUE(timeline.active().empty());
    for (double now = 1.5; now < 5.5; now += 1.0 / 60) {
        frame(timeline, rows, now);
        ASSERT_FALSE(isShown(timeline, rows[0])) << now;
    }
    EXPECT_TRUE(isShown(timeline, rows[1]));

    timeline.reset();
    EXPECT_TRUE(timeline.active().empty());
    EXPECT_EQ(timeline.pendingCount(), 0u);
    EXPECT_EQ(timeline.seenCount(), 0u);
    EXPECT_EQ(timeline.lastTime(), -0.001);
    EXPECT_EQ(timeline.nextIndex(), 0u);
    EXPECT_FALSE(timeline.lastPosition().has_value());
    for (double now = 0.5; now < 1.5; now += 1.0 / 60)
        frame(timeline, rows, now);
    EXPECT_TRUE(isShown(timeline, rows[0]));
}
