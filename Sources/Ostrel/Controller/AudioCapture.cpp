// Microphone capture sessions and the list of selectable inputs.
#include "Controller/AudioCapture.h"

#include "Platform/AudioEngine.h"
#include "Platform/SerialQueue.h"

struct AudioCapture::Analysis {
    TapDetector detector;
    Id generation = 0;
    double lastMeterTime = 0;
};

std::vector<InputDevice> InputDevice::available()
{
    return {};
}

AudioCapture::AudioCapture()
    : m_processingQueue(std::make_shared<SerialQueue>("org.pimlox.audio-analysis"))
    , m_analysis(std::make_shared<Analysis>())
    , m_self(std::make_shared<AudioCapture*>(this))
{
}

AudioCapture::~AudioCapture()
{
    stop();
}

void AudioCapture::start(std::uint32_t, double)
{
    stop();
    throw AudioError("The selected input is no longer available. Choose an audio input.");
}

void AudioCapture::stop() {}

void AudioCapture::updateThreshold(double threshold)
{
    m_threshold = threshold;
}

std::vector<AudioCapture::Levels> AudioCapture::summarize(const AudioBuffer& buffer, double start)
{
    std::vector<Levels> out;
    summarize(buffer, start, out);
    return out;
}

void AudioCapture::summarize(const AudioBuffer&, double, std::vector<Levels>& out)
{
    out.clear();
}

void AudioCapture::beginAttempt(Id) {}
void AudioCapture::scheduleWatchdog(Id, Id, double) {}
void AudioCapture::retryCapture(const std::string&, Id, Id) {}
void AudioCapture::fail(const std::string&, Id) {}
void AudioCapture::teardownAttempt() {}
void AudioCapture::configurationChanged(Id, Id, const AudioEngine*) {}
void AudioCapture::meterArrived(Id, Id, double, double, double, double, double) {}
bool AudioCapture::isCurrent(Id, Id) const
{
    return false;
}
