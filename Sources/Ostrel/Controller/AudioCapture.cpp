// Microphone capture sessions (attempts, watchdog, retries, route changes) and the list of inputs.
#include "Controller/AudioCapture.h"

#include "Platform/AudioDevices.h"
#include "Platform/AudioEngine.h"
#include "Platform/HostClock.h"
#include "Platform/MicrophonePermission.h"
#include "Platform/SerialQueue.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

// The analysis state of the running attempt. Once the constructor has finished it is touched only
// on the processing queue, so it needs no lock. It is shared, so queued work can outlive the
// capture. generation holds the attempt whose buffers count; blocks carrying another id are
// dropped.
struct AudioCapture::Analysis {
    TapDetector detector;
    Id generation = 0;
    double lastMeterTime = 0;
};

namespace {

constexpr double watchdogSeconds = 3.0;
constexpr double retryDelaySeconds = 0.75;
constexpr double freshBudgetSeconds = 2.0;
constexpr double meterIntervalSeconds = 0.045;

const char* const startingStatus = "Starting the selected input; waiting for audio samples…";
const char* const unavailableReason = "The selected input is unavailable. No other microphone was selected.";

// Ids count up from a random odd start and skip zero on wrap-around, so an id never equals the
// generation's initial 0. The atomic counter makes this usable from any thread.
std::uint64_t newIdentifier()
{
    static std::atomic<std::uint64_t> next = [] {
        std::random_device seed;
        return (std::uint64_t(seed()) << 32 | seed()) | 1u;
    }();
    std::uint64_t id = next.fetch_add(1);
    return id == 0 ? next.fetch_add(1) : id;
}

// Asks for the device list anew on each call, so an input unplugged since the last look is
// noticed.
bool listed(std::uint32_t device)
{
    const auto inputs = InputDevice::available();
    return std::any_of(inputs.begin(), inputs.end(), [device](const InputDevice& d) { return d.id == device; });
}

// Names compared as a person reads them: letters without regard to case, digit runs by value.
int naturalCompare(const QString& a, const QString& b)
{
    // Walks both names in step, one run of digits or non-digits at a time, until a pair of runs
    // differs. "Mic 2" and "Mic 10" agree on "Mic " and are decided by 2 against 10.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit(), digitB = b[j].isDigit();
        qsizetype ei = i, ej = j;
        while (ei < a.size() && a[ei].isDigit() == digitA)
            ++ei;
        while (ej < b.size() && b[ej].isDigit() == digitB)
            ++ej;
        QStringView ca = QStringView(a).mid(i, ei - i), cb = QStringView(b).mid(j, ej - j);
        int order = 0;
        if (digitA && digitB) {
            // Leading zeros are dropped except for a last digit, so "007" equals "7". After that
            // the longer run is the larger number, and runs of equal length compare as text.
            // Nothing is converted to an integer, so long runs cannot overflow.
            while (ca.size() > 1 && ca.front() == u'0')
                ca = ca.mid(1);
            while (cb.size() > 1 && cb.front() == u'0')
                cb = cb.mid(1);
            order = ca.size() != cb.size() ? (ca.size() < cb.size() ? -1 : 1) : ca.compare(cb);
        } else {
            order = QString::localeAwareCompare(ca.toString().toCaseFolded(), cb.toString().toCaseFolded());
        }
        if (order != 0)
            return order;
        i = ei;
        j = ej;
    }
    // All shared runs were equal, so the name with something left over sorts later: "Mic" comes
    // before "Mic 2".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// Reads one sample as a double, with full scale at 1. Integers are divided by the size of their
// negative limit, so -32768 becomes -1.0 and 32767 falls just short of 1.
template <typename Sample> struct Reader;
template <> struct Reader<float> {
    static double read(const void* plane, std::size_t index) { return double(static_cast<const float*>(plane)[index]); }
};
template <> struct Reader<std::int16_t> {
    static double read(const void* plane, std::size_t index)
    {
        return double(static_cast<const std::int16_t*>(plane)[index]) / 32768.0;
    }
};
template <> struct Reader<std::int32_t> {
    static double read(const void* plane, std::size_t index)
    {
        return double(static_cast<const std::int32_t*>(plane)[index]) / 2147483648.0;
    }
};

// Cuts the buffer into windows of 10 ms and appends one Levels for each; the last window may be
// shorter. At 48000 Hz a window is 480 frames, so 1024 frames give windows of 480, 480 and 64.
template <typename Sample>
void cutWindows(const AudioBuffer& buffer, std::uint32_t channels, double start, std::vector<AudioCapture::Levels>& out)
{
    const std::uint32_t frames = buffer.frameLength;
    const double rate = buffer.sampleRate;
    const double wanted = std::floor(rate * 0.01);
    // Comparing as doubles first keeps a huge rate from being cast out of range. The minimum of 1
    // keeps the loop moving when the rate is below 100 Hz.
    const std::uint32_t window = wanted >= double(frames) ? frames : std::max<std::uint32_t>(std::uint32_t(wanted), 1);
    const std::size_t stride = buffer.stride;
    for (std::uint32_t i = 0; i < frames; i += window) {
        // Added in 64 bits, because i + window could wrap in 32. The break at the end of the loop
        // protects the increment in the same way.
        const auto e = std::uint32_t(std::min<std::uint64_t>(frames, std::uint64_t(i) + window));
        double sum = 0;
        double peak = 0;
        std::uint32_t peakIndex = i;
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            const void* plane = buffer.planes[ch];
            for (std::uint32_t j = i; j < e; ++j) {
                const double v = Reader<Sample>::read(plane, std::size_t(j) * stride);
                // NaN and infinite samples add nothing, though they still count in the divisor of
                // the average below.
                if (!std::isfinite(v))
                    continue;
                sum += v * v;
                const double magnitude = std::fabs(v);
                if (magnitude > peak) {
                    peak = magnitude;
                    peakIndex = j;
                }
            }
        }
        // The average runs over the frames of all channels together, while the peak is the largest
        // magnitude in any single channel.
        const double rms = std::sqrt(sum / (double(e - i) * double(channels)));
        AudioCapture::Levels levels;
        // Magnitudes up to 1e-6 read as -120 dB, which also keeps zero away from the logarithm.
        // Full scale is 0 dB and 0.5 is about -6 dB.
        levels.peak = peak <= 1e-6 ? -120.0 : 20 * std::log10(peak);
        levels.rms = 20 * std::log10(rms <= 1e-6 ? 1e-6 : rms);
        // The window is stamped with the time of its loudest sample, not of its start, so the time
        // is finer than 10 ms. A silent window keeps its start.
        levels.time = start + double(peakIndex) / rate;
        out.push_back(levels);
        if (e == frames)
            break;
    }
}

} // namespace

