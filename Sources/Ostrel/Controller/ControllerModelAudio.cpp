// Controller microphone: input choice, permission, the capture's callbacks, the housekeeping
// tick and the activity log.
#include "Controller/ControllerModel.h"

#include "Platform/HostClock.h"
#include "Platform/MicrophonePermission.h"

#include <QPointer>
#include <QString>

#include <algorithm>

namespace {

// Drives the microphone through a state string: off, requesting, starting, listening, denied or
// error. toggleMicrophone numbers each request and, once permission is settled, beginAudio starts
// the capture; the state becomes listening at the first meter reading, not when the start call
// returns. stopMicrophone advances the number, so a permission answer still under way is ignored.
// Readings, taps and status messages count only while starting or listening, and a tap goes on to
// fire. The housekeeping tick expires reload feedback, relists the inputs and then watches motion.
constexpr std::size_t maximumEvents = 8;

// Matches anywhere in the name and in any case, so "My AIRPODS Pro" counts.
bool containsAirPod(const std::string& name)
{
    return QString::fromStdString(name).contains(QStringLiteral("airpod"), Qt::CaseInsensitive);
}

// The program's capture: AudioCapture's callbacks forwarded to the controller's.
class SystemCapture final : public ControllerCapture
{
public:
    // The lambdas hold this, so the object must keep its address; makeSystem creates it on the
    // heap.
    SystemCapture()
    {
        m_capture.onMeter = [this](double peak, double rms, double buffer, double delivery) {
            // The copy keeps the handler alive during the call even if it replaces or clears
            // onMeter; with none installed, the reading is dropped.
            if (auto handler = onMeter)
                handler(peak, rms, buffer, delivery);
        };
        m_capture.onTap = [this](const TapDetector::Detection& detection) {
            if (auto handler = onTap)
                handler(detection);
        };
        m_capture.onStatus = [this](const std::string& message) {
            if (auto handler = onStatus)
                handler(message);
        };
        m_capture.onInterrupted = [this](const std::string& message) {
            if (auto handler = onInterrupted)
                handler(message);
        };
    }
    void start(std::uint32_t device, double threshold) override { m_capture.start(device, threshold); }
    void stop() override { m_capture.stop(); }
    void updateThreshold(double threshold) override { m_capture.updateThreshold(threshold); }

private:
    AudioCapture m_capture;
};

} // namespace

std::unique_ptr<ControllerCapture> ControllerCapture::makeSystem()
{
    return std::make_unique<SystemCapture>();
}

bool ControllerModel::isRequestingMic() const
{
    return m_audioState == "requesting" || m_audioState == "starting";
}

void ControllerModel::setAudioState(const std::string& state, const std::string& message)
{
    // Both fields are set before the signals, so a slot never reads a new state with an old
    // message.
    m_audioState = state;
    m_audioMessage = message;
    emit audioStateChanged();
    notify();
}

void ControllerModel::resetMeter(bool includingRms)
{
    m_peakDb = -120;
    m_heldPeakDb = -120;
    if (includingRms)
        m_rmsDb = -120;
    m_bufferMs = 0;
    m_deliveryMs = 0;
    emit meterChanged();
    notify();
}

void ControllerModel::setThresholdDb(double db)
{
    // The value is kept whatever the state, and beginAudio passes it to the next start.
    m_thresholdDb = db;
    notify();
    m_audio->updateThreshold(db);
}

void ControllerModel::setSelectedDevice(std::uint32_t id)
{
    // Only records the choice; beginAudio reads it at the next start.
    m_selectedDevice = id;
    emit devicesChanged();
    notify();
}

void ControllerModel::installCaptureCallbacks()
{
    // The pointer turns null once the controller is destroyed, so a late callback does nothing.
    QPointer<ControllerModel> self(this);
    m_audio->onMeter = [self](double peak, double rms, double buffer, double delivery) {
        if (self)
            self->meter(peak, rms, buffer, delivery);
    };
    m_audio->onTap = [self](const TapDetector::Detection& detection) {
        if (self)
            self->tapDetected(detection);
    };
    m_audio->onStatus = [self](const std::string& message) {
        if (self)
            self->captureStatus(message);
    };
    m_audio->onInterrupted = [self](const std::string& message) {
        if (self)
            self->captureInterrupted(message);
    };
}

