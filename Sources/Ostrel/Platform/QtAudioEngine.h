// The audio engine on Qt Multimedia: a QAudioSource on its own thread (the tap thread).
#pragma once

#include "Platform/AudioEngine.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QtMultimedia/qaudio.h>

#include <atomic>
#include <mutex>

class QMediaDevices;
class QThread;
class QTimer;
class QtAudioCaptureWorker;

class QtAudioEngine final : public AudioEngine {
public:
    QtAudioEngine();
    ~QtAudioEngine() override;

    bool hasInputUnit() const override { return true; }
    int selectDevice(std::uint32_t deviceId) override;
    std::optional<std::uint32_t> currentDevice() const override;
    Format inputFormat() const override;
    void installTap(std::uint32_t maxFrames, TapBlock block) override;
    void removeTap() override;
    std::optional<std::string> start() override;
    void stop() override;
    bool isRunning() const override { return m_running.load(); }
    void setConfigurationChangeHandler(std::function<void()> handler) override;

    // Status of a device that is not among the inputs.
    static constexpr int deviceNotFound = -1;

private:
    friend class QtAudioCaptureWorker;
    void notifyChange();
    QAudio::Error openSource();
    void deliver(const AudioBuffer& buffer, std::optional<double> hostTime);
    std::uint32_t maxFrames() const;

    std::unique_ptr<QMediaDevices> m_mediaDevices;
    std::unique_ptr<QTimer> m_devicePoll;
    QAudioDevice m_device;
    std::uint32_t m_deviceId = 0;
    QAudioFormat m_format;
    QThread* m_thread = nullptr;
    QtAudioCaptureWorker* m_worker = nullptr;
    std::atomic<bool> m_running { false };
    mutable std::mutex m_mutex; // the hand-off between the tap thread and the main thread
    TapBlock m_tap;
    std::uint32_t m_maxFrames = 0;
    std::function<void()> m_onChange;
};