// Lists the usable inputs. Entries with id 0, no input channel or no name are left out; start()
// refuses id 0 as well.
std::vector<InputDevice> InputDevice::available()
{
    std::vector<InputDevice> result;
    for (const AudioDevices::Input& input : AudioDevices::shared()->inputs()) {
        if (input.id == 0 || input.inputChannels < 1 || input.name.empty())
            continue;
        result.push_back({ input.id, input.name });
    }
    // Names containing "airpod" come first, then natural order. The stable sort keeps devices with
    // equal names in the order the system gave them.
    std::stable_sort(result.begin(), result.end(), [](const InputDevice& a, const InputDevice& b) {
        const QString na = QString::fromStdString(a.name), nb = QString::fromStdString(b.name);
        const bool airA = na.contains(QStringLiteral("airpod"), Qt::CaseInsensitive);
        const bool airB = nb.contains(QStringLiteral("airpod"), Qt::CaseInsensitive);
        if (airA != airB)
            return airA;
        return naturalCompare(na, nb) < 0;
    });
    return result;
}

// m_self holds a plain pointer to this object. Callbacks carry weak references to it and lock them
// on the main queue, so a callback that arrives after destruction finds nothing. Locking does not
// keep the capture itself alive.
AudioCapture::AudioCapture()
    : m_processingQueue(std::make_shared<SerialQueue>("org.pimlox.ostrel.audio-analysis"))
    , m_analysis(std::make_shared<Analysis>())
    , m_self(std::make_shared<AudioCapture*>(this))
{
    m_analysis->generation = newIdentifier();
}

