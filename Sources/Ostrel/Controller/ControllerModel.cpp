// Controller construction, published values, the motion connection with its recovery, the aim
// and centring.
#include "Controller/ControllerModel.h"

#include "Common/RulesMath.h"
#include "Platform/AudioDevices.h"
#include "Platform/HostClock.h"
#include "Platform/MicrophonePermission.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Turns headphone motion into an aim point and keeps that stream alive. Samples reach the
// service's callback, are posted through the scheduler to motionArrived, and go on through
// receiveMotion to the tracker, which yields the aim. When samples stop or do not begin,
// watchMotion changes the state and schedules a recovery, which restarts the stream up to a fixed
// number of times until a sample, a connection or retryMotion restores the count. Work already
// queued is disowned by number: one generation for the stream, one for centring and an ID for the
// pending recovery. Losing the stream goes through invalidateAim, so aiming by motion needs a new
// centring afterwards.
const char* const kStreamingWord = "streaming";

// These words are stored in m_source and compared as text by sourceLabel and receiveMotion, so a
// changed spelling must be changed there too.
std::string earbudWord(HeadphoneMotion::SensorLocation location)
{
    switch (location) {
    case HeadphoneMotion::SensorLocation::left:
        return "left";
    case HeadphoneMotion::SensorLocation::right:
        return "right";
    case HeadphoneMotion::SensorLocation::unknown:
        break;
    }
    return "unknown";
}

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char can hold.
std::string lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

ControllerModel::ControllerModel(QObject* parent)
    : ControllerModel(Services {}, parent)
{ }

// Fills in each service the caller left empty, then starts the periodic tick. The two time marks
// start at negative infinity, earlier than any clock reading.
ControllerModel::ControllerModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_suppressAcousticBefore(-std::numeric_limits<double>::infinity())
    , m_lastEmptyClick(-std::numeric_limits<double>::infinity())
{
    if (!m_services.makeMotion)
        m_services.makeMotion = [] { return HeadphoneMotion::makeSystem(); };
    if (!m_services.microphonePermission)
        m_services.microphonePermission = MicrophonePermission::shared();
    if (!m_services.scheduler)
        m_services.scheduler = ControllerScheduler::mainQueue();
    // Must be settled before availableInputs gets its default below, because an empty
    // availableInputs is the sign that the system's list is in use. A caller with its own input
    // list gets a server that always counts as running, without asking AudioDevices.
    if (!m_services.soundServerRunning) {
        if (m_services.availableInputs)
            m_services.soundServerRunning = [] { return true; };
        else
            m_services.soundServerRunning = [] { return AudioDevices::shared()->serverRunning(); };
    }
    if (!m_services.availableInputs)
        m_services.availableInputs = [] { return InputDevice::available(); };
    if (!m_services.defaultInput)
        m_services.defaultInput = [] { return AudioDevices::shared()->defaultInput(); };
    m_scheduler = m_services.scheduler;
    // A supplied capture is moved out of m_services, so it is reached through m_audio from here
    // on.
    m_audio = m_services.capture ? std::move(m_services.capture) : ControllerCapture::makeSystem();

    const double now = HostClock::seconds();
    m_windowStart = now;
    m_lastInputRefresh = now;

    refreshInputs(true);
    installCaptureCallbacks();
    QPointer<ControllerModel> self(this);
    // The scheduler hands back a function that cancels the timer. The QPointer turns null when
    // this object is destroyed, so a late tick does nothing.
    m_timer = m_scheduler->every(0.25, [self] {
        if (self)
            self->tick();
    });
    log("Controller ready. Audio is never recorded or transmitted.");
}

ControllerModel::~ControllerModel()
{
    if (m_timer)
        m_timer();
    cancelMotionRecovery();
    // Uses m_motion directly, since motion() would create a service merely to stop it. The
    // callbacks are cleared before the stop calls, so stopping cannot call back into an object
    // being destroyed.
    if (m_motion) {
        m_motion->onConnect = nullptr;
        m_motion->onDisconnect = nullptr;
        m_motion->stopDeviceMotionUpdates();
        m_motion->stopConnectionStatusUpdates();
    }
    if (m_audio) {
        m_audio->onMeter = nullptr;
        m_audio->onTap = nullptr;
        m_audio->onStatus = nullptr;
        m_audio->onInterrupted = nullptr;
        m_audio->stop();
    }
}

