// How the viewer drives the player: keys, the auto-hiding controls and the lock, full screen,
// seeking, volume, speed, the picture fit and the side panels.

#include "player/advanced_player_window_state.h"

#include "core/detach.h"
#include "player/player_controls_rules.h"
#include "player/player_texts.h"

#include <cmath>

namespace {

// Turns keys and on-screen actions into changes of the window state and calls to the engine. The
// plain methods change members and call notify(); the coroutines await the engine or the
// preferences store and check a QPointer before touching members again, since the object may be
// gone by then. The start... methods and the key handler detach those coroutines, so they return
// without waiting for the result. Showing and hiding goes through armControls(), which picks the
// timer that fits the lock state.
constexpr std::chrono::seconds kSeekStep { 10 };
constexpr double kVolumeStep = 5;

} // namespace

// Returns true only for a key that was used here. Seeks and volume changes are detached, so true
// does not mean that the engine has finished them.
bool AdvancedPlayerWindowState::handlePlayerKey(int key, KeyPhase phase)
{
    // A held key repeats its action; letting go does nothing.
    if (phase == KeyPhase::Up)
        return false;
    switch (key) {
    case Qt::Key_Space:
        togglePlay();
        return true;
    case Qt::Key_Left:
        core::detach(seekBy(-kSeekStep));
        return true;
    case Qt::Key_Right:
        core::detach(seekBy(kSeekStep));
        return true;
    case Qt::Key_Up:
        core::detach(changeVolume(kVolumeStep));
        return true;
    case Qt::Key_Down:
        core::detach(changeVolume(-kVolumeStep));
        return true;
    case Qt::Key_Escape:
        // Only full screen has a use for it; otherwise it stays free for others.
        if (!m_fullScreen)
            return false;
        core::detach(toggleFullScreen());
        return true;
    default:
        return false;
    }
}

bool AdvancedPlayerWindowState::handleKey(int key, bool repeat)
{
    return handlePlayerKey(key, repeat ? KeyPhase::Repeat : KeyPhase::Down);
}

void AdvancedPlayerWindowState::armControls()
{
    // Both timers stop first, so a timer left from the other lock state cannot fire into this one,
    // and each call restarts the full delay.
    m_controlsTimer.stop();
    m_lockButtonTimer.stop();
    if (!m_shown)
        return;
    // Locked, only the lock button comes up; m_controlsVisible is left as toggleLock() set it.
    if (m_locked) {
        m_lockButtonVisible = true;
        notify();
        m_lockButtonTimer.start(m_timings.lockButtonHide);
        return;
    }
    m_controlsVisible = true;
    notify();
    m_controlsTimer.start(m_timings.controlsHide);
}

void AdvancedPlayerWindowState::openPanel(const QString &panel)
{
    if (m_locked)
        return;
    m_controlsTimer.stop();
    m_controlsVisible = true;
    // Asking for the open panel again closes it: "speed" twice leaves m_panel empty, and the hide
    // timer stopped above is started again below.
    m_panel = m_panel == panel ? QString() : panel;
    notify();
    // While a panel is open the controls stay; no hide timer runs.
    if (m_panel.isEmpty())
        armControls();
}

void AdvancedPlayerWindowState::closePanel()
{
    m_panel.clear();
    notify();
    armControls();
}

void AdvancedPlayerWindowState::toggleLock()
{
    m_locked = !m_locked;
    // Set before armControls(), whose locked branch does not hide the controls itself.
    m_controlsVisible = !m_locked;
    m_lockButtonVisible = true;
    m_panel.clear();
    notify();
    armControls();
}

QCoro::Task<> AdvancedPlayerWindowState::toggleFullScreen()
{
    // The flag flips even without a window, and Escape in handlePlayerKey() relies on it.
    m_fullScreen = !m_fullScreen;
    if (m_window) {
        if (m_fullScreen)
            m_window->showFullScreen();
        else
            m_window->showNormal();
    }
    if (m_shown)
        notify();
    co_return;
}