AudioCapture::~AudioCapture()
{
    stop();
    // Work already queued for the main thread finds the capture gone.
    m_self.reset();
}

// Listens to exactly this device, with no substitute. It stops the previous session before
// checking, so when it throws, the capture is left stopped. Trouble with the engine is not thrown
// but goes through retries and, in the end, onInterrupted.
void AudioCapture::start(std::uint32_t device, double threshold)
{
    stop();
    if (device == 0 || !listed(device))
        throw AudioError("The selected input is no longer available. Choose an audio input.");
    if (MicrophonePermission::shared()->status() != MicrophonePermission::Status::authorized)
        throw AudioError("Pimlox needs microphone permission before starting audio capture.");
    const Id session = newIdentifier();
    // Must be set before beginAttempt, which does nothing for a session that is not active.
    m_activeSession = session;
    m_selectedDevice = device;
    m_threshold = threshold;
    m_attemptCount = 0;
    beginAttempt(session);
}

// Clearing the session first makes every callback still under way stale. Calling it again while
// stopped is harmless.
void AudioCapture::stop()
{
    m_activeSession.reset();
    m_selectedDevice.reset();
    m_retryWork.cancel();
    m_retryWork = {};
    teardownAttempt();
    m_attemptCount = 0;
}

// The detector belongs to the processing queue, so the change is sent there, and its reset drops
// whatever was gathered under the old threshold. m_threshold carries the value over to later
// attempts.
void AudioCapture::updateThreshold(double threshold)
{
    m_threshold = threshold;
    m_processingQueue->async([analysis = m_analysis, threshold] {
        analysis->detector.thresholdDb = threshold;
        analysis->detector.reset();
    });
}

// The session changes with each start(), the attempt with each engine opened inside it. Every
// delayed callback checks both, and an empty id matches nothing.
bool AudioCapture::isCurrent(Id session, Id attempt) const
{
    return m_activeSession == session && m_activeAttempt == attempt;
}

