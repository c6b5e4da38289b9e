// Tap recognition over level windows: arming, candidates, cooldown, clears and clamps.
#include "Controller/TapDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Windows every 10 ms at k / 100 s so boundary times are computed, not accumulated.
double at(int k)
{
    return double(k) / 100.0;
}

// Quiet windows (peak -40, RMS -50) at k = first ... last.
void quiet(TapDetector& d, int first, int last)
{
    // The default threshold is -16, and a window counts as quiet from 8 dB below it in peak and 12
    // dB in RMS, so -40 and -50 qualify with room to spare.
    for (int k = first; k <= last; ++k)
        EXPECT_FALSE(d.process(-40, -50, at(k)).has_value()) << k;
}

// Settings are compared along with the running state. A NaN field makes the result false even for
// identical copies, because NaN never equals itself.
bool sameState(const TapDetector& a, const TapDetector& b)
{
    return a.thresholdDb == b.thresholdDb && a.cooldownSeconds == b.cooldownSeconds
        && a.previousPeakDb == b.previousPeakDb && a.previousTime == b.previousTime
        && a.backgroundRmsDb == b.backgroundRmsDb && a.quietSince == b.quietSince
        && a.lastDetectionTime == b.lastDetectionTime && a.armed == b.armed;
}

} // namespace

TEST(TapDetector, QuietStretchOfSixtyMillisecondsArmsAndASharpRiseFires)
{
    TapDetector d;
    quiet(d, 0, 5); // spans 0.05 s: not yet armed
    EXPECT_FALSE(d.armed);
    quiet(d, 6, 6); // spans 0.06 s
    EXPECT_TRUE(d.armed);
    EXPECT_DOUBLE_EQ(*d.backgroundRmsDb, -50);

    // The peak is 10 dB over the threshold of -16. It rises 34 dB from -40, of which the 26 beyond
    // the required 8 count, and stands 14 dB above its own RMS. The confidence comes to about
    // 0.81.
    const auto hit = d.process(-6, -20, at(7));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->peakDb, -6);
    EXPECT_EQ(hit->time, at(7));
    // 0.35 + 0.25 * 10/18 + 0.25 * 26/30 + 0.15 * 14/20
    EXPECT_NEAR(hit->confidence, 0.35 + 0.25 * (10.0 / 18) + 0.25 * (26.0 / 30) + 0.15 * (14.0 / 20), 1e-12);
    // Firing spends the arming, so another quiet stretch has to pass before the next tap.
    EXPECT_FALSE(d.armed);
    EXPECT_EQ(d.lastDetectionTime, at(7));
}

TEST(TapDetector, LoudWindowJustBeforeArmingDoesNotFire)
{
    TapDetector d;
    // The quiet windows span only 0.05 s. The loud window arrives at 0.06 s but is not quiet
    // itself, so it cannot complete the stretch that it would need.
    quiet(d, 0, 5);
    EXPECT_FALSE(d.process(-6, -20, at(6)).has_value());
}

TEST(TapDetector, FirstWindowEverCannotFire)
{
    // With no earlier window there is no peak to measure a rise from. The window is still stored,
    // so that the next one has something to compare with.
    TapDetector d;
    EXPECT_FALSE(d.process(0, 0, 5.0).has_value());
    EXPECT_EQ(d.previousPeakDb, 0);
    EXPECT_EQ(d.previousTime, 5.0);
    EXPECT_FALSE(d.armed);
}

TEST(TapDetector, RepeatedTimeAndNonFiniteInputsAreIgnoredCompletely)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TapDetector d;
    quiet(d, 0, 6);
    const TapDetector before = d;
    // Times must strictly advance. A repeated time is dropped before it can replace the previous
    // peak or spend the arming.
    EXPECT_FALSE(d.process(-6, -20, at(6)).has_value()); // same time as the last window
    EXPECT_FALSE(d.process(nan, -20, at(7)).has_value());
    EXPECT_FALSE(d.process(-6, inf, at(7)).has_value());
    EXPECT_FALSE(d.process(-6, -20, nan).has_value());
    EXPECT_FALSE(d.process(-inf, -20, at(7)).has_value());
    EXPECT_TRUE(sameState(d, before));

    TapDetector badThreshold = d;
    badThreshold.thresholdDb = nan;
    EXPECT_FALSE(badThreshold.process(-6, -20, at(7)).has_value());
    TapDetector badCooldown = d;
    badCooldown.cooldownSeconds = inf;
    EXPECT_FALSE(badCooldown.process(-6, -20, at(7)).has_value());
    // The cooldown is put back so the comparison covers only what process might have changed. The
    // copy with the NaN threshold could never compare equal, so it is not compared.
    badCooldown.cooldownSeconds = d.cooldownSeconds;
    EXPECT_TRUE(sameState(badCooldown, before));

    // The ignored windows left it ready: the tap still fires.
    EXPECT_TRUE(d.process(-6, -20, at(7)).has_value());
}

TEST(TapDetector, GapOrTimeGoingBackClearsEverythingIncludingTheCooldown)
{
    for (const double jump : { 0.6, -0.03 }) {
        TapDetector d;
        quiet(d, 0, 6);
        ASSERT_TRUE(d.process(-6, -20, at(7)).has_value());
        // The loud window lands at 0.67 s or 0.04 s. It clears the old state and then becomes the
        // previous window itself, which is why its peak and time are the only things kept.
        const double t = at(7) + jump;
        EXPECT_FALSE(d.process(-6, -20, t).has_value()) << jump;
        EXPECT_FALSE(d.lastDetectionTime.has_value());
        EXPECT_FALSE(d.backgroundRmsDb.has_value());
        EXPECT_FALSE(d.quietSince.has_value());
        EXPECT_FALSE(d.armed);
        EXPECT_EQ(d.previousPeakDb, -6);
        EXPECT_EQ(d.previousTime, t);
    }
}

