// Microphone capture: level meter and tap detections from the selected input, with start-up
// supervision, retries and route-change handling; also the list of selectable inputs.
#pragma once

#include "Controller/TapDetector.h"
#include "Platform/MainQueue.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AudioEngine;
class SerialQueue;
struct AudioBuffer;

// One selectable audio input.
struct InputDevice {
    std::uint32_t id = 0;
    std::string name;

    friend bool operator==(const InputDevice&, const InputDevice&) = default;

    // The inputs with channels and a name; names containing "airpod" (any case) first, then in
    // natural order (numbers by value).
    [[nodiscard]] static std::vector<InputDevice> available();
};

class AudioCapture {
public:
    // One level window of about 10 ms.
    struct Levels {
        double peak = -120; // dBFS
        double rms = -120;  // dBFS
        double time = 0;    // host time of the window's peak sample
    };

    // A capture failure; what() is the user-facing message.
    class AudioError : public std::exception {
    public:
        explicit AudioError(std::string message) : m_message(std::move(message)) {}
        [[nodiscard]] const std::string& message() const { return m_message; }
        const char* what() const noexcept override { return m_message.c_str(); }

    private:
        std::string m_message;
    };

    // Set by the owner; all are called on the main thread.
    std::function<void(double peakDb, double rmsDb, double bufferMs, double deliveryMs)> onMeter;
    std::function<void(const TapDetector::Detection&)> onTap;
    std::function<void(const std::string&)> onStatus;
    std::function<void(const std::string&)> onInterrupted;

    AudioCapture();
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // Starts a capture session on the device (main thread); throws AudioError.
    void start(std::uint32_t device, double threshold);
    // Ends the session; safe when nothing runs (main thread).
    void stop();
    // The owner's tap threshold changed (main thread).
    void updateThreshold(double threshold);

    // Whether a session is running (an attempt, or a retry pending).
    [[nodiscard]] bool isActive() const { return m_activeSession.has_value(); }
    [[nodiscard]] std::optional<std::uint32_t> selectedDevice() const { return m_selectedDevice; }
    [[nodiscard]] int attemptCount() const { return m_attemptCount; }
    [[nodiscard]] double threshold() const { return m_threshold; }

    // Cuts a buffer into 10 ms windows (the tap thread's work); throws AudioError for an unusable
    // format or start time. Empty for a buffer without frames.
    [[nodiscard]] static std::vector<Levels> summarize(const AudioBuffer& buffer, double start);
    // The same into a caller's list, so a steady tap thread reuses its storage.
    static void summarize(const AudioBuffer& buffer, double start, std::vector<Levels>& out);

    static constexpr int maximumAttempts = 3;

private:
    struct Analysis;
    using Id = std::uint64_t;

    void beginAttempt(Id session);
    void scheduleWatchdog(Id session, Id attempt, double after);
    void retryCapture(const std::string& reason, Id session, Id attempt);
    void fail(const std::string& message, Id session);
    void teardownAttempt();
    void watchdogCheck(Id session, Id attempt);
    void configurationChanged(Id session, Id attempt, const AudioEngine* observed);
    void meterArrived(Id session, Id attempt, double now, double peak, double rms, double bufferMs,
        double deliveryMs);
    void deliverTap(Id session, Id attempt, const TapDetector::Detection& detection);
    static void consume(const AudioBuffer& buffer, std::optional<double> when, Id session, Id attempt,
        const std::weak_ptr<AudioCapture*>& self, const std::shared_ptr<SerialQueue>& queue,
        const std::shared_ptr<Analysis>& analysis);
    [[nodiscard]] bool isCurrent(Id session, Id attempt) const;

    std::shared_ptr<SerialQueue> m_processingQueue;
    std::shared_ptr<Analysis> m_analysis; // touched only on the processing queue
    std::shared_ptr<AudioCapture*> m_self; // scheduled work holds it weakly
    std::unique_ptr<AudioEngine> m_engine;
    bool m_observing = false;
    std::optional<Id> m_activeSession;
    std::optional<Id> m_activeAttempt;
    std::optional<std::uint32_t> m_selectedDevice;
    double m_threshold = -16;
    int m_attemptCount = 0;
    bool m_tapInstalled = false;
    double m_attemptStartedAt = 0;
    std::optional<double> m_firstBufferAt;
    std::optional<double> m_lastBufferAt;
    MainQueue::Delayed m_retryWork;
    MainQueue::Delayed m_watchdogWork;
};