// Opens one engine for the session: check the device, clear the last attempt, hand the new id to
// the analysis, then select, tap and start. Any failure on the way goes to retryCapture; success
// arms the watchdog.
void AudioCapture::beginAttempt(Id session)
{
    if (m_activeSession != session || !m_selectedDevice)
        return;
    const std::uint32_t device = *m_selectedDevice;
    if (!listed(device)) {
        fail("The selected input disconnected. No other microphone was selected.", session);
        return;
    }
    teardownAttempt();
    m_attemptCount += 1;
    const Id attempt = newIdentifier();
    m_activeAttempt = attempt;
    m_attemptStartedAt = HostClock::seconds();
    m_firstBufferAt.reset();
    m_lastBufferAt.reset();

    const double threshold = m_threshold;
    // Waits until the analysis has the new id. Buffers of this attempt carry it, and the first
    // ones would be dropped if they got there earlier.
    m_processingQueue->sync([analysis = m_analysis, attempt, threshold] {
        analysis->generation = attempt;
        analysis->detector.reset();
        analysis->detector.thresholdDb = threshold;
        analysis->lastMeterTime = 0;
    });

    m_engine = AudioEngine::make();
    const std::weak_ptr<AudioCapture*> weak = m_self;
    if (m_engine) {
        // This pointer is used only for comparison, to recognise a notice from an engine that has
        // since been replaced; it is not followed.
        const AudioEngine* observed = m_engine.get();
        m_engine->setConfigurationChangeHandler([weak, session, attempt, observed] {
            MainQueue::async([weak, session, attempt, observed] {
                if (auto self = weak.lock())
                    (*self)->configurationChanged(session, attempt, observed);
            });
        });
        m_observing = true;
    }

    // The handler is copied before the call, so it may replace onStatus while it runs.
    if (auto status = onStatus)
        status(startingStatus);
    // The handler may have stopped, restarted or destroyed the capture. weak is tested first
    // because isCurrent reads members.
    if (weak.expired() || !isCurrent(session, attempt))
        return;

    // Returns the reason the engine could not be opened, or nothing on success.
    auto openEngine = [&]() -> std::optional<std::string> {
        if (!m_engine || !m_engine->hasInputUnit())
            return "This audio input cannot be selected.";
        if (const int status = m_engine->selectDevice(device); status != 0)
            return "Could not select this input (" + std::to_string(status) + ").";
        // Reads the device back, so that a selection that did not take hold is not mistaken for
        // the wanted input. The same check follows the start.
        if (m_engine->currentDevice() != device)
            return unavailableReason;
        const AudioEngine::Format format = m_engine->inputFormat();
        // Written as a negation so that a NaN rate is refused too.
        if (!(format.sampleRate > 0) || format.channels == 0)
            return "The input does not yet provide a valid audio format.";
        // Asks for 100 ms of audio but at least 512 frames: 4800 at 48000 Hz, 512 at 4000 Hz. The
        // next line caps it so that the cast stays in range.
        const double frames = std::max(format.sampleRate * 0.1, 512.0);
        const auto bufferFrames = frames >= 4294967295.0 ? std::uint32_t(4294967295u) : std::uint32_t(frames);
        // The tap gets ids and shared pointers, not this object, because it can run while the
        // capture is being torn down or destroyed.
        m_engine->installTap(bufferFrames,
            [weak, session, attempt, queue = m_processingQueue, analysis = m_analysis](
                const AudioBuffer& buffer, std::optional<double> when) {
                consume(buffer, when, session, attempt, weak, queue, analysis);
            });
        // Set before the start, so that teardown removes the tap even when starting fails.
        m_tapInstalled = true;
        if (auto error = m_engine->start())
            return *error;
        if (m_engine->currentDevice() != device)
            return unavailableReason;
        return std::nullopt;
    };
    if (const auto reason = openEngine())
        retryCapture(*reason, session, attempt);
    else
        scheduleWatchdog(session, attempt, watchdogSeconds);
}

// Runs on the thread that delivers the buffer and touches no members. It measures the levels here,
// sends them to the processing queue for detection, and that queue posts results to the main
// queue, where the ids are checked again.
void AudioCapture::consume(const AudioBuffer& buffer, std::optional<double> when, Id session, Id attempt,
    const std::weak_ptr<AudioCapture*>& self, const std::shared_ptr<SerialQueue>& queue,
    const std::shared_ptr<Analysis>& analysis)
{
    const std::uint32_t frames = buffer.frameLength;
    const double rate = buffer.sampleRate;
    if (frames == 0 || !std::isfinite(rate) || !(rate > 0))
        return;
    const double now = HostClock::seconds();
    const double duration = double(frames) / rate;
    double start = when && std::isfinite(*when) ? *when : now - duration;
    // A timestamp that is missing, not finite or 5 s or more away from the clock is replaced by
    // assuming the buffer ended just now: 1024 frames at 48000 Hz then began 21.3 ms ago.
    if (!(std::fabs(now - start) < 5.0))
        start = now - duration;

    std::vector<Levels> levels;
    // The error must not escape into the engine's callback, so it is turned into a retry on the
    // main queue.
    try {
        summarize(buffer, start, levels);
    } catch (const AudioError& error) {
        MainQueue::async([self, session, attempt, reason = error.message()] {
            if (auto capture = self.lock())
                (*capture)->retryCapture(reason, session, attempt);
        });
        return;
    }
    if (levels.empty())
        return;
    double peak = levels.front().peak, rms = levels.front().rms;
    // The meter shows the loudest window of the buffer, while the detector is given each window.
    for (const Levels& l : levels) {
        peak = std::max(peak, l.peak);
        rms = std::max(rms, l.rms);
    }
    // How long after its last sample the buffer arrived. It is about zero when the start time was
    // estimated.
    const double deliveryMs = std::max(now - (start + duration), 0.0) * 1000;
    const double bufferMs = duration * 1000;

    queue->async([self, session, attempt, analysis, levels = std::move(levels), now, peak, rms, bufferMs,
                     deliveryMs] {
        // Skips buffers that were queued before their attempt was torn down.
        if (analysis->generation != attempt)
            return;
        for (const Levels& l : levels) {
            if (const auto detection = analysis->detector.process(l.peak, l.rms, l.time)) {
                MainQueue::async([self, session, attempt, detection = *detection] {
                    if (auto capture = self.lock())
                        (*capture)->deliverTap(session, attempt, detection);
                });
            }
        }
        // Limits meter updates to one per 45 ms. With buffers every 21.3 ms, that is every third
        // one.
        if (now - analysis->lastMeterTime >= meterIntervalSeconds) {
            analysis->lastMeterTime = now;
            MainQueue::async([self, session, attempt, now, peak, rms, bufferMs, deliveryMs] {
                if (auto capture = self.lock())
                    (*capture)->meterArrived(session, attempt, now, peak, rms, bufferMs, deliveryMs);
            });
        }
    });
}