QCoro::Task<> AdvancedPlayerWindowState::seekBy(Ms delta)
{
    if (!m_player)
        co_return;
    // The target is kept inside the media: 4 s back by 10 s gives -6 s, so 0; 95 s forward by 10 s
    // in a 100 s video gives 100 s. With a duration of zero there is no upper limit.
    Ms target = m_position + delta;
    if (target < Ms(0))
        target = Ms(0);
    if (m_duration > Ms(0) && target > m_duration)
        target = m_duration;
    QPointer guard(this);
    co_await m_player->seek(target);
    if (guard)
        armControls();
}

QCoro::Task<> AdvancedPlayerWindowState::changeVolume(double step)
{
    if (!m_player)
        co_return;
    // Steps from the engine's current volume, not from m_volume: 98 plus 5 is 103, held at 100.
    const double volume = std::clamp(m_player->volume() + step, 0.0, 100.0);
    QPointer guard(this);
    co_await m_player->setVolume(volume);
    if (!guard)
        co_return;
    showHint(adv::texts::kVolumePrefix + QString::number(std::lround(volume)) + u'%');
    armControls();
}

QCoro::Task<> AdvancedPlayerWindowState::setVolume(double value)
{
    // NaN has to be caught here, because its comparisons are all false and std::clamp would pass
    // it through. The last volume stays instead.
    m_volume = std::isnan(value) ? m_volume : std::clamp(value, 0.0, 100.0);
    QPointer guard(this);
    if (m_player)
        co_await m_player->setVolume(m_volume);
    if (!guard)
        co_return;
    // Opening the store suspends again, so the guard is checked a second time before m_volume is
    // read.
    const std::shared_ptr<PreferencesStore> store = co_await openStore();
    if (!guard)
        co_return;
    if (store) {
        try {
            store->setReal(QLatin1String(adv::prefs::kVolume), m_volume);
        } catch (...) {
            // The slider still sets this window's volume; the next window starts from the old one.
        }
    }
    if (m_shown) {
        m_volumeSliderVisible = true;
        notify();
    }
}

void AdvancedPlayerWindowState::toggleVolumeSlider()
{
    m_volumeSliderVisible = !m_volumeSliderVisible;
    notify();
}

QCoro::Task<> AdvancedPlayerWindowState::chooseSpeed(double speed)
{
    // Recorded before the await, so speedOptions() marks the new speed even while the engine is
    // still changing or when there is no player.
    m_rate = speed;
    QPointer guard(this);
    if (m_player)
        co_await m_player->setRate(speed);
    if (guard && m_shown) {
        m_panel.clear();
        notify();
    }
}

void AdvancedPlayerWindowState::chooseFit(PictureFit::Value fit)
{
    m_fit = fit;
    m_panel.clear();
    notify();
}

QString AdvancedPlayerWindowState::panelTitle() const
{
    return adv::panelTitle(m_panel);
}

QVariantList AdvancedPlayerWindowState::speedOptions() const
{
    return adv::speedOptions(m_rate);
}

QVariantList AdvancedPlayerWindowState::fitOptions() const
{
    return adv::fitOptions(m_fit);
}

// Falls back to the remembered volume while there is no player.
double AdvancedPlayerWindowState::engineVolume() const
{
    return m_player ? std::clamp(m_player->volume(), 0.0, 100.0) : m_volume;
}

void AdvancedPlayerWindowState::setViewportWidth(double width)
{
    if (m_viewportWidth == width)
        return;
    // Recorded for the danmaku overlay's lanes; the screen does not change with it.
    m_viewportWidth = width;
}

void AdvancedPlayerWindowState::startToggleFullScreen()
{
    core::detach(toggleFullScreen());
}

void AdvancedPlayerWindowState::startSetVolume(double value)
{
    core::detach(setVolume(value));
}

void AdvancedPlayerWindowState::startChooseSpeed(int index)
{
    // The index counts along kSpeeds, the order in which speedOptions() lists them; one outside it
    // is ignored.
    if (index >= 0 && index < int(adv::kSpeeds.size()))
        core::detach(chooseSpeed(adv::kSpeeds[std::size_t(index)]));
}

void AdvancedPlayerWindowState::startChooseFit(int index)
{
    chooseFit(adv::fitAt(index));
}