void ControllerModel::prepareForTermination()
{
    if (m_timer) {
        m_timer();
        // Cleared so that the destructor does not cancel the same timer a second time.
        m_timer = nullptr;
    }
    // Skipped when motion was not asked for, because stopMotion would otherwise create the service
    // through motion().
    if (m_motionWanted)
        stopMotion();
    stopMicrophone();
}

// ---- Notification -------------------------------------------------------------------------

void ControllerModel::notify()
{
    emit changed();
}

void ControllerModel::setMotionState(const std::string& state, const std::string& message)
{
    // State and message are both stored before the first signal, so a listener sees a matching
    // pair. Readiness is signalled too because canAim depends on the state.
    m_motionState = state;
    m_motionMessage = message;
    emit motionStateChanged();
    emit readinessChanged();
    notify();
}

void ControllerModel::setAim(AimPoint point)
{
    m_aim = point;
    emit aimChanged();
    notify();
}

void ControllerModel::setNeedsCenter(bool value)
{
    m_needsCenter = value;
    emit readinessChanged();
    notify();
}

void ControllerModel::setCentering(bool value)
{
    m_centering = value;
    emit centeringChanged();
    emit readinessChanged();
    notify();
}

// ---- Derived values -----------------------------------------------------------------------

bool ControllerModel::canAim() const
{
    // Mouse aiming needs neither a stream nor a centre. Motion aiming needs live samples and a
    // stored reference.
    return m_mouseMode || (m_motionState == kStreamingWord && !m_needsCenter);
}

std::string ControllerModel::sourceLabel() const
{
    if (m_source == "left")
        return "Left";
    if (m_source == "right")
        return "Right";
    return "No data";
}

// ---- Settings -----------------------------------------------------------------------------

void ControllerModel::setMouseMode(bool on)
{
    // The mode has to change before invalidateAim, which derives the need for centring from it:
    // mouse mode clears the need, motion mode sets it.
    m_mouseMode = on;
    emit mouseModeChanged();
    emit readinessChanged();
    notify();
    invalidateAim();
    setAim({ 0, 0 });
    m_shotMarks.clear();
    emit shotMarksChanged();
    notify();
    log(on ? "Mouse aiming enabled. Audio input remains independent."
           : "AirPods aiming enabled. Center before shooting.");
}

void ControllerModel::applyAimSettings()
{
    m_tracker.sensitivity = m_sensitivity;
    m_tracker.smoothing = m_smoothing;
    m_tracker.horizontalAxis = m_horizontalAxis;
    m_tracker.invertX = m_invertX;
    m_tracker.invertY = m_invertY;
    // Samples and the current point were computed with the old settings, so they are dropped. The
    // reference stays, so changing a setting does not force a new centring.
    m_tracker.samples.clear();
    m_tracker.currentPoint.reset();
    notify();
}

void ControllerModel::setSensitivity(double value)
{
    m_sensitivity = value;
    applyAimSettings();
}

void ControllerModel::setSmoothing(double value)
{
    m_smoothing = value;
    applyAimSettings();
}

void ControllerModel::setHorizontalAxis(AimHorizontalAxis axis)
{
    m_horizontalAxis = axis;
    applyAimSettings();
}

void ControllerModel::setInvertX(bool on)
{
    m_invertX = on;
    applyAimSettings();
}

void ControllerModel::setInvertY(bool on)
{
    m_invertY = on;
    applyAimSettings();
}

void ControllerModel::setCompensationMs(double ms)
{
    m_compensationMs = ms;
    notify();
}

// ---- Motion connection --------------------------------------------------------------------

HeadphoneMotion& ControllerModel::motion()
{
    // Created on first use. A factory that returns null falls back to LinuxHeadphoneMotion, so the
    // returned reference is always valid.
    if (!m_motion) {
        m_motion = m_services.makeMotion();
        if (!m_motion)
            m_motion = std::make_unique<LinuxHeadphoneMotion>();
        QPointer<ControllerModel> self(this);
        std::shared_ptr<ControllerScheduler> scheduler = m_scheduler;
        // The callback holds its own share of the scheduler, so it can post without reading this
        // object's members. The QPointer is tested when the posted work runs.
        m_motion->onConnect = [self, scheduler] {
            scheduler->post([self] {
                if (self)
                    self->motionConnected();
            });
        };
        m_motion->onDisconnect = [self, scheduler] {
            scheduler->post([self] {
                if (self)
                    self->motionDisconnected();
            });
        };
    }
    return *m_motion;
}

HeadphoneMotion::Authorization ControllerModel::motionAuthorization()
{
    return motion().authorizationStatus();
}

