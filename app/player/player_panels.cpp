/*
 * Holds the editing state of the skip and sleep panels and signals each accepted change, so that
 * views can read the values again. The skip panel keeps numbers and typed texts side by side:
 * sliding writes both, typing changes only the text, and commitText brings them together. The
 * sleep panel holds a number of minutes and a timer that ticks while counting is on.
 */
#include "player/player_panels.h"

#include "core/json.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSkipLimit = 300;

// Rounds to the nearest multiple of five, halves away from zero: 12.4 gives 10 and 12.5 gives 15.
int roundToFive(double value)
{
    return int(std::lround(value / 5.0)) * 5;
}

} // namespace

void AdvSkipPanelState::begin(int intro, int outro, bool enabled)
{
    m_intro = std::clamp(intro, 0, kSkipLimit);
    m_outro = std::clamp(outro, 0, kSkipLimit);
    m_enabled = enabled;
    m_introText = QString::number(m_intro);
    m_outroText = QString::number(m_outro);
    emit changed();
}

// Leaves the typed text as it is; a later commitText would read that text and replace this number.
void AdvSkipPanelState::setIntro(int seconds)
{
    m_intro = std::clamp(seconds, 0, kSkipLimit);
    emit changed();
}

void AdvSkipPanelState::setOutro(int seconds)
{
    m_outro = std::clamp(seconds, 0, kSkipLimit);
    emit changed();
}

void AdvSkipPanelState::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed();
}

// Keeps the text exactly as typed, even when it is half finished or no number.
void AdvSkipPanelState::setIntroText(const QString &text)
{
    if (m_introText == text)
        return;
    m_introText = text;
    emit changed();
}

void AdvSkipPanelState::setOutroText(const QString &text)
{
    if (m_outroText == text)
        return;
    m_outroText = text;
    emit changed();
}

void AdvSkipPanelState::slideIntro(double value)
{
    m_intro = std::clamp(roundToFive(value), 0, kSkipLimit);
    m_introText = QString::number(m_intro);
    emit changed();
}

void AdvSkipPanelState::slideOutro(double value)
{
    m_outro = std::clamp(roundToFive(value), 0, kSkipLimit);
    m_outroText = QString::number(m_outro);
    emit changed();
}

// A text that is no integer keeps the current number. With 90 set, "abc" stays 90 and "400"
// becomes 300, and the texts are then rewritten to match.
void AdvSkipPanelState::commitText()
{
    const auto read = [](const QString &text, int current) {
        const std::optional<qint64> value = json::tryParseInteger(text);
        // Clamped while still 64 bits wide, so a huge number cannot overflow the int.
        return int(std::clamp<qint64>(value.value_or(current), 0, kSkipLimit));
    };
    m_intro = read(m_introText, m_intro);
    m_outro = read(m_outroText, m_outro);
    m_introText = QString::number(m_intro);
    m_outroText = QString::number(m_outro);
    emit changed();
}

AdvSleepPanelState::AdvSleepPanelState(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    // Each second the tick grows and the signal goes out, though the minutes stay the same.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        ++m_tick;
        emit changed();
    });
}

void AdvSleepPanelState::begin(int minutes)
{
    // Between 5 and 120 minutes, so a start value of 0 opens the panel at 5.
    m_minutes = std::clamp(minutes, 5, 120);
    emit changed();
}

void AdvSleepPanelState::slide(double value)
{
    m_minutes = std::clamp(roundToFive(value), 5, 120);
    emit changed();
}

void AdvSleepPanelState::setCounting(bool counting)
{
    // Starting a running timer again would restart its current second, so an unchanged state does
    // nothing.
    if (counting == m_timer.isActive())
        return;
    if (counting)
        m_timer.start();
    else
        m_timer.stop();
    emit changed();
}
