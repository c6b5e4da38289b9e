// Aim tracker: worked deflections, clamping of settings, smoothing, resets and the history.
#include "Controller/AimTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Feeds rotations and times into AimTracker::ingest and checks the aim point, the stored state and
// the history that come out. A rotation is normalized, taken relative to the reference, divided by
// 25 degrees over the sensitivity, limited to -1..1 and then smoothed from the current point. Most
// tests start from centred(), whose state dates from time 1.0, so later samples need a larger time
// and the source "left" to avoid a reset. rawTarget() removes the current point to see the
// deflection without smoothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double rad(double degrees)
{
    return degrees * std::numbers::pi / 180;
}
// Turns about z. A positive angle moves the point towards positive x.
Quaternion yawBy(double degrees)
{
    return Quaternion::fromAxisAngle(0, 0, 1, rad(degrees));
}
// Turns about y. A positive angle aims up, which is negative y: 5 degrees give -5 / 25 = -0.2.
Quaternion pitchBy(double degrees)
{
    return Quaternion::fromAxisAngle(0, 1, 0, rad(degrees));
}
// Turns about x, which moves the point sideways when the roll axis is chosen.
Quaternion rollBy(double degrees)
{
    return Quaternion::fromAxisAngle(1, 0, 0, rad(degrees));
}

// A tracker centred on `reference` at time 1.0, as the controller's centring leaves it.
AimTracker centred(Quaternion reference = Quaternion::identity(), double smoothing = 0)
{
    AimTracker t;
    t.smoothing = smoothing;
    t.reference = reference;
    t.latestQuaternion = reference;
    t.latestTime = 1.0;
    t.source = "left";
    t.currentPoint = AimPoint { 0, 0 };
    // The history starts with the centre itself, so sample counts in the tests include this entry.
    t.samples = { { 1.0, { 0, 0 } } };
    return t;
}

// The raw target for one rotation: a tracker without a current point takes the target itself.
AimPoint rawTarget(AimTracker t, const Quaternion& q)
{
    // The tracker is a copy, so clearing it here leaves the caller's state alone and one tracker
    // can serve several calls.
    t.currentPoint.reset();
    t.samples.clear();
    // Time 2.0 lies after the 1.0 set by centred(). If no point comes back, value() throws and the
    // test fails.
    return t.ingest(q, 2.0, "left").value();
}

} // namespace

TEST(AimTracker, WorkedDeflections)
{
    struct Case
    {
        const char* what;
        double sensitivity;
        Quaternion q;
        double x, y;
    };
    // Full deflection lies at 25 degrees divided by the sensitivity: 25 / 2 = 12.5 and 25 / 0.4 =
    // 62.5, so 31.25 degrees at 0.4 give 0.5.
    const Case cases[] = {
        { "12.5 deg yaw is half way", 1, yawBy(12.5), 0.5, 0 },
        { "25 deg yaw is full", 1, yawBy(25), 1, 0 },
        { "40 deg yaw clamps", 1, yawBy(40), 1, 0 },
        { "-40 deg yaw clamps", 1, yawBy(-40), -1, 0 },
        { "+5 deg pitch aims up", 1, pitchBy(5), 0, -0.2 },
        { "sensitivity 2 is full at 12.5 deg", 2, yawBy(12.5), 1, 0 },
        { "sensitivity 0.4 is full at 62.5 deg", 0.4, yawBy(62.5), 1, 0 },
        { "sensitivity 0.4 at 31.25 deg", 0.4, yawBy(31.25), 0.5, 0 },
        { "the reference itself is the centre", 1, Quaternion::identity(), 0, 0 },
    };
    for (const Case& c : cases) {
        AimTracker t = centred();
        t.sensitivity = c.sensitivity;
        const AimPoint p = rawTarget(t, c.q);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.what;
    }
}

TEST(AimTracker, RelativeToAnyReferenceAndUnnormalizedInput)
{
    const Quaternion reference = yawBy(70) * pitchBy(-10);
    AimTracker t = centred(reference);
    // The turn is multiplied on the right, so the inverse reference cancels and leaves the 12.5
    // degree yaw alone. The factor 3 must disappear in the normalization.
    const AimPoint p = rawTarget(t, (reference * yawBy(12.5)).scaled(3.0));
    EXPECT_NEAR(p.x, 0.5, 1e-9);
    EXPECT_NEAR(p.y, 0, 1e-9);
    // q and -q are the same attitude.
    const AimPoint n = rawTarget(t, (reference * yawBy(12.5)).negated());
    EXPECT_NEAR(n.x, 0.5, 1e-9);
}

