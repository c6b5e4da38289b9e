// The mini-game runner: a 1/60 s frame timer on the host clock, shots checked against their capture times and
// applied to the caught-up state, pauses, checkpoints and the final score.
#include "MiniGames/MiniGameSession.h"

#include "Platform/FrameTimer.h"

#include "Common/StrictJson.h"
#include "Controller/ControllerModel.h"
#include "Platform/HostClock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

MiniInput playfieldInput(AimPoint aim)
{
    // Unclamped on purpose: each game clamps what it uses.
    return MiniInput { (aim.x + 1) * 0.5, (aim.y + 1) * 0.5 };
}

} // namespace

MiniGameSession::MiniGameSession(MiniGameDefinition game, std::uint64_t seed, QObject* parent)
    : QObject(parent)
    , m_game(std::move(game))
    , m_state(m_game.makeState ? m_game.makeState(seed) : MiniState {})
    , m_lastTick(HostClock::seconds())
    , m_inputEpoch(HostClock::seconds())
{ }

MiniGameSession::~MiniGameSession()
{
    // The controller may outlive the session: its shot handler holds the session weakly and goes quiet, and the
    // timer is our child, so nothing can call back into a dead session.
    stopTimer();
}

MiniInput MiniGameSession::frameInput() const
{
    if (!m_controller)
        return MiniInput { 0.5, 0.5 };
    return playfieldInput(m_controller->aim());
}

bool MiniGameSession::controllerReady() const
{
    return m_controller && m_controller->canAim() && !m_controller->centering();
}

void MiniGameSession::settleInput()
{
    if (m_controller)
        m_controller->settleInput();
}

void MiniGameSession::handOverCheckpoint()
{
    const auto data = checkpointData();
    if (!data)
        return;
    m_lastCheckpoint = HostClock::seconds();
    if (onCheckpoint) {
        auto handler = onCheckpoint;
        handler(*data);
    }
}

void MiniGameSession::stopTimer()
{
    frametimer::stop(m_timer);
}

void MiniGameSession::attach(ControllerModel& controller)
{
    m_controller = &controller;
    controller.setGameMode(true);
    QPointer<MiniGameSession> self(this);
    controller.onGameShot = [self](AimPoint point, double time) {
        if (self)
            self->receive(point, time);
    };
    // A mini-game has no reload: the gesture and R stay quiet.
    controller.onGameReload = nullptr;
    controller.gameNeedsReload = nullptr;
    settleInput();
    const double now = HostClock::seconds();
    m_inputEpoch = now;
    m_lastTick = now;

    stopTimer();
    m_timer = frametimer::start(this, [this] { tick(); });
    emit changed();
}

void MiniGameSession::detach()
{
    pause(pausedMessage);
    stopTimer();
    if (m_controller)
        m_controller->setGameMode(false);
    m_controller = nullptr;
    emit changed();
}

void MiniGameSession::start()
{
    if (m_hasStarted || m_didFinish || !controllerReady())
        return;
    m_hasStarted = true;
    m_paused = false;
    m_pauseMessage.clear();
    const double now = HostClock::seconds();
    m_inputEpoch = now;
    m_lastTick = now;
    settleInput();
    emit changed();
    handOverCheckpoint();
}

void MiniGameSession::resume()
{
    if (!m_hasStarted || m_didFinish || !controllerReady())
        return;
    m_paused = false;
    m_pauseMessage.clear();
    const double now = HostClock::seconds();
    m_inputEpoch = now;
    m_lastTick = now;
    settleInput();
    emit changed();
    handOverCheckpoint();
}

void MiniGameSession::pause(const std::string& message)
{
    if (!m_hasStarted || m_didFinish)
        return;
    m_paused = true;
    m_pauseMessage = message;
    m_inputEpoch = HostClock::seconds();
    settleInput();
    emit changed();
    handOverCheckpoint();
}

void MiniGameSession::tick()
{
    const double now = HostClock::seconds();
    const double delta = now - m_lastTick;
    m_lastTick = now;

    if (!m_hasStarted || m_paused || m_didFinish)
        return;
    if (!controllerReady()) {
        pause(lostAimMessage);
        return;
    }
    // Written so that NaN pauses as well.
    if (!(delta < stallLimit)) {
        pause(pausedMessage);
        return;
    }
    m_game.step(m_state, std::max(delta, 0.0), frameInput());
    emit changed();
    if (finishIfNeeded())
        return;
    if (now - m_lastCheckpoint >= checkpointInterval)
        handOverCheckpoint();
}

void MiniGameSession::receive(AimPoint point, double capturedAt)
{
    const double now = HostClock::seconds();
    if (!m_hasStarted || m_paused || m_didFinish || !controllerReady())
        return;
    if (!std::isfinite(capturedAt) || capturedAt < m_inputEpoch || capturedAt > now || now - capturedAt > oldestShot)
        return;

    // The action applies to the state of now, at the aim the player had when tapping.
    tick();
    if (m_paused || m_didFinish || m_state.finished)
        return;
    if (m_game.action)
        m_game.action(m_state, playfieldInput(point));
    emit changed();
    if (!finishIfNeeded())
        handOverCheckpoint();
}

bool MiniGameSession::finishIfNeeded()
{
    if (!m_state.finished)
        return false;
    if (m_didFinish)
        return true;
    m_didFinish = true;
    stopTimer();
    settleInput();
    emit changed();
    if (onFinish) {
        auto handler = onFinish;
        handler(m_state.score);
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> MiniGameSession::checkpointData() const
{
    if (!m_hasStarted || m_didFinish || m_state.finished || !m_state.isValid())
        return std::nullopt;
    try {
        const nlohmann::json record { { "version", checkpointVersion }, { "gameID", m_game.id },
            { "state", m_state.toJson() } };
        return strictjson::encode(record);
    } catch (const nlohmann::json::exception&) {
        // A text that is not valid UTF-8 cannot be written either.
        return std::nullopt;
    }
}

bool MiniGameSession::restoreCheckpoint(const std::vector<std::uint8_t>& data)
{
    // Only a fresh run takes over a saved one: a started or finished run keeps its own state and clocks.
    if (m_hasStarted || m_didFinish)
        return false;
    const auto parsed = strictjson::parse(data);
    if (!parsed)
        return false;
    std::optional<MiniState> saved;
    try {
        if (strictjson::readInt64(*parsed, "version") != checkpointVersion)
            return false;
        if (strictjson::readString(*parsed, "gameID") != m_game.id)
            return false;
        saved = MiniState::fromJson(strictjson::member(*parsed, "state"));
    } catch (const strictjson::ReadError&) {
        return false;
    }
    if (!saved || !saved->isValid() || saved->finished)
        return false;

    stopTimer();
    m_state = std::move(*saved);
    m_hasStarted = true;
    m_paused = true;
    m_didFinish = false;
    m_pauseMessage = restoredMessage;
    emit changed();
    return true;
}
