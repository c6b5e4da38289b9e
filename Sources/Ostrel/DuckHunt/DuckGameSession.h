// Runs one duck hunt against the controller: the frame timer, shots judged at the tap time,
// pauses, checkpoints, the best score and the game's sound cues.
#pragma once

#include "Controller/AimPoint.h"
#include "Controller/ArcadeSound.h"
#include "DuckHunt/DuckHuntEngine.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ControllerModel;
class QTimer;

class DuckGameSession : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* bestScoreKey = "duckHuntBestScore";
    static constexpr int checkpointVersion = 1;
    // A frame this late (or later) never advances the game: it pauses it.
    static constexpr double stallLimit = 0.3;
    static constexpr double oldestShot = 0.5;
    static constexpr double checkpointInterval = 1.0;
    static constexpr double shotFlash = 0.22;

    static constexpr const char* pausedMessage = "Game paused";
    static constexpr const char* lostAimMessage = "Reconnect and center your AirPod to continue.";
    static constexpr const char* inputChangedMessage = "Input changed. Resume when your aim is ready.";
    static constexpr const char* restoredMessage = "Your game is saved. Resume when you are ready.";

    // The best score is read from and written to `defaults` (tests pass a temporary file).
    explicit DuckGameSession(UserDefaults& defaults = UserDefaults::standard(), QObject* parent = nullptr);
    ~DuckGameSession() override;
    DuckGameSession(const DuckGameSession&) = delete;
    DuckGameSession& operator=(const DuckGameSession&) = delete;

    // Published values; every change emits changed().
    const DuckHuntEngine& engine() const { return m_engine; }
    bool hasStarted() const { return m_hasStarted; }
    bool paused() const { return m_paused; }
    const std::string& pauseMessage() const { return m_pauseMessage; }
    // Playfield units (0 … 1) of the last shot the engine judged.
    std::optional<DuckHuntEngine::Point> lastShot() const { return m_lastShot; }
    bool lastShotHit() const { return m_lastShotHit; }
    double shotFlashUntil() const { return m_shotFlashUntil; } // host seconds
    std::int64_t bestScore() const { return m_bestScore; }
    bool soundEnabled() const { return m_soundEnabled; }
    void setSoundEnabled(bool on);

    bool didFinish() const { return m_didFinish; }
    ControllerModel* controller() const { return m_controller.data(); }
    bool hasFrameTimer() const { return !m_timer.isNull(); }

    void attach(ControllerModel& controller);
    void detach();
    void start();
    void pause(const std::string& message);
    void resume();
    // Stops every cue still sounding; nothing else changes.
    void stopSounds();

    // Accepted only by a fresh session (not started, not finished); false leaves it unchanged.
    [[nodiscard]] bool restoreCheckpoint(const std::vector<std::uint8_t>& data);
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> checkpointData() const;

    // Set by the run host; each is copied before it is called, so it may replace or clear itself.
    std::function<void(const std::vector<std::uint8_t>&)> onCheckpoint;
    std::function<void(std::int64_t score)> onFinish;

    // The frame step the frame timer runs; public so tests can step frames on a fake clock.
    void tick();

signals:
    void changed();
    // A cue was actually played (the sound switch and the microphone allowed it).
    void cuePlayed(ArcadeSound::Cue cue);

private:
    void receive(AimPoint point, double capturedAt);
    void play(ArcadeSound::Cue cue);
    void saveBest();
    bool finishIfNeeded();
    void handOverCheckpoint();
    void stopTimer();

    UserDefaults& m_defaults;

    DuckHuntEngine m_engine;
    bool m_hasStarted = false;
    bool m_paused = false;
    std::string m_pauseMessage;
    std::optional<DuckHuntEngine::Point> m_lastShot;
    bool m_lastShotHit = false;
    double m_shotFlashUntil = 0;
    std::int64_t m_bestScore = 0;
    bool m_soundEnabled = false;

    QPointer<ControllerModel> m_controller;
    QPointer<QTimer> m_timer;
    double m_lastTick;
    double m_inputEpoch;
    double m_lastCheckpoint = 0;
    bool m_didFinish = false;
    ArcadeSound m_sound;
};
