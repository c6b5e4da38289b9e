// The audio engine on the sound server's client library: a connection of its own and one record
// stream bound to the selected source by name. The connection's thread is the tap thread.
#pragma once

#include "Platform/AudioEngine.h"
#include "Platform/PulseContext.h"
#include "Platform/RecordReader.h"

#include <atomic>
#include <mutex>

class PulseAudioEngine final : public AudioEngine
{
public:
    PulseAudioEngine();
    ~PulseAudioEngine() override;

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

    // Status of a device that is not among the server's sources.
    static constexpr int deviceNotFound = -1;
    // How long a call waits at most for the server.
    static constexpr double waitSeconds = 2.0;
    // The record fragment: short, so taps arrive while they matter.
    static constexpr double fragmentSeconds = 0.02;

private:
    // On the connection's thread.
    static void streamState(pa_stream* stream, void* self);
    static void streamRead(pa_stream* stream, std::size_t bytes, void* self);
    static void streamRerouted(pa_stream* stream, void* self);
    void connectionChanged(PulseContext::State state);
    void ended();
    void notifyChange();
    void deliver(const AudioBuffer& buffer, double start);
    void closeStream();

    mutable PulseContext m_pulse;
    // Chosen on the main thread before start.
    std::uint32_t m_deviceId = 0;
    std::string m_sourceName;
    pa_sample_spec m_spec {};
    pa_channel_map m_map {};
    // The stream, touched with the connection's lock held.
    pa_stream* m_stream = nullptr;
    RecordReader m_reader;
    CaptureStream::Sink m_sink;
    std::atomic<int> m_streamState { PA_STREAM_UNCONNECTED };
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_lost { false };
    mutable std::mutex m_mutex; // the hand-off of the tap and the handler between threads
    TapBlock m_tap;
    std::uint32_t m_maxFrames = 0;
    std::function<void()> m_onChange;
};