void AudioCapture::deliverTap(Id session, Id attempt, const TapDetector::Detection& detection)
{
    if (!isCurrent(session, attempt))
        return;
    if (auto tap = onTap)
        tap(detection);
}

// Runs on the main queue and doubles as the watchdog's sign of life. The bookkeeping comes before
// onMeter, because the handler may stop or destroy the capture.
void AudioCapture::meterArrived(
    Id session, Id attempt, double now, double peak, double rms, double bufferMs, double deliveryMs)
{
    if (!isCurrent(session, attempt))
        return;
    // Uses the time the buffer arrived, not the time this call got its turn, so a busy main queue
    // does not make old audio look fresh.
    m_lastBufferAt = now;
    if (!m_firstBufferAt)
        m_firstBufferAt = now;
    // An input that has delivered for a while earns a fresh retry budget.
    if (now - *m_firstBufferAt >= freshBudgetSeconds)
        m_attemptCount = 0;
    if (auto meter = onMeter)
        meter(peak, rms, bufferMs, deliveryMs);
}

// Replaces any check still pending, so one watchdog at most is waiting.
void AudioCapture::scheduleWatchdog(Id session, Id attempt, double after)
{
    m_watchdogWork.cancel();
    const std::weak_ptr<AudioCapture*> weak = m_self;
    m_watchdogWork = MainQueue::after(after, [weak, session, attempt] {
        if (auto self = weak.lock())
            (*self)->watchdogCheck(session, attempt);
    });
}

void AudioCapture::watchdogCheck(Id session, Id attempt)
{
    if (!isCurrent(session, attempt))
        return;
    // Silence is counted from the last buffer, or from the start of the attempt while none has
    // come.
    const double age = HostClock::seconds() - m_lastBufferAt.value_or(m_attemptStartedAt);
    if (age < watchdogSeconds && m_engine && m_engine->isRunning()) {
        // Looks again when the silence would reach 3 s: after a buffer 0.5 s ago, in 2.5 s. The
        // floor of 0.25 s prevents a flurry of checks near the limit.
        scheduleWatchdog(session, attempt, std::max(watchdogSeconds - age, 0.25));
        return;
    }
    retryCapture("The audio engine started but is not delivering samples from the selected input.", session, attempt);
}

// Ignores a change that leaves the engine running on the selected device. A stopped engine, a lost
// input unit or another device leads to a retry.
void AudioCapture::configurationChanged(Id session, Id attempt, const AudioEngine* observed)
{
    if (!isCurrent(session, attempt) || m_engine.get() != observed)
        return;
    std::string reason;
    if (!m_engine || !m_engine->isRunning() || !m_engine->hasInputUnit()) {
        reason = "The audio route or sample rate changed.";
    } else {
        const auto current = m_engine->currentDevice();
        if (current && current == m_selectedDevice)
            return;
        reason = unavailableReason;
    }
    retryCapture(reason, session, attempt);
}

