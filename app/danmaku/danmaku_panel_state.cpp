/*
 * Keeps the panel's settings valid and tells the view when they change. Values arrive by two
 * paths: receive() clamps a whole set, while slide() first snaps one value to its slider's step
 * and merges it into the current set. Both compare the result with the held settings and emit the
 * one shared signal only on a difference, so repeated values cause no updates. The ranges,
 * snapping and value texts are free functions that hold no state.
 */
#include "danmaku/danmaku_panel_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Out-of-range numbers from the view land on the nearest end: -1 becomes Opacity and 7 becomes
// DisplayArea. This relies on DisplayArea staying the last enumerator.
DanmakuSlider sliderOf(int value)
{
    return DanmakuSlider(std::clamp(value, 0, int(DanmakuSlider::DisplayArea)));
}

// Rounds rather than truncates, so a product just under a whole number, such as 34.999, still
// shows as 35%.
QString percent(double value)
{
    return QString::number(std::lround(value * 100)) + u'%';
}

} // namespace

DanmakuSliderRange danmakuSliderRange(DanmakuSlider slider)
{
    switch (slider) {
    case DanmakuSlider::Opacity:
        return { 0.2, 1, 16 };
    case DanmakuSlider::FontSize:
        return { 14, 32, 18 };
    case DanmakuSlider::Speed:
        return { 0.5, 2, 15 };
    case DanmakuSlider::DisplayArea:
        // Leaves the switch for the shared return below, which gives steps of 0.75 / 15 = 0.05.
        break;
    }
    return { 0.25, 1, 15 };
}

double snapDanmakuSlider(DanmakuSlider slider, double value)
{
    const DanmakuSliderRange range = danmakuSliderRange(slider);
    // Tested first because clamping lets NaN through.
    if (std::isnan(value))
        return range.from;
    const double clamped = std::clamp(value, range.from, range.to);
    // For opacity 0.87, 0.67 / 0.05 is about 13.4, so step 13 is taken and the result is 0.85.
    const double step = std::round((clamped - range.from) / range.stepSize());
    // Computed from the ends, so the steps carry no accumulated error (0.2 + 16 x 0.05 is 1).
    return range.from + (range.to - range.from) * step / range.steps;
}

QString danmakuSliderValueText(DanmakuSlider slider, double value)
{
    switch (slider) {
    case DanmakuSlider::Opacity:
    case DanmakuSlider::DisplayArea:
        return percent(value);
    case DanmakuSlider::FontSize:
        return QString::number(std::lround(value)) + QStringLiteral(" px");
    case DanmakuSlider::Speed:
        break;
    }
    return QString::number(value, 'f', 1) + u'x';
}

QString AdvDanmakuPanelState::opacityText() const
{
    return danmakuSliderValueText(DanmakuSlider::Opacity, m_settings.opacity);
}

QString AdvDanmakuPanelState::fontSizeText() const
{
    return danmakuSliderValueText(DanmakuSlider::FontSize, m_settings.fontSize);
}

QString AdvDanmakuPanelState::speedText() const
{
    return danmakuSliderValueText(DanmakuSlider::Speed, m_settings.speed);
}

QString AdvDanmakuPanelState::displayAreaText() const
{
    return danmakuSliderValueText(DanmakuSlider::DisplayArea, m_settings.displayArea);
}

void AdvDanmakuPanelState::setInput(const QString &text)
{
    if (m_input == text)
        return;
    m_input = text;
    emit changed();
}

void AdvDanmakuPanelState::receive(double opacity, double fontSize, double speed, double area)
{
    receive(AdvDanmakuSettings { opacity, fontSize, speed, area });
}

void AdvDanmakuPanelState::receive(const AdvDanmakuSettings &settings)
{
    // Clamped before the comparison: a font size of 40 arriving while 32 is held counts as no
    // change. The value is not snapped, so 20.4 stays as it is until that slider moves.
    const AdvDanmakuSettings normalized = settings.normalized();
    if (normalized == m_settings)
        return;
    m_settings = normalized;
    emit changed();
}

void AdvDanmakuPanelState::slide(int slider, double value)
{
    const DanmakuSlider which = sliderOf(slider);
    const double snapped = snapDanmakuSlider(which, value);
    // Fields left unset here keep their current values in copyWith().
    AdvDanmakuSettings::Changes changes;
    switch (which) {
    case DanmakuSlider::Opacity:
        changes.opacity = snapped;
        break;
    case DanmakuSlider::FontSize:
        changes.fontSize = snapped;
        break;
    case DanmakuSlider::Speed:
        changes.speed = snapped;
        break;
    case DanmakuSlider::DisplayArea:
        changes.displayArea = snapped;
        break;
    }
    const AdvDanmakuSettings next = m_settings.copyWith(changes).normalized();
    if (next == m_settings)
        return;
    m_settings = next;
    emit changed();
}

double AdvDanmakuPanelState::from(int slider) const
{
    return danmakuSliderRange(sliderOf(slider)).from;
}

double AdvDanmakuPanelState::to(int slider) const
{
    return danmakuSliderRange(sliderOf(slider)).to;
}

double AdvDanmakuPanelState::stepSize(int slider) const
{
    return danmakuSliderRange(sliderOf(slider)).stepSize();
}

QString AdvDanmakuPanelState::takeInput()
{
    // The input is emptied before the signal goes out, so a handler that reads it sees the cleared
    // text.
    QString text = std::exchange(m_input, QString());
    if (!text.isEmpty())
        emit changed();
    return text;
}
