// The saloon shootout's runner: a 1/60 s frame timer on the host clock, shots and reloads checked
// against their capture times, pauses, checkpoints, the best score and the sound cues.
#include "Western/WesternGameSession.h"

#include "Platform/FrameTimer.h"

#include "Common/StrictJson.h"
#include "Controller/ControllerModel.h"
#include "Platform/HostClock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Host seconds. tick() pauses at this gap or above; a 0.29 s gap is still played as one update.
constexpr double longestFrameGap = 0.3;
// Host seconds, inclusive: input exactly 0.5 s old still counts.
constexpr double oldestInput = 0.5;
constexpr double checkpointInterval = 1.0;
constexpr double feedbackLength = 1.0;
constexpr double damageLength = 0.35;
constexpr double flashLength = 0.22;
// Has to agree with the engine's starting remainingAmmo of 6 and with the number spelled out in
// the reload feedback.
constexpr std::int64_t revolverCapacity = 6;

const char* const gamePaused = "Game paused";
const char* const aimLost = "Reconnect and center your AirPod to continue.";
const char* const savedGame = "Your game is saved. Resume when you are ready.";

} // namespace

WesternGameSession::WesternGameSession(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_bestScore(defaults.integer(bestScoreKey))
    , m_lastTick(HostClock::seconds())
    , m_inputEpoch(HostClock::seconds())
{ }

WesternGameSession::~WesternGameSession()
{
    // The controller may outlive the session: its handlers hold the session weakly and go quiet,
    // and the timer is our child, so nothing here can call back into a dead session.
    stopTimer();
}

void WesternGameSession::setSoundEnabled(bool on)
{
    m_soundEnabled = on;
    emit changed();
}

bool WesternGameSession::canReload() const
{
    // The controller asks this through gameNeedsReload, and reload() checks it again. A full
    // revolver answers false.
    return m_hasStarted && !m_paused && !m_didFinish && m_engine.phase == WesternEngine::Phase::playing
        && m_engine.remainingAmmo < revolverCapacity;
}

void WesternGameSession::settleInput()
{
    if (m_controller)
        m_controller->settleInput();
}

void WesternGameSession::handOverCheckpoint()
{
    const auto data = checkpointData();
    if (!data)
        return;
    // Every handed-over checkpoint restarts the one-second interval, not just the periodic ones,
    // so a shot's checkpoint postpones the next one from tick().
    m_lastCheckpoint = HostClock::seconds();
    if (onCheckpoint) {
        auto handler = onCheckpoint;
        handler(*data);
    }
}

void WesternGameSession::stopTimer()
{
    frametimer::stop(m_timer);
}

void WesternGameSession::setFeedback(std::string text, double now)
{
    m_feedback = std::move(text);
    // Only the expiry is stored: text set at host time 10.0 carries 11.0, and the text itself
    // stays in place until it is replaced or a start or restore clears it.
    m_feedbackUntil = now + feedbackLength;
}

// Binds the session to a controller and starts the frame timer, which nothing else starts. With a
// null controller the timer still runs, and the first tick of a running game pauses it.
void WesternGameSession::attach(ControllerModel* controller)
{
    m_controller = controller;
    if (controller) {
        controller->setGameMode(true);
        QPointer<WesternGameSession> self(this);
        controller->onGameShot = [self](AimPoint point, double time) {
            if (self)
                self->receive(point, time);
        };
        controller->gameNeedsReload = [self] { return self ? self->canReload() : false; };
        controller->onGameReload = [self](double time) {
            if (self)
                self->reload(time);
        };
    }
    settleInput();
    const double now = HostClock::seconds();
    // Input captured before this moment is refused, and the time spent unattached does not count
    // as a frame gap.
    m_inputEpoch = now;
    m_lastTick = now;

    stopTimer();
    m_timer = frametimer::start(this, [this] { tick(); });
    emit changed();
}

// The order matters: pause() settles input through m_controller and hands over a checkpoint, so
// the pointer is dropped only afterwards. The handlers are not removed here; with m_controller
// null, validInput() refuses whatever they deliver.
void WesternGameSession::detach()
{
    pause(gamePaused);
    stopTimer();
    if (m_controller)
        m_controller->setGameMode(false);
    m_controller = nullptr;
    m_sound.stop();
    emit changed();
}

// Works once per session, because m_hasStarted never goes back to false. A restored session counts
// as started, so it continues through resume() instead.
void WesternGameSession::start()
{
    if (m_hasStarted || m_didFinish || !m_controller || !m_controller->canAim() || m_controller->centering())
        return;
    m_engine.start();
    m_hasStarted = true;
    m_paused = false;
    m_pauseMessage.clear();
    m_feedback.clear();
    m_lastShot.reset();
    m_flashUntil = 0;
    m_damageUntil = 0;
    const double now = HostClock::seconds();
    m_inputEpoch = now;
    m_lastTick = now;
    settleInput();
    play(ArcadeSound::Cue::round);
    emit changed();
    handOverCheckpoint();
}

// Pausing again is allowed and replaces the message, as when detach() follows a lost aim.
void WesternGameSession::pause(const std::string& message)
{
    if (!m_hasStarted || m_didFinish || m_engine.phase == WesternEngine::Phase::gameOver)
        return;
    m_paused = true;
    m_pauseMessage = message;
    m_inputEpoch = HostClock::seconds();
    // Host time runs on during a pause while elapsedTime stands still, so an age in host seconds
    // cannot be carried across it. The boundary moves to the engine's present here, on resume and
    // on restore.
    m_engine.shotHistoryBoundary = m_engine.elapsedTime;
    settleInput();
    m_sound.stop();
    emit changed();
    handOverCheckpoint();
}

void WesternGameSession::resume()
{
    if (!m_hasStarted || m_didFinish || !m_controller || !m_controller->canAim() || m_controller->centering())
        return;
    m_paused = false;
    m_pauseMessage.clear();
    const double now = HostClock::seconds();
    m_inputEpoch = now;
    // Without this the next tick could measure a gap reaching back into the pause.
    m_lastTick = now;
    m_engine.shotHistoryBoundary = m_engine.elapsedTime;
    settleInput();
    emit changed();
    handOverCheckpoint();
}

void WesternGameSession::tick()
{
    const double now = HostClock::seconds();
    const double dt = now - m_lastTick;
    // Updated before the early returns, so idle and paused frames use up their time instead of
    // saving it for the next played frame.
    m_lastTick = now;
    if (!m_hasStarted || m_paused || m_didFinish || m_engine.phase == WesternEngine::Phase::gameOver)
        return;
    if (!m_controller || !m_controller->canAim() || m_controller->centering()) {
        // Checked before the engine update, so no game time passes while the player cannot aim.
        pause(aimLost);
        return;
    }
    // A long gap (a stalled or suspended program) is not played: the player could not react.
    if (!(dt < longestFrameGap)) {
        // The negated test also sends a NaN gap here.
        pause(gamePaused);
        return;
    }

    // The engine reports no events, so phase and lives are compared across the update to choose
    // cues and feedback. Several lives lost in one update give one message.
    const WesternEngine::Phase phaseBefore = m_engine.phase;
    const std::int64_t livesBefore = m_engine.lives;
    // A negative gap passes the test above and becomes a zero step here.
    m_engine.update(std::max(dt, 0.0));

    if (m_engine.lives < livesBefore) {
        m_damageUntil = now + damageLength;
        setFeedback("You were hit!", now);
        play(ArcadeSound::Cue::escape);
    }
    if (m_engine.phase != phaseBefore) {
        if (m_engine.phase == WesternEngine::Phase::roundIntro) {
            play(ArcadeSound::Cue::round);
        } else if (m_engine.phase == WesternEngine::Phase::gameOver) {
            play(ArcadeSound::Cue::gameOver);
            settleInput();
        }
    }
    saveBest();
    emit changed();
    if (finishIfNeeded())
        return;
    if (now - m_lastCheckpoint >= checkpointInterval)
        handOverCheckpoint();
}

// Input must fall between m_inputEpoch and now and be at most 0.5 s old. With now 20.0 and the
// epoch at 19.8, a shot at 19.9 passes, but one at 19.7 fails although it is only 0.3 s old.
bool WesternGameSession::validInput(double t) const
{
    if (!m_hasStarted || m_paused || m_didFinish || !m_controller || !m_controller->canAim())
        return false;
    const double now = HostClock::seconds();
    return std::isfinite(t) && m_inputEpoch <= t && t <= now && now - t <= oldestInput;
}

void WesternGameSession::receive(AimPoint point, double capturedAt)
{
    if (!validInput(capturedAt))
        return;
    // Brings the engine up to the present first, since fire() counts the rewind back from there.
    // This tick may itself pause or finish the game, hence the second check.
    tick();
    if (m_paused || m_didFinish)
        return;

    const double now = HostClock::seconds();
    // No clamping: the engine ignores points outside the unit square.
    const AimPoint p { (point.x + 1) / 2, (point.y + 1) / 2 };
    // A shot captured at 12.18 and handled at 12.30 is judged 0.12 s in the past.
    const double rewind = std::max(now - capturedAt, 0.0);
    const WesternEngine::ShotResult result = m_engine.fire(p, rewind);

    ArcadeSound::Cue cue = ArcadeSound::Cue::shot;
    switch (result.result) {
    case WesternEngine::ShotResult::Case::ignored:
        // Leaves the last shot, flash and feedback as they were, with no cue.
        return;
    case WesternEngine::ShotResult::Case::empty:
        setFeedback("Empty · twist and return, or press R", now);
        emit changed();
        return;
    case WesternEngine::ShotResult::Case::miss:
        m_lastShotHit = false;
        cue = ArcadeSound::Cue::shot;
        break;
    case WesternEngine::ShotResult::Case::civilian:
        m_lastShotHit = false;
        setFeedback("That was a civilian! −1 life", now);
        // Set here because tick() compares lives only across its own update and does not see a
        // life lost in fire().
        m_damageUntil = now + damageLength;
        cue = ArcadeSound::Cue::escape;
        break;
    case WesternEngine::ShotResult::Case::hit:
        m_lastShotHit = true;
        setFeedback("+" + std::to_string(result.points), now);
        cue = ArcadeSound::Cue::hit;
        break;
    }

    play(cue);
    m_lastShot = QPointF(p.x, p.y);
    m_flashUntil = now + flashLength;
    saveBest();
    emit changed();
    if (!finishIfNeeded())
        handOverCheckpoint();
}

void WesternGameSession::reload(double capturedAt)
{
    if (!validInput(capturedAt) || !canReload())
        return;
    // The step may leave the playing phase after canReload() said yes, so the engine's own answer
    // below decides.
    tick();
    if (m_paused || m_didFinish)
        return;
    if (!m_engine.reload())
        return;
    const double now = HostClock::seconds();
    // Shots captured before the reload must not spend the fresh rounds.
    m_inputEpoch = now;
    setFeedback("Revolver ready · 6 rounds", now);
    emit changed();
    handOverCheckpoint();
}

void WesternGameSession::play(ArcadeSound::Cue cue)
{
    if (!m_soundEnabled)
        return;
    // Our own cues would be heard by the microphone as taps.
    if (m_controller && (m_controller->audioState() == "listening" || m_controller->isRequestingMic()))
        return;
    m_sound.play(cue);
    emit cuePlayed(cue);
}

void WesternGameSession::saveBest()
{
    // Runs every played frame; the strict comparison keeps ties and lower scores from writing to
    // the defaults.
    if (m_engine.score <= m_bestScore)
        return;
    m_bestScore = m_engine.score;
    m_defaults.setInteger(bestScoreKey, m_bestScore);
}

// Returns true whenever the game is over but runs the finishing steps once. m_didFinish is set
// before the signal and onFinish, so a call back into the session meets the guard above.
bool WesternGameSession::finishIfNeeded()
{
    if (m_engine.phase != WesternEngine::Phase::gameOver)
        return false;
    if (m_didFinish)
        return true;
    m_didFinish = true;
    stopTimer();
    settleInput();
    emit changed();
    if (onFinish) {
        auto handler = onFinish;
        handler(m_engine.score);
    }
    return true;
}

// Neither the paused flag nor the best score is included: a restore always comes back paused, and
// the best score lives in the defaults.
std::optional<std::vector<std::uint8_t>> WesternGameSession::checkpointData() const
{
    if (!m_hasStarted || m_didFinish || m_engine.phase == WesternEngine::Phase::gameOver)
        return std::nullopt;
    const nlohmann::json checkpoint {
        { "version", checkpointVersion },
        { "engine", m_engine.toJson() },
        { "soundEnabled", m_soundEnabled },
    };
    return strictjson::encode(checkpoint);
}

bool WesternGameSession::restoreCheckpoint(const std::vector<std::uint8_t>& data)
{
    // A session that has played is never overwritten by saved bytes.
    if (m_hasStarted || m_didFinish)
        return false;
    const auto value = strictjson::parse(data);
    if (!value || !value->is_object())
        return false;
    // Everything is read into locals and validated before the first member changes, which is what
    // leaves the session untouched on failure.
    std::optional<WesternEngine> engine;
    bool sound = false;
    try {
        if (strictjson::readInt64(*value, "version") != checkpointVersion)
            return false;
        engine = WesternEngine::fromJson(strictjson::member(*value, "engine"));
        sound = strictjson::readBool(*value, "soundEnabled");
    } catch (const strictjson::ReadError&) {
        return false;
    }
    if (!engine || !engine->isValidCheckpoint())
        return false;

    // Only attach() starts the timer again, so it has to follow a restore, and then resume() to
    // play on.
    stopTimer();
    m_engine = *engine;
    m_engine.shotHistoryBoundary = m_engine.elapsedTime;
    m_soundEnabled = sound;
    m_hasStarted = true;
    m_paused = true;
    m_didFinish = false;
    m_pauseMessage = savedGame;
    m_feedback.clear();
    m_lastShot.reset();
    m_flashUntil = 0;
    m_damageUntil = 0;
    const double now = HostClock::seconds();
    m_inputEpoch = now;
    m_lastTick = now;
    // The restored bytes count as just saved; onCheckpoint is not called for them.
    m_lastCheckpoint = now;
    m_sound.stop();
    emit changed();
    return true;
}