TEST(AimTracker, SensitivityOutOfRangeIsClampedAndNonFiniteCountsAsOne)
{
    struct Case
    {
        double sensitivity;
        double behavesAs;
    };
    // Finite values are held to 0.1..10, but infinity counts as 1, not as 10: the finite check has
    // to come before the clamp.
    const Case cases[] = { { 0, 0.1 }, { -3, 0.1 }, { 0.05, 0.1 }, { 50, 10 }, { kInf, 1 }, { -kInf, 1 }, { kNaN, 1 } };
    for (const Case& c : cases) {
        AimTracker given = centred();
        given.sensitivity = c.sensitivity;
        AimTracker expected = centred();
        expected.sensitivity = c.behavesAs;
        // One degree stays below full deflection even at sensitivity 10 (10 / 25 = 0.4), so
        // clamping the point cannot hide a wrong sensitivity.
        const Quaternion q = yawBy(1.0);
        EXPECT_EQ(rawTarget(given, q), rawTarget(expected, q)) << c.sensitivity;
    }
}

TEST(AimTracker, AxisChoiceAndInversionBeforeClamping)
{
    AimTracker t = centred();
    t.horizontalAxis = AimHorizontalAxis::roll;
    EXPECT_NEAR(rawTarget(t, rollBy(12.5)).x, 0.5, 1e-9);
    // With roll chosen, a pure yaw must not leak into x.
    EXPECT_NEAR(rawTarget(t, yawBy(12.5)).x, 0, 1e-9);

    t = centred();
    t.invertX = true;
    t.invertY = true;
    // 40 degrees give 40 / 25 = 1.6, which inverted and limited ends at -1. The pitch of 5
    // degrees, normally about -0.2, turns positive.
    const AimPoint p = rawTarget(t, yawBy(40) * pitchBy(5));
    EXPECT_NEAR(p.x, -1, 1e-12);
    EXPECT_GT(p.y, 0.15);

    EXPECT_STREQ(aimaxis::name(AimHorizontalAxis::roll), "roll");
    EXPECT_EQ(aimaxis::parse("yaw"), AimHorizontalAxis::yaw);
    // Parsing is case-sensitive, and an unknown name gives no value instead of a default.
    EXPECT_EQ(aimaxis::parse("Yaw"), std::nullopt);
}

TEST(AimTracker, SmoothingFactor)
{
    struct Case
    {
        const char* what;
        double smoothing;
        double timeConstant; // 0 = no smoothing
    };
    // The time constant is 0.15 s times the smoothing, which is capped at 1: 0.2 gives 0.03 s.
    // Non-finite settings fall back to 0.2, while zero and below switch smoothing off.
    const Case cases[] = {
        { "default", 0.2, 0.03 },
        { "one", 1, 0.15 },
        { "five behaves as one", 5, 0.15 },
        { "NaN behaves as 0.2", kNaN, 0.03 },
        { "infinite behaves as 0.2", kInf, 0.03 },
        { "zero is raw", 0, 0 },
        { "negative is raw", -1, 0 },
    };
    for (const Case& c : cases) {
        AimTracker t = centred(Quaternion::identity(), c.smoothing);
        const double dt = 0.01;
        const AimPoint p = t.ingest(yawBy(12.5), 1.0 + dt, "left").value();
        // The share of the way to the target covered in dt. For 0.01 s and 0.03 s it is 1 -
        // exp(-1/3), about 0.283, so x reaches about 0.142 of the 0.5 target.
        const double alpha = c.timeConstant == 0 ? 1 : 1 - std::exp(-dt / c.timeConstant);
        EXPECT_NEAR(p.x, 0.5 * alpha, 1e-9) << c.what;
    }
}

TEST(AimTracker, BadInputChangesNothing)
{
    // Besides NaN, infinity and zero, a finite quaternion of length 1e-11 is refused too, as too
    // short to give a direction.
    const Quaternion bad[] = { { kNaN, 0, 0, 1 }, { 0, 0, 0, 0 }, { kInf, 0, 0, 1 }, { 1e-11, 0, 0, 0 } };
    AimTracker t = centred();
    // One good sample first gives the state a point and a time that differ from the centred ones,
    // so an unwanted reset would show.
    ASSERT_TRUE(t.ingest(yawBy(5), 1.5, "left"));
    const AimTracker before = t;
    auto same = [&](const AimTracker& a) {
        return a.currentPoint == before.currentPoint && a.latestTime == before.latestTime
            && a.latestQuaternion == before.latestQuaternion && a.samples == before.samples && a.source == before.source
            && a.reference == before.reference;
    };
    // Time and source are valid here, so the rotation alone causes the refusal.
    for (const Quaternion& q : bad) {
        EXPECT_EQ(t.ingest(q, 1.6, "left"), std::nullopt);
        EXPECT_TRUE(same(t));
    }
    // Minus infinity must be refused before the check for time going back, or it would reset the
    // tracker.
    for (double time : { kNaN, kInf, -kInf }) {
        EXPECT_EQ(t.ingest(yawBy(5), time, "left"), std::nullopt);
        EXPECT_TRUE(same(t));
    }
}

