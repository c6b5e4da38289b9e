// The console's colours, picture locator, logo and button look.
#include "Console/PimloxStyle.h"

#include "TestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

// Checks the look in two ways: colours, sizes and names are compared as values, while the button
// and the logo are drawn off screen and judged by their pixels. The button's paint goes through
// fillColour, which draws it on black so that opacity can be read as brightness. Tests that use
// pictures, fonts or widgets call testsupport::app() first; the plain colour test does not need
// it.
TEST(PimloxStyleTests, FourOpaqueColours)
{
    EXPECT_EQ(PimloxStyle::yellow(), QColor::fromRgbF(1.0f, 0.89f, 0.02f));
    EXPECT_EQ(PimloxStyle::red(), QColor::fromRgbF(0.97f, 0.075f, 0.15f));
    EXPECT_EQ(PimloxStyle::cyan(), QColor::fromRgbF(0.0f, 0.78f, 0.94f));
    EXPECT_EQ(PimloxStyle::panel(), QColor::fromRgbF(0.055f, 0.055f, 0.055f));
    // Taking these addresses compiles because the accessors return references; a return by value
    // would break the loop.
    for (const QColor* c : { &PimloxStyle::yellow(), &PimloxStyle::red(), &PimloxStyle::cyan(), &PimloxStyle::panel() })
        EXPECT_EQ(c->alpha(), 255);
}

TEST(PimloxStyleTests, MissingPictureHasNoLocation)
{
    testsupport::app();
    EXPECT_FALSE(PimloxStyle::assetURL(QStringLiteral("no-such-picture-anywhere")).has_value());
}

TEST(PimloxStyleTests, ButtonIsAtLeast46TallAnd48WiderThanItsLabel)
{
    testsupport::app();
    // Measured with the button's own label font, so the 48 extra pixels are compared against the
    // same text width.
    const QFontMetricsF metrics(PimloxButtonStyle::labelFont());
    const QSizeF size = PimloxButtonStyle::size(QStringLiteral("DONE"));
    EXPECT_GE(size.height(), 46);
    EXPECT_GE(size.width(), metrics.horizontalAdvance(QStringLiteral("DONE")) + 48);
}

// The colour at the button's centre-left inside the fill, drawn into an image.
static QColor fillColour(bool primary, bool enabled)
{
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    // A black ground adds nothing to the blend, so a translucent fill shows as its colour times
    // its opacity.
    image.fill(Qt::black);
    QPainter painter(&image);
    PimloxButtonStyle style;
    style.primary = primary;
    // The empty label keeps text off the sampled pixel, which lies 9 pixels inside the left edge
    // and close to mid-height.
    style.paint(painter, QRectF(1, 1, 198, 50), QString(), enabled, false);
    painter.end();
    return image.pixelColor(10, 25);
}

TEST(PimloxStyleTests, PrimaryRedSecondaryGreyDisabledAtFortyPercent)
{
    testsupport::app();
    const QColor primary = fillColour(true, true);
    EXPECT_NEAR(primary.redF(), 0.97, 0.01);
    EXPECT_NEAR(primary.greenF(), 0.075, 0.01);
    const QColor secondary = fillColour(false, true);
    EXPECT_NEAR(secondary.redF(), 0.1, 0.01);
    const QColor disabled = fillColour(true, false);
    // Over black, 40 % of the red.
    EXPECT_NEAR(disabled.redF(), 0.97 * 0.4, 0.01);
}

TEST(PimloxStyleTests, ButtonTakesNoFocus)
{
    testsupport::app();
    PimloxButton button(QStringLiteral("START GAME"), true);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_GE(button.sizeHint().height(), 46);
}

TEST(PimloxStyleTests, LogoReadsPimloxAndDrawsYellowWithoutPicture)
{
    testsupport::app();
    PimloxLogo logo(138, 48);
    EXPECT_EQ(logo.accessibleName(), QStringLiteral("Pimlox"));
    // An installed picture would replace the drawn logo and make the colour search below
    // meaningless.
    if (PimloxLogo::image())
        GTEST_SKIP() << "a logo picture is installed";
    const QImage shot = logo.grab().toImage();
    bool yellow = false;
    bool red = false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The limits leave room for rounding: the style's yellow is about (255, 227, 5) and
            // its red about (247, 19, 38). One matching pixel of each is enough.
            yellow |= c.red() > 240 && c.green() > 210 && c.blue() < 40;
            red |= c.red() > 230 && c.green() < 40 && c.blue() < 60;
        }
    EXPECT_TRUE(yellow);
    EXPECT_TRUE(red);
}