void ControllerModel::toggleMicrophone()
{
    // A second press while permission or the first samples are awaited cancels the request.
    if (m_audioState == "listening" || isRequestingMic()) {
        stopMicrophone();
        return;
    }
    const bool listed = m_selectedDevice != 0
        && std::any_of(
            m_devices.begin(), m_devices.end(), [&](const InputDevice& d) { return d.id == m_selectedDevice; });
    if (!listed) {
        setAudioState("error", "Select an available audio input.");
        return;
    }
    // Taken before asking, so each answer can be matched to its request: if request 5 is stopped,
    // the number becomes 6 and an answer carrying 5 is dropped.
    const std::uint64_t generation = ++m_micRequestGeneration;
    setAudioState("requesting", "Waiting for microphone permission…");
    std::shared_ptr<MicrophonePermission> permission = m_services.microphonePermission;
    switch (permission->status()) {
    case MicrophonePermission::Status::notDetermined: {
        QPointer<ControllerModel> self(this);
        // The answer may outlive the controller, so it holds the scheduler itself and tests self
        // only once back on the main thread.
        std::shared_ptr<ControllerScheduler> scheduler = m_scheduler;
        permission->request([self, scheduler, generation](bool granted) {
            // The answer may come on any thread: hand it to the main thread first.
            scheduler->post([self, generation, granted] {
                if (self)
                    self->permissionAnswered(generation, granted);
            });
        });
        break;
    }
    case MicrophonePermission::Status::authorized:
        beginAudio(generation);
        break;
    case MicrophonePermission::Status::restricted:
    case MicrophonePermission::Status::denied:
        setAudioState("denied", "Allow Microphone for Pimlox in System Settings → Privacy & Security.");
        break;
    }
}

void ControllerModel::permissionAnswered(std::uint64_t generation, bool granted)
{
    if (generation != m_micRequestGeneration)
        return;
    if (granted)
        beginAudio(generation);
    else
        setAudioState("denied", "Allow Microphone for Pimlox in System Settings → Privacy & Security.");
}

void ControllerModel::beginAudio(std::uint64_t generation)
{
    // Also needed on the direct path: a slot reacting to "requesting" may already have stopped the
    // microphone.
    if (generation != m_micRequestGeneration)
        return;
    // Looked up again because the list may have been refreshed while the permission question was
    // open.
    const auto found = std::find_if(
        m_devices.begin(), m_devices.end(), [&](const InputDevice& d) { return d.id == m_selectedDevice; });
    if (found == m_devices.end()) {
        setAudioState("error", "The selected input is no longer available.");
        return;
    }
    // A copy, because slots of the signals below may refresh m_devices and invalidate found.
    const std::string name = found->name;
    m_inputName = name;
    emit devicesChanged();
    notify();
    // Set before start, since meter and tapDetected discard what arrives in other states.
    setAudioState("starting", "Preparing " + name + ". Waiting for the first audio samples…");
    resetMeter(true);
    try {
        m_audio->start(m_selectedDevice, m_thresholdDb);
        log("Starting microphone: " + name + ".");
    } catch (const std::exception& error) {
        const std::string description = error.what();
        setAudioState("error", description);
        log(description);
    }
}

void ControllerModel::stopMicrophone()
{
    // Advanced even when nothing was captured yet, which is what cancels a pending permission
    // request.
    ++m_micRequestGeneration;
    m_audio->stop();
    setAudioState("off", "Microphone stopped.");
    resetMeter(true);
}