TEST(AimTracker, BeforeCentringSamplesAreRememberedButGiveNoPoint)
{
    AimTracker t;
    // Without a reference there is no aim, yet the sample is kept in normalized form: length 2
    // goes in, length 1 is stored.
    EXPECT_EQ(t.ingest(yawBy(10).scaled(2), 5.0, "right"), std::nullopt);
    EXPECT_EQ(t.source, "right");
    EXPECT_EQ(t.latestTime, 5.0);
    EXPECT_NEAR(t.latestQuaternion->length(), 1.0, 1e-12);
    EXPECT_EQ(t.ingest(yawBy(11), 5.01, "right"), std::nullopt);
    EXPECT_EQ(t.latestTime, 5.01);
    EXPECT_TRUE(t.samples.empty());
}

TEST(AimTracker, DuplicateTimeReturnsThePreviousPointAndStoresNothing)
{
    AimTracker t = centred();
    const AimPoint first = t.ingest(yawBy(5), 1.5, "left").value();
    const Quaternion kept = *t.latestQuaternion;
    // The new rotation of 20 degrees is ignored: a repeated time yields the earlier point,
    // whatever the attitude says.
    EXPECT_EQ(t.ingest(yawBy(20), 1.5, "left"), first);
    EXPECT_EQ(*t.latestQuaternion, kept);
    // The centre entry from centred() and the point at 1.5.
    EXPECT_EQ(t.samples.size(), 2u);

    AimTracker fresh;
    fresh.ingest(yawBy(5), 1.0, "left");
    // With no earlier point to repeat, a duplicate time gives nothing.
    EXPECT_EQ(fresh.ingest(yawBy(9), 1.0, "left"), std::nullopt);
}

TEST(AimTracker, OtherEarbudOrTimeGoingBackResets)
{
    AimTracker t = centred();
    ASSERT_TRUE(t.ingest(yawBy(5), 1.5, "left"));
    // A reference taken from one earbud does not hold for the other, so the change drops it. The
    // sample that caused the reset is then remembered as the first of the new source.
    EXPECT_EQ(t.ingest(yawBy(5), 1.6, "right"), std::nullopt);
    EXPECT_FALSE(t.reference);
    EXPECT_EQ(t.source, "right");
    EXPECT_TRUE(t.samples.empty());

    t = centred();
    ASSERT_TRUE(t.ingest(yawBy(5), 1.5, "left"));
    t.sensitivity = 3;
    EXPECT_EQ(t.ingest(yawBy(5), 1.4, "left"), std::nullopt);
    EXPECT_FALSE(t.reference);
    EXPECT_FALSE(t.currentPoint);
    // The older sample is stored after the reset, so later times are compared with 1.4 and no
    // longer with 1.5.
    EXPECT_EQ(t.latestTime, 1.4);
    EXPECT_EQ(t.sensitivity, 3); // settings survive a reset
}

TEST(AimTracker, FirstPointAfterCentringBlendsFromTheCentre)
{
    AimTracker t = centred(Quaternion::identity(), 0.2);
    const AimPoint p = t.ingest(yawBy(12.5), 1.02, "left").value();
    // The centre at time 1.0 is the start of the blend: dt is 0.02 s, the share about 0.487 and x
    // about 0.243.
    EXPECT_NEAR(p.x, 0.5 * (1 - std::exp(-0.02 / 0.03)), 1e-9);
    // A settings change clears the current point: the next point is the raw target.
    t.currentPoint.reset();
    // The history is emptied along with the current point. Smoothing is still 0.2, yet the next
    // point lands on the full 0.5.
    t.samples.clear();
    EXPECT_NEAR(t.ingest(yawBy(12.5), 1.03, "left")->x, 0.5, 1e-9);
}