void ControllerModel::retryMotion()
{
    cancelMotionRecovery();
    m_automaticMotionRetries = 0;
    // Set before startMotionStream, which returns at once while motion is not wanted.
    m_motionWanted = true;
    notify();
    // Stops a running stream first, so that startMotionStream finds it inactive and requests a new
    // one.
    resetMotionStream();
    if (!motion().isConnectionStatusActive())
        motion().startConnectionStatusUpdates();
    refreshInputs(false);
    log("Looking for AirPods motion. First check the connection while wearing them.");
    startMotionStream();
}

void ControllerModel::stopMotion()
{
    // Cleared first: samples and connection events still in the queue check this flag and are
    // dropped.
    m_motionWanted = false;
    notify();
    cancelMotionRecovery();
    m_automaticMotionRetries = 0;
    resetMotionStream();
    motion().stopConnectionStatusUpdates();
    setMotionState("idle", "Sensors stopped.");
}

void ControllerModel::resetMotionStream()
{
    // Raised before the stop, so samples already posted under the old number are discarded by
    // motionArrived.
    ++m_motionGeneration;
    motion().stopDeviceMotionUpdates();
    m_motionRequestedAt.reset();
    m_lastMotionArrival.reset();
    m_source = "unknown";
    m_hz = 0;
    m_motionAgeMs = 0;
    m_yaw = 0;
    m_pitch = 0;
    m_roll = 0;
    notify();
    m_samplesInWindow = 0;
    // The count and the window start are reset together, otherwise the next rate would spread new
    // samples over the old stream's time.
    m_windowStart = HostClock::seconds();
    invalidateAim();
}

void ControllerModel::startMotionStream()
{
    if (!m_motionWanted)
        return;
    HeadphoneMotion& service = motion();
    const HeadphoneMotion::Authorization authorization = service.authorizationStatus();
    if (authorization == HeadphoneMotion::Authorization::restricted
        || authorization == HeadphoneMotion::Authorization::denied) {
        setMotionState("denied", "Allow Motion & Fitness for Pimlox in System Settings.");
        cancelMotionRecovery();
        return;
    }
    const double now = HostClock::seconds();
    // watchMotion measures its five seconds of waiting in the "starting" state from this moment.
    m_motionRequestedAt = now;
    if (!service.isDeviceMotionAvailable()) {
        setMotionState("unavailable",
            "Waiting for motion. Connect AirPods to your Mac. If you are holding one, check Automatic Ear Detection.");
    } else if (!service.isDeviceMotionActive()) {
        // The callback carries this number. If a reset raised it from 4 to 5, this start uses 6,
        // and samples marked 6 are accepted until the next reset or start.
        const std::uint64_t generation = ++m_motionGeneration;
        setMotionState("starting", "Waiting for motion samples…");
        QPointer<ControllerModel> self(this);
        std::shared_ptr<ControllerScheduler> scheduler = m_scheduler;
        service.startDeviceMotionUpdates(
            [self, scheduler, generation](
                const std::optional<HeadphoneMotion::Sample>& sample, const std::optional<std::string>& error) {
                // On the service's queue: only take the arrival time and hand over.
                const double arrival = HostClock::seconds();
                // Sample and error arrive as references, so the posted closure captures copies
                // that outlast the callback.
                scheduler->post([self, generation, sample, error, arrival] {
                    if (self)
                        self->motionArrived(generation, sample, error, arrival);
                });
            });
    } else if (m_lastMotionArrival && now - *m_lastMotionArrival < 0.65) {
        // Samples are already flowing, so no recovery is needed.
        return;
    }
    // Acts as a deadline: the next sample cancels it through receiveMotion. If a recovery is
    // already pending, that one keeps its time.
    scheduleMotionRecovery(5.0);
}

void ControllerModel::motionArrived(std::uint64_t generation, const std::optional<HeadphoneMotion::Sample>& sample,
    const std::optional<std::string>& error, double arrival)
{
    // Drops results from a stream that has been stopped or replaced since they were posted.
    if (!m_motionWanted || generation != m_motionGeneration)
        return;
    if (error) {
        setMotionState("error", *error);
        invalidateAim();
        scheduleMotionRecovery(5.0);
    } else if (sample) {
        receiveMotion(*sample, arrival);
    }
}

