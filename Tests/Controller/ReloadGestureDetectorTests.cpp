// Reload gesture: arming, the turn and return with its time limits, cooldown and resets.
#include "Controller/ReloadGestureDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using Phase = ReloadGestureDetector::Phase;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Quaternion turned(double degrees)
{
    return Quaternion::fromAxisAngle(0, 0, 1, degrees * std::numbers::pi / 180);
}

// Feeds samples at 100 Hz, sample k at time k / 100, from `from` to `to` inclusive, all at one
// angle; returns how many reloads completed.
int hold(ReloadGestureDetector& d, double degrees, int from, int to, const std::string& source = "left")
{
    int done = 0;
    for (int k = from; k <= to; ++k)
        done += d.process(turned(degrees), k / 100.0, source) ? 1 : 0;
    return done;
}

// A detector armed at rest (0 degrees) after samples 0 ... 20.
ReloadGestureDetector armed()
{
    ReloadGestureDetector d;
    hold(d, 0, 0, 20);
    EXPECT_EQ(d.phase, Phase::armed);
    return d;
}

} // namespace

TEST(ReloadGesture, ArmsAfterAStillStretch)
{
    ReloadGestureDetector d;
    hold(d, 0, 0, 17);
    EXPECT_EQ(d.phase, Phase::settling);
    hold(d, 5, 18, 18); // within 8 degrees of the settling pose, 0.18 s after it
    EXPECT_EQ(d.phase, Phase::armed);
    EXPECT_EQ(d.progress, 0);

    ReloadGestureDetector moving;
    hold(moving, 0, 0, 10);
    hold(moving, 10, 11, 11); // moved more than 8 degrees: the still stretch restarts
    hold(moving, 10, 12, 28);
    EXPECT_EQ(moving.phase, Phase::settling);
    hold(moving, 10, 29, 29);
    EXPECT_EQ(moving.phase, Phase::armed);
}

TEST(ReloadGesture, TurnAndReturn)
{
    struct Case
    {
        const char* what;
        double peak;
        int holdSamples; // samples spent at the peak, 10 ms each
        bool reloads;
        Phase after;
    };
    const Case cases[] = {
        { "90 and back after 0.3 s", 90, 30, true, Phase::cooldown },
        { "90 and back within 0.15 s", 90, 15, false, Phase::settling },
        { "60 and back never reloads", 60, 30, false, Phase::settling },
    };
    for (const Case& c : cases) {
        ReloadGestureDetector d = armed();
        int done = hold(d, c.peak, 21, 20 + c.holdSamples);
        done += hold(d, 0, 21 + c.holdSamples, 21 + c.holdSamples);
        EXPECT_EQ(done, c.reloads ? 1 : 0) << c.what;
        EXPECT_EQ(d.phase, c.after) << c.what;
    }
}

TEST(ReloadGesture, ProgressFollowsTheTurn)
{
    ReloadGestureDetector d = armed();
    hold(d, 60, 21, 21);
    EXPECT_EQ(d.phase, Phase::outward);
    EXPECT_NEAR(d.progress, 60.0 / 80 * 0.5, 1e-9);
    hold(d, 90, 22, 22);
    EXPECT_EQ(d.phase, Phase::returning);
    EXPECT_NEAR(d.progress, 0.5, 1e-9);
    hold(d, 50, 23, 23);
    EXPECT_NEAR(d.progress, 0.75, 1e-9);

    ReloadGestureDetector jump = armed();
    hold(jump, 85, 21, 21);
    EXPECT_EQ(jump.phase, Phase::returning);
    EXPECT_NEAR(jump.progress, 0.5, 1e-9);
}

TEST(ReloadGesture, TimeLimits)
{
    // 80 degrees reached only 1.3 s after passing 45: back to settling after 1.2 s.
    ReloadGestureDetector slow = armed();
    hold(slow, 50, 21, 141);
    EXPECT_EQ(slow.phase, Phase::outward);
    hold(slow, 50, 142, 142); // 1.21 s after the start
    EXPECT_EQ(slow.phase, Phase::settling);

    // Holding the turned position: settling at the first sample after 2.5 s.
    ReloadGestureDetector held = armed();
    hold(held, 90, 21, 271);
    EXPECT_EQ(held.phase, Phase::returning);
    hold(held, 90, 272, 272);
    EXPECT_EQ(held.phase, Phase::settling);
}

TEST(ReloadGesture, CooldownSwallowsAGestureAndThenSettles)
{
    ReloadGestureDetector d = armed();
    hold(d, 90, 21, 50);
    ASSERT_EQ(hold(d, 0, 51, 51), 1); // completion at 0.51
    // A whole turn and return inside the 0.8 s cooldown does nothing.
    int done = hold(d, 0, 52, 60) + hold(d, 90, 61, 100) + hold(d, 0, 101, 130);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(d.phase, Phase::cooldown);
    EXPECT_EQ(d.progress, 1);
    hold(d, 0, 131, 131); // 0.80 s after completion
    EXPECT_EQ(d.phase, Phase::settling);
}

