// The one controller object of the process: earbud motion and aim, centring, shots and reloads,
// the test-range magazine, the microphone and the activity log, published to the screens.
#pragma once

#include "Controller/AimPoint.h"
#include "Controller/AimTracker.h"
#include "Controller/AudioCapture.h"
#include "Controller/ControllerModelScheduler.h"
#include "Controller/Magazine.h"
#include "Controller/ReloadGestureDetector.h"
#include "Controller/TapDetector.h"
#include "Platform/HeadphoneMotion.h"

#include <QDateTime>
#include <QObject>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MicrophonePermission;

// One shot drawn on the test range.
struct ShotMark
{
    QUuid id;
    AimPoint point;
    double created = 0; // host seconds
    bool acoustic = false;
};

// One line of the activity log.
struct ControllerEvent
{
    QUuid id;
    std::string text;
    QDateTime time;
};

// What the controller needs of the microphone capture; the program uses AudioCapture, tests a fake.
class ControllerCapture
{
public:
    virtual ~ControllerCapture() = default;
    // Throws AudioCapture::AudioError with a user-facing message.
    virtual void start(std::uint32_t device, double threshold) = 0;
    virtual void stop() = 0;
    virtual void updateThreshold(double threshold) = 0;

    // Installed by the controller; called on the main thread.
    std::function<void(double peakDb, double rmsDb, double bufferMs, double deliveryMs)> onMeter;
    std::function<void(const TapDetector::Detection&)> onTap;
    std::function<void(const std::string&)> onStatus;
    std::function<void(const std::string&)> onInterrupted;

    // The capture of the running program, over AudioCapture.
    static std::unique_ptr<ControllerCapture> makeSystem();
};

class ControllerModel : public QObject
{
    Q_OBJECT

public:
    // The services the controller runs on; empty members take the platform's.
    struct Services
    {
        // Creates the motion service on first use.
        std::function<std::unique_ptr<HeadphoneMotion>()> makeMotion;
        std::unique_ptr<ControllerCapture> capture;
        std::shared_ptr<MicrophonePermission> microphonePermission;
        std::shared_ptr<ControllerScheduler> scheduler;
        // The current input list and the system's default input (0 when unknown).
        std::function<std::vector<InputDevice>()> availableInputs;
        std::function<std::uint32_t()> defaultInput;
        // Whether a sound server answers (true when the inputs come from elsewhere).
        std::function<bool()> soundServerRunning;
    };

    explicit ControllerModel(QObject* parent = nullptr);
    explicit ControllerModel(Services services, QObject* parent = nullptr);
    ~ControllerModel() override;
    ControllerModel(const ControllerModel&) = delete;
    ControllerModel& operator=(const ControllerModel&) = delete;

    // Published values (each assignment emits changed(), also of an equal value).
    const std::string& motionState() const { return m_motionState; }
    const std::string& motionMessage() const { return m_motionMessage; }
    bool motionWanted() const { return m_motionWanted; }
    const std::string& source() const { return m_source; }
    double hz() const { return m_hz; }
    double yaw() const { return m_yaw; }
    double pitch() const { return m_pitch; }
    double roll() const { return m_roll; }
    double motionAgeMs() const { return m_motionAgeMs; }
    bool mouseMode() const { return m_mouseMode; }
    AimPoint aim() const { return m_aim; }
    bool needsCenter() const { return m_needsCenter; }
    bool centering() const { return m_centering; }
    double sensitivity() const { return m_sensitivity; }
    double smoothing() const { return m_smoothing; }
    AimHorizontalAxis horizontalAxis() const { return m_horizontalAxis; }
    bool invertX() const { return m_invertX; }
    bool invertY() const { return m_invertY; }
    double compensationMs() const { return m_compensationMs; }
    const std::vector<InputDevice>& devices() const { return m_devices; }
    // No sound server answered at the last input refresh: no input is listed, or the listed ones
    // are those of a server that went away and may come back.
    bool soundServerMissing() const { return m_soundServerMissing; }
    std::uint32_t selectedDevice() const { return m_selectedDevice; }
    const std::string& audioState() const { return m_audioState; }
    const std::string& audioMessage() const { return m_audioMessage; }
    const std::string& inputName() const { return m_inputName; }
    double peakDb() const { return m_peakDb; }
    double heldPeakDb() const { return m_heldPeakDb; }
    double rmsDb() const { return m_rmsDb; }
    double thresholdDb() const { return m_thresholdDb; }
    double bufferMs() const { return m_bufferMs; }
    double deliveryMs() const { return m_deliveryMs; }
    std::int64_t tapsDetected() const { return m_tapsDetected; }
    std::int64_t shotCount() const { return m_shotCount; }
    const Magazine& magazine() const { return m_magazine; }
    std::int64_t reloadCount() const { return m_reloadCount; }
    ReloadGestureDetector::Phase reloadPhase() const { return m_reloadPhase; }
    double reloadProgress() const { return m_reloadProgress; }
    const std::string& reloadFeedback() const { return m_reloadFeedback; }
    bool gestureReloadEnabled() const { return m_gestureReloadEnabled; }
    const std::vector<ShotMark>& shotMarks() const { return m_shotMarks; }
    const std::vector<ControllerEvent>& events() const { return m_events; } // newest first, at most 8
    std::optional<double> lastTapPeak() const { return m_lastTapPeak; }
    double lastTapTime() const { return m_lastTapTime; }
    bool isGameMode() const { return m_isGameMode; }