void ControllerModel::receiveMotion(const HeadphoneMotion::Sample& sample, double arrival)
{
    // A sample proves the stream works, so the pending recovery is cancelled and the full number
    // of retries is available again.
    cancelMotionRecovery();
    m_automaticMotionRetries = 0;
    const std::string word = earbudWord(sample.location);
    // The stored reference belongs to one earbud's orientation, so another source needs a new
    // centring. The first sample after a reset also passes here, from "unknown", but without the
    // log line.
    if (word != m_source) {
        if (m_source != "unknown")
            log("The motion source changed to the other earbud. Center again.");
        m_source = word;
        notify();
        invalidateAim();
    }
    m_lastMotionArrival = arrival;
    ++m_samplesInWindow;
    setMotionState(kStreamingWord, "Receiving motion · " + lowercase(sourceLabel()) + ".");
    const double toDegrees = 180 / std::numbers::pi;
    // The degrees are for the published angles; aiming uses the quaternion. For example, 0.5 rad
    // becomes about 28.6.
    m_yaw = sample.yaw * toDegrees;
    m_pitch = sample.pitch * toDegrees;
    m_roll = sample.roll * toDegrees;
    const Quaternion q { sample.qx, sample.qy, sample.qz, sample.qw };
    const double t = sample.timestamp;
    // Arrival and timestamp are subtracted as seconds of one clock: 100.020 minus 100.000 gives an
    // age of 20 ms.
    const double age = (arrival - t) * 1000;
    // A NaN age reads as 0 as well: never below 0.
    m_motionAgeMs = age > 0 ? age : 0;
    notify();
    // In mouse mode the samples still keep the stream state and the readings current, but they do
    // not move the aim.
    if (!m_mouseMode) {
        // When the tracker gives no point, the previous aim stays.
        if (const std::optional<AimPoint> p = m_tracker.ingest(q, t, m_source))
            setAim(*p);
        setNeedsCenter(!m_tracker.reference.has_value());
        processReloadGesture(q, t, m_source);
    }
}

void ControllerModel::watchMotion(double now)
{
    const double elapsed = now - m_windowStart;
    if (elapsed >= 1.0) {
        // Divides by the time that really passed, as ticks do not land exactly on one second: 30
        // samples in 1.25 s give 24 Hz.
        m_hz = double(m_samplesInWindow) / elapsed;
        m_samplesInWindow = 0;
        m_windowStart = now;
        notify();
    }
    if (m_motionWanted && m_motionState == kStreamingWord && m_lastMotionArrival) {
        const double age = now - *m_lastMotionArrival;
        if (age > 0.65) {
            setMotionState("stale",
                "Motion paused. Check the connection and Automatic Ear Detection. Attempting to restore motion "
                "samples.");
            // With "unknown" stored, the next sample counts as a new source and is not reported as
            // a switch between earbuds.
            m_source = "unknown";
            m_hz = 0;
            notify();
            invalidateAim();
            // Aims at five seconds of silence counted from the last sample: an age of 0.7 s waits
            // 4.3 s more, and an age above 4.75 s waits the minimum of 0.25 s. The state is now
            // "stale", so this branch does not repeat on the next tick.
            scheduleMotionRecovery(std::max(5.0 - age, 0.25));
        }
    }
    if (m_motionWanted && m_motionState == "starting" && m_motionRequestedAt && now - *m_motionRequestedAt > 5.0) {
        setMotionState("unavailable",
            "No data arriving. Connect AirPods to your Mac and check Automatic Ear Detection. Waiting to recover.");
        invalidateAim();
        scheduleMotionRecovery(0.25);
    }
}

void ControllerModel::scheduleMotionRecovery(double after)
{
    // At most one recovery is pending. A caller that wants a different delay must cancel the old
    // one first.
    if (!m_motionWanted || m_motionRecoveryID || motionAuthorization() != HeadphoneMotion::Authorization::authorized)
        return;
    // The ID lets runMotionRecovery recognise a callback that was cancelled or replaced but still
    // runs.
    const std::uint64_t id = m_nextRecoveryID++;
    m_motionRecoveryID = id;
    QPointer<ControllerModel> self(this);
    m_motionRecovery = m_scheduler->after(after, [self, id] {
        if (self)
            self->runMotionRecovery(id);
    });
}

void ControllerModel::cancelMotionRecovery()
{
    m_motionRecoveryID.reset();
    if (m_motionRecovery)
        m_motionRecovery();
    m_motionRecovery = nullptr;
}