TEST(ReloadGesture, GapsSourcesAndInvalidSamples)
{
    // A gap of 0.4 s abandons a gesture in progress.
    ReloadGestureDetector gap = armed();
    hold(gap, 60, 21, 21);
    hold(gap, 60, 61, 61);
    EXPECT_EQ(gap.phase, Phase::settling);
    EXPECT_FALSE(gap.neutralPose);

    // A gap during cooldown keeps the cooldown running.
    ReloadGestureDetector cooling = armed();
    hold(cooling, 90, 21, 50);
    ASSERT_EQ(hold(cooling, 0, 51, 51), 1);
    hold(cooling, 0, 91, 91);
    EXPECT_EQ(cooling.phase, Phase::cooldown);

    // Another earbud abandons the gesture.
    ReloadGestureDetector other = armed();
    hold(other, 60, 21, 21);
    hold(other, 60, 22, 22, "right");
    EXPECT_EQ(other.phase, Phase::settling);

    // Invalid samples forget everything, the cooldown too.
    for (const Quaternion& q : { Quaternion { kNaN, 0, 0, 1 }, Quaternion { 0, 0, 0, 0 } }) {
        ReloadGestureDetector bad = cooling;
        EXPECT_FALSE(bad.process(q, 0.92, "left"));
        EXPECT_EQ(bad.phase, Phase::settling);
        EXPECT_FALSE(bad.completionTime);
        EXPECT_FALSE(bad.previousTime);
    }
    ReloadGestureDetector badTime = cooling;
    EXPECT_FALSE(badTime.process(turned(0), kNaN, "left"));
    EXPECT_FALSE(badTime.completionTime);

    // Time going backwards is a full reset.
    ReloadGestureDetector back = cooling;
    back.process(turned(0), 0.10, "left");
    EXPECT_FALSE(back.completionTime);
    EXPECT_EQ(back.phase, Phase::settling);
}

TEST(ReloadGesture, DuplicateTimeIsIgnored)
{
    ReloadGestureDetector d = armed();
    hold(d, 60, 21, 21);
    const ReloadGestureDetector before = d;
    EXPECT_FALSE(d.process(turned(0), 0.21, "left"));
    EXPECT_EQ(d.phase, before.phase);
    EXPECT_EQ(d.progress, before.progress);
    EXPECT_EQ(d.maximumExcursion, before.maximumExcursion);
}

TEST(ReloadGesture, NegatedQuaternionsGiveTheSameResults)
{
    ReloadGestureDetector a, b;
    std::vector<double> path;
    for (int k = 0; k <= 20; ++k)
        path.push_back(0);
    for (int k = 0; k < 30; ++k)
        path.push_back(90);
    path.push_back(0);
    for (std::size_t k = 0; k < path.size(); ++k) {
        const bool ra = a.process(turned(path[k]), k / 100.0, "left");
        const bool rb = b.process(turned(path[k]).negated(), k / 100.0, "left");
        ASSERT_EQ(ra, rb);
        ASSERT_EQ(a.phase, b.phase);
        ASSERT_NEAR(a.progress, b.progress, 1e-12);
    }
    EXPECT_EQ(a.phase, Phase::cooldown);
}

TEST(ReloadGesture, ArmedNeutralPoseDrifts)
{
    ReloadGestureDetector d = armed();
    hold(d, 40, 21, 39);
    EXPECT_EQ(d.phase, Phase::armed);
    hold(d, 40, 40, 40); // rested 0.19 s at 40 degrees: the new neutral pose
    EXPECT_NEAR(ReloadGestureDetector::angleDegrees(*d.neutralPose, turned(40)), 0, 1e-6);
    hold(d, 90, 41, 41); // only 50 degrees from the new neutral pose
    EXPECT_EQ(d.phase, Phase::outward);
    EXPECT_STREQ(ReloadGestureDetector::name(Phase::returning), "returning");
    EXPECT_EQ(ReloadGestureDetector::parse("cooldown"), Phase::cooldown);
}

TEST(ReloadGesture, ThePoseIsTheSampleDividedByItsLength)
{
    // Times the reciprocal of its length, (0, 0, 0, 49) would be 0.9999999999999999 in w.
    for (const Quaternion& q : { Quaternion { 0, 0, 0, 49 }, Quaternion { 0.1, 0.2, 0.3, 0.9 } }) {
        ReloadGestureDetector d;
        EXPECT_FALSE(d.process(q, 0.0, "left"));
        ASSERT_TRUE(d.settlingPose);
        const double length = std::sqrt(q.lengthSquared());
        EXPECT_EQ(*d.settlingPose, (Quaternion { q.x / length, q.y / length, q.z / length, q.w / length }));
    }
    ReloadGestureDetector still;
    (void)still.process({ 0, 0, 0, 49 }, 0.0, "left");
    EXPECT_EQ(still.settlingPose, Quaternion::identity());
}
