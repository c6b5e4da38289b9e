// The level meter: decibels onto the width, bar colour against the threshold, marker placement.
#include "Shell/AudioMeter.h"

#include "Shell/Theme.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The level is mapped as (dB + 60) / 60 and held within 0 to 1, so -16 gives 44 / 60. NaN must
// come out as 0, or it would spread into the drawing coordinates. On a 600 wide meter -16 then
// lies at 600 * 44 / 60 = 440.
TEST(AudioMeter, MapsMinusSixtyToZeroLinearly)
{
    const std::vector<std::pair<double, double>> cases = {
        { -120, 0 },
        { -60, 0 },
        { -30, 0.5 },
        { 0, 1 },
        { 6, 1 },
        { -16, 44.0 / 60 },
        { -50, 1.0 / 6 },
        { -3, 57.0 / 60 },
        { std::nan(""), 0 },
        { -INFINITY, 0 },
        { INFINITY, 1 },
    };
    for (const auto& [db, n] : cases)
        EXPECT_DOUBLE_EQ(AudioMeter::normalized(db), n) << db;
    EXPECT_DOUBLE_EQ(AudioMeter::offset(600, -16), 440);
}

TEST(AudioMeter, TheBarTurnsOrangeAtTheThreshold)
{
    // A level equal to the threshold already counts as reaching it; a tenth of a decibel less does
    // not.
    EXPECT_EQ(AudioMeter::barColour(-16, -16), Theme::orange());
    EXPECT_EQ(AudioMeter::barColour(-16.1, -16), Theme::lime());
    EXPECT_EQ(AudioMeter::barColour(-3, -16), Theme::orange());
}

TEST(AudioMeter, DrawsTheThresholdMarkerTallerThanTheTrack)
{
    testsupport::app();
    AudioMeter meter;
    meter.resize(302, AudioMeter::markerHeight);
    meter.setValues(-120, -120, -30); // marker at 150
    const QImage image = meter.grab().toImage();
    // On a scaled display the grabbed image has more pixels than the widget's 302, so the widget
    // coordinates are multiplied by this ratio before sampling.
    const double ratio = image.width() / 302.0;
    auto at = [&](double x, double y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
    EXPECT_EQ(at(150.5, 0.5), QColor(Qt::white));
    EXPECT_EQ(at(150.5, 17.5), QColor(Qt::white));
    EXPECT_NE(at(100, 0.5), QColor(Qt::white));
    // With a live level at the threshold the bar is orange up to the level.
    meter.setValues(-30, -120, -30);
    const QImage lit = meter.grab().toImage();
    // At -30 the bar reaches the middle of the meter, so x = 75 lies well inside it and clear of
    // the marker.
    const QColor bar = lit.pixelColor(int(75 * ratio), int(9 * ratio));
    EXPECT_EQ(bar.rgb(), Theme::orange().rgb());
}

} // namespace
