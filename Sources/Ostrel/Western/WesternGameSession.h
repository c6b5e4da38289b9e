// Runs one saloon shootout against the controller: frames, shots, reloads, pauses, checkpoints,
// the best score and the game's sound cues.
#pragma once

#include "Controller/AimPoint.h"
#include "Controller/ArcadeSound.h"
#include "Platform/UserDefaults.h"
#include "Western/WesternEngine.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ControllerModel;
class QTimer;

class WesternGameSession : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* bestScoreKey = "westernBestScore";
    static constexpr int checkpointVersion = 1;

    // The best score is read from and written to `defaults` (tests pass a temporary file).
    explicit WesternGameSession(UserDefaults& defaults = UserDefaults::standard(), QObject* parent = nullptr);
    ~WesternGameSession() override;
    WesternGameSession(const WesternGameSession&) = delete;
    WesternGameSession& operator=(const WesternGameSession&) = delete;

    // Published values; every change emits changed().
    const WesternEngine& engine() const { return m_engine; }
    bool hasStarted() const { return m_hasStarted; }
    bool paused() const { return m_paused; }
    const std::string& pauseMessage() const { return m_pauseMessage; }
    const std::string& feedback() const { return m_feedback; }
    double feedbackUntil() const { return m_feedbackUntil; } // host seconds
    std::optional<QPointF> lastShot() const { return m_lastShot; } // unit square
    bool lastShotHit() const { return m_lastShotHit; }
    double flashUntil() const { return m_flashUntil; } // host seconds
    double damageUntil() const { return m_damageUntil; } // host seconds
    std::int64_t bestScore() const { return m_bestScore; }
    bool soundEnabled() const { return m_soundEnabled; }
    void setSoundEnabled(bool on);

    bool didFinish() const { return m_didFinish; }
    ControllerModel* controller() const { return m_controller.data(); }
    bool hasFrameTimer() const { return !m_timer.isNull(); }
    // The screen stops it when the microphone starts listening.
    ArcadeSound& sound() { return m_sound; }

    [[nodiscard]] bool canReload() const;

    void attach(ControllerModel* controller);
    void detach();
    void start();
    void pause(const std::string& message);
    void resume();

    // Accepted only by a fresh session (not started, not finished); false leaves it unchanged.
    [[nodiscard]] bool restoreCheckpoint(const std::vector<std::uint8_t>& data);
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> checkpointData() const;

    // Set by the owner; each is copied before it is called, so it may replace or clear itself.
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
    [[nodiscard]] bool validInput(double t) const;
    void reload(double capturedAt);
    void play(ArcadeSound::Cue cue);
    void saveBest();
    bool finishIfNeeded();
    void settleInput();
    void handOverCheckpoint();
    void stopTimer();
    void setFeedback(std::string text, double now);

    UserDefaults& m_defaults;

    WesternEngine m_engine;
    bool m_hasStarted = false;
    bool m_paused = false;
    std::string m_pauseMessage;
    std::string m_feedback;
    double m_feedbackUntil = 0;
    std::optional<QPointF> m_lastShot;
    bool m_lastShotHit = false;
    double m_flashUntil = 0;
    double m_damageUntil = 0;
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