void ControllerModel::runMotionRecovery(std::uint64_t id)
{
    if (!m_motionWanted || m_motionRecoveryID != id)
        return;
    m_motionRecovery = nullptr;
    // Cleared before anything below can schedule again, because scheduleMotionRecovery refuses
    // while an ID is set.
    m_motionRecoveryID.reset();
    if (motionAuthorization() != HeadphoneMotion::Authorization::authorized)
        return;
    const double now = HostClock::seconds();
    // Samples arrived recently, so the stream is left alone and checked later: a last sample 3.2 s
    // ago gives a wait of 1.8 s.
    if (m_lastMotionArrival && now - *m_lastMotionArrival < 5.0) {
        scheduleMotionRecovery(std::max(5.0 - (now - *m_lastMotionArrival), 0.25));
        return;
    }
    // No further recovery is scheduled here. A sample, a new connection or retryMotion sets the
    // count back to zero.
    if (m_automaticMotionRetries >= maximumMotionRetries) {
        setMotionState("unavailable",
            "No motion samples. Check the connection and Automatic Ear Detection, then press Retry. Still watching for "
            "a connection.");
        log("Automatic recovery paused: no motion samples are arriving.");
        return;
    }
    // resetMotionStream leaves this count alone, so it adds up across restarts. startMotionStream
    // then schedules the following check.
    ++m_automaticMotionRetries;
    resetMotionStream();
    log("Retrying motion (" + std::to_string(m_automaticMotionRetries) + "/" + std::to_string(maximumMotionRetries)
        + ").");
    startMotionStream();
}

void ControllerModel::motionConnected()
{
    if (!m_motionWanted)
        return;
    log("AirPods connected to the motion service.");
    refreshInputs(false);
    cancelMotionRecovery();
    m_automaticMotionRetries = 0;
    // The stream was not reset, so one that is still delivering samples is left running.
    startMotionStream();
}

void ControllerModel::motionDisconnected()
{
    if (!m_motionWanted)
        return;
    // The old recovery must go first, or the five-second one scheduled at the end would be
    // refused.
    cancelMotionRecovery();
    resetMotionStream();
    setMotionState("stale",
        "Motion disconnected. If you are holding an AirPod, check Automatic Ear Detection. Waiting to reconnect.");
    log("AirPods disconnected from the motion service. Center again after reconnecting.");
    refreshInputs(false);
    scheduleMotionRecovery(5.0);
}

// ---- Aim and centring ---------------------------------------------------------------------

void ControllerModel::center()
{
    if (m_mouseMode || m_motionState != kStreamingWord)
        return;
    // A second press during the countdown outdates the first callback, so the two seconds start
    // again.
    const std::uint64_t generation = ++m_centerGeneration;
    setCentering(true);
    resetReloadGesture();
    log("Aim at the center and hold still for 2 seconds.");
    QPointer<ControllerModel> self(this);
    m_scheduler->after(2.0, [self, generation] {
        if (self)
            self->finishCentering(generation);
    });
}

void ControllerModel::finishCentering(std::uint64_t generation)
{
    // The countdown was restarted, or the aim was invalidated during it; invalidateAim has then
    // already ended the centring state.
    if (generation != m_centerGeneration)
        return;
    setCentering(false);
    const double now = HostClock::seconds();
    // The last sample must be under 0.5 s old, otherwise the stored orientation may no longer
    // match how the head is held. Failing any test leaves the earlier reference unchanged.
    if (m_motionState != kStreamingWord || !m_lastMotionArrival || !(now - *m_lastMotionArrival < 0.5)
        || !m_tracker.latestQuaternion || !m_tracker.latestTime)
        return;
    // The centre is the single latest orientation, not an average over the two seconds.
    m_tracker.reference = m_tracker.latestQuaternion;
    m_tracker.currentPoint = AimPoint { 0, 0 };
    m_tracker.samples.clear();
    // The history restarts with one sample at the centre, at the time of the orientation used, so
    // no point relative to the old reference remains.
    m_tracker.samples.push_back({ *m_tracker.latestTime, { 0, 0 } });
    setNeedsCenter(false);
    setAim({ 0, 0 });
    log("Crosshair centered. Ready to aim.");
}

void ControllerModel::invalidateAim()
{
    // Forgets the tracker's state and ends a running centring, whose callback then finds a newer
    // generation. The published aim is not moved; setMouseMode does that itself.
    m_tracker.reset();
    setNeedsCenter(!m_mouseMode);
    ++m_centerGeneration;
    setCentering(false);
    resetReloadGesture();
}

void ControllerModel::mouseMoved(double x, double y)
{
    if (!m_mouseMode)
        return;
    // A pointer position that is not a number aims at the centre rather than at an edge.
    setAim({ rules::clamp(x, -1.0, 1.0, 0.0), rules::clamp(y, -1.0, 1.0, 0.0) });
}
