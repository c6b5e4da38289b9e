// Controller shots and reloads: the quiet window, the aim rewind, the test-range magazine and
// marks, the reload gesture, and game mode's handlers.
#include "Controller/ControllerModel.h"

#include "Common/RulesMath.h"
#include "Platform/HostClock.h"

#include <algorithm>
#include <cmath>

namespace {
// Upper bound on the stored marks. fire() drops the oldest ones beyond it, while m_shotCount goes
// on counting.
constexpr std::size_t maximumMarks = 30;
// In seconds, added to a moment to get the acoustic cut-off: after a reload at 10.0, a tap stamped
// 10.25 or earlier fires nothing.
constexpr double quietWindow = 0.25;
} // namespace

// Reads the phase that processReloadGesture() copies from the detector. Settling, armed and
// cooldown do not count, so they leave firing possible.
bool ControllerModel::isReloading() const
{
    return m_reloadPhase == ReloadGestureDetector::Phase::outward
        || m_reloadPhase == ReloadGestureDetector::Phase::returning;
}

bool ControllerModel::canFire() const
{
    return canAim() && !m_centering && !isReloading() && (m_isGameMode || m_magazine.remaining > 0);
}

bool ControllerModel::needsReload() const
{
    if (m_isGameMode) {
        // Without a handler no reload is ever wanted, which also keeps the gesture switched off in
        // game mode.
        if (!gameNeedsReload)
            return false;
        // Called through a copy, so the callable stays alive even if the call replaces or clears
        // gameNeedsReload.
        auto ask = gameNeedsReload;
        return ask();
    }
    return m_magazine.remaining < Magazine::capacity;
}

void ControllerModel::raiseQuietWindow(double until)
{
    // NaN never lowers or poisons the cut-off.
    if (until > m_suppressAcousticBefore)
        m_suppressAcousticBefore = until;
}

// A value in acousticTime means a tap; without one it is a button or key shot, which skips the
// quiet window and the aim rewind.
void ControllerModel::fire(std::optional<double> acousticTime)
{
    const double now = HostClock::seconds();
    // The tap's own time is compared, not the present one, so a tap made during a gesture but
    // delivered after it is still dropped.
    if (acousticTime && *acousticTime <= m_suppressAcousticBefore)
        return;
    if (isReloading() || m_centering)
        return;
    if (!canAim()) {
        if (acousticTime)
            log("Tap detected; no shot because aiming is not ready.");
        return;
    }
    if (!m_isGameMode && m_magazine.remaining < 1) {
        // The stamp moves only when the message is logged, so steady clicking on an empty magazine
        // repeats it about every 0.8 s instead of silencing it for good.
        if (now - m_lastEmptyClick <= 0.8)
            return;
        m_lastEmptyClick = now;
        log("Out of ammo. Rotate the AirPod and return, or press R to reload.");
        return;
    }

    AimPoint point = m_aim;
    if (acousticTime && !m_mouseMode) {
        // The shot goes where the aim was before the tap arrived: for a tap at 20.00 and a
        // compensation of 80 ms, the point at 19.92 is asked for. Having none cancels the shot
        // before a bullet is spent.
        const std::optional<AimPoint> rewound = m_tracker.point(*acousticTime - m_compensationMs / 1000);
        if (!rewound) {
            log("Tap detected; not enough aiming history yet.");
            return;
        }
        point = *rewound;
    }

    const double time = acousticTime.value_or(now);
    if (m_isGameMode) {
        if (onGameShot) {
            // The handler may leave game mode, which clears onGameShot; the copy keeps the running
            // callable alive.
            auto handler = onGameShot;
            handler(point, time);
        }
        return;
    }

    // Refuses a tap older than the last refill, so a late tap from before a reload takes no bullet
    // from the new load.
    if (!m_magazine.spendBullet(time))
        return;
    ++m_shotCount;
    m_shotMarks.push_back({ QUuid::createUuid(), point, now, acousticTime.has_value() });
    // With 31 marks the erased range is just the first element, leaving the newest 30.
    if (m_shotMarks.size() > maximumMarks)
        m_shotMarks.erase(m_shotMarks.begin(), m_shotMarks.end() - maximumMarks);
    emit reloadChanged();
    emit readinessChanged();
    emit shotMarksChanged();
    notify();
    if (acousticTime) {
        // Truncation cuts toward zero, so a peak of -12.7 is logged as -12.
        const double peak = m_lastTapPeak.value_or(-120);
        log("Audio shot · peak " + std::to_string(rules::toInt64(std::trunc(peak))) + " dBFS");
    } else {
        log("Test shot · button / keyboard");
    }
}

