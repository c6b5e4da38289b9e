// Runs one mini-game against the controller: the frame timer, taps applied at their aim, pauses, checkpoints
// and the final score.
#pragma once

#include "Controller/AimPoint.h"
#include "MiniGames/MiniGameCore.h"
#include "MiniGames/MiniState.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ControllerModel;
class QTimer;

class MiniGameSession : public QObject
{
    Q_OBJECT

public:
    static constexpr int checkpointVersion = 1;
    // A frame this late (or later) never advances the game: it pauses it.
    static constexpr double stallLimit = 0.3;
    static constexpr double oldestShot = 0.5;
    static constexpr double checkpointInterval = 1.0;

    static constexpr const char* pausedMessage = "Game paused";
    static constexpr const char* lostAimMessage = "Reconnect and center your AirPod to continue.";
    static constexpr const char* inputChangedMessage = "Input changed. Resume when you are ready.";
    static constexpr const char* restoredMessage = "Your game is saved. Resume when you are ready.";

    // A fresh, unstarted run whose state the game makes from the seed.
    MiniGameSession(MiniGameDefinition game, std::uint64_t seed, QObject* parent = nullptr);
    ~MiniGameSession() override;
    MiniGameSession(const MiniGameSession&) = delete;
    MiniGameSession& operator=(const MiniGameSession&) = delete;

    const MiniGameDefinition& game() const { return m_game; }
    // Published values; every change emits changed().
    const MiniState& state() const { return m_state; }
    bool hasStarted() const { return m_hasStarted; }
    bool paused() const { return m_paused; }
    const std::string& pauseMessage() const { return m_pauseMessage; }

    bool didFinish() const { return m_didFinish; }
    ControllerModel* controller() const { return m_controller.data(); }
    bool hasFrameTimer() const { return !m_timer.isNull(); }
    // The aim of the next frame in playfield terms (0 ... 1, unclamped); (0.5, 0.5) without a controller.
    [[nodiscard]] MiniInput frameInput() const;

    void attach(ControllerModel& controller);
    void detach();
    void start();
    void resume();
    void pause(const std::string& message);

    // The record {"version", "gameID", "state"} of a running, valid state; nullopt otherwise.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> checkpointData() const;
    // Accepted only by a fresh session (not started, not finished); false leaves it unchanged.
    [[nodiscard]] bool restoreCheckpoint(const std::vector<std::uint8_t>& data);

    // Set by the run host; each is copied before it is called, so it may replace or clear itself.
    std::function<void(const std::vector<std::uint8_t>&)> onCheckpoint;
    std::function<void(std::int64_t score)> onFinish;

    // The frame step the frame timer runs; public so tests can step frames on a fake clock.
    void tick();

signals:
    void changed();

private:
    void receive(AimPoint point, double capturedAt);
    [[nodiscard]] bool controllerReady() const;
    bool finishIfNeeded();
    void settleInput();
    void handOverCheckpoint();
    void stopTimer();

    const MiniGameDefinition m_game;
    MiniState m_state;
    bool m_hasStarted = false;
    bool m_paused = false;
    std::string m_pauseMessage;

    QPointer<ControllerModel> m_controller;
    QPointer<QTimer> m_timer;
    double m_lastTick;
    double m_inputEpoch;
    double m_lastCheckpoint = 0;
    bool m_didFinish = false;
};
