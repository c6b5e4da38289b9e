// Controller motion: construction, the connection life cycle with recovery, centring and aim.
#include "ControllerModelFixture.h"

using Auth = FakeHeadphoneMotion::Authorization;

// Takes the controller's motion side through its states, from idle and starting to streaming,
// stale, unavailable, denied and error, and then through centring, aiming and mouse mode. Fixture
// tests build the model with make(), request motion with retryMotion() and only then use the
// motion pointer, because the fake service doesn't exist earlier. Checks are placed just before
// and just after a deadline on the fake clock, so they pin the limit without real waiting. The
// last test uses a default-built model instead.
TEST_F(ControllerFixture, FreshModel)
{
    make();
    EXPECT_EQ(model->motionState(), "idle");
    EXPECT_EQ(model->motionMessage(), "Connect compatible AirPods and enable the sensors.");
    EXPECT_TRUE(model->needsCenter());
    EXPECT_FALSE(model->canAim());
    EXPECT_FALSE(model->canFire());
    // Comparing the whole log also proves that construction writes nothing else.
    EXPECT_EQ(log(), std::vector<std::string> { "Controller ready. Audio is never recorded or transmitted." });
    EXPECT_EQ(motionCreated, 0);
    EXPECT_EQ(model->selectedDevice(), 9u); // the AirPods input, though listed second
    EXPECT_EQ(model->audioState(), "off");
    EXPECT_EQ(model->magazine().remaining, 6);
    EXPECT_EQ(model->sourceLabel(), "No data");
}

TEST_F(ControllerFixture, StreamingRateStaleAndRecoveryAfterASample)
{
    make();
    model->retryMotion();
    EXPECT_EQ(model->motionState(), "starting");
    EXPECT_EQ(model->motionMessage(), "Waiting for motion samples…");
    EXPECT_TRUE(motion->isConnectionStatusActive());
    EXPECT_TRUE(logged("Looking for AirPods motion. First check the connection while wearing them."));

    stream(now(), 1.5);
    EXPECT_EQ(model->motionState(), "streaming");
    EXPECT_EQ(model->motionMessage(), "Receiving motion · left.");
    EXPECT_EQ(model->sourceLabel(), "Left");
    EXPECT_NEAR(model->hz(), 100, 5);
    // The 5 ms is the delay sample() puts between a sample's stamp and its delivery.
    EXPECT_NEAR(model->motionAgeMs(), 5, 1e-6);
    EXPECT_TRUE(model->needsCenter()); // not centred yet

    // A stall: the first tick more than 0.65 s after the last sample turns it stale.
    const double last = *std::optional<double>(now());
    // At 0.6 s the 0.65 s limit isn't reached yet; 0.9 s leaves the tick a quarter of a second to
    // notice that it has passed.
    until(last + 0.6);
    EXPECT_EQ(model->motionState(), "streaming");
    until(last + 0.9);
    EXPECT_EQ(model->motionState(), "stale");
    EXPECT_EQ(model->motionMessage(),
        "Motion paused. Check the connection and Automatic Ear Detection. Attempting to restore motion samples.");
    // Going stale also clears the rate and the source, so old readings aren't shown as live ones.
    EXPECT_EQ(model->hz(), 0);
    EXPECT_EQ(model->source(), "unknown");

    // Recovery restarts the stream once 5 s have passed since the last sample.
    const int startsBefore = motion->startCount();
    // The 5 s count from the last sample, not from the moment the stream was marked stale.
    until(last + 4.9);
    EXPECT_EQ(motion->startCount(), startsBefore);
    until(last + 5.1);
    EXPECT_EQ(motion->startCount(), startsBefore + 1);
    EXPECT_TRUE(logged("Retrying motion (1/3)."));
    EXPECT_EQ(model->motionState(), "starting");

    // A sample resets the retry count and cancels the pending recovery.
    stream(now(), 0.2);
    EXPECT_EQ(model->motionState(), "streaming");
    until(now() + 0.3);
    EXPECT_EQ(motion->startCount(), startsBefore + 1);
}

