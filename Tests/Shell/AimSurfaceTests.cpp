// The test range: coordinate mapping, mark fading, labels and pointer input by model state.
#include "Shell/AimSurface.h"

#include "Shell/ShellViewFixture.h"
#include "Shell/Theme.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainterPath>
#include <QTest>

#include <cmath>

namespace {

using Fixture = ShellViewFixture<AimSurface>;

// The aim square leaves 28 pixels free on each side, so a 400 by 300 widget has 344 by 244 left,
// and aims from -1 to 1 are spread over that. For x = 0 this gives 28 + (0 + 1) / 2 * 344 = 200.
// The results are compared exactly, so even a change in the order of the arithmetic can make this
// fail.
TEST(AimSurfaceMapping, AimSquareIsInset28)
{
    EXPECT_EQ(AimSurface::aimToPoint({ -1, -1 }, 400, 300), QPointF(28, 28));
    EXPECT_EQ(AimSurface::aimToPoint({ 1, 1 }, 400, 300), QPointF(372, 272));
    EXPECT_EQ(AimSurface::aimToPoint({ 0, 0 }, 400, 300), QPointF(200, 150));
    // The inverse takes the same 28 off first: (372 - 28) / 344 * 2 - 1 = 1 for x, and 0 / 244 * 2
    // - 1 = -1 for y.
    const AimPoint back = AimSurface::pointToAim({ 372, 28 }, 400, 300);
    EXPECT_EQ(back.x, 1);
    EXPECT_EQ(back.y, -1);
    // Outside the square the inverse is not clamped.
    EXPECT_EQ(AimSurface::pointToAim({ 0, 0 }, 400, 300).x, 2 * (0 - 28) / 344.0 - 1);
}

// The divisor is the side less 56, but not below 1. Sides of 57, 56, 40 and 0 leave 1, 0, -16 and
// -56, yet the four give the same aim: x = 2 * 2 / 1 - 1 = 3 and y = 2 * 1 / 1 - 1 = 1. Without
// that floor a side of 56 would divide by zero.
TEST(AimSurfaceMapping, SmallRangesDivideByOne)
{
    for (double side : { 57.0, 56.0, 40.0, 0.0 }) {
        const AimPoint a = AimSurface::pointToAim({ 30, 29 }, side, side);
        EXPECT_EQ(a.x, 2 * (30 - 28) / 1.0 - 1) << side;
        EXPECT_EQ(a.y, 2 * (29 - 28) / 1.0 - 1) << side;
    }
    // Just above the floor the real ranges count again, separately for the two axes: 58 leaves 2,
    // so x is 1, and 60 leaves 4, so y is -0.5.
    const AimPoint a = AimSurface::pointToAim({ 30, 29 }, 58, 60);
    EXPECT_EQ(a.x, 2 * 2 / 2.0 - 1);
    EXPECT_EQ(a.y, 2 * 1 / 4.0 - 1);
}

// The look of a mark follows from its age alone. The ring grows from 8 to 24.8 at age 0.6 and then
// keeps that size, and it is invisible at 0.8. The dot outlasts it, still at 0.15 just before age
// 8. From 8 on the result is empty, so callers must check it before reading a radius or opacity.
TEST(AimSurfaceMarks, FadeByAge)
{
    const auto fresh = AimSurface::markLook(0);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->ringRadius, 8);
    EXPECT_EQ(fresh->ringOpacity, 1);
    EXPECT_EQ(fresh->dotOpacity, 1);
    EXPECT_DOUBLE_EQ(AimSurface::markLook(0.6)->ringRadius, 8 + 28 * 0.6);
    EXPECT_DOUBLE_EQ(AimSurface::markLook(2)->ringRadius, 8 + 28 * 0.6);
    EXPECT_EQ(AimSurface::markLook(0.8)->ringOpacity, 0);
    EXPECT_EQ(AimSurface::markLook(7.99)->dotOpacity, 0.15);
    EXPECT_FALSE(AimSurface::markLook(8));
    // NaN compares false with any number, so a plain test for an age of 8 or more would let it
    // through. It has to give no mark as well.
    EXPECT_FALSE(AimSurface::markLook(std::nan("")));
}