// Ends the attempt and plans the next one. Teardown clears the attempt id, so when several causes
// report the same failure, the later ones are dropped and one retry is used up.
void AudioCapture::retryCapture(const std::string& reason, Id session, Id attempt)
{
    if (!isCurrent(session, attempt))
        return;
    teardownAttempt();
    // The count includes the attempt that just failed. After 1 or 2 the status announces attempt
    // 2/3 or 3/3; after the third the session fails.
    if (m_attemptCount > 2) {
        fail("No audio received after 3 attempts. " + reason + " Check the connection and enable the microphone again.",
            session);
        return;
    }
    const std::weak_ptr<AudioCapture*> weak = m_self;
    if (auto status = onStatus)
        status("Stabilizing the selected input (attempt " + std::to_string(m_attemptCount + 1) + "/3). " + reason);
    // Only the session can be checked here, since teardown has already cleared the attempt.
    if (weak.expired() || m_activeSession != session)
        return;
    m_retryWork.cancel();
    m_retryWork = MainQueue::after(retryDelaySeconds, [weak, session] {
        auto self = weak.lock();
        if (!self || (*self)->m_activeSession != session)
            return;
        (*self)->m_retryWork = {};
        (*self)->beginAttempt(session);
    });
}

// Stops before telling the owner, so that the handler may call start() again without its new
// session being stopped afterwards.
void AudioCapture::fail(const std::string& message, Id session)
{
    if (m_activeSession != session)
        return;
    stop();
    if (auto interrupted = onInterrupted)
        interrupted(message);
}

// Releases the engine and makes everything from this attempt stale; it also works when nothing is
// open. The attempt id goes first, so callbacks that arrive meanwhile no longer match. The change
// handler is removed before the engine stops, so that stopping does not report a change.
void AudioCapture::teardownAttempt()
{
    m_activeAttempt.reset();
    m_watchdogWork.cancel();
    m_watchdogWork = {};
    if (m_engine) {
        if (m_observing)
            m_engine->setConfigurationChangeHandler(nullptr);
        m_engine->stop();
        if (m_tapInstalled)
            m_engine->removeTap();
    }
    m_observing = false;
    m_tapInstalled = false;
    m_engine.reset();
    m_firstBufferAt.reset();
    m_lastBufferAt.reset();
    // A fresh id that no attempt has used: analysis blocks still queued stop matching. The sync
    // call returns once the detector has been reset.
    const Id fresh = newIdentifier();
    m_processingQueue->sync([analysis = m_analysis, fresh] {
        analysis->generation = fresh;
        analysis->detector.reset();
    });
}

std::vector<AudioCapture::Levels> AudioCapture::summarize(const AudioBuffer& buffer, double start)
{
    std::vector<Levels> out;
    summarize(buffer, start, out);
    return out;
}

// Replaces the contents of out with the levels of the buffer. An empty buffer gives an empty list,
// while a bad rate, time, stride or plane throws, which consume turns into a retry.
void AudioCapture::summarize(const AudioBuffer& buffer, double start, std::vector<Levels>& out)
{
    out.clear();
    if (buffer.frameLength == 0)
        return;
    // Capped at the number of planes a buffer can hold; channels beyond that are left out of the
    // levels.
    const std::uint32_t channels = std::min<std::uint32_t>(buffer.channelCount, AudioBuffer::maxChannels);
    bool planesPresent = true;
    for (std::uint32_t ch = 0; ch < channels; ++ch)
        planesPresent = planesPresent && buffer.planes[ch] != nullptr;
    if (!std::isfinite(buffer.sampleRate) || !(buffer.sampleRate > 0) || channels == 0 || !std::isfinite(start)
        || !planesPresent || buffer.stride == 0)
        throw AudioError("Received an invalid audio format or timestamp.");
    switch (buffer.format) {
    case AudioBuffer::SampleFormat::float32:
        cutWindows<float>(buffer, channels, start, out);
        return;
    case AudioBuffer::SampleFormat::int16:
        cutWindows<std::int16_t>(buffer, channels, start, out);
        return;
    case AudioBuffer::SampleFormat::int32:
        cutWindows<std::int32_t>(buffer, channels, start, out);
        return;
    default:
        throw AudioError("The input provides unsupported PCM (format " + std::to_string(buffer.formatCode()) + ").");
    }
}
