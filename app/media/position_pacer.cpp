#include "media/position_pacer.h"

#include <algorithm>
#include <cstdlib>

namespace media {

namespace {

// A report this far from the last announcement is a jump the owner did not announce (a seek by
// the engine itself, a stream discontinuity); it is passed on at once.
constexpr std::chrono::milliseconds kUnexpectedJump { 1000 };

} // namespace

std::optional<PositionPacer::Ms> PositionPacer::engineValue(Ms value, Ms now, bool jump)
{
    m_engine = value;
    m_engineAt = now;
    if (!jump && m_shown && value < *m_shown && *m_shown - value <= kMaxLead) {
        // The estimates ran ahead of an engine that was late (a stall, a loaded machine): the
        // clock holds where it is until the engine passes it, instead of stepping back, which
        // listeners would take for a seek.
        m_pending = false;
        return std::nullopt;
    }
    if (jump || !m_shown || std::abs((value - *m_shown).count()) > kUnexpectedJump.count()
        || now - m_shownAt >= kMinSpacing) {
        return show(value, now);
    }
    m_pending = true;
    return std::nullopt;
}

std::optional<PositionPacer::Ms> PositionPacer::tick(Ms now, bool running, double rate, Ms limit)
{
    if (!m_engine || !m_shown)
        return std::nullopt;
    if (m_pending) {
        if (now - m_shownAt >= kMinSpacing)
            return show(*m_engine, now);
        return std::nullopt;
    }
    if (!running || now - m_shownAt < kMaxSilence)
        return std::nullopt;
    const auto elapsed = static_cast<double>((now - m_engineAt).count()) * std::max(rate, 0.0);
    Ms estimate = *m_engine + Ms(static_cast<long long>(elapsed));
    estimate = std::min(estimate, *m_engine + kMaxLead);
    if (limit > Ms(0))
        estimate = std::min(estimate, limit);
    estimate = std::max(estimate, *m_shown);
    m_shown = estimate;
    m_shownAt = now;
    return estimate;
}

std::optional<PositionPacer::Ms> PositionPacer::stopped(Ms now)
{
    if (!m_engine || !m_shown || (*m_shown == *m_engine && !m_pending))
        return std::nullopt;
    return show(*m_engine, now);
}

void PositionPacer::reset()
{
    *this = PositionPacer();
}

std::optional<PositionPacer::Ms> PositionPacer::show(Ms value, Ms now)
{
    m_shown = value;
    m_shownAt = now;
    m_pending = false;
    return value;
}

} // namespace media