void ControllerModel::refreshInputs(bool allowInitialSelection)
{
    std::vector<InputDevice> listed = m_services.availableInputs();
    const bool serverMissing = !m_services.soundServerRunning();
    // Publishes only on a difference, so the regular polling does not redraw the screens each
    // time.
    if (listed != m_devices || serverMissing != m_soundServerMissing) {
        m_devices = std::move(listed);
        m_soundServerMissing = serverMissing;
        emit devicesChanged();
        notify();
    }
    // Stamped on every refresh, so tick waits two seconds from the last one, whoever asked for it.
    m_lastInputRefresh = HostClock::seconds();
    const auto isListed = [&](std::uint32_t id) {
        return std::any_of(m_devices.begin(), m_devices.end(), [&](const InputDevice& d) { return d.id == id; });
    };
    // Prefers the first AirPod input, else the system default. If that is 0, nothing is selected
    // and the next call that allows it tries again.
    if (m_selectedDevice == 0 && allowInitialSelection) {
        const auto airpod = std::find_if(
            m_devices.begin(), m_devices.end(), [](const InputDevice& d) { return containsAirPod(d.name); });
        setSelectedDevice(airpod != m_devices.end() ? airpod->id : m_services.defaultInput());
    } else if (m_selectedDevice != 0 && !isListed(m_selectedDevice)) {
        // Stops while the lost device is still selected; the selection is cleared afterwards.
        if (m_audioState == "listening" || isRequestingMic())
            stopMicrophone();
        setSelectedDevice(0);
        m_inputName = "Not enabled";
        emit devicesChanged();
        // Passes the current state back, so only the message changes: off after the stop above,
        // but an earlier error or denied remains.
        setAudioState(
            m_audioState, "The selected input is disconnected. Select an input when it becomes available again.");
    }
}

void ControllerModel::meter(double peak, double rms, double buffer, double delivery)
{
    if (m_audioState != "listening" && m_audioState != "starting")
        return;
    // The first reading proves that samples flow. captureStatus returns to starting, so the next
    // reading after it passes here and is logged again.
    if (m_audioState == "starting") {
        setAudioState("listening", "Audio is arriving. Tap gently and check the peak on the meter.");
        log("Receiving audio from " + m_inputName + ".");
    }
    m_peakDb = peak;
    m_rmsDb = rms;
    // The held peak rises at once and falls by at most 2 dB per reading: held at -10 with a new
    // peak of -30 it shows -12, then -14.
    m_heldPeakDb = std::max(peak, m_heldPeakDb - 2);
    m_bufferMs = buffer;
    m_deliveryMs = delivery;
    emit meterChanged();
    notify();
}

void ControllerModel::tapDetected(const TapDetector::Detection& detection)
{
    // Taps count while starting too, as one may arrive before the first meter reading.
    if (m_audioState != "listening" && m_audioState != "starting")
        return;
    ++m_tapsDetected;
    m_lastTapPeak = detection.peakDb;
    // This is the time of handling; fire gets the detection's own time. The count above rises
    // whatever fire does with the tap.
    m_lastTapTime = HostClock::seconds();
    notify();
    fire(detection.time);
}

void ControllerModel::captureStatus(const std::string& message)
{
    if (m_audioState != "listening" && m_audioState != "starting")
        return;
    setAudioState("starting", message);
    // Keeps the last rms value while the capture gets going again.
    resetMeter(false);
}

void ControllerModel::captureInterrupted(const std::string& message)
{
    setAudioState("error", message);
    m_peakDb = -120;
    emit meterChanged();
    notify();
    log(message);
    // The state is already error, so a vanished device is deselected here without going through
    // stopMicrophone, and the error state stays.
    refreshInputs(false);
}

void ControllerModel::tick()
{
    const double now = HostClock::seconds();
    if (!m_reloadFeedback.empty() && m_reloadFeedbackUntil <= now) {
        m_reloadFeedback.clear();
        // While a reload is still needed, its progress outlives the feedback text.
        if (!needsReload())
            m_reloadProgress = 0;
        emit reloadChanged();
        notify();
    }
    if (now - m_lastInputRefresh >= 2.0)
        refreshInputs(false);
    watchMotion(now);
}

void ControllerModel::log(const std::string& text)
{
    m_events.insert(m_events.begin(), ControllerEvent { QUuid::createUuid(), text, QDateTime::currentDateTime() });
    // One entry is added per call, so removing one is enough: the ninth pushes out the oldest.
    if (m_events.size() > maximumEvents)
        m_events.pop_back();
    emit eventsChanged();
    notify();
}