TEST_F(ControllerFixture, AStreamThatNeverDeliversIsRestartedThreeTimesThenGivesUp)
{
    make();
    model->retryMotion();
    const double requested = now();
    struct Step
    {
        double at;
        const char* line;
    };
    // Each restart gets its own wait of about 5 s, so the check points lie a little after 5, 10
    // and 15 s. The fourth wait ends near 20 s with no attempts left, which is why giving up is
    // checked at 20.5 s.
    for (const Step& s : { Step { 5.1, "Retrying motion (1/3)." }, Step { 10.2, "Retrying motion (2/3)." },
             Step { 15.3, "Retrying motion (3/3)." } }) {
        // Measured from the request, so the margins of earlier steps don't add up.
        until(requested + s.at);
        EXPECT_TRUE(logged(s.line)) << s.line;
        EXPECT_EQ(model->motionState(), "starting");
    }
    until(requested + 20.5);
    EXPECT_EQ(model->motionState(), "unavailable");
    EXPECT_EQ(model->motionMessage(),
        "No motion samples. Check the connection and Automatic Ear Detection, then press Retry. Still watching for a "
        "connection.");
    EXPECT_TRUE(logged("Automatic recovery paused: no motion samples are arriving."));
    // Nearly 40 s more without another start shows that giving up is final until the user retries.
    const int starts = motion->startCount();
    until(requested + 60);
    EXPECT_EQ(motion->startCount(), starts);
    EXPECT_EQ(scheduler->pendingTimers(), 1); // only the housekeeping tick

    // The user's retry starts counting again.
    model->retryMotion();
    EXPECT_EQ(model->motionState(), "starting");
    until(now() + 5.1);
    EXPECT_TRUE(logged("Retrying motion (1/3)."));
}

TEST_F(ControllerFixture, UnavailableDeniedAndUndetermined)
{
    // Must come before the first retryMotion(), when the factory copies it into the fake.
    motionAvailable = false;
    make();
    model->retryMotion();
    EXPECT_EQ(model->motionState(), "unavailable");
    EXPECT_EQ(model->motionMessage(),
        "Waiting for motion. Connect AirPods to your Mac. If you are holding one, check Automatic Ear Detection.");
    until(now() + 5.1);
    EXPECT_TRUE(logged("Retrying motion (1/3)."));
    // The retry runs although the service is unavailable, and leaves the state as it was.
    EXPECT_EQ(model->motionState(), "unavailable");
    model->stopMotion();
    EXPECT_EQ(model->motionState(), "idle");
    EXPECT_EQ(model->motionMessage(), "Sensors stopped.");
    EXPECT_FALSE(motion->isConnectionStatusActive());

    // Set on the fake itself because the model goes on using the same object after stopMotion();
    // the fixture's motionAuthorization would reach only a newly created one.
    motion->authorization = Auth::denied;
    model->retryMotion();
    EXPECT_EQ(model->motionState(), "denied");
    EXPECT_EQ(model->motionMessage(), "Allow Motion & Fitness for Pimlox in System Settings.");
    // Only the housekeeping tick is left: a denial schedules no recovery.
    EXPECT_EQ(scheduler->pendingTimers(), 1);

    motion->authorization = Auth::notDetermined;
    motion->available = true;
    model->retryMotion();
    const double requested = now();
    EXPECT_EQ(model->motionState(), "starting");
    EXPECT_EQ(scheduler->pendingTimers(), 1); // no recovery without authorization
    // With no recovery timer pending, the tick has to end this wait: the state still holds at 5.0
    // s and has changed by 5.3 s.
    until(requested + 5.0);
    EXPECT_EQ(model->motionState(), "starting");
    until(requested + 5.3);
    EXPECT_EQ(model->motionState(), "unavailable");
    EXPECT_EQ(model->motionMessage(),
        "No data arriving. Connect AirPods to your Mac and check Automatic Ear Detection. Waiting to recover.");
    const int starts = motion->startCount();
    until(requested + 30);
    EXPECT_EQ(motion->startCount(), starts);
}