    // Settings the screens assign; each assignment runs its side effects, an equal value included.
    void setMouseMode(bool on);
    void setSensitivity(double value);
    void setSmoothing(double value);
    void setHorizontalAxis(AimHorizontalAxis axis);
    void setInvertX(bool on);
    void setInvertY(bool on);
    void setCompensationMs(double ms);
    void setGestureReloadEnabled(bool on);
    void setThresholdDb(double db);
    void setSelectedDevice(std::uint32_t id);

    // Derived values.
    [[nodiscard]] bool canAim() const;
    [[nodiscard]] std::string sourceLabel() const; // "Left", "Right" or "No data"
    [[nodiscard]] bool canFire() const;
    [[nodiscard]] bool isReloading() const;
    [[nodiscard]] std::string reloadHint() const;
    [[nodiscard]] bool isRequestingMic() const;

    // Motion and aim.
    void retryMotion();
    void stopMotion();
    void center();
    void mouseMoved(double x, double y); // -1 ... 1 per axis; larger values are clamped

    // Shots, reloads and game mode.
    void fire(std::optional<double> acousticTime);
    void reload(double at, bool byGesture);
    void setGameMode(bool on);
    void settleInput();
    void clearMarks();

    // Game handlers; a game assigns them, setGameMode(false) clears them. Each is copied before
    // it is called, so a handler may clear or replace itself.
    std::function<void(AimPoint point, double time)> onGameShot;
    std::function<bool()> gameNeedsReload;
    std::function<void(double time)> onGameReload;

    // Microphone.
    void toggleMicrophone();
    void stopMicrophone();
    void refreshInputs(bool allowInitialSelection);

    // The application's will-terminate step: stops the housekeeping timer, motion (when wanted)
    // and the microphone.
    void prepareForTermination();

signals:
    // Any published value was assigned.
    void changed();
    // Finer notices for screens and sessions that react to one thing.
    void mouseModeChanged();
    void motionStateChanged(); // motionState or motionMessage
    void readinessChanged(); // anything canAim or canFire reads may have changed
    void aimChanged();
    void centeringChanged();
    void audioStateChanged(); // audioState or audioMessage
    void meterChanged(); // peak, held peak, rms, buffer, delivery
    void reloadChanged(); // magazine, reload phase, progress, feedback, counts
    void shotMarksChanged();
    void eventsChanged();
    void devicesChanged(); // devices, selectedDevice, inputName, soundServerMissing
    void gameModeChanged();

private:
    // Motion.
    HeadphoneMotion& motion();
    void startMotionStream();
    void resetMotionStream();
    void cancelMotionRecovery();
    void scheduleMotionRecovery(double after);
    void runMotionRecovery(std::uint64_t id);
    void motionArrived(std::uint64_t generation, const std::optional<HeadphoneMotion::Sample>& sample,
        const std::optional<std::string>& error, double arrival);
    void receiveMotion(const HeadphoneMotion::Sample& sample, double arrival);
    void motionConnected();
    void motionDisconnected();
    void finishCentering(std::uint64_t generation);
    void invalidateAim();
    void watchMotion(double now);
    void applyAimSettings();
    HeadphoneMotion::Authorization motionAuthorization();

