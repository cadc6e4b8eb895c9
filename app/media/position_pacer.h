#pragma once

// Paces the position announcements of a playing player. The engine reports a new position with
// every displayed frame: every 8 ms at five times the speed, which would wake every listener
// far more often than any screen can use, and only every 500 ms for a picture that changes twice
// a second, which is too seldom for a clock that must never jump. The pacer announces at most one
// position per kMinSpacing and, while the clock runs and the engine stays silent for kMaxSilence,
// an estimate from the last reported position and the speed. An estimate never leads the engine
// by more than kMaxLead; an engine report behind an estimate is held back until the engine
// passes it, so during playback the announced clock never steps back.
//
// Pure logic on a caller-supplied clock, so the rules are checked without a player.

#include <chrono>
#include <optional>

namespace media {

class PositionPacer {
public:
    using Ms = std::chrono::milliseconds;

    static constexpr Ms kMinSpacing { 30 };
    static constexpr Ms kMaxSilence { 60 };
    static constexpr Ms kMaxLead { 240 };
    // How often the owner calls tick() while playing.
    static constexpr Ms kTick { 20 };

    // A position reported by the engine at wall time `now`; `jump` marks the first position after
    // an open or a seek. Gives the position to announce now, if any.
    std::optional<Ms> engineValue(Ms value, Ms now, bool jump = false);

    // Called every kTick while the player plays. `running` says the clock advances (playing, not
    // buffering, not seeking); `limit` is the length of the media, 0 when unknown.
    std::optional<Ms> tick(Ms now, bool running, double rate, Ms limit);

    // The clock stopped (paused, buffering, end): gives the engine's own position when the last
    // announcement was an estimate or a report is still held back.
    std::optional<Ms> stopped(Ms now);

    // New media: forget everything.
    void reset();

private:
    std::optional<Ms> show(Ms value, Ms now);

    std::optional<Ms> m_engine;
    Ms m_engineAt { 0 };
    std::optional<Ms> m_shown;
    Ms m_shownAt { 0 };
    bool m_pending = false;
};

} // namespace media