TEST(TapDetector, TapInsideTheCooldownIsRejectedAndSpendsTheArming)
{
    TapDetector d;
    quiet(d, 0, 24);
    ASSERT_TRUE(d.process(-6, -20, at(25)).has_value());
    // Both halves continue from this copy of the state right after the first detection, so they
    // differ only in how long they wait.
    TapDetector later = d;

    quiet(d, 26, 44);
    ASSERT_TRUE(d.armed);
    EXPECT_FALSE(d.process(-6, -20, at(45)).has_value()); // 0.2 s after the detection
    EXPECT_FALSE(d.armed);
    // The rejected tap does not restart the cooldown, which still counts from 0.25 s.
    EXPECT_EQ(d.lastDetectionTime, at(25));

    quiet(later, 26, 54);
    const auto second = later.process(-6, -20, at(55)); // 0.3 s after
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->time, at(55));
}

TEST(TapDetector, SlowSwellNeverFiresAndStaysArmed)
{
    TapDetector d;
    quiet(d, 0, 6);
    double peak = -40;
    for (int k = 7; k < 40; ++k) {
        // The peaks run -33, -26, -19, -12, -5, 0 and then stay at 0. They pass the threshold at k
        // = 10, but no step exceeds 7 dB, short of the 8 dB rise a tap needs.
        peak = std::min(peak + 7, 0.0);
        EXPECT_FALSE(d.process(peak, peak - 3, at(k)).has_value()) << k;
        EXPECT_TRUE(d.armed);
    }
}

TEST(TapDetector, LateLoudWindowIsNoDetectionAndKeepsTheArming)
{
    TapDetector d;
    quiet(d, 0, 6);
    // The level jump is large enough for a tap, but it is spread over too long an interval to
    // count as sharp. The gap is also too short to clear the state.
    EXPECT_FALSE(d.process(-6, -20, at(12)).has_value()); // 60 ms after the previous window
    EXPECT_TRUE(d.armed);
}

TEST(TapDetector, CandidateNeedsThresholdRiseAndMarginOverBackground)
{
    struct Case {
        const char* name;
        double quietPeak, quietRms, tapPeak;
        bool fires;
    };
    const Case cases[] = {
        { "below threshold", -40, -50, -17, false },
        { "exactly at threshold", -40, -50, -16, true },
        { "rise under 8 dB", -24, -50, -16.5, false },
        { "rise exactly 8 dB", -24, -50, -16, true },
        { "background too close", -24, -29, -16, false }, // 13 dB over the background
        { "background 14 dB below", -24, -30, -16, true },
    };
    for (const Case& c : cases) {
        TapDetector d;
        // Seven windows span the 0.06 s needed for arming. A quiet peak of -24 lies exactly 8 dB
        // under the threshold and still counts as quiet.
        for (int k = 0; k <= 6; ++k)
            ASSERT_FALSE(d.process(c.quietPeak, c.quietRms, at(k)).has_value());
        ASSERT_TRUE(d.armed) << c.name;
        // The margin is measured from the RMS of the quiet windows. The tap's own RMS of -60 does
        // not help the row whose background is only 13 dB down.
        EXPECT_EQ(d.process(c.tapPeak, -60, at(7)).has_value(), c.fires) << c.name;
    }
}

TEST(TapDetector, LevelsAndThresholdAreClamped)
{
    TapDetector d;
    quiet(d, 0, 6);
    // The peak is limited to 0 and the RMS to that peak. The rise share is (40 - 8) / 30, which is
    // capped at 1, and the total is about 0.82.
    const auto hit = d.process(6, 12, at(7)); // above full scale; RMS above the peak
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->peakDb, 0);
    // rise 40 and 16 over threshold, and the floor counts as the peak: no peak-over-floor share.
    EXPECT_NEAR(hit->confidence, 0.35 + 0.25 * (16.0 / 18) + 0.25 * 1.0 + 0.0, 1e-12);

    TapDetector loud;
    loud.thresholdDb = 3; // counts as 0: quiet needs a peak of -8 or less
    EXPECT_FALSE(loud.process(-8, -12, at(0)).has_value());
    EXPECT_EQ(loud.quietSince, at(0));
    EXPECT_FALSE(loud.process(-7.5, -12, at(1)).has_value());
    EXPECT_FALSE(loud.quietSince.has_value());

    TapDetector deep;
    deep.thresholdDb = -120; // counts as -100: quiet at -108 / -112
    EXPECT_FALSE(deep.process(-110, -115, at(0)).has_value());
    EXPECT_EQ(deep.quietSince, at(0));
    // These levels are finite, so the window is processed and limited, unlike an infinite level,
    // which is ignored altogether.
    EXPECT_FALSE(deep.process(-300, -400, at(1)).has_value()); // clamped to -160
    EXPECT_EQ(deep.previousPeakDb, -160);
}

TEST(TapDetector, ResetKeepsThresholdAndCooldown)
{
    TapDetector d;
    d.thresholdDb = -30;
    d.cooldownSeconds = 0.5;
    quiet(d, 0, 6);
    // Only the running state goes. The arming earned by the seven quiet windows is lost, while
    // both settings survive.
    d.reset();
    TapDetector fresh;
    fresh.thresholdDb = -30;
    fresh.cooldownSeconds = 0.5;
    EXPECT_TRUE(sameState(d, fresh));
}