    // Shots and reloads.
    [[nodiscard]] bool needsReload() const;
    void processReloadGesture(const Quaternion& q, double time, const std::string& source);
    void resetReloadGesture();
    void raiseQuietWindow(double until);

    // Microphone and housekeeping.
    void installCaptureCallbacks();
    void beginAudio(std::uint64_t generation);
    void permissionAnswered(std::uint64_t generation, bool granted);
    void meter(double peak, double rms, double buffer, double delivery);
    void tapDetected(const TapDetector::Detection& detection);
    void captureStatus(const std::string& message);
    void captureInterrupted(const std::string& message);
    void tick();
    void log(const std::string& text);

    // Assignment with notification.
    void setMotionState(const std::string& state, const std::string& message);
    void setAim(AimPoint point);
    void setNeedsCenter(bool value);
    void setCentering(bool value);
    void setAudioState(const std::string& state, const std::string& message);
    void resetMeter(bool includingRms);
    void notify();

    Services m_services;
    std::unique_ptr<HeadphoneMotion> m_motion;
    std::unique_ptr<ControllerCapture> m_audio;
    std::shared_ptr<ControllerScheduler> m_scheduler;

    std::string m_motionState = "idle";
    std::string m_motionMessage = "Connect compatible AirPods and enable the sensors.";
    bool m_motionWanted = false;
    std::string m_source = "unknown";
    double m_hz = 0;
    double m_yaw = 0;
    double m_pitch = 0;
    double m_roll = 0;
    double m_motionAgeMs = 0;
    bool m_mouseMode = false;
    AimPoint m_aim;
    bool m_needsCenter = true;
    bool m_centering = false;
    double m_sensitivity = 1.0;
    double m_smoothing = 0.2;
    AimHorizontalAxis m_horizontalAxis = AimHorizontalAxis::yaw;
    bool m_invertX = false;
    bool m_invertY = false;
    double m_compensationMs = 30;
    std::vector<InputDevice> m_devices;
    bool m_soundServerMissing = false;
    std::uint32_t m_selectedDevice = 0;
    std::string m_audioState = "off";
    std::string m_audioMessage = "The microphone starts only when you enable it.";
    std::string m_inputName = "Not enabled";
    double m_peakDb = -120;
    double m_heldPeakDb = -120;
    double m_rmsDb = -120;
    double m_thresholdDb = -16;
    double m_bufferMs = 0;
    double m_deliveryMs = 0;
    std::int64_t m_tapsDetected = 0;
    std::int64_t m_shotCount = 0;
    Magazine m_magazine;
    std::int64_t m_reloadCount = 0;
    ReloadGestureDetector::Phase m_reloadPhase = ReloadGestureDetector::Phase::settling;
    double m_reloadProgress = 0;
    std::string m_reloadFeedback;
    bool m_gestureReloadEnabled = true;
    std::vector<ShotMark> m_shotMarks;
    std::vector<ControllerEvent> m_events;
    std::optional<double> m_lastTapPeak;
    double m_lastTapTime = 0;
    bool m_isGameMode = false;

    AimTracker m_tracker;
    ReloadGestureDetector m_reloadGesture;
    double m_suppressAcousticBefore;
    double m_reloadFeedbackUntil = 0;
    double m_lastEmptyClick;
    ControllerScheduler::Cancel m_timer;
    std::optional<double> m_lastMotionArrival;
    std::int64_t m_samplesInWindow = 0;
    double m_windowStart = 0;
    std::uint64_t m_centerGeneration = 0;
    std::uint64_t m_micRequestGeneration = 0;
    std::uint64_t m_motionGeneration = 0;
    std::optional<double> m_motionRequestedAt;
    double m_lastInputRefresh = 0;
    ControllerScheduler::Cancel m_motionRecovery;
    std::optional<std::uint64_t> m_motionRecoveryID;
    std::uint64_t m_nextRecoveryID = 1;
    int m_automaticMotionRetries = 0;
    static constexpr int maximumMotionRetries = 3;
};