TEST(AimTracker, HistoryLookupAndDepth)
{
    AimTracker t = centred();
    // A lookup before the first sample has no answer; one at exactly its time does.
    EXPECT_EQ(t.point(0.99), std::nullopt);
    EXPECT_EQ(t.point(1.0), (AimPoint { 0, 0 }));
    EXPECT_EQ(t.point(kNaN), std::nullopt);

    for (int k = 1; k <= 400; ++k)
        t.ingest(yawBy(k % 25), 1.0 + k / 100.0, "left");
    // Computed by the same expression as the loop's last time, not by adding up steps, so the
    // exact comparisons below hold.
    const double newest = 1.0 + 400 / 100.0;
    EXPECT_EQ(t.samples.size(), 201u); // 2.00 s inclusive at 100 Hz
    // The samples from 3.00 to 5.00 remain, both ends included; an entry exactly 2 seconds old is
    // kept.
    EXPECT_EQ(t.samples.front().time, newest - 2.0);
    EXPECT_EQ(t.point(newest - 2.5), std::nullopt);
    EXPECT_EQ(t.point(newest), t.currentPoint);
    // Between samples the older one answers.
    const double between = 1.0 + 350 / 100.0 + 0.005;
    // 4.505 falls between 4.50 with yaw 0 and 4.51 with yaw 1. The answer is x = 0, neither 0.04
    // nor a value interpolated between them.
    EXPECT_EQ(t.point(between)->x, t.point(1.0 + 350 / 100.0)->x);
    for (std::size_t i = 1; i < t.samples.size(); ++i)
        ASSERT_LT(t.samples[i - 1].time, t.samples[i].time);

    const std::size_t capacity = t.samples.capacity();
    t.reset();
    EXPECT_TRUE(t.samples.empty());
    // A reset empties the history but keeps its storage for the samples that follow.
    EXPECT_EQ(t.samples.capacity(), capacity);
    EXPECT_FALSE(t.latestTime);
    EXPECT_FALSE(t.source);
}

namespace {

// The relative rotation and its yaw deflection, written out with every division the arithmetic
// names: the inverse is the conjugate divided by the squared length, each normalization divides
// by the length.
double literalYawDeflection(const Quaternion& reference, const Quaternion& q)
{
    const double r2
        = reference.x * reference.x + reference.y * reference.y + reference.z * reference.z + reference.w * reference.w;
    // Dividing by the squared length matters even for a nearly unit reference, because the last
    // bits are compared.
    const Quaternion inverse { -reference.x / r2, -reference.y / r2, -reference.z / r2, reference.w / r2 };
    const double qn = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const Quaternion unit { q.x / qn, q.y / qn, q.z / qn, q.w / qn };
    // The inverse reference stands on the left, which expresses the turn in the reference's own
    // frame.
    const Quaternion product = inverse * unit;
    const double pn = std::sqrt(product.lengthSquared());
    const Quaternion rel { product.x / pn, product.y / pn, product.z / pn, product.w / pn };
    const double yaw = std::atan2(2 * (rel.w * rel.z + rel.x * rel.y), 1 - 2 * (rel.y * rel.y + rel.z * rel.z));
    // The divisor is 25 degrees in radians, the full deflection at sensitivity 1.
    return std::clamp(yaw / 0.4363323129985824, -1.0, 1.0);
}

} // namespace

TEST(AimTracker, NormalizingDividesByTheLengthToTheLastBit)
{
    // (0, 0, 0, 49) times the reciprocal of 49 is 0.9999999999999999; divided by 49 it is exactly 1.
    for (const Quaternion& q : { Quaternion { 0, 0, 0, 49 }, Quaternion { 0.1, 0.2, 0.3, 0.9 } }) {
        AimTracker t;
        EXPECT_FALSE(t.ingest(q, 1.0, "left"));
        ASSERT_TRUE(t.latestQuaternion);
        const double length = std::sqrt(q.lengthSquared());
        // Compared exactly, not within a tolerance, so replacing the divisions by one
        // multiplication with the reciprocal would fail here.
        EXPECT_EQ(*t.latestQuaternion, (Quaternion { q.x / length, q.y / length, q.z / length, q.w / length }));
    }
    AimTracker still;
    (void)still.ingest({ 0, 0, 0, 49 }, 1.0, "left");
    EXPECT_EQ(still.latestQuaternion, Quaternion::identity());

    // Centred where a slightly tilted earbud rests, the deflection is the literal arithmetic's.
    AimTracker rest;
    (void)rest.ingest({ 0.1, 0.2, 0.3, 0.9 }, 1.0, "left");
    // Smoothing is 0 here, so the point returned for the next sample is the raw deflection.
    AimTracker t = centred(*rest.latestQuaternion);
    const Quaternion turned { 0.12, 0.2, 0.37, 0.9 };
    const auto point = t.ingest(turned, 2.0, "left");
    ASSERT_TRUE(point);
    // Exact equality ties the tracker to this order of operations: a mathematically equal
    // rearrangement may differ in the last bit.
    EXPECT_EQ(point->x, literalYawDeflection(*rest.latestQuaternion, turned));
}
