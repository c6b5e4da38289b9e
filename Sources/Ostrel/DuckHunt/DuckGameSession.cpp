// Runs one duck hunt against the controller: the frame timer, shots judged at the tap time,
// pauses, checkpoints, the best score and the game's sound cues.
#include "DuckHunt/DuckGameSession.h"

#include "Platform/FrameTimer.h"

#include "Common/StrictJson.h"
#include "Controller/ControllerModel.h"
#include "Platform/HostClock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

// The stored best score is loaded here as the threshold saveBest() has to beat. No timer runs yet:
// attach() starts it and moves both clocks forward again.
DuckGameSession::DuckGameSession(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_engine(DuckHuntEngine::sessionSeed)
    , m_bestScore(defaults.integer(bestScoreKey))
    , m_lastTick(HostClock::seconds())
    , m_inputEpoch(HostClock::seconds())
{ }

DuckGameSession::~DuckGameSession()
{
    // The controller's shot handler holds the session weakly, so a handler left behind does
    // nothing; clearing game mode here could strip a newer session's handlers.
    stopTimer();
}

// play() reads this flag as each cue is due, so switching it off leaves a cue that is already
// sounding alone.
void DuckGameSession::setSoundEnabled(bool on)
{
    m_soundEnabled = on;
    emit changed();
}

void DuckGameSession::stopTimer()
{
    frametimer::stop(m_timer);
}

// This only wires up input and frames; it neither starts nor resumes a game. Attaching again is
// allowed, because the old timer is stopped before the new one starts.
void DuckGameSession::attach(ControllerModel& controller)
{
    m_controller = &controller;
    controller.setGameMode(true);
    QPointer<DuckGameSession> self(this);
    controller.onGameShot = [self](AimPoint point, double time) {
        if (self)
            self->receive(point, time);
    };
    controller.gameNeedsReload = nullptr;
    controller.onGameReload = nullptr;
    controller.settleInput();
    // Taps captured before this moment fail the epoch test in receive().
    m_lastTick = m_inputEpoch = HostClock::seconds();

    stopTimer();
    m_timer = frametimer::start(this, [this] { tick(); });
    emit changed();
}

// pause() must come first, while the controller is still set and the game can still hand over a
// checkpoint. The later sound stop also covers the states in which pause() returns early, such as
// a finished game.
void DuckGameSession::detach()
{
    pause(pausedMessage);
    stopTimer();
    if (m_controller)
        m_controller->setGameMode(false);
    m_controller = nullptr;
    m_sound.stop();
    emit changed();
}

void DuckGameSession::start()
{
    // A restored game counts as started, so it cannot be reset here and continues through
    // resume().
    if (m_hasStarted || m_didFinish)
        return;
    if (!m_controller || !m_controller->canAim() || m_controller->centering())
        return;
    m_engine.start();
    m_hasStarted = true;
    m_paused = false;
    m_pauseMessage.clear();
    m_lastShot.reset();
    m_inputEpoch = m_lastTick = HostClock::seconds();
    m_controller->settleInput();
    play(ArcadeSound::Cue::round);
    emit changed();
    handOverCheckpoint();
}

// Pausing a paused game is allowed: it replaces the message and hands over another checkpoint.
void DuckGameSession::pause(const std::string& message)
{
    if (!m_hasStarted || m_didFinish || m_engine.phase == DuckHuntEngine::Phase::gameOver)
        return;
    m_paused = true;
    m_pauseMessage = message;
    m_inputEpoch = HostClock::seconds();
    m_engine.invalidateShotHistory();
    if (m_controller)
        m_controller->settleInput();
    m_sound.stop();
    emit changed();
    handOverCheckpoint();
}

void DuckGameSession::resume()
{
    if (!m_hasStarted || m_didFinish)
        return;
    if (!m_controller || !m_controller->canAim() || m_controller->centering())
        return;
    m_paused = false;
    m_pauseMessage.clear();
    m_inputEpoch = m_lastTick = HostClock::seconds();
    m_engine.invalidateShotHistory();
    m_controller->settleInput();
    emit changed();
    handOverCheckpoint();
}

void DuckGameSession::stopSounds()
{
    m_sound.stop();
}

// The members written here must match those restoreCheckpoint() reads. A game that has not started
// or is over has nothing to continue and gives no data.
std::optional<std::vector<std::uint8_t>> DuckGameSession::checkpointData() const
{
    if (!m_hasStarted || m_didFinish || m_engine.phase == DuckHuntEngine::Phase::gameOver)
        return std::nullopt;
    const std::optional<nlohmann::json> engine = m_engine.toJson();
    if (!engine)
        return std::nullopt;
    nlohmann::json checkpoint = nlohmann::json::object();
    checkpoint["version"] = checkpointVersion;
    checkpoint["engine"] = *engine;
    checkpoint["soundEnabled"] = m_soundEnabled;
    return strictjson::encode(checkpoint);
}

void DuckGameSession::handOverCheckpoint()
{
    const std::optional<std::vector<std::uint8_t>> data = checkpointData();
    if (!data)
        return;
    // The stamp is set on every handover, so one caused by a shot or a pause also postpones the
    // periodic one in tick().
    m_lastCheckpoint = HostClock::seconds();
    if (auto handler = onCheckpoint)
        handler(*data);
}

bool DuckGameSession::restoreCheckpoint(const std::vector<std::uint8_t>& data)
{
    // Only a fresh session takes a saved game: a running one would lose its own.
    if (m_hasStarted || m_didFinish)
        return false;
    const std::optional<nlohmann::json> json = strictjson::parse(data);
    if (!json || !json->is_object())
        return false;
    // Everything is decoded and checked in locals first, so any refusal returns before a member is
    // touched.
    std::optional<DuckHuntEngine> engine;
    bool sound = false;
    try {
        if (strictjson::readInt64(*json, "version") != checkpointVersion)
            return false;
        const nlohmann::json& engineJson = strictjson::member(*json, "engine");
        if (!engineJson.is_object())
            return false;
        engine = DuckHuntEngine::fromJson(engineJson);
        sound = strictjson::readBool(*json, "soundEnabled");
    } catch (const strictjson::ReadError&) {
        return false;
    }
    if (!engine || !engine->isValidCheckpoint())
        return false;

    // The game comes back paused and without a timer; attach() supplies the frames and resume()
    // sets it going.
    stopTimer();
    m_engine = *engine;
    m_engine.invalidateShotHistory();
    m_soundEnabled = sound;
    m_hasStarted = true;
    m_paused = true;
    m_didFinish = false;
    m_pauseMessage = restoredMessage;
    m_lastShot.reset();
    m_shotFlashUntil = 0;
    m_inputEpoch = m_lastTick = m_lastCheckpoint = HostClock::seconds();
    m_sound.stop();
    emit changed();
    return true;
}

void DuckGameSession::tick()
{
    using Phase = DuckHuntEngine::Phase;
    const double now = HostClock::seconds();
    const double previous = m_lastTick;
    // Stored before any return, so idle frames move it too and paused time is never counted as
    // game time.
    m_lastTick = now;
    if (!m_hasStarted || m_paused || m_didFinish)
        return;
    if (m_engine.phase == Phase::gameOver)
        return;
    if (!m_controller || !m_controller->canAim() || m_controller->centering()) {
        pause(lostAimMessage);
        return;
    }
    // A gap of 0.29 s is played as one step; at 0.3 s the game pauses and that time is dropped.
    const double dt = now - previous;
    // Written so that a NaN gap pauses too.
    if (!(dt < stallLimit)) {
        pause(pausedMessage);
        return;
    }
    const Phase before = m_engine.phase;
    // A clock that stepped back passes the stall test, so the negative gap is raised to a step of
    // zero.
    m_engine.update(std::max(dt, 0.0));
    if (m_engine.phase != before) {
        switch (m_engine.phase) {
        case Phase::escaping:
            play(ArcadeSound::Cue::escape);
            break;
        case Phase::roundIntro:
            play(ArcadeSound::Cue::round);
            break;
        case Phase::gameOver:
            play(ArcadeSound::Cue::gameOver);
            break;
        default:
            break;
        }
    }
    // The best score is stored before finishIfNeeded() can call onFinish, so that handler already
    // finds it saved.
    saveBest();
    emit changed();
    if (finishIfNeeded())
        return;
    if (now - m_lastCheckpoint >= checkpointInterval)
        handOverCheckpoint();
}

void DuckGameSession::receive(AimPoint point, double capturedAt)
{
    // With a limit of 0.5 s, a tap captured 0.2 s ago is judged and one captured 0.6 s ago is
    // dropped, as is one stamped later than now.
    const double now = HostClock::seconds();
    if (!m_hasStarted || m_paused || m_didFinish)
        return;
    if (!m_controller || !m_controller->canAim())
        return;
    // Written so that a NaN time fails every test.
    if (!(m_inputEpoch <= capturedAt && capturedAt <= now && now - capturedAt <= oldestShot))
        return;
    // Brings the engine up to the present before the shot is rewound from it. This frame may
    // itself pause or end the game, for example during centering, and then the shot is dropped.
    tick();
    if (m_paused || m_didFinish)
        return;
    const double present = HostClock::seconds();
    // Maps aim from -1 … 1 to playfield units 0 … 1: x = 0.5 becomes 0.75 and y = -1 becomes 0.
    const AimPoint p { (point.x + 1) / 2, (point.y + 1) / 2 };
    const double rewind = std::max(present - capturedAt, 0.0);
    const DuckHuntEngine::ShotResult result = m_engine.fire(p, rewind);
    if (result.kind == DuckHuntEngine::ShotResult::Kind::ignored)
        return;
    m_lastShotHit = result.kind == DuckHuntEngine::ShotResult::Kind::hit;
    play(m_lastShotHit ? ArcadeSound::Cue::hit : ArcadeSound::Cue::shot);
    m_lastShot = DuckHuntEngine::Point { p.x, p.y };
    m_shotFlashUntil = present + shotFlash;
    saveBest();
    emit changed();
    if (!finishIfNeeded())
        handOverCheckpoint();
}

void DuckGameSession::play(ArcadeSound::Cue cue)
{
    if (!m_soundEnabled)
        return;
    if (m_controller && (m_controller->audioState() == "listening" || m_controller->isRequestingMic()))
        return;
    m_sound.play(cue);
    emit cuePlayed(cue);
}

void DuckGameSession::saveBest()
{
    // Called every running frame, so the defaults are written only when the record is really
    // beaten; an equal score writes nothing.
    if (m_engine.score <= m_bestScore)
        return;
    m_bestScore = m_engine.score;
    m_defaults.setInteger(bestScoreKey, m_bestScore);
}

// Both tick() and receive() can see the game end. The flag is set before anything is notified, so
// onFinish runs once even if a listener calls back in.
bool DuckGameSession::finishIfNeeded()
{
    if (m_engine.phase != DuckHuntEngine::Phase::gameOver)
        return false;
    if (!m_didFinish) {
        m_didFinish = true;
        stopTimer();
        if (m_controller)
            m_controller->settleInput();
        emit changed();
        if (auto handler = onFinish)
            handler(m_engine.score);
    }
    return true;
}