TEST_F(Fixture, MouseModeAimsOnHoverAndFiresOnClick)
{
    auto& range = show({ 400, 300 });
    model->setMouseMode(true);
    EXPECT_EQ(range.topRightLabel(), "MOUSE");
    EXPECT_EQ(range.bottomLeftLabel(), "Move and click");
    EXPECT_EQ(range.crosshairColour(), Theme::orange());
    // At this size (372, 28) is the top right corner of the aim square. Aim y grows downwards like
    // pixel y, so the top is -1.
    QTest::mouseMove(&range, QPoint(372, 28));
    EXPECT_EQ(model->aim(), (AimPoint { 1, -1 }));
    EXPECT_EQ(range.bottomRightLabel(), "X +1.00   Y -1.00");
    QTest::mouseClick(&range, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    EXPECT_EQ(model->shotCount(), 1);
    // The size is asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(model->shotMarks().size(), 1u);
    EXPECT_FALSE(model->shotMarks()[0].acoustic);
    EXPECT_FALSE(range.reloadHintText().startsWith("OUT OF AMMO"));
}

TEST_F(Fixture, OutsideMouseModeHoverAndClicksDoNothing)
{
    auto& range = show({ 400, 300 });
    EXPECT_EQ(range.topRightLabel(), "WAITING");
    EXPECT_EQ(range.bottomLeftLabel(), "Relative orientation · no 3D position");
    EXPECT_EQ(range.bottomRightLabel(), "X +0.00   Y +0.00");
    QTest::mouseMove(&range, QPoint(372, 28));
    QTest::mouseClick(&range, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(model->aim(), (AimPoint { 0, 0 }));
    EXPECT_EQ(model->shotCount(), 0);
}

TEST_F(Fixture, TheWaitingCardExplainsWhatIsMissing)
{
    auto& range = show({ 400, 300 });
    EXPECT_EQ(range.waitingTitle(), "Waiting for motion");
    EXPECT_EQ(range.waitingDetail(), "Connect sensors or select Mouse to simulate.");
    // After a retry the detail line shows the model's own motion message instead of the fixed
    // text. The posted work runs first so that the card is read in its settled state.
    model->retryMotion();
    scheduler->runPosted();
    EXPECT_EQ(range.waitingTitle(), "Waiting for motion");
    EXPECT_EQ(range.waitingDetail().toStdString(), model->motionMessage());
    stream(now(), 0.3);
    ASSERT_EQ(model->motionState(), "streaming");
    EXPECT_EQ(range.waitingTitle(), "Center the crosshair");
    EXPECT_EQ(range.waitingDetail(), "Press C and aim at the center for 2 seconds.");
    EXPECT_EQ(range.topRightLabel(), "WAITING");
    model->center();
    EXPECT_EQ(range.waitingTitle(), "Hold still");
    EXPECT_EQ(range.waitingDetail(), "This orientation will become the center.");
    // Slightly longer than the 2 seconds the card asks for, so the centring is past its end and
    // not right on it.
    stream(now(), 2.05);
    ASSERT_TRUE(model->canAim());
    EXPECT_EQ(range.topRightLabel(), "LIVE");
    EXPECT_EQ(range.crosshairColour(), Theme::lime());
    EXPECT_EQ(range.reloadHintColour(), Theme::lime());
}

TEST_F(Fixture, AnEmptyMagazineTurnsHintAndCrosshairOrange)
{
    auto& range = show({ 400, 300 });
    readyToAim();
    // Six shots empty the six-bullet magazine. Motion keeps streaming before each one, so the aim
    // stays live and the shots do not fall on the same instant.
    for (int i = 0; i < 6; ++i) {
        stream(now(), 0.3);
        model->fire(std::nullopt);
    }
    ASSERT_EQ(model->magazine().remaining, 0);
    EXPECT_EQ(range.reloadHintText().toStdString(), "OUT OF AMMO · " + model->reloadHint());
    EXPECT_EQ(range.reloadHintColour(), Theme::orange());
    EXPECT_EQ(range.crosshairColour(), Theme::orange());
}

TEST(AimSurfaceText, AlwaysSigned)
{
    EXPECT_EQ(AimSurface::aimText({ -1, 1 }), "X -1.00   Y +1.00");
    EXPECT_EQ(AimSurface::aimText({ 0, 0 }), "X +0.00   Y +0.00");
}

TEST(AimSurfaceGrid, ALineOnTheFarEdgeOnlyAtAnExactMultipleOf32)
{
    auto verticals = [](double w) {
        std::vector<double> xs;
        const QPainterPath grid = AimSurface::gridPath(w, 100);
        // A vertical line is a move followed by a line to the same x. Stopping one short of the
        // count keeps i + 1 in range, and an empty path runs no rounds.
        for (int i = 0; i + 1 < grid.elementCount(); ++i) {
            const auto a = grid.elementAt(i);
            const auto b = grid.elementAt(i + 1);
            if (a.isMoveTo() && b.isLineTo() && a.x == b.x)
                xs.push_back(a.x);
        }
        return xs;
    };
    // At 320 the lines stand at 0, 32 and so on to 320, which makes 11, the last one on the edge.
    // At 330 there are also 11, ending 10 pixels short, with no extra line drawn at 330.
    const auto at320 = verticals(320);
    ASSERT_EQ(at320.size(), 11u);
    EXPECT_EQ(at320.back(), 320);
    const auto at330 = verticals(330);
    ASSERT_EQ(at330.size(), 11u);
    EXPECT_EQ(at330.back(), 320);
}

// The range drawn on its own over a colour that appears nowhere in it.
QImage rendered(QWidget& range)
{
    QImage image(range.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    range.render(&image);
    return image;
}

TEST_F(Fixture, TheRangePaintsEveryPixelOfItsRectangle)
{
    // Its frames then never make the screen beneath it repaint.
    auto& range = show({ 400, 300 });
    // This attribute tells Qt not to prepare the background, so a pixel the widget skipped would
    // keep stale contents. That is why the count below must be zero.
    EXPECT_TRUE(range.testAttribute(Qt::WA_OpaquePaintEvent));
    for (bool mouse : { false, true }) {
        model->setMouseMode(mouse);
        // In mouse mode this leaves a mark, so the second round also covers a picture with a mark
        // in it.
        model->fire(std::nullopt);
        const QImage image = rendered(range);
        int uncovered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                uncovered += image.pixel(x, y) == QColor(Qt::magenta).rgb();
        EXPECT_EQ(uncovered, 0) << mouse;
        // Outside its rounded corners lies the setup screen's background.
        EXPECT_EQ(image.pixel(0, 0), Theme::background().rgb()) << mouse;
        EXPECT_EQ(image.pixel(399, 299), Theme::background().rgb()) << mouse;
        EXPECT_NE(image.pixel(200, 2), Theme::background().rgb()) << mouse;
    }
}

TEST_F(Fixture, AResizedRangeDrawsAsAFreshOneOfThatSize)
{
    auto& range = show({ 400, 300 });
    model->setMouseMode(true);
    (void)rendered(range);
    // The picture drawn before the loop gives the range a chance to keep something from its old
    // size, which would then differ from the fresh surface. Both share one model, so size and
    // history are the only differences. The last size returns to the first.
    for (QSize size : { QSize(330, 260), QSize(640, 290), QSize(400, 300) }) {
        range.resize(size);
        AimSurface fresh(*model);
        fresh.resize(size);
        EXPECT_EQ(rendered(range), rendered(fresh)) << size.width() << "x" << size.height();
    }
}

TEST_F(Fixture, FramesArePaintedWhileSomethingMovesAndAtMostOneAFrame)
{
    auto& range = show({ 400, 300 });
    model->setMouseMode(true);
    // Paints left over from showing the range and switching the mode are let out before counting
    // begins.
    testsupport::spinFor(60);
    testsupport::PaintCounter counter(&range);
    const auto paintsOver = [&](int ms) {
        counter.paints = 0;
        testsupport::spinFor(ms);
        return counter.paints;
    };

    // Nothing fading and nothing changing: the picture stays as it is.
    EXPECT_EQ(paintsOver(150), 0);

    // A pointer moving far faster than the frames: no more paints than frames.
    QElapsedTimer clock;
    clock.start();
    counter.paints = 0;
    int moves = 0;
    while (clock.elapsed() < 200) {
        // The sine keeps the aim moving within -1 to 1, so there is something new to draw for each
        // frame.
        model->mouseMoved(std::sin(moves * 0.1), 0);
        ++moves;
        QCoreApplication::processEvents();
    }
    EXPECT_GT(moves, 100);
    EXPECT_GE(counter.paints, 3);
    // Integer division gives 200 / 16 = 12, and the 2 spare allow for frames at either end, so at
    // most 14 paints may answer more than 100 moves.
    EXPECT_LE(counter.paints, 200 / 16 + 2);
    EXPECT_EQ(range.bottomRightLabel(), AimSurface::aimText(model->aim()));

    // A fading mark is animated by the frames alone; the one after it has gone clears it.
    model->fire(std::nullopt);
    EXPECT_GE(paintsOver(150), 4);
    // The local timer hides the fixture's clock of the same name, hence this->. Advancing by 8
    // reaches the age at which markLook returns nothing.
    this->clock->advance(8);
    EXPECT_GE(paintsOver(150), 1);
    EXPECT_EQ(paintsOver(150), 0);
    // The counter ends with this test while the range lives on in the fixture, so the two are
    // separated first.
    range.removeEventFilter(&counter);
}

} // namespace