TEST_F(ControllerFixture, ErrorsConnectionEventsAndStaleSubscriptions)
{
    make();
    readyToAim();
    motion->deliverError("The sensor stopped.");
    // Deliveries reach the model as posted work, so the state is checked only after this has run.
    scheduler->runPosted();
    EXPECT_EQ(model->motionState(), "error");
    EXPECT_EQ(model->motionMessage(), "The sensor stopped.");
    EXPECT_FALSE(model->canAim());

    model->retryMotion();
    // A sample still in flight from the cancelled subscription is dropped.
    motion->deliverToPrevious(FakeHeadphoneMotion::turned(0, 0, now()));
    scheduler->runPosted();
    EXPECT_EQ(model->motionState(), "starting");

    stream(now(), 0.3);
    motion->disconnect();
    scheduler->runPosted();
    EXPECT_EQ(model->motionState(), "stale");
    EXPECT_EQ(model->motionMessage(),
        "Motion disconnected. If you are holding an AirPod, check Automatic Ear Detection. Waiting to reconnect.");
    EXPECT_TRUE(logged("AirPods disconnected from the motion service. Center again after reconnecting."));

    motion->connect();
    scheduler->runPosted();
    EXPECT_TRUE(logged("AirPods connected to the motion service."));
    EXPECT_EQ(model->motionState(), "starting");

    // Connection events while motion is not wanted change nothing.
    model->stopMotion();
    // stopMotion() switched these updates off, so the test turns them on again to let events
    // through. What is checked is then the model ignoring them, not the fake staying silent.
    motion->startConnectionStatusUpdates();
    const auto before = log();
    motion->disconnect();
    motion->connect();
    scheduler->runPosted();
    EXPECT_EQ(model->motionState(), "idle");
    EXPECT_EQ(log(), before);
}

TEST_F(ControllerFixture, EarbudSwitchAndSampleTimes)
{
    make();
    readyToAim();
    // readyToAim() streamed from the left earbud, so one right sample is a switch and drops the
    // centring.
    sample(now(), 0, 0, Location::right);
    EXPECT_TRUE(logged("The motion source changed to the other earbud. Center again."));
    EXPECT_TRUE(model->needsCenter());
    EXPECT_EQ(model->sourceLabel(), "Right");

    // A timestamp later than its arrival reads as no delay.
    until(now() + 0.01);
    // The stamp lies 0.2 s ahead of the clock, and the age is held at 0 instead of going negative.
    motion->deliver(FakeHeadphoneMotion::turned(0, 0, now() + 0.2, Location::right));
    scheduler->runPosted();
    EXPECT_EQ(model->motionAgeMs(), 0);

    // After a reset the first earbud sample invalidates without a log line.
    model->retryMotion();
    // The line is already in the log from the switch above, so only its count can show that no new
    // one was added.
    const auto before = count("The motion source changed to the other earbud. Center again.");
    sample(now(), 0, 0, Location::left);
    EXPECT_EQ(count("The motion source changed to the other earbud. Center again."), before);
    EXPECT_EQ(model->motionMessage(), "Receiving motion · left.");
}

TEST_F(ControllerFixture, CentringHoldsTwoSecondsAndOnlyTheLatestCompletes)
{
    make();
    // Refused while not streaming and in mouse mode.
    model->center();
    EXPECT_FALSE(model->centering());
    model->retryMotion();
    stream(now(), 0.5);
    model->setMouseMode(true);
    model->center();
    EXPECT_FALSE(model->centering());
    model->setMouseMode(false);

    const double first = now();
    model->center();
    EXPECT_TRUE(model->centering());
    EXPECT_FALSE(model->canFire());
    EXPECT_TRUE(logged("Aim at the center and hold still for 2 seconds."));
    stream(now(), 1.0);
    // The second hold starts about 1 s into the first, so it ends about 3 s after `first`. The
    // stream below stops near 2.5 s, when the first hold would be over and the second is still
    // running.
    const double second = now();
    model->center();
    stream(now(), 1.5); // past the first hold's end
    EXPECT_LT(first + 2.0, now());
    EXPECT_TRUE(model->centering());
    EXPECT_TRUE(model->needsCenter());
    stream(now(), second + 2.05 - now());
    EXPECT_FALSE(model->centering());
    EXPECT_FALSE(model->needsCenter());
    EXPECT_TRUE(model->canAim());
    EXPECT_EQ(model->aim(), (AimPoint { 0, 0 }));
    // Both holds would write the same line, so a count of one shows that the replaced hold never
    // completed.
    EXPECT_EQ(count("Crosshair centered. Ready to aim."), 1);
}