void ControllerModel::reload(double at, bool byGesture)
{
    std::function<void(double)> gameReload;
    if (m_isGameMode) {
        if (!gameNeedsReload || !onGameReload)
            return;
        auto ask = gameNeedsReload;
        if (!ask())
            return;
        // The question may have cleared the handler: take whichever is there now.
        if (!onGameReload)
            return;
        gameReload = onGameReload;
    } else {
        // The full check comes first: a full magazine never reaches refill(), so its last reload
        // time stays put and earlier taps remain valid.
        if (!(m_magazine.remaining < Magazine::capacity) || !m_magazine.refill(at))
            return;
        ++m_reloadCount;
    }
    raiseQuietWindow(at + quietWindow);
    // After a gesture the detector is left alone, because a fresh one would forget the completion
    // time and with it the cooldown. A key or button reload abandons a half-made turn.
    if (!byGesture)
        resetReloadGesture();
    // Set after the reset above, which puts the progress back to 0.
    m_reloadProgress = 1;
    m_reloadFeedback = "Reload complete";
    m_reloadFeedbackUntil = HostClock::seconds() + 1.3;
    emit reloadChanged();
    emit readinessChanged();
    notify();
    if (m_isGameMode) {
        gameReload(at);
        log(byGesture ? "Game reloaded by gesture." : "Game reloaded · keyboard / button.");
    } else {
        log(byGesture ? "Gesture reload · 6 bullets." : "Test reload · 6 bullets.");
    }
}

void ControllerModel::processReloadGesture(const Quaternion& q, double time, const std::string& source)
{
    if (m_mouseMode || !m_gestureReloadEnabled || !canAim() || m_centering || !needsReload()) {
        // A turn under way is dropped, but a settling or armed detector keeps its state and merely
        // gets no samples; a pause longer than its gap limit makes it settle anew.
        if (m_reloadGesture.isInProgress())
            resetReloadGesture();
        return;
    }
    const bool wasInProgress = m_reloadGesture.isInProgress();
    const bool done = m_reloadGesture.process(q, time, source);
    m_reloadPhase = m_reloadGesture.phase;
    m_reloadProgress = m_reloadGesture.progress;
    emit reloadChanged();
    emit readinessChanged();
    notify();
    // Idle samples leave the cut-off alone. Samples that start, continue, abandon or complete a
    // turn push it 0.25 s past themselves.
    if (!wasInProgress && !m_reloadGesture.isInProgress() && !done)
        return;
    raiseQuietWindow(time + quietWindow);
    if (done)
        reload(time, true);
}

void ControllerModel::resetReloadGesture()
{
    // Must be asked before the detector is replaced, since the new one is never in progress.
    if (m_reloadGesture.isInProgress())
        raiseQuietWindow(HostClock::seconds() + quietWindow);
    m_reloadGesture = ReloadGestureDetector {};
    m_reloadPhase = ReloadGestureDetector::Phase::settling;
    m_reloadProgress = 0;
    emit reloadChanged();
    emit readinessChanged();
    notify();
}

void ControllerModel::setGestureReloadEnabled(bool on)
{
    m_gestureReloadEnabled = on;
    notify();
    resetReloadGesture();
}

void ControllerModel::settleInput()
{
    resetReloadGesture();
    // The reset raises the window only for a turn under way; here it is raised in every case.
    raiseQuietWindow(HostClock::seconds() + quietWindow);
    m_reloadFeedback.clear();
    emit reloadChanged();
    notify();
}

void ControllerModel::setGameMode(bool on)
{
    // Done before the early return, so handlers are dropped even when game mode was already off.
    if (!on) {
        onGameShot = nullptr;
        gameNeedsReload = nullptr;
        onGameReload = nullptr;
    }
    if (on == m_isGameMode)
        return;
    m_isGameMode = on;
    emit gameModeChanged();
    emit readinessChanged();
    notify();
    settleInput();
}

std::string ControllerModel::reloadHint() const
{
    using Phase = ReloadGestureDetector::Phase;
    // The checks below run from general to specific, so the gesture's phase is described only when
    // a gesture could lead to a reload.
    if (!m_reloadFeedback.empty())
        return m_reloadFeedback;
    if (m_mouseMode)
        return "Press R or Reload to simulate.";
    if (!m_gestureReloadEnabled)
        return "Gesture disabled · press R to reload.";
    if (!canAim() || m_centering)
        return "Center the crosshair to enable the gesture.";
    if (!needsReload())
        return m_isGameMode ? "Revolver full." : "Magazine full · 6 bullets.";
    switch (m_reloadPhase) {
    case Phase::settling:
        return "Hold the AirPod still for a moment.";
    case Phase::armed:
        return "Rotate about 90° and return to the starting position.";
    case Phase::outward:
        return "Rotate a little further, to about 90°.";
    case Phase::returning:
        return "Now return to the starting position.";
    case Phase::cooldown:
        return "Reload complete.";
    }
    return {};
}

void ControllerModel::clearMarks()
{
    const double now = HostClock::seconds();
    m_shotMarks.clear();
    m_shotCount = 0;
    m_tapsDetected = 0;
    m_lastTapPeak.reset();
    (void)m_magazine.refill(now);
    // Assigned, not raised, so a cut-off lying further ahead is pulled back to 0.25 s from now.
    m_suppressAcousticBefore = now + quietWindow;
    m_reloadCount = 0;
    m_reloadFeedback.clear();
    emit shotMarksChanged();
    emit reloadChanged();
    emit readinessChanged();
    notify();
    resetReloadGesture();
    log("Test reset · 6 bullets loaded.");
}
