// A controller on a fake clock, fake scheduler, scripted motion, fake capture and fake permission.
#pragma once

#include "Controller/ControllerModel.h"
#include "Platform/HostClock.h"
#include "Platform/MicrophonePermission.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Puts a ControllerModel in a world the test controls: make() hands it fakes as services, and
// FakeCapture records the calls it receives and lets the test fire the callbacks. Time moves only
// through the scheduler, and sample() also runs posted work, so the model has handled a sample
// before the test looks at it. The input list, default input and sound server flag are read
// through lambdas on each request, so a test can change them after make() too.
class FakeCapture final : public ControllerCapture
{
public:
    std::vector<std::pair<std::uint32_t, double>> starts;
    int stops = 0;
    std::vector<double> thresholds;
    std::string failWith; // start throws this message when set

    void start(std::uint32_t device, double threshold) override
    {
        if (!failWith.empty())
            throw AudioCapture::AudioError(failWith);
        // Recorded after the throw, so a failed start leaves no entry in starts.
        starts.emplace_back(device, threshold);
        // Reported from inside start, so the handler runs before the caller has control back.
        if (onStatus)
            onStatus("Starting the selected input; waiting for audio samples…");
    }
    void stop() override { ++stops; }
    void updateThreshold(double threshold) override { thresholds.push_back(threshold); }
};

class ControllerFixture : public ::testing::Test
{
protected:
    using Location = HeadphoneMotion::SensorLocation;
    static constexpr double start = 1000.0;

    std::shared_ptr<FakeHostClock> clock = std::make_shared<FakeHostClock>(start);
    std::shared_ptr<FakeControllerScheduler> scheduler = std::make_shared<FakeControllerScheduler>();
    std::shared_ptr<FakeMicrophonePermission> permission
        = std::make_shared<FakeMicrophonePermission>(MicrophonePermission::Status::authorized);
    std::vector<InputDevice> inputs { { 7, "Built-in Microphone" }, { 9, "AirPods Pro" }, { 11, "USB Mic" } };
    std::uint32_t defaultInput = 7;
    bool soundServerRunning = true;
    // Null until the model first asks for a motion service, which make() alone doesn't cause. The
    // model's side owns the object, so this pointer must not be used once the model is gone.
    FakeHeadphoneMotion* motion = nullptr;
    int motionCreated = 0;
    // Copied into the fake when it is created, as is motionAvailable; after that, change the
    // values through the motion pointer.
    FakeHeadphoneMotion::Authorization motionAuthorization = FakeHeadphoneMotion::Authorization::authorized;
    bool motionAvailable = true;
    FakeCapture* capture = nullptr;
    std::unique_ptr<ControllerModel> model;

    void SetUp() override
    {
        testsupport::app();
        // Installed before a test can call make(), so the model is built on fake time.
        HostClock::setShared(clock);
    }

    void TearDown() override
    {
        // The model goes first, while the fake clock is still installed.
        model.reset();
        HostClock::setShared(nullptr);
    }

    ControllerModel& make()
    {
        ControllerModel::Services services;
        services.makeMotion = [this] {
            auto fake = std::make_unique<FakeHeadphoneMotion>();
            fake->authorization = motionAuthorization;
            fake->available = motionAvailable;
            motion = fake.get();
            ++motionCreated;
            return fake;
        };
        auto fakeCapture = std::make_unique<FakeCapture>();
        // Taken before the move below, which empties fakeCapture.
        capture = fakeCapture.get();
        services.capture = std::move(fakeCapture);
        services.microphonePermission = permission;
        services.scheduler = scheduler;
        services.availableInputs = [this] { return inputs; };
        services.defaultInput = [this] { return defaultInput; };
        services.soundServerRunning = [this] { return soundServerRunning; };
        model = std::make_unique<ControllerModel>(std::move(services));
        return *model;
    }

    double now() const { return clock->now(); }
    // Lets time pass to `time`, running ticks and deferred work due on the way.
    void until(double time) { scheduler->runUntil(time); }
    void wait(double seconds) { until(now() + seconds); }

    // One sample taken at `t`, arriving 5 ms later.
    void sample(double t, double yaw = 0, double pitch = 0, Location location = Location::left)
    {
        // Moving the clock first runs the ticks due before the sample arrives, as they would in
        // real time. The stamp stays at t, so the model sees an age of 5 ms.
        until(t + 0.005);
        motion->deliver(FakeHeadphoneMotion::turned(yaw, pitch, t, location));
        scheduler->runPosted();
    }
    // Samples at `hz` from `from` for `seconds` (times built as from + k / hz), at one attitude.
    void stream(double from, double seconds, double yaw = 0, double hz = 100, Location location = Location::left)
    {
        // The count is cut to a whole number and the last sample falls one period before the end:
        // 0.5 s at 100 Hz gives 50 samples, the last stamped at from + 0.49, with the clock left
        // at from + 0.495.
        const int n = int(seconds * hz);
        for (int k = 0; k < n; ++k)
            sample(from + k / hz, yaw, 0, location);
    }

    // Motion streaming from the left earbud and the crosshair centred.
    void readyToAim()
    {
        // Centring is refused until motion streams, hence the first half second; the second stream
        // outlasts the 2 s hold.
        model->retryMotion();
        stream(now(), 0.5);
        model->center();
        stream(now(), 2.05);
        ASSERT_TRUE(model->canAim());
    }

    std::vector<std::string> log() const
    {
        std::vector<std::string> lines;
        for (const ControllerEvent& e : model->events())
            lines.push_back(e.text);
        return lines;
    }
    // Compares whole lines, and only those still held: the log keeps the eight newest, so an older
    // line may already be gone.
    bool logged(const std::string& text) const
    {
        const auto lines = log();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    int count(const std::string& text) const
    {
        const auto lines = log();
        return int(std::count(lines.begin(), lines.end(), text));
    }
};