TEST_F(ControllerFixture, CentringFailsSilentlyOnASwitchOrAnOldSample)
{
    make();
    model->retryMotion();
    stream(now(), 0.5);
    model->center();
    stream(now(), 1.0);
    sample(now(), 0, 0, Location::right);
    EXPECT_FALSE(model->centering()); // the invalidation ended the hold
    // Carries the clock to about 2.5 s after center(), past the end of the cancelled hold, to show
    // that it doesn't complete late.
    stream(now(), 1.5, 0, 100, Location::right);
    EXPECT_TRUE(model->needsCenter());
    EXPECT_FALSE(logged("Crosshair centered. Ready to aim."));

    // The last sample 0.5 s old when the hold ends.
    model->center();
    stream(now(), 1.5, 0, 100, Location::right);
    // Samples stopped about 1.5 s into the hold, and this moves on to about 2.1 s. The last one is
    // then still younger than the 0.65 s that make motion stale, so the refusal comes from
    // centring's own, tighter limit on sample age.
    until(now() + 0.6);
    EXPECT_FALSE(model->centering());
    EXPECT_TRUE(model->needsCenter());
    EXPECT_FALSE(logged("Crosshair centered. Ready to aim."));
}

TEST_F(ControllerFixture, MouseModeAndAimSettings)
{
    make();
    readyToAim();
    model->fire(std::nullopt);
    ASSERT_EQ(model->shotMarks().size(), 1u);

    model->setMouseMode(true);
    EXPECT_TRUE(model->canAim());
    EXPECT_FALSE(model->needsCenter());
    EXPECT_TRUE(model->shotMarks().empty());
    model->mouseMoved(1.7, -3);
    // Each axis is clamped to the range -1 to 1, so 1.7 becomes 1 and -3 becomes -1.
    EXPECT_EQ(model->aim(), (AimPoint { 1, -1 }));
    model->fire(std::nullopt);
    // Assigning the same value again still resets the aim and clears the marks.
    model->setMouseMode(true);
    EXPECT_EQ(model->aim(), (AimPoint { 0, 0 }));
    EXPECT_TRUE(model->shotMarks().empty());
    // Two lines for two assignments: the repeated one isn't skipped as unchanged.
    EXPECT_EQ(count("Mouse aiming enabled. Audio input remains independent."), 2);

    model->setMouseMode(false);
    EXPECT_TRUE(logged("AirPods aiming enabled. Center before shooting."));
    EXPECT_FALSE(model->canAim());
    // Outside mouse mode the pointer is ignored and the aim stays where it was.
    model->mouseMoved(0.5, 0.5);
    EXPECT_EQ(model->aim(), (AimPoint { 0, 0 }));

    // A settings change keeps the centring; the next point is the raw target.
    model->center();
    stream(now(), 2.05);
    ASSERT_TRUE(model->canAim());
    model->setSmoothing(1.0);
    model->setSensitivity(2.0);
    EXPECT_TRUE(model->canAim());
    // One sample must reach the target: a yaw of 6.25 at sensitivity 2.0 puts x at 0.5 at once,
    // not at a point between there and the old aim of 0.
    sample(now(), 6.25);
    EXPECT_NEAR(model->aim().x, 0.5, 1e-9);
}

TEST(ControllerModelOnLinux, NoMotionServiceMeansUnavailableAndMouseModeServes)
{
    testsupport::app();
    auto model = std::make_unique<ControllerModel>();
    model->retryMotion();
    EXPECT_EQ(model->motionState(), "unavailable");
    EXPECT_EQ(model->motionMessage(),
        "Waiting for motion. Connect AirPods to your Mac. If you are holding one, check Automatic Ear Detection.");
    EXPECT_FALSE(model->canAim());
    // Mouse aiming needs neither motion samples nor centring, so it works although motion is
    // unavailable.
    model->setMouseMode(true);
    EXPECT_TRUE(model->canAim());
    // Stops motion, the microphone and the tick while the model still exists; the spin after the
    // reset then gives leftover work a chance to run.
    model->prepareForTermination();
    model.reset();
    testsupport::spinFor(20); // cancelled deferred work must not touch the destroyed model
}
